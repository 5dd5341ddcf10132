/*
 * Maps the program's Windows-style paths onto Linux. Backslashes become '/', and a path on drive
 * C, in either case, is rooted at the home directory. Home reads a test override under a mutex, so
 * tests may replace it while paths are mapped. Other paths come back with only the slashes
 * changed.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
QString g_home;

QString Home()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // An empty override means the real home directory.
    return g_home.isEmpty() ? QDir::homePath() : g_home;
}
} // namespace

void SetHomeForTests(const QString& home)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_home = home;
}

QString MapPath(const QString& windowsPath)
{
    QString p = windowsPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only drive C is mapped, so "D:\x" comes back as "D:/x".
    if (p.size() >= 2 && p[1] == QLatin1Char(':') && (p[0] == QLatin1Char('c') || p[0] == QLatin1Char('C'))) {
        QString rest = p.mid(2);
        // Leading slashes are dropped so that joining never doubles them. For example,
        // "C:\Data\a.ini" becomes home + "/Data/a.ini", and "C:" alone becomes home + "/".
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        QString home = Home();
        if (home.endsWith(QLatin1Char('/')))
            home.chop(1);
        return rest.isEmpty() ? home + QLatin1Char('/') : home + QLatin1Char('/') + rest;
    }
    return p;
}

QString SystemFolder() { return QStringLiteral("/etc"); }

QString ProgramFolder()
{
    // Without an application object it falls back to the current directory.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

} // namespace platform
