#include "ui/MessageDlg.h"

#include "support/KeyInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace platform;

namespace {

// Runs the dialog modally; `inside` runs once it is up.
int RunModal(Dialog& dlg, std::function<void()> inside)
{
    QTimer::singleShot(0, [inside] { inside(); });
    return dlg.DoModal();
}

} // namespace

TEST(MessageDlgTest, LinePlacement)
{
    struct Case {
        int index, count, width;
        int x, y, bitmap;
    };
    const Case cases[] = {
        {0, 1, 100, 104, 45, 1642},
        {0, 2, 120, 94, 22, 1641},
        {1, 2, 200, 54, 45, 1642},
        {0, 3, 308, 0, 22, 1641},
        {1, 3, 309, 0, 45, 1642},
        {2, 3, 50, 129, 68, 1643},
        {2, 3, 320, -5, 68, 1643}, // wider than the window: truncates toward zero
    };
    for (const Case& c : cases) {
        const CMessageDlg::LinePlace p = CMessageDlg::PlaceLine(c.index, c.count, c.width);
        EXPECT_EQ(p.x, c.x) << c.index << "/" << c.count << " w" << c.width;
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.bitmap, c.bitmap);
    }
}

TEST(MessageDlgTest, ButtonModesKeysAndLabels)
{
    struct Case {
        int mode;
        bool okShown, cancelShown;
        int okX, cancelX;
        int key, result;
    };
    const Case cases[] = {
        {1, true, false, 111, -1, Qt::Key_Return, IDOK},
        {2, false, true, -1, 111, Qt::Key_Escape, IDCANCEL},
        {0, true, true, 50, 158, Qt::Key_Return, IDOK},
        {3, true, true, 50, 158, Qt::Key_Escape, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CMessageDlg dlg(nullptr, 200);
        dlg.m_nLineCount = 2;
        std::strcpy(dlg.m_szLines[0], "first");
        std::strcpy(dlg.m_szLines[1], "second");
        dlg.m_nLineWidths[0] = 120;
        dlg.m_nLineWidths[1] = 200;
        dlg.m_nButtonMode = c.mode;
        const int result = RunModal(dlg, [&] {
            EXPECT_EQ(dlg.size(), QSize(308, 136));
            EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
            EXPECT_EQ(dlg.GetLayeredAlpha(), 200);
            EXPECT_EQ(dlg.Line(0).geometry(), QRect(94, 22, 120, 20));
            EXPECT_EQ(dlg.Line(1).geometry(), QRect(54, 45, 200, 20));
            EXPECT_EQ(dlg.Line(0).GetWindowText(), "first");
            EXPECT_FALSE(dlg.Line(2).isVisible());
            EXPECT_EQ(dlg.OkButton().isVisible(), c.okShown);
            EXPECT_EQ(dlg.CancelButton().isVisible(), c.cancelShown);
            if (c.okShown) {
                EXPECT_EQ(dlg.OkButton().geometry(), QRect(c.okX, 103, 100, 27));
            }
            if (c.cancelShown) {
                EXPECT_EQ(dlg.CancelButton().geometry(), QRect(c.cancelX, 103, 100, 27));
            }
            keys::Press(&dlg, c.key);
        });
        EXPECT_EQ(result, c.result);
    }
}

TEST(MessageDlgTest, OneLineAndLongTextStayInTheirField)
{
    CMessageDlg dlg(nullptr, 255);
    dlg.SetLine(0, QString(400, QChar(0x00E9))); // two UTF-8 bytes each
    EXPECT_EQ(std::strlen(dlg.m_szLines[0]), 258u); // whole characters, terminated
    // A character outside the BMP across the limit goes whole, not as a replacement character.
    dlg.SetLine(0, QString(256, QChar('a')) + QString::fromUcs4(U"\U0001F600"));
    EXPECT_STREQ(dlg.m_szLines[0], std::string(256, 'a').c_str());
    dlg.SetLine(0, "Connection lists are Full...");
    EXPECT_EQ(dlg.m_nLineWidths[0], CMessageDlg::MeasureLineWidth("Connection lists are Full..."));
    EXPECT_GT(dlg.m_nLineWidths[0], 0);
    dlg.m_nLineCount = 1;
    dlg.m_nButtonMode = 1;
    const int w = dlg.m_nLineWidths[0];
    RunModal(dlg, [&] {
        EXPECT_EQ(dlg.Line(0).geometry(), QRect((309 - w) / 2, 45, w, 20));
        EXPECT_FALSE(dlg.Line(1).isVisible());
        dlg.SendMessage(WM_COMMAND, MAKELONG(IDOK, BN_CLICKED));
    });
}
