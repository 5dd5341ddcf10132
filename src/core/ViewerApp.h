#pragma once
// CViewerApp: the program's application object. InitInstance checks the
// operating system, then runs the main window modally; when it ends, the
// program ends.
#include "core/ViewerDlg.h"

#include <QString>

class CViewerApp {
public:
    explicit CViewerApp(ViewerEnvironment env = ViewerEnvironment()) : m_env(std::move(env)) {}
    virtual ~CViewerApp() = default;

    // Always false: nothing runs after the main window has ended.
    bool InitInstance();

    static constexpr const char* kUnsupportedOs = "Unsupported OS version !";

protected:
    // A plain message box with an OK button (tests replace it).
    virtual void MessageBox(const QString& text);
    // Constructs the main window and runs it modally.
    virtual int RunMainWindow();

    ViewerEnvironment m_env;
};
