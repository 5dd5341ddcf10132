/*
 * Checks the password dialog from inside its own modal loop: a zero-delay timer queues the checks
 * and key presses, so they run once DoModal has shown the dialog. Return ends it with IDOK and the
 * masked text in m_strPassword; Escape ends it with IDCANCEL.
 */
#include "ui/PasswordDlg.h"

#include "support/KeyInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

TEST(PasswordDlgTest, MaskedCappedAtEightAndTakenOnEnter)
{
    CPasswordDlg dlg(nullptr, 255);
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(dlg.size(), QSize(356, 86));
        EXPECT_EQ(dlg.PasswordEdit().geometry(), QRect(130, 21, 210, 17));
        QLineEdit* line = dlg.PasswordEdit().LineEdit();
        keys::Type(line, "secret1234");
        // Ten characters were typed, and the field keeps only the first eight.
        EXPECT_EQ(dlg.PasswordEdit().GetWindowText(), "secret12");
        EXPECT_EQ(line->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(line->displayText().contains("secret"));
        keys::Press(line, Qt::Key_Return); // travels from the field to the dialog
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strPassword, "secret12");
}

TEST(PasswordDlgTest, EscapeCancelsAndEveryOpeningStartsEmpty)
{
    CPasswordDlg dlg(nullptr, 255);
    // A stale value set before opening, so the checks below show that DoModal clears it.
    dlg.m_strPassword = "left over";
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(dlg.PasswordEdit().GetWindowText(), "");
        keys::Type(dlg.PasswordEdit().LineEdit(), "abc");
        keys::Press(dlg.PasswordEdit().LineEdit(), Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The three typed characters are dropped on cancel rather than kept.
    EXPECT_EQ(dlg.m_strPassword, "");
}
