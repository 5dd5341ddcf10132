#pragma once
// A settings file on disk whose saves fail at will, as on a full disk or in a
// folder the user may not write (which a test run as root cannot make): the
// file keeps its old bytes. For the UI thread of one test.
#include "platform/SettingsStore.h"

class FailingSettingsFile : public platform::DiskSettingsFile {
public:
    using DiskSettingsFile::DiskSettingsFile;

    int failWith = 0; // the error number of every save; 0: saves go to disk
    int saves = 0;    // saves tried

    bool Write(const QByteArray& text, int& sysError) override
    {
        ++saves;
        if (failWith == 0)
            return DiskSettingsFile::Write(text, sysError);
        sysError = failWith;
        return false;
    }
};
