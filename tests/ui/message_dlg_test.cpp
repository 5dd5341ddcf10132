#include "ui/MessageDlg.h"

#include "platform/Resources.h"
#include "support/KeyInput.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
        // A text wrapped into more rows: one pitch apart, the middle ones on 1642.
        {0, 5, 100, 104, 22, 1641},
        {2, 5, 100, 104, 68, 1642},
        {3, 5, 100, 104, 91, 1642},
        {4, 5, 100, 104, 114, 1643},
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

namespace {

QString Joined(const std::vector<CMessageDlg::Row>& rows, const QString& between)
{
    QStringList texts;
    for (const CMessageDlg::Row& r : rows)
        texts << r.text;
    return texts.join(between);
}

} // namespace

// A message too wide for the window is shown whole: wrapped into rows, and
// only a path wider than a row is shortened, from its left, keeping its end.
// What failed and the system's reason are never cut.
TEST(MessageDlgTest, LongMessagesKeepWhatFailedAndWhy)
{
    const QString ellipsis(QChar(0x2026));
    const QString path = "/home/operator/recordings/site-north-gate/H264/Download/r08_partial";
    const QString host = "recorder-at-the-north-gate-of-the-second-car-park.site.example";
    struct Case {
        const char* name;
        QStringList lines;
        QStringList kept;    // each read whole in the rows (a phrase may go on over rows)
        QString whole;       // when no path is shortened: every character of the text
        int rows;
    };
    const QString tail = "/Download/r08_partial:";
    const Case cases[] = {
        {"a long path and the reason on one line",
         {"Cannot write the backup to " + path + ": No space left on device"},
         {"Cannot write the backup to " + ellipsis, tail + " No space left on device"}, {}, 3},
        {"a long reason alone",
         {"Cannot write the backup: the save location was remounted read-only after an input/output error"},
         {}, "Cannot write the backup: the save location was remounted read-only after an input/output error", 3},
        {"several lines, each too long",
         {"The recording kept on the second drive of this computer is damaged: night-shift-entrance-camera",
          path + ":", "Its index points past the recorded data and cannot be read any further."},
         {"is damaged: night-shift-entrance-camera " + ellipsis, tail + " Its index points past"}, {}, 6},
        {"a word without spaces wider than a row", {"No answer from " + host}, {}, "No answer from " + host, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageDlg dlg(nullptr, 255);
        dlg.m_nLineCount = int(c.lines.size());
        dlg.m_nButtonMode = 1;
        for (int i = 0; i < dlg.m_nLineCount; ++i)
            dlg.SetLine(i, c.lines[i]);
        const std::vector<CMessageDlg::Row> rows = dlg.Rows();
        const QString read = Joined(rows, " ");
        EXPECT_EQ(int(rows.size()), c.rows) << Joined(rows, "|").toStdString();
        for (const CMessageDlg::Row& r : rows) {
            EXPECT_LE(r.width, CMessageDlg::kRowRoom) << r.text.toStdString();
            EXPECT_EQ(r.width, CMessageDlg::MeasureLineWidth(r.text)) << r.text.toStdString();
            // A shortened path is the end of the path, within its row.
            const qsizetype cut = r.text.indexOf(ellipsis);
            if (cut >= 0) {
                EXPECT_TRUE((path + ":").endsWith(r.text.mid(cut + 1).section(' ', 0, 0))) << r.text.toStdString();
            }
        }
        for (const QString& k : c.kept)
            EXPECT_TRUE(read.contains(k)) << k.toStdString() << " in " << Joined(rows, "|").toStdString();
        if (!c.whole.isEmpty()) { // not a character lost (rows part at spaces or inside a long word)
            EXPECT_EQ(Joined(rows, "").remove(' '), QString(c.whole).remove(' ')) << Joined(rows, "|").toStdString();
        }

        // As shown: every row in the window in full, one pitch apart, the
        // window grown for the rows past the third and the button below them.
        RunModal(dlg, [&] {
            ASSERT_EQ(dlg.RowCount(), c.rows);
            const int grown = CMessageDlg::kRowPitch * std::max(0, c.rows - 3);
            EXPECT_EQ(dlg.size(), QSize(308, 136 + grown));
            EXPECT_EQ(dlg.OkButton().geometry(), QRect(111, 103 + grown, 100, 27));
            for (int i = 0; i < c.rows; ++i) {
                const QRect g = dlg.Line(i).geometry();
                EXPECT_EQ(dlg.Line(i).GetWindowText(), rows[std::size_t(i)].text);
                EXPECT_TRUE(dlg.Line(i).isVisible());
                EXPECT_TRUE(dlg.Line(i).TextFits()) << i;
                EXPECT_GE(g.left(), 8);
                EXPECT_LE(g.right(), 308 - 8);
                EXPECT_EQ(g.top(), 22 + 23 * i);
                EXPECT_LT(g.bottom(), 103 + grown);
            }
            dlg.SendMessage(WM_COMMAND, MAKELONG(IDOK, BN_CLICKED));
        });
    }

    // A word without spaces parts after a joining mark where it can.
    const QStringList hostRows = CMessageDlg::WrapText("No answer from " + host);
    ASSERT_GE(hostRows.size(), 3);
    EXPECT_TRUE(hostRows[1].endsWith('-') || hostRows[1].endsWith('.')) << hostRows[1].toStdString();
}

// A line longer than its 259-byte field loses the start of its path, not its
// reason (one without a path is cut at its end: OneLineAndLongTextStayInTheirField).
TEST(MessageDlgTest, OverlongLineShortensItsPathToFitTheField)
{
    CMessageDlg dlg(nullptr, 255);
    QString path = "/home/op";
    while (path.size() < 300)
        path += "/site-archive";
    path += "/r08_partial";
    dlg.SetLine(0, "Cannot write the backup to " + path + ": No space left on device");
    const QString kept = QString::fromUtf8(dlg.m_szLines[0]);
    EXPECT_LE(std::strlen(dlg.m_szLines[0]), 259u);
    EXPECT_GT(std::strlen(dlg.m_szLines[0]), 240u);
    EXPECT_TRUE(kept.startsWith("Cannot write the backup to " + QString(QChar(0x2026)) + "/")) << kept.toStdString();
    EXPECT_TRUE(kept.endsWith("/site-archive/r08_partial: No space left on device")) << kept.toStdString();
    EXPECT_EQ(dlg.m_nLineWidths[0], CMessageDlg::MeasureLineWidth(kept));
}

// A question that asks for Yes or No: the two buttons say so, side by side,
// and answer as OK and Cancel do. It asks whether to write over what was
// kept, so No is the default: Enter and Escape answer No, No has the focus.
TEST(MessageDlgTest, YesNoQuestion)
{
    platform::Resources::Instance().Open(platform::Resources::DefaultPath());
    for (const auto& [key, result] : {std::pair{Qt::Key_Return, IDCANCEL}, std::pair{Qt::Key_Escape, IDCANCEL},
                                      std::pair{Qt::Key_Space, IDCANCEL}}) {
        CMessageDlg dlg(nullptr, 255);
        SetYesNoQuestion(dlg, "The backup dup already exists. Replace it?");
        ASSERT_EQ(dlg.m_nLineCount, 2);
        const int answer = RunModal(dlg, [&, key = key] {
            // A sentence a line: the question stands by itself.
            QStringList shown;
            for (const CMessageDlg::Row& row : dlg.Rows())
                shown << row.text;
            EXPECT_EQ(shown, (QStringList{"The backup dup already exists.", "Replace it?"}));
            EXPECT_EQ(dlg.OkButton().Caption(), "Yes");
            EXPECT_EQ(dlg.CancelButton().Caption(), "No");
            EXPECT_EQ(dlg.OkButton().geometry(), QRect(50, 103, 100, 27));
            EXPECT_EQ(dlg.CancelButton().geometry(), QRect(158, 103, 100, 27));
            EXPECT_TRUE(dlg.OkButton().isVisible() && dlg.CancelButton().isVisible());
            // Keys go to the button with the focus first, as the keyboard's do.
            QWidget* focus = dlg.focusWidget();
            if (focus != &dlg.CancelButton()) {
                ADD_FAILURE() << "No has not the focus";
                dlg.EndDialog(-1);
                return;
            }
            keys::Press(focus, key);
        });
        EXPECT_EQ(answer, result);
    }
    // Yes is answered by its button alone.
    CMessageDlg yes(nullptr, 255);
    SetYesNoQuestion(yes, "The backup dup already exists. Replace it?");
    EXPECT_EQ(RunModal(yes, [&] { yes.SendMessage(WM_COMMAND, MAKELONG(IDOK, BN_CLICKED)); }), IDOK);

    // A name with a full stop in it stays whole on its line.
    CMessageDlg dotted(nullptr, 255);
    SetYesNoQuestion(dotted, "The snapshot a.b already exists. Replace it?");
    EXPECT_STREQ(dotted.m_szLines[0], "The snapshot a.b already exists.");
    EXPECT_STREQ(dotted.m_szLines[1], "Replace it?");

    // Every other box keeps OK and Cancel.
    CMessageDlg plain(nullptr, 255);
    plain.SetLine(0, "x");
    plain.m_nLineCount = 1;
    RunModal(plain, [&] {
        EXPECT_EQ(plain.OkButton().Caption(), "OK");
        EXPECT_EQ(plain.CancelButton().Caption(), "Cancel");
        keys::Press(&plain, Qt::Key_Escape);
    });
}

// The Replace question and the settings box (lines fitted to their text):
// drawn offscreen, each row's text stands in the middle of the box, and its
// darker background is as wide as the text, not wider.
TEST(MessageDlgTest, FittedLinesStandInTheMiddle)
{
    platform::Resources::Instance().Open(platform::Resources::DefaultPath());
    const QStringList settings = {"The settings could not be saved to", "/home/operator/.config/KELM1000/settings.ini:",
                                  "No space left on device. They hold until the program ends."};
    for (const bool question : {true, false}) {
        SCOPED_TRACE(question ? "question" : "settings box");
        CMessageDlg dlg(nullptr, 255);
        if (question) {
            SetYesNoQuestion(dlg, "The backup night-shift-entrance already exists. Replace it?");
        } else {
            dlg.m_bFitLines = true;
            dlg.m_nLineCount = 3;
            dlg.m_nButtonMode = 1;
            for (int i = 0; i < 3; ++i)
                dlg.SetLine(i, settings[i]);
        }
        RunModal(dlg, [&] {
            QImage shown(dlg.size(), QImage::Format_RGB32);
            dlg.render(&shown);
            ASSERT_GE(dlg.RowCount(), question ? 2 : 4); // the last settings line is wrapped
            for (int i = 0; i < dlg.RowCount(); ++i) {
                const QRect field = dlg.Line(i).geometry();
                EXPECT_EQ(field.width(), CMessageDlg::TextWidth(dlg.Line(i).GetWindowText())) << i;
                EXPECT_LE(std::abs(field.left() - (dlg.width() - 1 - field.right())), 1) << i;
                // The text's ink: the white of the lines' font.
                int left = dlg.width(), right = -1;
                for (int y = field.top(); y <= field.bottom(); ++y)
                    for (int x = 0; x < dlg.width(); ++x) {
                        const QColor c = shown.pixelColor(x, y);
                        if (std::min({c.red(), c.green(), c.blue()}) > 200) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                    }
                ASSERT_LE(left, right) << i;
                EXPECT_LE(std::abs(left - (dlg.width() - 1 - right)), 3) << i << ": " << left << ".." << right;
                EXPECT_GE(left, field.left()) << i;
                EXPECT_LE(right, field.right()) << i;
                EXPECT_LE(field.width() - (right - left + 1), 4) << i << ": background past the text";
            }
            dlg.EndDialog(IDOK);
        });
    }
}
