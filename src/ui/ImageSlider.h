#pragma once
// CImageSlider: the program's horizontal bitmap slider. A track ("channel")
// bitmap, the part left of the position in a second, "active" channel bitmap,
// and optionally a thumb bitmap at the position. Dragging with the left button
// posts WM_IMAGESLIDER_BEGIN, _CHANGE and _END to the parent with wParam = the
// slider's control id and lParam = the position after the event.
#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "platform/Message.h"

constexpr unsigned WM_IMAGESLIDER_BEGIN = platform::WM_USER + 2400;  // 0x0D60: left button down
constexpr unsigned WM_IMAGESLIDER_CHANGE = platform::WM_USER + 2401; // 0x0D61: dragging moved it
constexpr unsigned WM_IMAGESLIDER_END = platform::WM_USER + 2402;    // 0x0D62: left button up

// Key colour meaning "take the colour of the pixel at (keyX, keyY)".
constexpr platform::COLORREF kSliderKeyFromPixel = 0xFF000000u;

class CImageSlider : public platform::Static {
    Q_OBJECT
public:
    explicit CImageSlider(QWidget* parent = nullptr);
    ~CImageSlider() override;

    // Stores the bounds; the position is not re-clamped.
    void SetRange(int min, int max, bool redraw = true);
    // Clamps to the maximum, then the minimum; posts nothing.
    void SetPos(int pos);
    int GetPos() const { return m_nPos; }
    int GetRangeMin() const { return m_nMin; }
    int GetRangeMax() const { return m_nMax; }
    void SetMargins(int left, int top, int right, int bottom);
    void EnableFocusRect(bool enable = true, bool redraw = false);

    // id 0 forgets the channel. Loads the channel (and active channel) bitmaps from
    // the resource library, builds the masks when transparent, sizes the window to
    // the channel. False when a bitmap cannot be loaded.
    bool SetChannelBitmaps(unsigned id, unsigned activeId = 0, bool transparent = false,
                           platform::COLORREF keyColour = kSliderKeyFromPixel, int keyX = 0, int keyY = 0);
    // The same for the thumb; the window is not resized.
    bool SetThumbBitmaps(unsigned id, unsigned activeId = 0, bool transparent = false,
                         platform::COLORREF keyColour = kSliderKeyFromPixel, int keyX = 0, int keyY = 0);

    // The thumb centre's pixel for a position, and back.
    int PosToPixel(int pos) const;
    int PixelToPos(int pixel) const;

    bool IsDragging() const { return m_bDragging != 0; }
    bool HasFocusFlag() const { return m_bHasFocus != 0; }
    bool IsFocusRectDrawn() const { return m_bFocusRectDrawn != 0; }

protected:
    void PreSubclassWindow() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnPaint(platform::Dc& dc) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    void OnMouseMove(unsigned flags, const QPoint& pt) override;
    void OnLButtonUp(unsigned flags, const QPoint& pt) override;
    bool OnKeyDown(unsigned vk, bool sysKey) override;
    void OnDestroy() override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // Track length in pixels; not positive when the thumb and margins fill the width.
    int TrackLength() const;
    void Notify(unsigned msg);
    void ReadClientRect();
    void DeleteChannelBitmaps();
    void DeleteThumbBitmaps();
    void DrawFocusRect(platform::Dc& dc);
    static void DrawBitmap(platform::Dc& dc, int x, int y, int w, int h, const platform::Bitmap& bmp,
                           const platform::Bitmap* mask, int sx, int sy);

    int m_nMax = 100;
    int m_nMin = 0;
    int m_nPos = 0;
    int m_nPage = 20; // kept for callers; the slider does not use it
    platform::Rect m_rect;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nThumbWidth = 0;
    int m_nThumbHeight = 0;
    int m_nMarginLeft = 0;
    int m_nMarginRight = 0;
    int m_nMarginTop = 0;
    int m_nMarginBottom = 0;
    int m_nSavedX = -1;
    int m_nSavedY = -1;
    int m_nGrabOffset = 0;
    int m_bVertical = 0;
    int m_bActiveChannel = 0;
    int m_bActiveThumb = 0;
    int m_bChannelTransparent = 0;
    int m_bThumbTransparent = 0;
    int m_bThumbSet = 0;
    int m_bChannelSet = 0;
    int m_bDragging = 0;
    int m_bHasFocus = 0;
    int m_bFocusRectDrawn = 0;
    int m_bFocusRectEnabled = 1;
    int m_bEnabled = 1;
    platform::Bitmap m_bmpChannel, m_bmpChannelMask, m_bmpChannelActive, m_bmpChannelActiveMask;
    platform::Bitmap m_bmpThumb, m_bmpThumbMask, m_bmpThumbActive, m_bmpThumbActiveMask;
    platform::Bitmap m_bmpThumbBg;
};
