#pragma once
// Small value types the program's windows use in place of the system's RECT
// and POINT. Rect keeps exclusive right/bottom edges (width = right - left),
// which QRect's inclusive right() does not, so conversions live here once.
#include <QPoint>
#include <QRect>

namespace platform {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    static Rect FromQRect(const QRect& r) { return Rect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height()); }

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool PtInRect(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool PtInRect(const QPoint& p) const { return PtInRect(p.x(), p.y()); }
    constexpr void Offset(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    constexpr bool operator==(const Rect&) const = default;
};

} // namespace platform
