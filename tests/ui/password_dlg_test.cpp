#include "ui/PasswordDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

void Key(QWidget* target, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

void TypeInto(QLineEdit* line, const QString& text)
{
    for (QChar c : text)
        Key(line, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode(), QString(c));
}

} // namespace

TEST(PasswordDlgTest, MaskedCappedAtEightAndTakenOnEnter)
{
    CPasswordDlg dlg(nullptr, 255);
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(dlg.size(), QSize(356, 86));
        EXPECT_EQ(dlg.PasswordEdit().geometry(), QRect(130, 21, 210, 17));
        QLineEdit* line = dlg.PasswordEdit().LineEdit();
        TypeInto(line, "secret1234");
        EXPECT_EQ(dlg.PasswordEdit().GetWindowText(), "secret12");
        EXPECT_EQ(line->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(line->displayText().contains("secret"));
        Key(line, Qt::Key_Return); // travels from the field to the dialog
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strPassword, "secret12");
}

TEST(PasswordDlgTest, EscapeCancelsAndEveryOpeningStartsEmpty)
{
    CPasswordDlg dlg(nullptr, 255);
    dlg.m_strPassword = "left over";
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(dlg.PasswordEdit().GetWindowText(), "");
        TypeInto(dlg.PasswordEdit().LineEdit(), "abc");
        Key(dlg.PasswordEdit().LineEdit(), Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_strPassword, "");
}
