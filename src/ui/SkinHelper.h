#pragma once
// Drawing of skin bitmaps and window transparency, shared by every skinned
// window, and the placement rule that keeps the modeless pop-ups inside the
// video area.
//
// A skinned window keeps its skin bitmap, skin rectangle, drag rectangle and
// alpha as members and, with the platform layer:
//   OnEraseBkgnd:  m_skin.DrawSkinBitmap(&dc, &m_bmpSkin, rc.left, rc.top, rc.right, rc.bottom, false, 0); return true;
//   OnInitDialog:  load bitmaps, MoveWindow to the skin size, place it,
//                  SetDragRect(m_rcDrag), SetKeyFilter(true) where it filters keys,
//                  CSkinHelper::SetWindowOpacity(this, alpha);
//   fonts:         platform::FontHeightFromPoints(points) with "Arial Bold".
#include "platform/Dc.h"
#include "platform/Window.h"

#include <functional>
#include <optional>

class CSkinHelper {
public:
    CSkinHelper() = default;

    // Draws `bitmap` into (left, top, right, bottom) of `dc`. Not stretched:
    // the bitmap is a strip of frames as wide as the rectangle and frame
    // `frame` is copied unscaled (source x = width * frame). Stretched: the
    // whole bitmap is scaled onto the rectangle and `frame` is unused. A null
    // or empty bitmap draws nothing.
    void DrawSkinBitmap(platform::Dc* dc, const platform::Bitmap* bitmap, int left, int top, int right, int bottom,
                        bool stretch, int frame);

    // Makes the window layered: magenta (0x00FF00FF) becomes holes and the
    // whole window gets the constant alpha (0 invisible .. 255 opaque).
    static void SetWindowOpacity(platform::Window* window, unsigned char alpha);
};

// The display window's placement rectangle in screen coordinates, or nothing
// while the main window has no display window. The main window installs it.
using DisplayAreaProvider = std::function<std::optional<platform::Rect>()>;
void SetDisplayAreaProvider(DisplayAreaProvider provider);
// The display window's placement rectangle in screen coordinates, or nothing.
std::optional<platform::Rect> CurrentDisplayArea();

// The placement rule of the modeless pop-ups, for their OnWindowPosChanging:
// an edge within 20 pixels of the video area's edge (or beyond it) sticks to
// it; left/top are tested first, so a pop-up larger than the area aligns on
// its right/bottom edge. Does nothing without a display window.
void SnapToDisplayArea(platform::WindowPos& pos);
void SnapToDisplayArea(platform::WindowPos& pos, const platform::Rect& area);
