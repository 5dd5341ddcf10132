#pragma once
// COffscreenDC: the double buffer the slider and the grid editors paint into.
// Construct it over the paint DC and a rectangle, draw on it with the target's own
// coordinates, and its destruction copies the rectangle to the target in one blit,
// so a window that repaints often (a dragged slider) never shows half a frame.
// On a printer there is nothing to flicker: drawing then goes straight to the target.
#include "platform/Dc.h"
#include "platform/Gdi.h"
#include "platform/Types.h"

class COffscreenDC : public platform::Dc {
public:
    // rect null: the target's whole paint area. copyBackground: start from what the
    // target shows now in the rectangle; otherwise fill it with the target's
    // background colour.
    COffscreenDC(platform::Dc* target, const platform::Rect* rect = nullptr, bool copyBackground = false);
    ~COffscreenDC();
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

    // The DC to draw on: this buffer, or the target itself on a printer.
    platform::Dc* Target() { return m_bMemDC ? this : m_pDC; }
    bool IsMemDC() const { return m_bMemDC; }
    const platform::Rect& GetRect() const { return m_rect; }
    // The buffer (its origin is the rectangle's top-left corner).
    const platform::Bitmap& Buffer() const { return m_bitmap; }

private:
    platform::Dc* m_pDC = nullptr; // the target
    platform::Bitmap m_bitmap;     // the buffer
    platform::Bitmap* m_oldBitmap = nullptr;
    platform::Rect m_rect;
    bool m_bMemDC = false;
};
