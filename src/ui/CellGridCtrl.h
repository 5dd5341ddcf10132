#pragma once
// CCellGridCtrl: what the three cell-grid editors (motion areas, region,
// weekly schedule) share. The owner page adds the cells, hands the control
// the byte array it keeps (m_pStates) and the control writes the state of
// every cell it changes straight into that array, at the byte its layout
// gives the cell. The mouse edits the cells: a press opens a rubber band; a
// release either ends the band over the cells it touches or, when the
// pointer never moved, is a plain click on the cell under the press point.
//
// Painting goes through one off-screen buffer: background, then the cells
// from the oldest added to the newest, then (motion editor) their outlines.
// Invalidation never erases the background.
//
// CGridPicture: the still picture two of the editors draw under their cells,
// copied from the main window's frame grab.
//
// UI thread only.
#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "platform/Resources.h"
#include "ui/GridCell.h"
#include "ui/SkinHelper.h"

#include <QImage>
#include <list>
#include <memory>
#include <vector>

// The timer of the pages over a picture grid: every 100 ms they grab the
// channel's picture again.
constexpr unsigned TIMER_GRID_FRAME = 0x525B;
constexpr int kGridFrameMs = 100;

class CCellGridCtrl : public platform::Static {
    Q_OBJECT
public:
    ~CCellGridCtrl() override;

    // A new cell with this rectangle and state 0, at the head of the list;
    // nothing is redrawn and no array byte is written.
    void AddCell(const platform::Rect& rect);
    // Removes every cell and invalidates.
    void RemoveAllCells();
    // Every cell to state 1 (SelectAll) or 0 (ClearAll), array bytes too; invalidates.
    void SelectAll();
    void ClearAll();

    int GetCellCount() const { return int(m_cells.size()); }
    // The state of the newest cell whose rectangle equals `rect`; -1 when none.
    int GetCellState(const platform::Rect& rect) const;
    bool IsTracking() const { return m_tracker.IsTracking(); }

    // The owner's array of cell states; the owner keeps it alive.
    unsigned char* m_pStates = nullptr;

protected:
    explicit CCellGridCtrl(QWidget* parent);

    // The byte of m_pStates that holds the state of a cell at `rect`, or -1
    // when the cell lies outside the layout the array was made for (such a
    // cell changes state but writes nothing).
    virtual long StateIndex(const platform::Rect& rect) const = 0;
    // True while presses and releases are to be ignored entirely.
    virtual bool IsReadOnly() const { return false; }
    // A press, before the rubber band opens.
    virtual void OnPress() {}
    // The band ended over `band` / a plain click hit `cell`.
    virtual void OnBand(const platform::Rect& band) = 0;
    virtual void OnClick(CGridCell& cell) = 0;
    // After the band or click of a release.
    virtual void OnEdited() {}
    // Painting steps.
    virtual void DrawBackground(platform::Dc& dc) = 0;
    virtual void DrawCell(platform::Dc& dc, const CGridCell& cell) = 0;
    virtual int OutlineStyle() const { return CCellTracker::kNoOutline; }
    virtual void AfterPaint() {}

    // Sets a cell's state and writes its low byte to the array.
    void SetState(CGridCell& cell, int state);
    // The first cell from the head (the newest) that contains `pt`, or null.
    CGridCell* CellAt(const QPoint& pt);
    // Cells from the oldest added to the newest.
    template <class F>
    void ForEachOldestFirst(F f)
    {
        for (auto it = m_cells.rbegin(); it != m_cells.rend(); ++it)
            f(**it);
    }

    void PreSubclassWindow() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnPaint(platform::Dc& dc) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    void OnMouseMove(unsigned flags, const QPoint& pt) override;
    void OnLButtonUp(unsigned flags, const QPoint& pt) override;

    CCellTracker m_tracker;
    std::list<std::unique_ptr<CGridCell>> m_cells; // head: the newest
    CSkinHelper m_skin;
};

// The picture under a grid: 24-bit pixels (blue, green, red) in a buffer of
// 720 x 576 pixels allocated once; a new picture costs a copy, no allocation.
class CGridPicture {
public:
    static constexpr int kMaxPixels = 720 * 576;
    static constexpr size_t kBufferBytes = size_t(kMaxPixels) * 3; // 1,244,160

    CGridPicture();

    // Copies a width x height picture whose rows run bottom-up (as the frame
    // grab hands them, rows of width x 3 bytes) so that the buffer holds them
    // top-down. False, and the old picture kept, when the size is not positive
    // or the picture would not fit the buffer.
    bool Copy(const unsigned char* bottomUp, int width, int height);
    bool IsEmpty() const { return m_nWidth <= 0 || m_nHeight <= 0; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    unsigned char* Bits() { return m_buffer.data(); }
    const unsigned char* Bits() const { return m_buffer.data(); }
    size_t Bytes() const { return size_t(m_nWidth) * size_t(m_nHeight) * 3; }

    // Draws the whole picture stretched onto `target`.
    void Draw(platform::Dc& dc, const platform::Rect& target) const;
    // Draws the part that lies under `cell` when the picture is stretched over
    // a client area of clientW x clientH: source (W * left / CW, H * top / CH,
    // W * right / CW, H * bottom / CH), truncated.
    void DrawPart(platform::Dc& dc, const platform::Rect& cell, int clientW, int clientH) const;

private:
    QImage View() const;

    std::vector<unsigned char> m_buffer;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// What the motion-area and region editors share: square cells laid out per
// channel (m_nChannel) in the state array, a still picture under the cells
// that shows while m_bHasImage is 1, and otherwise a no-picture background
// with an overlay bitmap for marked cells.
class CPictureGridCtrl : public CCellGridCtrl {
    Q_OBJECT
public:
    static constexpr int kChannels = 16;

    int m_nChannel = 0;
    unsigned char m_bHasImage = 0;

protected:
    explicit CPictureGridCtrl(QWidget* parent) : CCellGridCtrl(parent) {}

    // The cells' side in pixels and the columns and rows of one channel's part of the array.
    virtual int CellSize() const = 0;
    virtual int Columns() const = 0;
    virtual int Rows() const = 0;
    // (channel x rows + top / side) x columns + left / side.
    long StateIndex(const platform::Rect& rect) const override;
    void LoadPair(platform::Resources& module, unsigned backgroundId, unsigned overlayId);
    bool ShowsPicture() const { return m_bHasImage && !m_picture.IsEmpty(); }
    void DrawBackground(platform::Dc& dc) override;
    // A marked cell: the overlay's same rectangle without a picture, else DrawMarked.
    void DrawCell(platform::Dc& dc, const CGridCell& cell) override;
    virtual void DrawMarked(platform::Dc& dc, const platform::Rect& cell) = 0;

    platform::Bitmap m_bmpBackground;
    platform::Bitmap m_bmpOverlay;
    CGridPicture m_picture;
};
