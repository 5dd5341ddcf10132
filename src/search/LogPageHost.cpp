/*
 * Returns the window's own host when it has one, otherwise a single shared plain host.
 */
#include "search/LogPageHost.h"

#include "search/RemoteSearchDlg.h"

LogPageHost& LogHostOf(const CRemoteSearchDlg* window)
{
    static LogPageHost plain;
    if (window && window->Env().logHost)
        return *window->Env().logHost;
    return plain;
}
