/*
 * Checks that a tooltip control registers window tools with either fixed text or a callback
 * marker, and that a callback tool's text is fetched from the tool's owner through a WM_NOTIFY
 * carrying TTN_NEEDTEXT each time the text is needed. The owner answers by copying into the fixed
 * buffer or by pointing at a string, and counts how often it is asked, so the test can tell
 * fetched text from stored text.
 */
#include "ui/TipCtrl.h"

#include "platform/Controls.h"
#include "platform/Window.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Answers TTN_NEEDTEXT with a text that depends on the asking control.
class Owner : public platform::Window {
public:
    // Number of TTN_NEEDTEXT requests, and the WPARAM of the last one, which carries the asking
    // control's id.
    int asked = 0;
    platform::WPARAM lastId = 0;
    bool usePointer = false;

protected:
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override
    {
        if (msg != WM_NOTIFY) return 0;
        auto* ttt = reinterpret_cast<TOOLTIPTEXT*>(l);
        if (ttt->hdr.code != TTN_NEEDTEXT) return 0;
        ++asked;
        lastId = w;
        // Switches between the two ways to answer: pointing lpszText at a string, or filling the
        // szText buffer.
        if (usePointer)
            ttt->lpszText = "Snapshot";
        else
            std::strcpy(ttt->szText, w == 301 ? "Record" : "");
        return 0;
    }
};

} // namespace

TEST(TipCtrl, CallbackToolsAskTheirOwnerWhenTheTipShows)
{
    Owner owner;
    owner.resize(200, 100);
    auto* button = new platform::Button(&owner);
    button->Create("", platform::WS_CHILD | platform::WS_VISIBLE, platform::Rect(0, 0, 40, 20), &owner, 301);
    auto* other = new platform::Button(&owner);
    other->Create("", platform::WS_CHILD | platform::WS_VISIBLE, platform::Rect(50, 0, 90, 20), &owner, 302);
    auto* fixed = new platform::Button(&owner);
    fixed->Create("", platform::WS_CHILD | platform::WS_VISIBLE, platform::Rect(100, 0, 140, 20), &owner, 303);

    CTipCtrl tip;
    EXPECT_NE(tip.AddWindowTool(button, LPSTR_TEXTCALLBACK), 0);
    EXPECT_NE(tip.AddWindowTool(other, LPSTR_TEXTCALLBACK), 0);
    char plain[] = "Fixed text";
    EXPECT_NE(tip.AddWindowTool(fixed, plain), 0);
    // A null window is refused with 0.
    EXPECT_EQ(tip.AddWindowTool(nullptr, plain), 0);

    EXPECT_EQ(tip.TipTextFor(button), "Record");
    EXPECT_EQ(owner.lastId, 301u);
    EXPECT_EQ(tip.TipTextFor(other), "");
    EXPECT_EQ(tip.TipTextFor(fixed), "Fixed text");
    // Two requests: the fixed-text tool does not reach the owner.
    EXPECT_EQ(owner.asked, 2);
    owner.usePointer = true;
    EXPECT_EQ(tip.TipTextFor(other), "Snapshot");
    owner.usePointer = false;

    // The tool's own help event goes through the tip: the owner is asked again.
    owner.show();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &help);
    // Showing the tip through a help event asks the owner once more, the third request having come
    // from the pointer case.
    EXPECT_EQ(owner.asked, 4);
    EXPECT_EQ(QToolTip::text(), "Record");
    // Hides the shared tooltip so it does not outlast the test.
    QToolTip::hideText();
}
