// The backup start sequence without a widget: the size answer's text and the
// free-space rule, the size and data requests on the wire, and the download
// start with its file name, writer and transfer flag.
#include "search/BackupStarter.h"
#include "search/EventList.h"
#include "SearchRecordsMaker.h"
#include "net/Protocol.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using searchrec::At;

namespace {

struct FakeBackupHost : BackupStarter::Host {
    bool connected = true;
    bool sendOk = true;
    bool diskKnown = true;
    int freeMB = 100000;
    bool transfer = false;
    std::string typed;
    bool dropOnPrompt = false; // the connection goes while the prompt is open

    std::vector<std::pair<int, std::array<std::uint8_t, 24>>> sent;
    std::vector<std::string> calls;
    bool busy = false;
    std::uint32_t neededMB = 0, availableMB = 0;
    int spareMB = 0, freeReported = -1;
    // Names whose backups are kept; the answers to the replace question, in
    // turn (true Yes); the names the prompt was opened with.
    std::vector<std::string> kept;
    std::vector<bool> answers;
    bool removes = true; // the earlier backup can be removed
    std::vector<std::string> offered;
    std::vector<std::string> typedInTurn; // what each prompt returns, after `typed`
    BackupSize writerSize;
    std::string writerName;

    bool IsConnected() override { return connected; }
    bool SendRequest(int id, const TimeRangeRequest& r) override
    {
        calls.push_back("send");
        if (sendOk)
            sent.emplace_back(id, r.Build());
        return sendOk;
    }
    void SetBusy(bool b) override { busy = b; }
    void ClosePickers() override { calls.push_back("pickers"); }
    bool GetDiskSpaceMB(int* f, int* t) override
    {
        if (!diskKnown)
            return false;
        *f = freeMB;
        *t = freeMB * 2;
        return true;
    }
    bool IsTransferRunning() override { return transfer; }
    void ReportDiskShortage(std::uint32_t n, std::uint32_t a, int s, int f) override
    {
        calls.push_back("shortage");
        neededMB = n;
        availableMB = a;
        spareMB = s;
        freeReported = f;
    }
    std::string AskFileName(const std::string& offer) override
    {
        calls.push_back("prompt");
        offered.push_back(offer);
        if (dropOnPrompt)
            connected = false;
        if (offered.size() > 1 && offered.size() - 2 < typedInTurn.size())
            return typedInTurn[offered.size() - 2];
        return typed;
    }
    bool BackupNameInUse(const std::string& name) override
    {
        return std::find(kept.begin(), kept.end(), name) != kept.end();
    }
    bool AskReplace(const std::string& name) override
    {
        calls.push_back("replace " + name + "?");
        const bool yes = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return yes;
    }
    bool RemoveBackup(const std::string& name) override
    {
        calls.push_back("remove " + name);
        return removes;
    }
    void StartWriter(const BackupSize& size, const std::string& name) override
    {
        calls.push_back("writer");
        writerSize = size;
        writerName = name;
    }
    void BeginTransfer() override
    {
        calls.push_back("transfer");
        transfer = true;
    }
};

std::vector<std::uint8_t> Bytes(std::initializer_list<unsigned> v) { return {v.begin(), v.end()}; }

} // namespace

TEST(BackupStarter, SizeAnswerTable)
{
    struct Case {
        const char* what;
        std::uint32_t kb;
        bool diskKnown;
        int freeMB;
        bool transfer;
        const char* text; // "" when the field stays empty
        int shown, unit;
        bool calculate, backup;
        std::uint32_t needed, available;
        int spare;
    };
    const Case cases[] = {
        {"below a megabyte", 1023, true, 100000, false, "1023 KByte", 1023, 0, false, true, 0, 0, 0},
        {"one megabyte", 1024, true, 100000, false, "1 MByte", 1, 1, false, true, 0, 0, 0},
        {"truncated megabytes", 2047, true, 100000, false, "1 MByte", 1, 1, false, true, 0, 0, 0},
        {"nothing to back up", 0, true, 100000, false, "0 KByte", 0, 0, true, false, 0, 0, 0},
        {"exactly 100 MB stay free", 512000, true, 600, false, "500 MByte", 500, 1, false, true, 0, 0, 0},
        {"one megabyte short", 512000, true, 599, false, "", 500, 1, true, false, 500, 499, 99},
        {"a download runs already", 512000, true, 600, true, "500 MByte", 500, 1, false, false, 0, 0, 0},
        {"a drive that cannot be asked has nothing free", 1, false, 99999, false, "", 1, 0, true, false, 0, 0, 0},
        {"less free than the reserve: none available", 2048, true, 50, false, "", 2, 1, true, false, 2, 0, 48},
        {"the largest answer", 0xFFFFFFFFu, true, 100000, false, "", 4194303, 1, true, false, 4194303, 99900,
         100000 - 4194303},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBackupHost host;
        host.diskKnown = c.diskKnown;
        host.freeMB = c.freeMB;
        host.transfer = c.transfer;
        BackupStarter starter(host);
        const BackupSizeVerdict v = starter.ShowBackupSize(c.kb);
        EXPECT_EQ(v.fits ? v.size.Text() : std::string(), c.text);
        EXPECT_EQ(starter.Size().sizeKB, c.kb);
        EXPECT_EQ(starter.Size().shownNumber, c.shown);
        EXPECT_EQ(starter.Size().unitFlag, c.unit);
        EXPECT_EQ(v.enableCalculate, c.calculate);
        EXPECT_EQ(v.enableBackup, c.backup);
        const bool reported = !host.calls.empty();
        EXPECT_EQ(reported, !v.fits);
        EXPECT_EQ(host.neededMB, c.needed);
        EXPECT_EQ(host.availableMB, c.available);
        EXPECT_EQ(host.spareMB, c.spare);
        // The free space told with a shortage, as counted.
        EXPECT_EQ(host.freeReported, reported ? (c.diskKnown ? c.freeMB : 0) : -1);
    }
}

TEST(BackupStarter, RequestsOnTheWire)
{
    // Channels 1-4, 7 March 2015 08:09:10 to 8 March 2015 00:00:00.
    const std::uint32_t start = At(2015, 3, 7, 8, 9, 10), end = At(2015, 3, 8);
    ASSERT_EQ(start, 0x54FAB226u);
    ASSERT_EQ(end, 0x54FB9100u);
    TimeRangeRequest dateTime;
    dateTime.channelMask = 0xF;
    dateTime.kindBits = SPAN_KIND_ALL;
    dateTime.start = start;
    dateTime.end = end;

    EventListItem motion;
    motion.kind = EVENT_KIND_MOTION;
    motion.channelMask = 0x8000; // the event's own channels are not asked for
    motion.start = start;
    motion.end = end;

    struct Case {
        const char* what;
        TimeRangeRequest request;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"date and time, time bar", dateTime,
         Bytes({0, 0, 0, 0x0F, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x54, 0xFA, 0xB2, 0x26, 0x54, 0xFB, 0x91, 0})},
        {"event size", BackupEventRequest(motion, 0xF, false),
         Bytes({0, 0, 0, 0x0F, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x54, 0xFA, 0xB2, 0x26, 0x54, 0xFB, 0x91, 0})},
        {"event data", BackupEventRequest(motion, 0xF, true),
         Bytes({0, 0, 0, 0x0F, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x54, 0xFA, 0xB2, 0x26, 0x54, 0xFB, 0x91, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBackupHost host;
        BackupStarter starter(host);
        ASSERT_TRUE(starter.Calculate(c.request));
        EXPECT_TRUE(host.busy);
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].first, TRANS_ON_REQ);
        EXPECT_EQ(std::vector<std::uint8_t>(host.sent[0].second.begin(), host.sent[0].second.end()), c.bytes);
    }
    // An alarm event asks for bit 1, an audio event for bit 4.
    EventListItem alarm = motion, audio = motion;
    alarm.kind = EVENT_KIND_ALARM;
    audio.kind = EVENT_KIND_AUDIO;
    EXPECT_EQ(BackupEventRequest(alarm, 1, false).kindBits, 0x02);
    EXPECT_EQ(BackupEventRequest(audio, 1, false).kindBits, 0x10);

    // A size request that cannot go out leaves the window free.
    FakeBackupHost offline;
    offline.sendOk = false;
    BackupStarter starter(offline);
    EXPECT_FALSE(starter.Calculate(dateTime));
    EXPECT_FALSE(offline.busy);
}

TEST(BackupStarter, DownloadStart)
{
    TimeRangeRequest r;
    r.channelMask = 0x3;
    r.kindBits = SPAN_KIND_ALL;
    r.start = 1000;
    r.end = 2000;

    FakeBackupHost host;
    host.typed = std::string(150, 'n');
    BackupStarter starter(host);
    starter.ShowBackupSize(2047);
    ASSERT_TRUE(starter.StartBackup(r));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"pickers", "prompt", "writer", "transfer", "send"}));
    EXPECT_EQ(host.writerName, std::string(100, 'n'));
    EXPECT_EQ(host.writerSize.sizeKB, 2047u);
    EXPECT_EQ(host.writerSize.shownNumber, 1);
    EXPECT_EQ(host.writerSize.unitFlag, 1);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].first, TRANS_DATA_REQ);
    EXPECT_EQ(host.sent[0].second, r.Build());
    EXPECT_FALSE(host.busy) << "the data request leaves the window free";

    // Without a connection nothing is asked, written or sent; a connection
    // that goes while the prompt is open sends nothing either.
    FakeBackupHost none;
    none.connected = false;
    BackupStarter noConnection(none);
    EXPECT_FALSE(noConnection.StartBackup(r));
    EXPECT_EQ(none.calls, (std::vector<std::string>{"pickers"}));

    FakeBackupHost dropped;
    dropped.dropOnPrompt = true;
    BackupStarter droppedStarter(dropped);
    EXPECT_FALSE(droppedStarter.StartBackup(r));
    EXPECT_EQ(dropped.calls, (std::vector<std::string>{"pickers", "prompt"}));
}

TEST(BackupStarter, FileNameCutToCharacters)
{
    struct Case {
        std::string typed;
        int limit;
        std::string cut;
    };
    const Case cases[] = {
        {"", 100, ""},
        {std::string(150, 'a'), 100, std::string(100, 'a')},
        {std::string(100, 'a'), 100, std::string(100, 'a')},
        // Two-byte characters count once and are never split.
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},
        {"ab\xE2\x82\xAC" "cd", 3, "ab\xE2\x82\xAC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutBackupName(c.typed, c.limit), c.cut) << c.typed;
}

TEST(BackupStarter, ANameInUseIsReplacedOnlyAfterYes)
{
    TimeRangeRequest r;
    r.channelMask = 0x1;
    r.start = 1000;
    r.end = 2000;
    struct Case {
        const char* what;
        std::vector<std::string> typedInTurn; // the prompts after the first
        std::vector<bool> answers;
        bool removes;
        std::vector<std::string> calls;
        std::vector<std::string> offered;
        const char* written; // the name the writer gets; null: nothing started
    };
    const Case cases[] = {
        // Yes: the earlier backup goes whole before the new one is written.
        {"Yes replaces", {}, {true}, true,
         {"pickers", "prompt", "replace dup?", "remove dup", "writer", "transfer", "send"}, {""}, "dup"},
        // No: the prompt again, with the name; another name is taken as it is.
        {"No, then another name", {"fresh"}, {false}, true,
         {"pickers", "prompt", "replace dup?", "prompt", "writer", "transfer", "send"}, {"", "dup"}, "fresh"},
        {"No, the same name, then Yes", {"dup"}, {false, true}, true,
         {"pickers", "prompt", "replace dup?", "prompt", "replace dup?", "remove dup", "writer", "transfer", "send"},
         {"", "dup"}, "dup"},
        // Escape (or OK on an empty name) in the prompt asked again: nothing
        // at all, not a backup named by the time.
        {"No, then Escape", {""}, {false}, true, {"pickers", "prompt", "replace dup?", "prompt"}, {"", "dup"}, nullptr},
        // The earlier backup cannot be removed (told by the host): nothing starts.
        {"Yes, the earlier backup stays", {}, {true}, false, {"pickers", "prompt", "replace dup?", "remove dup"}, {""},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBackupHost host;
        host.kept = {"dup"};
        host.typed = "dup";
        host.typedInTurn = c.typedInTurn;
        host.answers = c.answers;
        host.removes = c.removes;
        BackupStarter starter(host);
        EXPECT_EQ(starter.StartBackup(r), c.written != nullptr);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(host.offered, c.offered);
        EXPECT_EQ(host.writerName, c.written ? c.written : "");
        EXPECT_EQ(host.sent.size(), c.written ? 1u : 0u);
        EXPECT_EQ(host.transfer, c.written != nullptr);
    }

    // The first prompt's empty name is a backup named by the time, as ever.
    FakeBackupHost timeNamed;
    timeNamed.kept = {"dup"};
    BackupStarter timeNamedStarter(timeNamed);
    ASSERT_TRUE(timeNamedStarter.StartBackup(r));
    EXPECT_EQ(timeNamed.calls, (std::vector<std::string>{"pickers", "prompt", "writer", "transfer", "send"}));

    // A name that is not in use asks nothing; the connection lost while the
    // question shows writes and sends nothing.
    FakeBackupHost unused;
    unused.kept = {"dup"};
    unused.typed = "dupe";
    BackupStarter unusedStarter(unused);
    ASSERT_TRUE(unusedStarter.StartBackup(r));
    EXPECT_EQ(unused.calls, (std::vector<std::string>{"pickers", "prompt", "writer", "transfer", "send"}));

    struct DropsOnQuestion : FakeBackupHost {
        bool AskReplace(const std::string& name) override
        {
            connected = false;
            return FakeBackupHost::AskReplace(name);
        }
    } dropped;
    dropped.kept = {"dup"};
    dropped.typed = "dup";
    dropped.answers = {true};
    BackupStarter droppedStarter(dropped);
    EXPECT_FALSE(droppedStarter.StartBackup(r));
    EXPECT_EQ(dropped.calls, (std::vector<std::string>{"pickers", "prompt", "replace dup?"}));
    EXPECT_TRUE(dropped.sent.empty());
}
