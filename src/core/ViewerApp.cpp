#include "core/ViewerApp.h"

#include "platform/BlockedPress.h"
#include "platform/System.h"

#include <QMessageBox>

bool CViewerApp::InitInstance()
{
    if (platform::GetOSVersionClass() >= 3) {
        MessageBox(QString::fromLatin1(kUnsupportedOs));
        return false;
    }
    RunMainWindow();
    return false;
}

void CViewerApp::MessageBox(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
    box.exec();
}

int CViewerApp::RunMainWindow()
{
    // A Quit pressed while a modal dialog runs reaches the main window.
    platform::WatchBlockedPresses();
    CViewerDlg dlg(nullptr, m_env);
    return dlg.DoModal();
}
