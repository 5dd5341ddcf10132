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

// A name offered again (after the operator chose not to write over it) is in
// the field to change; Escape still gives no name.
TEST(FileNameDlgTest, AnOfferedNameStandsInTheField)
{
    for (const bool escape : {false, true}) {
        CFileNameDlg dlg(nullptr, 255, "File Name");
        dlg.m_strFileName = "dup";
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(dlg.FileNameEdit().GetWindowText(), "dup");
            keys::Type(dlg.FileNameEdit().LineEdit(), "2");
            keys::Press(dlg.FileNameEdit().LineEdit(), escape ? Qt::Key_Escape : Qt::Key_Enter);
        });
        EXPECT_EQ(dlg.DoModal(), escape ? IDCANCEL : IDOK);
        EXPECT_EQ(dlg.m_strFileName, escape ? "" : "dup2");
    }
}
