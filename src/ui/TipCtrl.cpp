/*
 * Keeps a list of registered controls and filters each one's events. On a tooltip event it finds
 * the control's text, either stored at registration or asked of the parent through a WM_NOTIFY
 * that carries a TOOLTIPTEXT, and then shows or hides Qt's tooltip.
 */
#include "ui/TipCtrl.h"

#include "platform/Window.h"

#include <QHelpEvent>
#include <QToolTip>

#include <cstring>

CTipCtrl::CTipCtrl(QObject* parent) : QObject(parent) {}

CTipCtrl::~CTipCtrl()
{
    // QPointer entries for controls already destroyed read as null and are skipped.
    for (const Tool& t : m_tools)
        if (t.control) t.control->removeEventFilter(this);
}

int CTipCtrl::AddWindowTool(platform::Window* control, char* text)
{
    if (!control) return 0;
    Tool tool;
    tool.control = control;
    // The marker is compared by address, so only LPSTR_TEXTCALLBACK itself selects the callback. A
    // null text stores an empty tip.
    tool.callback = text == LPSTR_TEXTCALLBACK;
    if (!tool.callback && text) tool.text = QString::fromUtf8(text);
    m_tools.push_back(tool);
    control->installEventFilter(this);
    return 1;
}

QString CTipCtrl::TipTextFor(platform::Window* control)
{
    // The first entry for a control wins, so a control added twice keeps its first text.
    for (const Tool& t : m_tools) {
        if (t.control != control) continue;
        if (!t.callback) return t.text;
        platform::Window* owner = control->GetParent();
        if (!owner) return QString();
        TOOLTIPTEXT ttt;
        ttt.hdr.hwndFrom = control->GetSafeHwnd();
        ttt.hdr.idFrom = control->GetSafeHwnd();
        ttt.hdr.code = TTN_NEEDTEXT;
        ttt.uFlags = TTF_IDISHWND;
        owner->SendMessage(WM_NOTIFY, static_cast<platform::WPARAM>(control->GetDlgCtrlID()),
                           reinterpret_cast<platform::LPARAM>(&ttt));
        // When the owner leaves lpszText null or sets it to the marker, the answer is read from
        // szText.
        if (ttt.lpszText && ttt.lpszText != LPSTR_TEXTCALLBACK) return QString::fromUtf8(ttt.lpszText);
        // szText is the owner's to fill; never read past it.
        return QString::fromUtf8(ttt.szText, int(strnlen(ttt.szText, sizeof ttt.szText)));
    }
    return QString();
}

bool CTipCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* control = qobject_cast<platform::Window*>(watched);
        const QString text = control ? TipTextFor(control) : QString();
        auto* help = static_cast<QHelpEvent*>(event);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, control);
        // The event is consumed even when nothing is shown, so the control's own tooltip handling
        // never sees it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
