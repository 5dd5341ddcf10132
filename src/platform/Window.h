#pragma once
// platform::Window: every window and control of the program.
//
// What a window of the program expects, over a QWidget:
// - a control id (SetDlgCtrlID / GetDlgCtrlID) and GetDlgItem(id) among its
//   direct children;
// - PostMessage (any thread; queued to the UI thread) and SendMessage (direct
//   on the UI thread; from a worker it blocks until the UI thread handled it);
//   both arrive in OnMessage, except WM_COMMAND which arrives in OnCommand;
// - id-based timers: SetTimer(id, ms) / KillTimer(id) -> OnTimer(id);
// - erase-then-paint: each paint event calls OnEraseBkgnd(dc), then OnPaint(dc),
//   on one Dc over the widget;
// - mouse and key hooks (OnMouseMove, OnLButtonDown, ..., OnKeyDown);
// - layered attributes: opacity (setWindowOpacity(alpha / 255)) and the
//   magenta colour key (a window mask with holes at the magenta pixels of what
//   the window draws);
// - a drag rectangle: a left press inside it (on the window itself, not on a
//   child) moves the window with the mouse; every move the window makes by
//   dragging or by MoveWindow/SetWindowPos runs OnWindowPosChanging first, so a
//   window can impose its own position rule;
// - the keyboard filter of skinned windows (SetKeyFilter): Enter and Escape
//   reach the focused control as plain keys and never end a dialog, Alt+F4 and
//   the window manager's close request are swallowed.
//
// Only the UI thread touches a window, except PostMessage/SendMessage.
// A worker that posts to a window must be stopped before the window is deleted.
#include "platform/Dc.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Types.h"

#include <QWidget>
#include <map>
#include <vector>

namespace platform {

// Messages the layer itself routes.
constexpr unsigned WM_COMMAND = 0x0111;

// Notification codes of WM_COMMAND (high word of wParam).
constexpr int BN_CLICKED = 0;

// Dialog results / standard command ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Window styles the program sets or reads.
constexpr unsigned WS_POPUP = 0x80000000u;
constexpr unsigned WS_CHILD = 0x40000000u;
constexpr unsigned WS_VISIBLE = 0x10000000u;
constexpr unsigned WS_CAPTION = 0x00C00000u;
constexpr unsigned WS_SYSMENU = 0x00080000u;
constexpr unsigned WS_DISABLED = 0x08000000u;
constexpr unsigned WS_TABSTOP = 0x00010000u;
constexpr unsigned WS_GROUP = 0x00020000u; // the first control of a dialog group
// Extended styles (DialogTemplate::exStyle).
constexpr unsigned WS_EX_TOOLWINDOW = 0x00000080u; // a small caption, no taskbar entry
constexpr unsigned BS_PUSHBUTTON = 0x0;
constexpr unsigned BS_DEFPUSHBUTTON = 0x1;
constexpr unsigned BS_CHECKBOX = 0x2;
constexpr unsigned BS_AUTOCHECKBOX = 0x3;
constexpr unsigned BS_RADIOBUTTON = 0x4;
constexpr unsigned BS_AUTORADIOBUTTON = 0x9;
constexpr unsigned BS_OWNERDRAW = 0xB;
constexpr unsigned BS_TYPEMASK = 0xF;
constexpr unsigned SS_LEFT = 0x0;
constexpr unsigned SS_CENTER = 0x1;
constexpr unsigned SS_RIGHT = 0x2;
constexpr unsigned SS_NOTIFY = 0x100;
constexpr unsigned SS_CENTERIMAGE = 0x200;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

// Layered attribute flags.
constexpr unsigned LWA_COLORKEY = 0x1;
constexpr unsigned LWA_ALPHA = 0x2;

// Mouse key flags passed to the mouse hooks.
constexpr unsigned MK_LBUTTON = 0x01;
constexpr unsigned MK_RBUTTON = 0x02;
constexpr unsigned MK_SHIFT = 0x04;
constexpr unsigned MK_CONTROL = 0x08;
constexpr unsigned MK_MBUTTON = 0x10;

// Virtual key codes the program tests for.
constexpr unsigned VK_BACK = 0x08;
constexpr unsigned VK_TAB = 0x09;
constexpr unsigned VK_RETURN = 0x0D;
constexpr unsigned VK_SHIFT = 0x10;
constexpr unsigned VK_CONTROL = 0x11;
constexpr unsigned VK_MENU = 0x12;
constexpr unsigned VK_ESCAPE = 0x1B;
constexpr unsigned VK_SPACE = 0x20;
constexpr unsigned VK_PRIOR = 0x21;
constexpr unsigned VK_NEXT = 0x22;
constexpr unsigned VK_END = 0x23;
constexpr unsigned VK_HOME = 0x24;
constexpr unsigned VK_LEFT = 0x25;
constexpr unsigned VK_UP = 0x26;
constexpr unsigned VK_RIGHT = 0x27;
constexpr unsigned VK_DOWN = 0x28;
constexpr unsigned VK_INSERT = 0x2D;
constexpr unsigned VK_DELETE = 0x2E;
constexpr unsigned VK_NUMPAD0 = 0x60;
constexpr unsigned VK_F1 = 0x70;
constexpr unsigned VK_F4 = 0x73;
constexpr unsigned VK_F12 = 0x7B;

// Maps a Qt key to the virtual key code (letters and digits map to their
// upper-case ASCII code); 0 for keys the program never tests.
unsigned VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers mods);

// The proposed placement of a window about to move (screen coordinates for a
// top-level window, parent client coordinates for a child).
struct WindowPos {
    int x = 0, y = 0, cx = 0, cy = 0;
};

class Window : public QWidget, public MessageTarget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    // --- identity and children
    void SetDlgCtrlID(int id) { m_id = id; }
    int GetDlgCtrlID() const { return m_id; }
    // The direct child window with this control id, or null.
    Window* GetDlgItem(int id) const;
    // The parent window (a platform::Window), or null.
    Window* GetParent() const;
    // The controls of this window in dialog order: a dialog's template order
    // (which is also its tab order), subclassed members in their template
    // control's place, then controls made in code in creation order.
    virtual std::vector<Window*> GetDlgItems() const;
    // The next (or, with `previous`, the previous) control of ctl's group.
    // A group starts at a control with WS_GROUP (or at the first control) and
    // runs up to the next control with WS_GROUP; the step wraps around inside
    // the group, so a group of one answers ctl itself. Hidden and disabled
    // controls count as members: a group's members are told of a change even
    // while they cannot be used. Null when ctl is not a control of this window.
    Window* GetNextDlgGroupItem(Window* ctl, bool previous = false) const;
    // A window's "handle" as messages carry it (e.g. wParam of a notification).
    WPARAM GetSafeHwnd() const { return reinterpret_cast<WPARAM>(this); }
    static Window* FromHandle(WPARAM h) { return reinterpret_cast<Window*>(h); }

    // Creates this object as a child window of `parent` (as a program-created
    // control): sets id, style, text and place, then runs PreSubclassWindow.
    bool Create(const QString& text, unsigned style, const Rect& rect, Window* parent, int id);
    // True once the window was created by Create, by a dialog template, or by
    // subclassing a template control.
    bool IsCreated() const { return m_created; }

    // --- messages
    void PostMessage(unsigned msg, WPARAM w = 0, LPARAM l = 0) override;
    LRESULT SendMessage(unsigned msg, WPARAM w = 0, LPARAM l = 0) override;

    // --- timers (UI thread); setting an existing id restarts it
    unsigned SetTimer(unsigned id, unsigned ms);
    bool KillTimer(unsigned id);
    bool HasTimer(unsigned id) const { return m_timers.count(id) != 0; }

    // --- placement. MoveWindow/SetWindowPos run OnWindowPosChanging first.
    void MoveWindow(int x, int y, int cx, int cy, bool repaint = true);
    void MoveWindow(const Rect& r, bool repaint = true) { MoveWindow(r.left, r.top, r.Width(), r.Height(), repaint); }
    void SetWindowPos(int x, int y) { MoveWindow(x, y, width(), height()); }
    Rect GetClientRect() const { return Rect(0, 0, width(), height()); }
    Rect GetWindowRect() const; // screen coordinates
    QPoint ClientToScreen(const QPoint& p) const { return mapToGlobal(p); }
    QPoint ScreenToClient(const QPoint& p) const { return mapFromGlobal(p); }
    void CenterWindow(QWidget* over = nullptr);

    void ShowWindow(int cmd);
    bool IsWindowVisible() const { return isVisible(); }
    void EnableWindow(bool enable) { setEnabled(enable); }
    bool IsWindowEnabled() const { return isEnabled(); }
    void Invalidate(bool erase = true);
    void SetFocus() { setFocus(Qt::OtherFocusReason); }

    // Virtual so controls with their own text store (Edit) keep it in step.
    virtual void SetWindowText(const QString& text);
    virtual QString GetWindowText() const { return m_text; }
    unsigned GetStyle() const { return m_style; }
    void ModifyStyle(unsigned remove, unsigned add) { m_style = (m_style & ~remove) | add; }

    // The window's font, as WM_SETFONT / WM_GETFONT keep it. A window has no
    // font of its own until one is set (dialog controls get their dialog's).
    void SetWindowFont(const Font& font);
    bool GetWindowLogFont(LogFont* out) const;
    bool HasWindowFont() const { return m_hasFont; }

    // --- layered window: alpha and colour key (see the header comment)
    void SetLayeredAttributes(COLORREF key, unsigned char alpha, unsigned flags);
    bool IsLayered() const { return m_layeredFlags != 0; }
    unsigned char GetLayeredAlpha() const { return m_alpha; }
    // Rebuilds the colour-key mask from what the window draws now (done on
    // resize and show; call after changing the skin).
    void UpdateColorKeyMask();
    // Sets the window's shape (SetWindowRgn); an empty region removes it.
    void SetWindowRgn(const Region& rgn);

    // --- skinned-window behaviour
    void SetDragRect(const Rect& r) { m_dragRect = r; }
    Rect GetDragRect() const { return m_dragRect; }
    void SetKeyFilter(bool on) { m_keyFilter = on; }
    bool HasKeyFilter() const { return m_keyFilter; }
    // Background colour the default OnEraseBkgnd fills with; by default top-level
    // windows fill with the system's face colour and children draw nothing.
    void SetEraseColor(COLORREF c) { m_eraseColor = c; m_hasEraseColor = true; }

protected:
    // The program's own messages (PostMessage/SendMessage other than WM_COMMAND).
    virtual LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM l);
    virtual void OnTimer(unsigned id);
    // Notifications of children (BN_CLICKED ...) and commands.
    virtual void OnCommand(int id, int code);
    // Return true when the background is drawn. The default fills with the
    // erase colour (if any) and returns true.
    virtual bool OnEraseBkgnd(Dc& dc);
    virtual void OnPaint(Dc& dc);
    virtual void OnMouseMove(unsigned flags, const QPoint& pt);
    virtual void OnLButtonDown(unsigned flags, const QPoint& pt);
    virtual void OnLButtonUp(unsigned flags, const QPoint& pt);
    virtual void OnLButtonDblClk(unsigned flags, const QPoint& pt);
    virtual void OnRButtonDown(unsigned flags, const QPoint& pt);
    virtual void OnRButtonUp(unsigned flags, const QPoint& pt);
    virtual void OnMouseWheel(unsigned flags, int delta, const QPoint& pt);
    virtual void OnMouseLeave();
    // A key went down (sysKey: with Alt). Return true when handled; unhandled
    // keys travel on to the parent window.
    virtual bool OnKeyDown(unsigned vk, bool sysKey);
    // The window is about to move/resize to `pos`; change it to impose a rule.
    virtual void OnWindowPosChanging(WindowPos& pos);
    virtual void OnSize(int cx, int cy);
    // After the object became a window (subclassed from a template or created).
    virtual void PreSubclassWindow();
    // The window is being destroyed (DestroyWindow, end of a modal dialog).
    virtual void OnDestroy();

    void SetCreated(bool created) { m_created = created; }
    static unsigned MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);

    // Qt plumbing
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    // The keyboard filter's view of a key: true = swallowed.
    bool FilterKey(unsigned vk, bool sysKey) const;

private:
    friend class Dialog;
    LRESULT Dispatch(unsigned msg, WPARAM w, LPARAM l);
    void ApplyMove(WindowPos pos);

    int m_id = 0;
    unsigned m_style = 0;
    QString m_text;
    bool m_created = false;
    std::map<unsigned, int> m_timers; // program id -> Qt timer id
    Rect m_dragRect;
    bool m_dragging = false;
    QPoint m_dragOffset;
    bool m_keyFilter = false;
    unsigned m_layeredFlags = 0;
    unsigned char m_alpha = 255;
    COLORREF m_colorKey = kColorKey;
    bool m_maskPending = false;
    bool m_hasEraseColor = false;
    COLORREF m_eraseColor = 0;
    Font m_font;
    bool m_hasFont = false;
};

} // namespace platform
