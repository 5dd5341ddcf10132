#include "ui/OffscreenDC.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QWidget>

using platform::Rect;

namespace {

// The target's paint area in its own coordinates.
Rect DeviceRect(QPainter* p)
{
    if (!p || !p->device()) return Rect();
    if (p->hasClipping()) return Rect::FromQRect(p->clipBoundingRect().toAlignedRect());
    return Rect(0, 0, p->device()->width(), p->device()->height());
}

} // namespace

COffscreenDC::COffscreenDC(platform::Dc* target, const Rect* rect, bool copyBackground) : m_pDC(target)
{
    QPainter* tp = target ? target->Painter() : nullptr;
    m_rect = rect ? *rect : DeviceRect(tp);
    const int devType = (tp && tp->device()) ? tp->device()->devType() : 0;
    m_bMemDC = tp && devType != QInternal::Printer && !m_rect.IsEmpty();
    if (!m_bMemDC) return;

    m_bitmap.CreateBitmap(m_rect.Width(), m_rect.Height());
    const QSize size(m_rect.Width(), m_rect.Height());
    if (copyBackground && devType == QInternal::Image) {
        const QImage* shown = static_cast<const QImage*>(tp->device());
        const QPoint at = tp->transform().map(QPoint(m_rect.left, m_rect.top));
        m_bitmap.Attach(shown->copy(QRect(at, size)));
    } else if (copyBackground && devType == QInternal::Widget) {
        // What shows through a widget is its parent's face: render that part of it.
        auto* w = static_cast<QWidget*>(tp->device());
        if (QWidget* parent = w->parentWidget()) {
            const QPoint at = w->mapToParent(QPoint(m_rect.left, m_rect.top));
            parent->render(&m_bitmap.Image(), QPoint(0, 0), QRegion(QRect(at, size)), QWidget::DrawWindowBackground);
        }
    }

    CreateCompatibleDC(target);
    m_oldBitmap = SelectObject(&m_bitmap);
    if (!Painter()) {
        m_bMemDC = false;
        return;
    }
    // Drawing uses the target's coordinates: the buffer's origin is the rectangle's corner.
    Painter()->translate(-m_rect.left, -m_rect.top);
    if (!copyBackground) {
        const platform::COLORREF bk = target->SetBkColor(0);
        target->SetBkColor(bk);
        FillSolidRect(m_rect, bk);
        SetBkColor(bk);
    }
}

COffscreenDC::~COffscreenDC()
{
    if (!m_bMemDC) return;
    SelectObject(m_oldBitmap); // ends the buffer's painter before it is read
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_bitmap, 0, 0, platform::SRCCOPY);
}
