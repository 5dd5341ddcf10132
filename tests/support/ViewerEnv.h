#pragma once
// The main window's surroundings for a test: its folders and settings file in
// a temporary folder, no pauses at Quit, English (United States); and a
// connect dialog that names a recorder on loopback.
#include "core/ViewerDlg.h"

#include <QDir>
#include <QString>

#include <functional>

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

// A connect dialog that names the recorder at 127.0.0.1:`port` with the user
// "admin" (password "admin") and ends with `answer`.
inline std::function<int(ConnectRequest&)> LoopbackConnectDialog(int port, int answer = platform::IDOK)
{
    return [port, answer](ConnectRequest& req) {
        req.host = "127.0.0.1";
        req.port = port;
        req.user = "admin";
        req.password = "admin";
        return answer;
    };
}
