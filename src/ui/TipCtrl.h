#pragma once
// CTipCtrl: tooltips for the controls of a window. A control registered with
// AddWindowTool shows a tip when the mouse rests on it; with LPSTR_TEXTCALLBACK the
// control's parent is asked for the text at that moment: it receives WM_NOTIFY
// (wParam = the control's id, lParam = a TOOLTIPTEXT*) with code TTN_NEEDTEXT and
// fills in szText (or sets lpszText). An empty answer shows no tip.
#include "platform/Message.h"

#include <QObject>
#include <cstdint>
#include <QPointer>
#include <QString>
#include <vector>

namespace platform {
class Window;
}

// The layer's message number, also by its plain name for the tip's owners.
using platform::WM_NOTIFY;
constexpr int TTN_NEEDTEXT = -520;
// Tool flags: the tool is identified by its window, and the tip watches the mouse itself.
constexpr unsigned TTF_IDISHWND = 0x0001;
constexpr unsigned TTF_SUBCLASS = 0x0010;
// "Ask the owner" marker for AddWindowTool's text.
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(static_cast<std::intptr_t>(-1));

struct NMHDR {
    platform::WPARAM hwndFrom = 0; // the tool's window handle
    platform::WPARAM idFrom = 0;   // with TTF_IDISHWND also the tool's window handle
    int code = 0;
};

struct TOOLTIPTEXT {
    NMHDR hdr;
    const char* lpszText = nullptr; // the owner may point this at its text instead
    char szText[80] = {};
    unsigned uFlags = 0;
};

class CTipCtrl : public QObject {
    Q_OBJECT
public:
    explicit CTipCtrl(QObject* parent = nullptr);
    ~CTipCtrl() override;

    // Registers `control` as a tool identified by its window, its parent as the
    // owner. `text` is the tip or LPSTR_TEXTCALLBACK. Returns nonzero on success.
    int AddWindowTool(platform::Window* control, char* text);

    // The text the tip of `control` would show now ("" when none).
    QString TipTextFor(platform::Window* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tool {
        QPointer<platform::Window> control;
        bool callback = false;
        QString text;
    };
    std::vector<Tool> m_tools;
};
