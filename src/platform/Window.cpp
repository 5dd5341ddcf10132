#include "platform/Window.h"
#include "platform/PostCall.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace platform {

namespace {

// Qt's event queue is not built with the thread sanitizer, so it cannot see
// that what a thread wrote before posting a message is there for the thread
// that handles it: the hand-off is told to it here (nothing in other builds).
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
inline void HandOffSent(void* p) { __tsan_release(p); }
inline void HandOffTaken(void* p) { __tsan_acquire(p); }
#else
inline void HandOffSent(void*) {}
inline void HandOffTaken(void*) {}
#endif

// A posted message in flight to the UI thread.
class MessageEvent : public QEvent {
public:
    static QEvent::Type TypeId()
    {
        static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    MessageEvent(unsigned m, WPARAM wp, LPARAM lp) : QEvent(TypeId()), msg(m), w(wp), l(lp) {}
    unsigned msg;
    WPARAM w;
    LPARAM l;
};

// A call posted to the UI thread. Our own event rather than a queued functor
// of Qt's, so that it is made before the hand-off is told to the sanitizer.
class CallEvent : public QEvent {
public:
    static QEvent::Type TypeId()
    {
        static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    explicit CallEvent(std::function<void()> f) : QEvent(TypeId()), fn(std::move(f)) {}
    std::function<void()> fn;
};

// A message sent from another thread, whose sender waits for the reply. It
// waits on a lock of ours rather than in a blocking queued call of Qt's, whose
// wait the thread sanitizer cannot see (the call's functor was made and freed
// inside Qt, around the UI thread's reads of it). The event is deleted once
// handled, or unhandled when the window goes first (reply 0): either way its
// destructor lets the sender go.
struct SendReply {
    std::mutex lock;
    std::condition_variable handled;
    bool done = false;
    LRESULT result = 0;
};

class SendEvent : public QEvent {
public:
    static QEvent::Type TypeId()
    {
        static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    SendEvent(unsigned m, WPARAM wp, LPARAM lp, SendReply& r) : QEvent(TypeId()), msg(m), w(wp), l(lp), reply(r) {}
    ~SendEvent() override
    {
        // Told under the lock: once the sender sees done, it may end the reply.
        std::lock_guard<std::mutex> hold(reply.lock);
        reply.done = true;
        reply.handled.notify_one();
    }
    unsigned msg;
    WPARAM w;
    LPARAM l;
    SendReply& reply;
};

constexpr COLORREF kFaceColor = 0xF0F0F0;

} // namespace

unsigned VirtualKeyFromQt(int key, Qt::KeyboardModifiers mods)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return unsigned('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (mods & Qt::KeypadModifier) ? VK_NUMPAD0 + unsigned(key - Qt::Key_0) : unsigned('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return VK_F1 + unsigned(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

Window::Window(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

Window::~Window()
{
    for (auto& [id, qtId] : m_timers)
        killTimer(qtId);
}

Window* Window::GetDlgItem(int id) const
{
    for (QObject* o : children()) {
        auto* w = qobject_cast<Window*>(o);
        if (w && w->m_id == id)
            return w;
    }
    return nullptr;
}

std::vector<Window*> Window::GetDlgItems() const
{
    std::vector<Window*> items;
    for (QObject* o : children()) {
        auto* w = qobject_cast<Window*>(o);
        if (w && !w->isWindow())
            items.push_back(w);
    }
    return items;
}

Window* Window::GetNextDlgGroupItem(Window* ctl, bool previous) const
{
    const std::vector<Window*> items = GetDlgItems();
    const auto it = std::find(items.begin(), items.end(), ctl);
    if (!ctl || it == items.end())
        return nullptr;
    const size_t at = size_t(it - items.begin());
    size_t first = at;
    while (first > 0 && !(items[first]->GetStyle() & WS_GROUP))
        --first;
    size_t end = at + 1;
    while (end < items.size() && !(items[end]->GetStyle() & WS_GROUP))
        ++end;
    if (previous)
        return items[at == first ? end - 1 : at - 1];
    return items[at + 1 == end ? first : at + 1];
}

Window* Window::GetParent() const { return qobject_cast<Window*>(parentWidget()); }

bool Window::Create(const QString& text, unsigned style, const Rect& rect, Window* parent, int id)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    m_id = id;
    m_style = style | (parent ? WS_CHILD : 0);
    SetWindowText(text);
    if (parent && parent->m_hasFont && !m_hasFont)
        SetWindowFont(parent->m_font);
    setGeometry(rect.ToQRect());
    m_created = true;
    PreSubclassWindow();
    setEnabled(!(style & WS_DISABLED));
    setVisible((style & WS_VISIBLE) != 0);
    return true;
}

void Window::PostMessage(unsigned msg, WPARAM w, LPARAM l)
{
    auto* event = new MessageEvent(msg, w, l);
    HandOffSent(event);
    QCoreApplication::postEvent(this, event);
}

void PostCall(Window& target, std::function<void()> fn)
{
    auto* event = new CallEvent(std::move(fn));
    HandOffSent(event);
    QCoreApplication::postEvent(&target, event);
}

LRESULT Window::SendMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (QThread::currentThread() == thread())
        return Dispatch(msg, w, l);
    SendReply reply;
    auto* event = new SendEvent(msg, w, l, reply);
    HandOffSent(event);
    QCoreApplication::postEvent(this, event);
    std::unique_lock<std::mutex> hold(reply.lock);
    reply.handled.wait(hold, [&] { return reply.done; });
    return reply.result;
}

LRESULT Window::Dispatch(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_COMMAND) {
        OnCommand(LOWORD(w), HIWORD(w));
        return 0;
    }
    return OnMessage(msg, w, l);
}

unsigned Window::SetTimer(unsigned id, unsigned ms)
{
    KillTimer(id);
    int qtId = startTimer(int(ms));
    if (qtId == 0)
        return 0;
    m_timers[id] = qtId;
    return id;
}

bool Window::KillTimer(unsigned id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    killTimer(it->second);
    m_timers.erase(it);
    return true;
}

void Window::timerEvent(QTimerEvent* e)
{
    for (auto& [id, qtId] : m_timers) {
        if (qtId == e->timerId()) {
            unsigned programId = id; // OnTimer may kill or set timers
            OnTimer(programId);
            return;
        }
    }
    QWidget::timerEvent(e);
}

void Window::MoveWindow(int x, int y, int cx, int cy, bool repaint)
{
    ApplyMove(WindowPos{x, y, cx, cy});
    if (repaint)
        update();
}

void Window::ApplyMove(WindowPos pos)
{
    OnWindowPosChanging(pos);
    if (pos.cx < 0)
        pos.cx = 0;
    if (pos.cy < 0)
        pos.cy = 0;
    setGeometry(pos.x, pos.y, pos.cx, pos.cy);
}

Rect Window::GetWindowRect() const
{
    QPoint tl = mapToGlobal(QPoint(0, 0));
    return Rect(tl.x(), tl.y(), tl.x() + width(), tl.y() + height());
}

void Window::CenterWindow(QWidget* over)
{
    QRect area;
    QWidget* ref = over ? over : (isWindow() ? parentWidget() : nullptr);
    if (!isWindow()) {
        if (parentWidget())
            area = parentWidget()->rect();
    } else if (ref) {
        area = QRect(ref->mapToGlobal(QPoint(0, 0)), ref->size());
    } else if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        area = s->availableGeometry();
    }
    if (area.isNull())
        return;
    MoveWindow(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2, width(), height());
}

void Window::ShowWindow(int cmd) { setVisible(cmd != SW_HIDE); }

void Window::Invalidate(bool) { update(); }

void Window::SetWindowText(const QString& text)
{
    m_text = text;
    if (isWindow())
        setWindowTitle(text);
    update();
}

void Window::SetWindowFont(const Font& font)
{
    m_font = font;
    m_hasFont = !font.IsNull();
    if (m_hasFont)
        setFont(font.QtFont());
}

bool Window::GetWindowLogFont(LogFont* out) const
{
    if (!m_hasFont)
        return false;
    if (out)
        *out = m_font.GetLogFont();
    return true;
}

void Window::SetLayeredAttributes(COLORREF key, unsigned char alpha, unsigned flags)
{
    m_layeredFlags = flags | 0x80000000u; // layered from now on, even with no flag in force
    if (flags & LWA_ALPHA) {
        m_alpha = alpha;
        setWindowOpacity(alpha / 255.0);
    }
    if (flags & LWA_COLORKEY) {
        m_colorKey = key;
        UpdateColorKeyMask();
    }
}

void Window::UpdateColorKeyMask()
{
    m_maskPending = false;
    if (!(m_layeredFlags & LWA_COLORKEY) || width() <= 0 || height() <= 0)
        return;
    clearMask();
    QImage face = grab().toImage();
    // The mask is in the window's own pixels: on a scaled screen the grab has
    // more, and each of the window's pixels takes the colour drawn over it.
    if (face.size() != size()) {
        face = face.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        face.setDevicePixelRatio(1);
    }
    QRegion visible = MaskFromColorKey(face, m_colorKey);
    if (visible == QRegion(rect()))
        clearMask();
    else
        setMask(visible.isEmpty() ? QRegion(-1, -1, 1, 1) : visible);
}

void Window::SetWindowRgn(const Region& rgn)
{
    if (rgn.IsEmpty())
        clearMask();
    else
        setMask(rgn.QtRegion());
}

LRESULT Window::OnMessage(unsigned, WPARAM, LPARAM) { return 0; }
void Window::OnTimer(unsigned) {}
void Window::OnCommand(int, int) {}

bool Window::OnEraseBkgnd(Dc& dc)
{
    if (m_hasEraseColor)
        dc.FillSolidRect(GetClientRect(), m_eraseColor);
    else if (isWindow())
        dc.FillSolidRect(GetClientRect(), kFaceColor);
    return true;
}

void Window::OnPaint(Dc&) {}
void Window::OnMouseMove(unsigned, const QPoint&) {}
void Window::OnLButtonDown(unsigned, const QPoint&) {}
void Window::OnLButtonUp(unsigned, const QPoint&) {}
void Window::OnLButtonDblClk(unsigned flags, const QPoint& pt) { OnLButtonDown(flags, pt); }
void Window::OnRButtonDown(unsigned, const QPoint&) {}
void Window::OnRButtonUp(unsigned, const QPoint&) {}
void Window::OnMouseWheel(unsigned, int, const QPoint&) {}
void Window::OnMouseLeave() {}
bool Window::OnKeyDown(unsigned, bool) { return false; }
void Window::OnWindowPosChanging(WindowPos&) {}
void Window::OnSize(int, int) {}
void Window::PreSubclassWindow() {}
void Window::OnDestroy() {}

unsigned Window::MouseFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m)
{
    unsigned f = 0;
    if (b & Qt::LeftButton) f |= MK_LBUTTON;
    if (b & Qt::RightButton) f |= MK_RBUTTON;
    if (b & Qt::MiddleButton) f |= MK_MBUTTON;
    if (m & Qt::ShiftModifier) f |= MK_SHIFT;
    if (m & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

bool Window::event(QEvent* e)
{
    // A message, call or send posted by another thread: the hand-off is told
    // before anything of the event is read, its type included (the event is
    // the object PostMessage, PostCall or SendMessage told it for). Qt's own
    // events were never told, and for them this tells nothing.
    HandOffTaken(e);
    if (e->type() == MessageEvent::TypeId()) {
        auto* m = static_cast<MessageEvent*>(e);
        Dispatch(m->msg, m->w, m->l);
        return true;
    }
    if (e->type() == CallEvent::TypeId()) {
        auto* c = static_cast<CallEvent*>(e);
        c->fn();
        return true;
    }
    if (e->type() == SendEvent::TypeId()) {
        auto* s = static_cast<SendEvent*>(e);
        const LRESULT result = Dispatch(s->msg, s->w, s->l);
        std::lock_guard<std::mutex> hold(s->reply.lock);
        s->reply.result = result;
        return true;
    }
    return QWidget::event(e);
}

void Window::paintEvent(QPaintEvent*)
{
    Dc dc(this);
    OnEraseBkgnd(dc);
    OnPaint(dc);
}

void Window::mousePressEvent(QMouseEvent* e)
{
    QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton && !m_dragRect.IsEmpty() && m_dragRect.PtInRect(pt)) {
        // The drag area acts as a caption: the press moves the window and is
        // not seen as a click.
        m_dragging = true;
        m_dragOffset = pt; // the grabbed point stays under the mouse
        return;
    }
    unsigned flags = MouseFlags(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(flags, pt);
    else if (e->button() == Qt::RightButton)
        OnRButtonDown(flags, pt);
}

void Window::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_dragging && e->button() == Qt::LeftButton) {
        m_dragging = false;
        return;
    }
    unsigned flags = MouseFlags(e->buttons(), e->modifiers());
    QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        OnLButtonUp(flags, pt);
    else if (e->button() == Qt::RightButton)
        OnRButtonUp(flags, pt);
}

void Window::mouseDoubleClickEvent(QMouseEvent* e)
{
    QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton && !m_dragRect.IsEmpty() && m_dragRect.PtInRect(pt)) {
        m_dragging = true;
        m_dragOffset = pt;
        return;
    }
    unsigned flags = MouseFlags(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton)
        OnLButtonDblClk(flags, pt);
    else if (e->button() == Qt::RightButton)
        OnRButtonDown(flags, pt);
}

void Window::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragging) {
        // Top-level windows move in screen coordinates, children in their parent's.
        QPoint global = e->globalPosition().toPoint();
        QPoint target = (isWindow() || !parentWidget() ? global : parentWidget()->mapFromGlobal(global)) - m_dragOffset;
        ApplyMove(WindowPos{target.x(), target.y(), width(), height()});
        return;
    }
    OnMouseMove(MouseFlags(e->buttons(), e->modifiers()), e->position().toPoint());
}

void Window::wheelEvent(QWheelEvent* e)
{
    OnMouseWheel(MouseFlags(e->buttons(), e->modifiers()), e->angleDelta().y(), e->position().toPoint());
}

void Window::leaveEvent(QEvent* e)
{
    OnMouseLeave();
    QWidget::leaveEvent(e);
}

bool Window::FilterKey(unsigned vk, bool sysKey) const { return m_keyFilter && sysKey && vk == VK_F4; }

void Window::keyPressEvent(QKeyEvent* e)
{
    unsigned vk = VirtualKeyFromQt(e->key(), e->modifiers());
    bool sysKey = (e->modifiers() & Qt::AltModifier) != 0;
    if (FilterKey(vk, sysKey) || OnKeyDown(vk, sysKey)) {
        e->accept();
        return;
    }
    e->ignore();
}

void Window::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    OnSize(width(), height());
    if ((m_layeredFlags & LWA_COLORKEY) && !m_maskPending) {
        // Once the resize has settled (children placed), cut the holes again.
        m_maskPending = true;
        QTimer::singleShot(0, this, [this] { if (m_maskPending) UpdateColorKeyMask(); });
    }
}

void Window::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if ((m_layeredFlags & LWA_COLORKEY) && mask().isEmpty())
        UpdateColorKeyMask();
}

void Window::closeEvent(QCloseEvent* e)
{
    // A filtered window ignores the window manager's close request (Alt+F4).
    if (m_keyFilter) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

} // namespace platform
