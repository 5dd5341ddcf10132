#pragma once
// Thin controls over platform::Window for the kinds the program's dialogs use.
#include "platform/DialogTemplate.h"
#include "platform/Window.h"

namespace platform {

// Button messages: the check state (BST_UNCHECKED / BST_CHECKED) and the
// pushed look (BST_PUSHED in the state, nonzero wParam in BM_SETSTATE).
constexpr unsigned BM_GETCHECK = 0x00F0;
constexpr unsigned BM_SETCHECK = 0x00F1;
constexpr unsigned BM_GETSTATE = 0x00F2;
constexpr unsigned BM_SETSTATE = 0x00F3;
constexpr unsigned BST_UNCHECKED = 0x0;
constexpr unsigned BST_CHECKED = 0x1;
constexpr unsigned BST_PUSHED = 0x4;

// Push button. A press followed by a release inside the button sends the
// parent WM_COMMAND with (id, BN_CLICKED); Space does the same with the focus.
// With BS_OWNERDRAW the button draws nothing of its own: the program's button
// classes paint their whole face (OnEraseBkgnd / OnPaint) and call the base
// mouse handlers for the click ("default handling").
class Button : public Window {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);
    bool IsPressed() const { return m_pressed; }

protected:
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    void OnLButtonUp(unsigned flags, const QPoint& pt) override;
    bool OnKeyDown(unsigned vk, bool sysKey) override;
    bool OnEraseBkgnd(Dc& dc) override;
    void OnPaint(Dc& dc) override;
    void NotifyClicked();

private:
    bool m_pressed = false;
};

// Notification code of a static with SS_NOTIFY (high word of WM_COMMAND's wParam).
constexpr int STN_CLICKED = 0;

// Static text. Passes the mouse through to its parent (so a label on a drag
// area still drags) unless it has SS_NOTIFY; then a left press sends the
// parent WM_COMMAND with (id, STN_CLICKED) and the static's handle.
class Static : public Window {
    Q_OBJECT
public:
    explicit Static(QWidget* parent = nullptr);
    void SetTextColor(COLORREF c) { m_color = c; update(); }

protected:
    void PreSubclassWindow() override;
    void OnPaint(Dc& dc) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;

private:
    COLORREF m_color = 0;
};

// Makes the generic control of a template entry (the dialog then may subclass it).
Window* CreateTemplateControl(const ControlTemplate& ct, Window* parent);

} // namespace platform
