#pragma once
// A device context: drawing over a QPainter, on a widget during its paint
// event, on a bitmap (memory DC) or on any paint device (printer, QImage).
//
//   Dc dc(&widget)           - only inside that widget's paintEvent
//   Dc mem; mem.CreateCompatibleDC(&dc); mem.SelectObject(&bitmap);
//   dc.BitBlt(x, y, w, h, &mem, sx, sy, SRCCOPY);
//
// Coordinates are device pixels; colours are COLORREF. Text defaults as a new
// DC does: black text, opaque white background, the widget's font.
#include "platform/Gdi.h"

#include <QPainter>
#include <memory>

class QPaintDevice;

namespace platform {

// Raster operations (the values the program passes).
constexpr unsigned SRCCOPY = 0x00CC0020;
constexpr unsigned SRCPAINT = 0x00EE0086;   // OR
constexpr unsigned SRCAND = 0x008800C6;     // AND
constexpr unsigned SRCINVERT = 0x00660046;  // XOR

// Line mixes of SetROP2: the pen drawn as it is, or XORed onto what is there
// (drawing the same line twice then leaves the picture as it was).
constexpr int R2_XORPEN = 7;
constexpr int R2_COPYPEN = 13;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// DrawText flags.
constexpr unsigned DT_TOP = 0x0000;
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_BOTTOM = 0x0008;
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;
// Our own, not the system's: a single line too wide for its rectangle is drawn
// in the narrow face of its font, and shortened with an ellipsis only when
// even that is too wide (FitTextToWidth).
constexpr unsigned DT_FIT_WIDTH = 0x40000000;

// Stretch modes (kept for callers that set them; scaling is smooth-free either way).
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

class Dc {
public:
    // An unattached DC; make it a memory DC with CreateCompatibleDC.
    Dc() = default;
    // Paints on `device` (a widget inside its paint event, an image, a printer).
    explicit Dc(QPaintDevice* device);
    // Draws through a painter owned by someone else (it is not ended here).
    explicit Dc(QPainter* painter);
    ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    // Memory DC: has no target until a bitmap is selected into it.
    bool CreateCompatibleDC(Dc* = nullptr);
    void DeleteDC();
    // Selects `bitmap` as the target (memory DCs); returns the previous one.
    // The DC draws into the bitmap's own image; the bitmap must outlive the selection.
    Bitmap* SelectObject(Bitmap* bitmap);
    // Returns the previously selected font / pen (null = the DC's default).
    const Font* SelectObject(const Font* font);
    const Pen* SelectObject(const Pen* pen);

    bool BitBlt(int x, int y, int w, int h, const Dc* src, int sx, int sy, unsigned rop);
    bool BitBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, unsigned rop);
    bool StretchBlt(int x, int y, int w, int h, const Dc* src, int sx, int sy, int sw, int sh, unsigned rop);
    bool StretchBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, int sw, int sh, unsigned rop);
    int SetStretchBltMode(int mode) { int old = m_stretchMode; m_stretchMode = mode; return old; }
    // How the pen of Rectangle and LineTo meets what is drawn (R2_COPYPEN, R2_XORPEN).
    int SetROP2(int mode) { int old = m_rop2; m_rop2 = mode; return old; }

    void FillSolidRect(const Rect& r, COLORREF color);
    void FillSolidRect(int x, int y, int w, int h, COLORREF color) { FillSolidRect(Rect(x, y, x + w, y + h), color); }
    // Outline with the current pen; the inside is left as it is.
    void Rectangle(int left, int top, int right, int bottom);
    void FrameRect(const Rect& r, COLORREF color);
    // The dotted focus frame on r's edge pixels, drawn inverting: drawing it
    // twice removes it.
    void DrawFocusRect(const Rect& r);
    void MoveTo(int x, int y) { m_cur = QPoint(x, y); }
    void LineTo(int x, int y);

    COLORREF SetTextColor(COLORREF c) { COLORREF o = m_textColor; m_textColor = c; return o; }
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF c) { COLORREF o = m_bkColor; m_bkColor = c; return o; }
    int SetBkMode(int mode) { int o = m_bkMode; m_bkMode = mode; return o; }
    // Draws text into `r` with DT_ flags; with DT_CALCRECT only measures and
    // writes the needed rectangle back into r. Returns the text height.
    int DrawText(const QString& text, Rect* r, unsigned flags);
    int DrawText(const QString& text, Rect r, unsigned flags) { return DrawText(text, &r, flags); }
    void TextOut(int x, int y, const QString& text);
    QSize GetTextExtent(const QString& text) const;

    void SetClipRect(const Rect& r);
    QPainter* Painter() { return m_painter; }
    bool IsValid() const { return m_painter != nullptr || m_memory; }

private:
    void Begin(QPaintDevice* dev);
    void End();
    QFont CurrentFont() const;
    void ApplyRop(unsigned rop);
    void ApplyPenMix();
    const QImage* SourceImage() const;

    std::unique_ptr<QPainter> m_own;
    QPainter* m_painter = nullptr;
    bool m_memory = false;
    Bitmap* m_selected = nullptr;
    const Font* m_font = nullptr;
    const Pen* m_pen = nullptr;
    QFont m_deviceFont;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = 0xFFFFFF;
    int m_bkMode = OPAQUE;
    int m_stretchMode = COLORONCOLOR;
    int m_rop2 = R2_COPYPEN;
    QPoint m_cur;
};

} // namespace platform
