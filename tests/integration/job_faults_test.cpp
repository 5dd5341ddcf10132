// The program's own jobs failing or ending short, against the recorder
// emulator, as the operator meets them: a backup into a save location that
// cannot be written, a backup the recorder breaks off or the connection ends
// midway, a snapshot into a Saved folder that cannot be written, a damaged
// download set played. Each ends in a readable message, and what is left on
// disk never looks complete when it is not.
#include "BackupRig.h"

#include "core/NotifyContent.h"
#include "local/DownloadSet.h"
#include "local/LocalCatalogue.h"
#include "support/DownloadSetGen.h"
#include "support/FilePermissions.h"
#include "support/ScopedTimeZone.h"
#include "support/SetDamages.h"
#include "video/DisplayDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

using namespace viewertest;

namespace {

constexpr std::uint32_t kNow = 1710504000; // 15 March 2024, 12:00 on the recorder's clock

std::string Res(unsigned id) { return CViewerDlg::LoadResString(id); }
std::string Fill(unsigned id, const std::vector<std::string>& values) { return FillText(Res(id), values); }
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string TimeOfDay(std::uint32_t t)
{
    const std::time_t v = t;
    std::tm f{};
    gmtime_r(&v, &f);
    char s[16];
    std::strftime(s, sizeof s, "%H:%M:%S", &f);
    return s;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16
           | std::uint32_t(b[at + 3]) << 24;
}

QStringList SetsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.idx"), QStringLiteral("*.vih"), QStringLiteral("*.vid")},
                                  QDir::Files, QDir::Name);
}

} // namespace

TEST(JobFaults, BackupsThatDoNotEndWhole)
{
    ScopedTimeZone utc("UTC");
    struct Case {
        const char* name;
        std::function<void(emu::EmulatorConfig&)> recorder;
        bool downloadIsAFile = false;
    };
    const Case cases[] = {
        {"a save location that cannot be written", nullptr, true},
        {"the recorder breaks it off after 20 frames", [](auto& c) { c.backupFailAfter = 20; }},
        {"the connection ends after 20 frames",
         [](auto& c) {
             c.backupFailAfter = 20;
             c.backupFailKills = true;
         }},
        {"the recorder fails it before any frame", [](auto& c) { c.backupFailAfter = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::EmulatorConfig config = BackupRecorder(kNow);
        if (c.recorder)
            c.recorder(config);
        BackupRig rig(config);
        ASSERT_TRUE(rig.StartLive());
        const QString folder = rig.DownloadFolder();
        const std::string where = QDir::cleanPath(folder).toStdString();
        if (c.downloadIsAFile) {
            // The Download folder is a file: nothing can be created in it.
            QDir().rmpath(folder);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(QDir::cleanPath(folder)).path()));
            QFile blocker(QDir::cleanPath(folder));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        EventListItem event;
        ASSERT_TRUE(rig.BackUpEvent(QStringLiteral("bk"), true, &event));
        ASSERT_TRUE(PumpUntil([&] { return rig.emulator.CountReceived(TRANS_DATA_REQ) > 0; }));

        if (c.downloadIsAFile) {
            // The transfer stops as at a Stop, and the progress window does not
            // simply vanish: the operator reads what failed, where and why.
            ASSERT_TRUE(rig.WaitDownloadEnd());
            ASSERT_TRUE(PumpUntil([&] { return !rig.messages.empty(); }));
            EXPECT_EQ(rig.messages.back(),
                      (std::vector<std::string>{Res(40002), where + ":", std::strerror(ENOTDIR)}));
            // The window shows what failed and why whole, and the folder's end.
            const std::vector<std::string>& rows = rig.shown.back();
            ASSERT_GE(rows.size(), 3u);
            EXPECT_EQ(rows.front(), Res(40002));
            EXPECT_EQ(rows.back(), std::strerror(ENOTDIR));
            EXPECT_TRUE(EndsWith(rows[rows.size() - 2], "/Download:")) << testing::PrintToString(rows);
            EXPECT_TRUE(QFileInfo(QDir::cleanPath(folder)).isFile()) << "nothing was written";
            continue;
        }
        const bool ends = config.backupFailKills;
        if (ends) {
            ASSERT_TRUE(PumpUntil([&] { return rig.Client() == nullptr && !rig.messages.empty(); }));
            QCoreApplication::sendPostedEvents();
            // One event, one box: it says the connection ended, and no
            // "Disconnected" comes before or after it.
            EXPECT_EQ(rig.messages.size(), 1u) << testing::PrintToString(rig.messages);
        } else {
            ASSERT_TRUE(rig.WaitDownloadEnd());
            ASSERT_TRUE(PumpUntil([&] { return !rig.messages.empty(); }));
        }
        const auto sent = rig.emulator.BackupRecordsSent();
        EXPECT_EQ(sent.size(), std::size_t(config.backupFailAfter));
        if (config.backupFailAfter == 0) {
            // A real refusal: the refusal's text, and no set at all.
            EXPECT_EQ(rig.messages, (std::vector<std::vector<std::string>>{{Res(5054)}}));
            EXPECT_TRUE(SetsIn(folder).isEmpty()) << SetsIn(folder).join(' ').toStdString();
            continue;
        }
        // How far it got, and the set kept under a name that says it is partial.
        std::vector<std::string> expected = {ends ? Res(40009) : Res(40008), "", where + "/bk_partial"};
        const std::uint32_t last = Le32(sent.back(), 24);
        std::uint64_t bytes = 0;
        for (const auto& r : sent)
            bytes += r.size();
        const std::uint32_t total = rig.emulator.BackupSizeKB(0xF, 0, event.start, event.end);
        expected[1] = Fill(40010, {std::to_string(std::min<std::uint64_t>(bytes * 100 / (total * 1024ull), 99)),
                                   TimeOfDay(last)});
        bool told = false;
        for (const auto& m : rig.messages)
            told = told || m == expected;
        EXPECT_TRUE(told) << testing::PrintToString(rig.messages) << " wanted " << testing::PrintToString(expected);
        for (const auto& m : rig.messages)
            EXPECT_NE(m.front(), Res(5083)) << "not told as a refusal";
        EXPECT_EQ(SetsIn(folder), (QStringList{"bk_partial.idx", "bk_partial.vid", "bk_partial.vih"}));
        const std::string set = (folder + "bk_partial.vid").toStdString();
        EXPECT_EQ(CheckDownloadSet(set, true), SetDamage::None) << "a valid set";
        DownloadSet ds;
        ASSERT_TRUE(ds.Open(set));
        EXPECT_EQ(ds.RecordAreaEnd(), 64 + 192 * sent.size());
    }
}

TEST(JobFaults, BackupWhoseFilesAreRemovedWhileItRunsNeverLooksDone)
{
    ScopedTimeZone utc("UTC");
    struct Case {
        const char* name;
        int holdAfter;     // frames the recorder sends before it waits for the removal
        bool atTheEnd;     // they are all it has: the recorder ends the backup next
        bool wholeFolder;  // else the set's three files
    };
    const Case cases[] = {
        {"the Download folder removed midway", 20, false, true},
        {"the Download folder removed after the last frame", 30, true, true},
        {"the set's files removed midway", 20, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::EmulatorConfig config = BackupRecorder(kNow);
        config.backupHoldAfter = c.holdAfter;
        if (c.atTheEnd)
            config.backupFrames = c.holdAfter;
        BackupRig rig(config);
        ASSERT_TRUE(rig.StartLive());
        const QString folder = rig.DownloadFolder();
        const std::string where = QDir::cleanPath(folder).toStdString();
        EventListItem event;
        ASSERT_TRUE(rig.BackUpEvent(QStringLiteral("bk"), true, &event));

        // The recorder waits after its frames; the writer has stored them all.
        ASSERT_TRUE(rig.emulator.WaitBackupHeld(std::chrono::seconds(20)));
        ASSERT_TRUE(PumpUntil([&] { return QFileInfo(folder + "bk.vih").size() == 64 + 192 * c.holdAfter; }));
        ASSERT_NE(rig.viewer->ProgressWindow(), nullptr);
        if (c.wholeFolder) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
        } else {
            for (const char* ext : {".idx", ".vih", ".vid"})
                ASSERT_TRUE(QFile::remove(folder + "bk" + ext));
        }
        rig.emulator.ReleaseBackupHold();

        // The transfer ends as at a Stop, the progress window goes, and the
        // operator reads what happened and where: nothing is taken for done.
        ASSERT_TRUE(rig.WaitDownloadEnd());
        ASSERT_TRUE(PumpUntil([&] { return !rig.messages.empty(); }));
        const std::vector<std::string> told =
            c.wholeFolder ? std::vector<std::string>{Res(40013), where, Res(40014)}
                          : std::vector<std::string>{Res(40015), where + "/bk", Res(40016)};
        EXPECT_EQ(rig.messages, (std::vector<std::vector<std::string>>{told}));
        // No set was begun anew, and nothing is left that looks like one.
        if (c.wholeFolder)
            EXPECT_FALSE(QFileInfo::exists(folder)) << "the folder was not made again";
        else
            EXPECT_TRUE(SetsIn(folder).isEmpty()) << SetsIn(folder).join(' ').toStdString();
    }
}

TEST(JobFaults, BackupWhoseFolderIsRenamedIsClosedWhereItWentAndToldSo)
{
    ScopedTimeZone utc("UTC");
    emu::EmulatorConfig config = BackupRecorder(kNow);
    config.backupHoldAfter = 20;
    BackupRig rig(config);
    ASSERT_TRUE(rig.StartLive());
    const QString folder = rig.DownloadFolder();
    const QString moved = QDir::cleanPath(folder) + "-old";
    EventListItem event;
    ASSERT_TRUE(rig.BackUpEvent(QStringLiteral("bk"), true, &event));
    ASSERT_TRUE(rig.emulator.WaitBackupHeld(std::chrono::seconds(20)));
    ASSERT_TRUE(PumpUntil([&] { return QFileInfo(folder + "bk.vih").size() == 64 + 192 * 20; }));
    // The operator renames the Download folder while the backup runs.
    ASSERT_TRUE(QDir().rename(QDir::cleanPath(folder), moved));
    rig.emulator.ReleaseBackupHold();

    ASSERT_TRUE(rig.WaitDownloadEnd());
    ASSERT_TRUE(PumpUntil([&] { return !rig.messages.empty(); }));
    // The notice tells where the set lies, and how much of it there is.
    const auto sent = rig.emulator.BackupRecordsSent();
    ASSERT_GE(sent.size(), 20u);
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < 20; ++i)
        bytes += sent[i].size();
    const std::uint32_t total = rig.emulator.BackupSizeKB(0xF, 0, event.start, event.end);
    const std::string percent = std::to_string(std::min<std::uint64_t>(bytes * 100 / (total * 1024ull), 99));
    EXPECT_EQ(rig.messages, (std::vector<std::vector<std::string>>{
                                {Res(40019), Fill(40010, {percent, TimeOfDay(Le32(sent[19], 24))}),
                                 moved.toStdString() + "/bk_partial"}}));
    // The set there is closed: whole to the program's own readers, its twenty frames in it.
    EXPECT_EQ(SetsIn(moved), (QStringList{"bk_partial.idx", "bk_partial.vid", "bk_partial.vih"}));
    const std::string set = (moved + "/bk_partial.vid").toStdString();
    EXPECT_EQ(CheckDownloadSet(set, true), SetDamage::None);
    DownloadSet ds;
    ASSERT_TRUE(ds.Open(set));
    EXPECT_EQ(ds.RecordAreaEnd(), 64 + 192 * 20u);
    LocalCatalogue catalogue(moved.toStdString());
    EXPECT_TRUE(catalogue.Request(event.start, event.end, true));
    EXPECT_TRUE(catalogue.Gave((moved + "/bk_partial.idx").toStdString()));
    std::string damaged;
    SetCheck check;
    EXPECT_FALSE(catalogue.FindDamagedSet(&damaged, &check)) << damaged;
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the Download folder was not made anew";
}

TEST(JobFaults, TooLittleRoomForABackupSaysWhatIsFreeKeptAndNeeded)
{
    ScopedTimeZone utc("UTC");
    // 40 and 2 MByte free read apart: each notice tells the free space, the
    // reserve and what the backup needs, as numbers.
    for (const int freeMB : {40, 2}) {
        SCOPED_TRACE(freeMB);
        emu::EmulatorConfig config = BackupRecorder(kNow);
        config.backupSizeKB = 37 * 1024;
        BackupRig rig(config);
        rig.SetDiskFree(freeMB);
        ASSERT_TRUE(rig.StartLive());
        bool answered = false;
        rig.RunSearchWindow([&](CRemoteSearchDlg& w) {
            EventListItem event;
            CBackupEventDlg* page = BackupRig::SelectEvent(w, false, &event);
            if (!page)
                return false;
            page->OnCalculate();
            answered = PumpUntil([&] { return !rig.messages.empty(); });
            EXPECT_FALSE(page->BackupButton().IsButtonEnabled());
            EXPECT_TRUE(page->SizeField().GetWindowText().isEmpty());
            return false;
        });
        ASSERT_TRUE(answered);
        EXPECT_EQ(rig.messages, (std::vector<std::vector<std::string>>{
                                    {Res(5061), "Free: " + std::to_string(freeMB) + " MByte; 100 MByte are kept free.",
                                     "This backup needs 37 MByte."}}));
        // Told once: the figures are not kept for a later notice.
        EXPECT_EQ(rig.Client()->m_nDiskFreeMB.load(), -1);
        EXPECT_EQ(rig.Client()->m_dwNeededSize.load(), 0u);
    }
}

TEST(JobFaults, SnapshotIntoASavedFolderThatCannotBeWritten)
{
    emu::EmulatorConfig config;
    config.channels = 4;
    ViewerRig rig(config);
    ASSERT_TRUE(rig.StartLive());
    CViewerDlg& main = *rig.viewer;
    ASSERT_TRUE(PumpUntil([&] { return (main.m_pDisplayDlg->LayoutSnapshot().DrawnMask() & 0xF) == 0xF; }));
    const QString saved = rig.tmp.path() + "/home/H264/Saved";
    ASSERT_TRUE(QDir().mkpath(rig.tmp.path() + "/home/H264"));
    QFile blocker(saved);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    bool prompted = false;
    WhenPromptOpens(QStringLiteral("door"), &prompted);
    Click(main, CViewerDlg::IDC_SAVE);
    ASSERT_TRUE(PumpUntil([&] { return main.m_btnSave.IsButtonEnabled(); }, 20000));
    EXPECT_TRUE(prompted);
    // One message for the four savers of the one Save.
    EXPECT_EQ(rig.messages, (std::vector<std::vector<std::string>>{
                                {Res(40020), saved.toStdString() + ":", std::strerror(ENOTDIR)}}));
    EXPECT_TRUE(QFileInfo(saved).isFile());
}

TEST(JobFaults, DamagedDownloadSetIsToldWhenPlayedAndLeftAsItWas)
{
    ViewerRig rig;
    ASSERT_TRUE(rig.StartLive());
    std::string location = rig.viewer->LocalDownloadFolder();
    location.erase(location.size() - std::strlen("Download/"));
    dlgen::Options options;
    options.location = location;
    options.baseName = "night";
    const auto sets = dlgen::GenerateSets(options, dlgen::Frames(kNow, kNow + 9, {0, 1}));
    ASSERT_EQ(sets.size(), 1u);
    dlgen::RawFile vid(sets[0].vid);
    vid.Truncate(vid.Size() / 2);
    ASSERT_TRUE(vid.Save());
    const auto before = dlgen::RawFile(sets[0].vid).Bytes();

    ASSERT_TRUE(rig.viewer->StartLocalPlay(kNow, 0, false));
    ASSERT_TRUE(PumpUntil([&] { return !rig.messages.empty(); }));
    EXPECT_EQ(rig.messages.front(), (std::vector<std::string>{Fill(40030, {"night"}), Res(40035)}));
    rig.viewer->StopLocalPlayback();
    EXPECT_EQ(dlgen::RawFile(sets[0].vid).Bytes(), before) << "nothing is written to it";
    EXPECT_EQ(rig.messages.size(), 1u) << "told once";
}

TEST(JobFaults, DamagedOrUnreadableSetsAreToldAtPlayInsteadOfNoData)
{
    ViewerRig rig;
    ASSERT_TRUE(rig.StartLive());
    const std::string folder = rig.viewer->LocalDownloadFolder();
    dlgen::Options options;
    options.location = folder.substr(0, folder.size() - std::strlen("Download/"));
    options.baseName = "night";
    const auto fresh = [&] {
        std::filesystem::remove_all(folder);
        const auto sets = dlgen::GenerateSets(options, dlgen::Frames(kNow, kNow + 2));
        EXPECT_EQ(sets.size(), 1u);
        return sets.at(0);
    };
    // A play request, from the file list (the chosen set) or from a time,
    // and the lines of the message it brought.
    const auto play = [&](const std::string& chosen, bool* started) {
        rig.messages.clear();
        *started = rig.viewer->StartLocalPlay(kNow, 0, false, 0, chosen);
        PumpUntil([&] { return !rig.messages.empty(); }, 20000);
        if (*started)
            rig.viewer->StopLocalPlayback();
        return rig.messages;
    };
    using Messages = std::vector<std::vector<std::string>>;
    using K = setdamage::Kind;
    const std::string damaged = Fill(40030, {"night"});

    // Nothing of the set can be played: told whichever page asked.
    const std::pair<K, const char*> unplayable[] = {
        {K::EmptyVih, "Its .vih file is empty."},
        {K::VidFolder, "Its .vid file is a folder."},
        {K::EmptyIdx, "Its .idx file is empty."},
    };
    for (const auto& [kind, what] : unplayable) {
        for (const bool fromList : {true, false}) {
            SCOPED_TRACE(std::string(what) + (fromList ? " from the file list" : " from a time"));
            const dlgen::SetFiles set = fresh();
            ASSERT_TRUE(setdamage::Apply(set, kind));
            bool started = true;
            EXPECT_EQ(play(fromList ? set.idx : std::string(), &started), (Messages{{damaged, what}}));
            EXPECT_FALSE(started);
            EXPECT_EQ(rig.viewer->m_pLocalPlay, nullptr);
        }
    }
    // Played as far as it can be, and told as its whole check ends.
    const std::pair<K, const char*> playable[] = {
        {K::EntryInRecord, "Its index points inside a record."},
        {K::FrameSignature, "Its .vid file has a bad frame signature."},
        {K::FrameLength, "Its .vid file has a bad frame length."},
    };
    for (const auto& [kind, what] : playable) {
        SCOPED_TRACE(what);
        const dlgen::SetFiles set = fresh();
        ASSERT_TRUE(setdamage::Apply(set, kind));
        bool started = false;
        EXPECT_EQ(play(set.idx, &started), (Messages{{damaged, what}}));
        EXPECT_TRUE(started);
    }
    // A sound set, asked for a time it does not hold: no data, as ever.
    fresh();
    rig.messages.clear();
    EXPECT_FALSE(rig.viewer->StartLocalPlay(kNow + 60, 0, false));
    ASSERT_TRUE(PumpUntil([&] { return !rig.messages.empty(); }));
    EXPECT_EQ(rig.messages, (Messages{{Res(5069)}}));

    // Files and the folder that cannot be read.
    ScopedFilePermissions permissions(options.location);
    if (!permissions.Refuses())
        GTEST_SKIP() << "file modes do not refuse this process";
    const dlgen::SetFiles set = fresh();
    ASSERT_EQ(::chmod(set.vid.c_str(), 0), 0);
    bool started = true;
    EXPECT_EQ(play(set.idx, &started),
              (Messages{{Fill(40040, {"night"}), std::string("Its .vid file: ") + std::strerror(EACCES)}}));
    EXPECT_FALSE(started);
    ::chmod(set.vid.c_str(), 0644);

    const Messages folderLines{{Res(40049), folder.substr(0, folder.size() - 1), std::strerror(EACCES)}};
    ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
    EXPECT_EQ(play(std::string(), &started), folderLines);
    EXPECT_FALSE(started);
    // The pages' own no-data notice says the same.
    rig.messages.clear();
    rig.viewer->PostMessage(WM_VIEWER_NOTIFY, 0, MakeNotify(NOTIFY_NO_LOCAL_DATA, 0));
    ASSERT_TRUE(PumpUntil([&] { return !rig.messages.empty(); }));
    EXPECT_EQ(rig.messages, folderLines);
    ::chmod(folder.c_str(), 0755);
}
