#include "ui/FileNameDlg.h"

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

TEST(FileNameDlgTest, OkTakesTheFilteredName)
{
    CFileNameDlg dlg(nullptr, 255, "File Name");
    QTimer::singleShot(0, [&] {
        [&] {
            EXPECT_EQ(dlg.size(), QSize(356, 86));
            EXPECT_EQ(dlg.GetDlgItem(IDCANCEL), nullptr); // no Cancel button
            ASSERT_NE(dlg.GetDlgItem(IDOK), nullptr);
            EXPECT_EQ(dlg.GetDlgItem(IDOK)->geometry(), QRect(244, 52, 100, 27));
            TypeInto(dlg.FileNameEdit().LineEdit(), "cam:1 <front>.x");
            Key(dlg.FileNameEdit().LineEdit(), Qt::Key_Enter);
        }();
        // A failed assertion returns before Enter: end the dialog, so the test
        // fails instead of waiting for ever.
        if (testing::Test::HasFatalFailure())
            dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strFileName, "cam1 front.x");
}

TEST(FileNameDlgTest, EscapeGivesCancelAndAnEmptyName)
{
    CFileNameDlg dlg(nullptr, 255, "File Name");
    QTimer::singleShot(0, [&] {
        TypeInto(dlg.FileNameEdit().LineEdit(), "typed");
        Key(dlg.FileNameEdit().LineEdit(), Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_strFileName, "");
}
