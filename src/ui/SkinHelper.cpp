/*
 * Draws skin bitmaps, applies layered-window transparency, and keeps a process-wide display-area
 * provider under a mutex, which the snapping rule queries on every window move.
 */
#include "ui/SkinHelper.h"

#include <mutex>

void CSkinHelper::DrawSkinBitmap(platform::Dc* dc, const platform::Bitmap* bitmap, int left, int top, int right,
                                 int bottom, bool stretch, int frame)
{
    if (!dc || !bitmap || bitmap->IsNull())
        return;
    const int w = right - left;
    const int h = bottom - top;
    if (!stretch)
        dc->BitBlt(left, top, w, h, *bitmap, w * frame, 0, platform::SRCCOPY);
    else
        dc->StretchBlt(left, top, w, h, *bitmap, 0, 0, bitmap->Width(), bitmap->Height(), platform::SRCCOPY);
}

void CSkinHelper::SetWindowOpacity(platform::Window* window, unsigned char alpha)
{
    if (!window)
        return;
    window->SetLayeredAttributes(platform::kColorKey, alpha, platform::LWA_COLORKEY | platform::LWA_ALPHA);
}

namespace {
std::mutex g_areaMutex;
DisplayAreaProvider g_area;
} // namespace

void SetDisplayAreaProvider(DisplayAreaProvider provider)
{
    std::lock_guard<std::mutex> lock(g_areaMutex);
    g_area = std::move(provider);
}

std::optional<platform::Rect> CurrentDisplayArea()
{
    DisplayAreaProvider provider;
    {
        std::lock_guard<std::mutex> lock(g_areaMutex);
        // The provider is copied under the lock and called outside it, so running it never holds
        // the mutex.
        provider = g_area;
    }
    if (!provider)
        return std::nullopt;
    return provider();
}

void SnapToDisplayArea(platform::WindowPos& pos)
{
    if (std::optional<platform::Rect> area = CurrentDisplayArea())
        SnapToDisplayArea(pos, *area);
}

void SnapToDisplayArea(platform::WindowPos& pos, const platform::Rect& area)
{
    if (pos.x < area.left + 20)
        pos.x = area.left;
    if (pos.y < area.top + 20)
        pos.y = area.top;
    // Example: with area right 900, width 200 and x 690, 690 + 200 + 20 > 900, so x becomes 700.
    if (pos.x + pos.cx + 20 > area.right)
        pos.x = area.right - pos.cx;
    if (pos.y + pos.cy + 20 > area.bottom)
        pos.y = area.bottom - pos.cy;
}
