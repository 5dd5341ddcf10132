#pragma once
// CMaskGridCtrl: the region editor. Cells of 4 x 4 pixels, 89 columns by 73
// rows (m_bTall 1) or 61 rows, over a still picture of one channel. Every
// press starts a new selection (the old one is cleared); a rubber band marks
// every cell it touches, a click the cell under the pointer. Marked cells
// show black. After each edit the control writes the bounding box of the
// channel's marked cells into m_pBox (cell indices: left column at
// [channel], right column at [16 + channel], top row at [32 + channel],
// bottom row at [48 + channel]); a selection one cell wide or one cell high
// is cleared, and it or no selection at all gives a box of zeros.
//
// The owner sets m_bTall before LoadBitmaps, and writes m_pStates (89 x rows
// bytes per channel), m_nChannel and m_pBox directly; it clears m_bHasImage
// when it changes channel, the frame grab sets it after SetImage. After each
// paint the owner's text strip under the grid is invalidated so the owner
// redraws the box it shows there.
//
// UI thread only.
#include "ui/CellGridCtrl.h"

class CMaskGridCtrl : public CPictureGridCtrl {
    Q_OBJECT
public:
    static constexpr int kCellSize = 4;
    static constexpr int kColumns = 89;
    static constexpr int kTallRows = 73;
    static constexpr int kShortRows = 61;
    // Background without a picture and marked-cell overlay, short and tall grid.
    static constexpr unsigned kShortBackgroundId = 2322, kShortOverlayId = 2323;
    static constexpr unsigned kTallBackgroundId = 2324, kTallOverlayId = 2325;

    explicit CMaskGridCtrl(QWidget* parent = nullptr);

    // Loads the bitmaps of the grid m_bTall chooses and keeps the owner page.
    void LoadBitmaps(platform::Resources& module, platform::Window* owner);
    // Copies a bottom-up picture of blue, green, red bytes (width x height x 3).
    // A picture larger than 720 x 576 pixels (or of no size) is refused: false,
    // and the previous picture stays.
    bool SetImage(const unsigned char* pixels, int format, int width, int height);
    // Marks every cell lying wholly inside `rect`; the box is not touched.
    void SelectCellsInRect(const platform::Rect& rect);

    int Rows() const override { return m_bTall == 1 ? kTallRows : kShortRows; }
    // The owner's strip under the grid that shows the box.
    platform::Rect OwnerStrip() const;

    unsigned char* m_pBox = nullptr; // 64 bytes: left[16], right[16], top[16], bottom[16]
    unsigned char m_bTall = 0;

protected:
    int CellSize() const override { return kCellSize; }
    int Columns() const override { return kColumns; }
    void OnPress() override { ClearAll(); }
    void OnBand(const platform::Rect& band) override;
    void OnClick(CGridCell& cell) override;
    void OnEdited() override { UpdateBox(); }
    void DrawMarked(platform::Dc& dc, const platform::Rect& cell) override;
    void AfterPaint() override;

private:
    // Recomputes the channel's bounding box from its part of m_pStates.
    void UpdateBox();
    void WriteBox(int left, int right, int top, int bottom);

    platform::Window* m_pOwner = nullptr;
};
