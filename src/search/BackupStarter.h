#pragma once
// The backup start sequence that the three sizing pages of the remote search
// window share (by date and time, time bar, event list): the size request
// (Calculate), the size answer with its text and the free-space rule, and the
// start of the download (Backup). The starter holds no widget: each page
// fills the request, hands the starter the answers and sets its own size
// field and buttons from what the starter says. What the sequence needs of
// the program (the request socket, the busy flag, the disk, the connection,
// the file-name prompt, the writer) comes through a Host.
//
// The rule of the answer: at least 100 MB (of 1,024,000 bytes) must stay free
// on the download drive after the backup; a drive that cannot be asked (an
// optical disc) counts as having nothing free.
//
// Threads: the UI thread. The size answer arrives on the connection's receive
// thread and is posted to the search window, which hands it to the open page.
#include "core/DiskSpace.h"
#include "net/SearchRecords.h"

#include <cstdint>
#include <string>

// A size answer as the pages show it: below 1024 KB in KByte, from 1024 KB on
// in whole MByte.
struct BackupSize {
    std::uint32_t sizeKB = 0;
    int shownNumber = 0;
    int unitFlag = 0; // 0 KByte, 1 MByte
    std::string Text() const;
};
BackupSize MakeBackupSize(std::uint32_t sizeKB);

// What a size answer does to a page and, when it does not fit, what the
// disk-space notice reports.
struct BackupSizeVerdict {
    BackupSize size;
    bool fits = false;        // 100 MB stay free: the size field shows the text
    bool enableCalculate = false;
    bool enableBackup = false;
    // A shortage: the needed and the available megabytes (free less the 100
    // that must stay; never below 0), the spare megabytes (free less needed)
    // and the free megabytes as counted (0 for a drive that cannot be asked).
    std::uint32_t neededMB = 0;
    std::uint32_t availableMB = 0;
    int spareMB = 0;
    int freeMB = 0;
};
// freeMB counts only when diskKnown.
BackupSizeVerdict JudgeBackupSize(std::uint32_t sizeKB, bool diskKnown, int freeMB, bool transferRunning);

struct EventListItem;
// The event list page's request for an event: the window's channels (not the
// event's own), the event's kind bit (1 << kind) in the size request and no
// kind bits in the data request, the event's start and end as received.
TimeRangeRequest BackupEventRequest(const EventListItem& item, std::uint32_t channelMask, bool dataRequest);

// The typed file name cut to its first `limit` characters (UTF-8 aware).
constexpr int kBackupNameChars = 100;
std::string CutBackupName(const std::string& typed, int limit = kBackupNameChars);

class BackupStarter {
public:
    class Host {
    public:
        virtual ~Host() = default;
        // A connection exists and is logged in.
        virtual bool IsConnected() = 0;
        // Sends a request (TRANS_ON_REQ, TRANS_DATA_REQ) on the search window's
        // connection. False when it could not be sent.
        virtual bool SendRequest(int id, const TimeRangeRequest& request) = 0;
        virtual void SetBusy(bool busy) = 0;
        virtual void ClosePickers() = 0;
        // Free and total megabytes of the download drive; false when the drive
        // cannot be asked.
        virtual bool GetDiskSpaceMB(int* freeMB, int* totalMB) = 0;
        // A backup download runs.
        virtual bool IsTransferRunning() = 0;
        // Keeps the shortage for the disk-space notice and posts it.
        virtual void ReportDiskShortage(std::uint32_t neededMB, std::uint32_t availableMB, int spareMB,
                                        int freeMB) = 0;
        // Runs the file-name prompt, opened with `offered` in its field (a
        // name asked for again), and returns what it holds (whichever way
        // the prompt closed).
        virtual std::string AskFileName(const std::string& offered) = 0;
        // An earlier backup of this name is kept in the download folder (a
        // file under a name of its first set, or that backup kept as partial).
        virtual bool BackupNameInUse(const std::string& baseName) = 0;
        // Asks whether the backup of this name is to be replaced: true for Yes.
        virtual bool AskReplace(const std::string& baseName) = 0;
        // Removes the backup of this name kept in the download folder (its
        // sets, none of another backup), so the new one replaces it whole.
        // False when a file of it could not be removed (the operator is told).
        virtual bool RemoveBackup(const std::string& baseName) = 0;
        // Creates the backup writer in the connection's writer slot unless one
        // is there already.
        virtual void StartWriter(const BackupSize& size, const std::string& baseName) = 0;
        // Marks the download as running, unless it is already.
        virtual void BeginTransfer() = 0;
    };

    explicit BackupStarter(Host& host) : m_host(host) {}

    // Calculate: closes the pickers and asks for the size of the stretch.
    // True when the request went out (the window is then busy until the
    // answer or a refusal comes); false leaves everything as it was.
    bool Calculate(const TimeRangeRequest& request);
    // The size answer: kept, and judged against the free space of the
    // download drive; a shortage is reported.
    BackupSizeVerdict ShowBackupSize(std::uint32_t sizeKB);
    // The last answered size (all zero until the recorder answered).
    const BackupSize& Size() const { return m_size; }
    // Forgets the last answer (a changed stretch must be sized again).
    void ForgetSize() { m_size = BackupSize(); }

    // Backup: closes the pickers; without a connection does nothing else.
    // Otherwise asks for the file name, starts the writer and the download
    // and sends the data request. True when the data request went out.
    // A name whose backup is kept already is used only after the operator's
    // Yes, and the earlier backup is removed whole first; No asks for the
    // name again, offering the one given, and no name then (Escape, or OK on
    // an empty name) starts nothing. Nothing is written or sent before the
    // name stands.
    bool StartBackup(const TimeRangeRequest& request);
    // The last Backup started nothing because the operator gave no name
    // after No, or the earlier backup could not be removed: the window stays,
    // so another name or stretch can be chosen.
    bool CalledOff() const { return m_bCalledOff; }

private:
    Host& m_host;
    BackupSize m_size;
    bool m_bCalledOff = false;
};
