#include "ui/FileNameDlg.h"

#include "support/KeyInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

TEST(FileNameDlgTest, OkTakesTheFilteredName)
{
    CFileNameDlg dlg(nullptr, 255, "File Name");
    QTimer::singleShot(0, [&] {
        [&] {
            EXPECT_EQ(dlg.size(), QSize(356, 86));
            EXPECT_EQ(dlg.GetDlgItem(IDCANCEL), nullptr); // no Cancel button
            ASSERT_NE(dlg.GetDlgItem(IDOK), nullptr);
            EXPECT_EQ(dlg.GetDlgItem(IDOK)->geometry(), QRect(244, 52, 100, 27));
            keys::Type(dlg.FileNameEdit().LineEdit(), "cam:1 <front>.x");
            keys::Press(dlg.FileNameEdit().LineEdit(), Qt::Key_Enter);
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
        keys::Type(dlg.FileNameEdit().LineEdit(), "typed");
        keys::Press(dlg.FileNameEdit().LineEdit(), Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_strFileName, "");
}
