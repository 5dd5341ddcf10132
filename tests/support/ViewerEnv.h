#pragma once
// The main window's surroundings for a test: its folders and settings file in
// a temporary folder, no pauses at Quit, English (United States).
#include "core/ViewerDlg.h"

#include <QDir>
#include <QString>

inline ViewerEnvironment TestViewerEnvironment(const QString& root)
{
    for (const char* sub : {"cur", "sys", "home"})
        QDir(root).mkpath(sub);
    ViewerEnvironment env;
    env.currentFolder = root + "/cur";
    env.systemFolder = root + "/sys";
    env.homeDir = root + "/home";
    env.settingsFile = root + "/settings.reg";
    env.portable = 0;
    env.stopPauseMs = 0;
    env.languageId = 1033;
    return env;
}
