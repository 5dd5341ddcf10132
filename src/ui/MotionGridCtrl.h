#pragma once
// CMotionGridCtrl: the motion-area editor. Square cells of 36 pixels over a
// still picture of one channel; a click or a rubber band toggles cells,
// marked cells show the picture tinted, every cell is outlined. The owner
// writes m_pStates (99 bytes per channel: 11 columns x 9 rows), m_nChannel
// and m_bReadOnly directly and clears m_bHasImage when it changes channel;
// the frame grab sets m_bHasImage after SetImage.
//
// UI thread only.
#include "ui/CellGridCtrl.h"

class CMotionGridCtrl : public CPictureGridCtrl {
    Q_OBJECT
public:
    static constexpr int kCellSize = 36;
    static constexpr int kColumns = 11;
    static constexpr int kRows = 9;
    // The bitmaps: the background without a picture and the marked-cell overlay.
    static constexpr unsigned kBackgroundId = 2320;
    static constexpr unsigned kOverlayId = 2321;

    explicit CMotionGridCtrl(QWidget* parent = nullptr);

    void LoadBitmaps(platform::Resources& module) { LoadPair(module, kBackgroundId, kOverlayId); }
    // Copies a bottom-up picture of blue, green, red bytes (width x height x 3)
    // and its tinted copy. A picture larger than 720 x 576 pixels (or of no
    // size) is refused: false, and the previous picture stays.
    bool SetImage(platform::Window* mainWindow, const unsigned char* pixels, int format, int width, int height);
    // Every cell whose rectangle equals `rect` to state 1 / 0; invalidates.
    void SelectCell(const platform::Rect& rect);
    void ClearCell(const platform::Rect& rect);

    // The tint of a marked cell, per pixel of blue, green, red bytes: blue
    // 80 darker, green and red 80 lighter, within 0..255.
    static void Tint(unsigned char* bgr, size_t pixels);

    unsigned char m_bReadOnly = 0;

protected:
    int CellSize() const override { return kCellSize; }
    int Columns() const override { return kColumns; }
    int Rows() const override { return kRows; }
    bool IsReadOnly() const override { return m_bReadOnly == 1; }
    void OnBand(const platform::Rect& band) override;
    void OnClick(CGridCell& cell) override;
    void DrawMarked(platform::Dc& dc, const platform::Rect& cell) override;
    int OutlineStyle() const override { return CCellTracker::kSolidLine; }

private:
    void SetMatching(const platform::Rect& rect, int state);

    CGridPicture m_tinted;
};
