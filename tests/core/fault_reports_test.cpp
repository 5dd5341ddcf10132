// What the operator reads after a backup that did not end whole, a snapshot
// that could not be saved, and a damaged download set.
#include "core/FaultReports.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace {

// Text lookup handed to every report builder below. A builder asks it for a message by id and
// fills %1, %2 and %3 with values. An unknown id comes back as T followed by the number, so a
// missing text shows up as a mismatch rather than an empty line.
std::string Load(unsigned id)
{
    static const std::map<unsigned, std::string> kTexts = {
        {40002, "Cannot create the backup in"}, {40003, "Cannot write the backup to"},
        {40006, "Cannot write the backup: %1"}, {40007, "Cannot close the backup: %1"},
        {40008, "The recorder broke off the backup."}, {40009, "The connection ended during the backup."},
        {40010, "Kept %1 %, up to %2, as"}, {40011, "Kept up to %1, as"}, {40012, "Nothing of it was saved."},
        {40020, "Cannot save the snapshot to"}, {40030, "This recording is damaged: %1"},
        {40031, "Its %1 file is missing."}, {40033, "Its index points past the recorded data."},
        {40035, "Its .vid file is cut short."},
        {40013, "The backup folder"}, {40014, "was removed or renamed; nothing kept."},
        {40015, "The backup files"}, {40016, "were removed or renamed; nothing kept."},
        {40017, "Backup files were removed or renamed."}, {40019, "The backup folder was renamed or moved."},
        {40021, "What was written could not be closed; nothing kept."},
        {40022, "%1 is in the way of the backup's next set."}, {40023, "A file is in the way of the backup:"},
        {40387, "Cannot remove the earlier backup at"}, {40388, "%1. The new backup was not started."},
        {40389, "%1 of the earlier backup's %2 files removed, %3 left; cannot remove"},
        {40040, "This recording cannot be read: %1"}, {40041, "Its %1 file: %2"}, {40042, "Its %1 file is empty."},
        {40043, "Its %1 file is a folder."}, {40044, "Its %1 file is not a regular file."},
        {40049, "The Download folder cannot be read:"}, {40050, "The local log is damaged: %1"},
        {40051, "%1 of its records could not be read."},
    };
    const auto it = kTexts.find(id);
    return it == kTexts.end() ? "T" + std::to_string(id) : it->second;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(FaultReports, BackupEndLines)
{
    constexpr std::uint32_t k10_04_59 = 1710497099; // 2024-03-15 10:04:59 on the recorder's clock
    BackupOutcome kept;
    kept.folder = "/home/op/H264/Download";
    kept.frames = 300;
    kept.lastTime = k10_04_59;
    // 270 KB written out of a 1000 KB total is what makes the kept share read 27 % in the expected
    // lines.
    kept.bytes = 270 * 1024;
    kept.totalKB = 1000;
    // The last closed set is joined to folder to form the path the Kept line ends with, which is
    // where.
    kept.sets = {"bk_partial"};
    // lostSet names the set whose files are reported removed, giving the bk_001 path in that case.
    kept.lostSet = "bk_001";
    const std::string where = "/home/op/H264/Download/bk_partial";

    // One way a backup can end: how the stream ended, the backup error with its errno, whether any
    // frame was kept, and the lines expected.
    struct Case {
        const char* name;
        StreamEnd end;
        BackupError error;
        int sysError;
        bool framesKept;
        Lines lines;
        const char* movedTo = ""; // the folder the Download folder went to, the sets closed there
        bool unclosed = false;    // a set with frames could not be closed and was removed
    };
    // Most failing cases give a cause line first. A Kept line with the last set's path follows, or
    // Nothing of it was saved when no frame was kept. A path tied to an error gets a line of its
    // own, ending in a colon when the system's error text follows. When movedTo is set and frames
    // were kept, the Kept path points into that folder.
    const Case cases[] = {
        {"whole", StreamEnd::Whole, BACKUP_OK, 0, true, {}},
        {"stopped by the operator", StreamEnd::Stopped, BACKUP_OK, 0, true, {}},
        {"refused before any frame", StreamEnd::RecorderFailed, BACKUP_OK, 0, false, {}},
        {"broken off", StreamEnd::RecorderFailed, BACKUP_OK, 0, true,
         {"The recorder broke off the backup.", "Kept 27 %, up to 10:04:59, as", where}},
        {"connection ended", StreamEnd::ConnectionEnded, BACKUP_OK, 0, true,
         {"The connection ended during the backup.", "Kept 27 %, up to 10:04:59, as", where}},
        {"connection ended at once", StreamEnd::ConnectionEnded, BACKUP_OK, 0, false,
         {"The connection ended during the backup.", "Nothing of it was saved."}},
        {"folder not made", StreamEnd::Whole, BACKUP_CREATE_FAILED, ENOTDIR, false,
         {"Cannot create the backup in", "/home/op/H264/Download:", std::strerror(ENOTDIR)}},
        {"disk full midway", StreamEnd::Whole, BACKUP_WRITE_FAILED, ENOSPC, true,
         {std::string("Cannot write the backup: ") + std::strerror(ENOSPC), "Kept 27 %, up to 10:04:59, as", where}},
        {"close failed", StreamEnd::Stopped, BACKUP_CLOSE_FAILED, EIO, true,
         {std::string("Cannot close the backup: ") + std::strerror(EIO), "Kept 27 %, up to 10:04:59, as", where}},
        // Frames written, but their set could not be closed: nothing kept, and why.
        {"disk full, no room to close", StreamEnd::Whole, BACKUP_WRITE_FAILED, ENOSPC, false,
         {std::string("Cannot write the backup: ") + std::strerror(ENOSPC),
          "What was written could not be closed; nothing kept."},
         "", true},
        {"set would not close", StreamEnd::Whole, BACKUP_CLOSE_FAILED, EIO, false,
         {std::string("Cannot close the backup: ") + std::strerror(EIO),
          "What was written could not be closed; nothing kept."},
         "", true},
        // A later set removed: the sets closed before are what is kept.
        {"later set not closed", StreamEnd::Whole, BACKUP_WRITE_FAILED, ENOSPC, true,
         {std::string("Cannot write the backup: ") + std::strerror(ENOSPC), "Kept 27 %, up to 10:04:59, as", where},
         "", true},
        // Names lost: which folder or set, and what is left.
        {"folder removed", StreamEnd::Whole, BACKUP_FOLDER_REMOVED, ENOENT, false,
         {"The backup folder", "/home/op/H264/Download", "was removed or renamed; nothing kept."}},
        {"the set's files removed", StreamEnd::Stopped, BACKUP_FILES_REMOVED, ENOENT, false,
         {"The backup files", "/home/op/H264/Download/bk_001", "were removed or renamed; nothing kept."}},
        {"the last set's files removed", StreamEnd::Whole, BACKUP_FILES_REMOVED, ENOENT, true,
         {"Backup files were removed or renamed.", "Kept 27 %, up to 10:04:59, as", where}},
        // The folder renamed with the sets in it: closed there, and told where they lie.
        {"folder renamed", StreamEnd::Whole, BACKUP_FOLDER_REMOVED, ENOENT, true,
         {"The backup folder was renamed or moved.", "Kept 27 %, up to 10:04:59, as", "/home/op/old/bk_partial"},
         "/home/op/old"},
        {"folder renamed before any frame", StreamEnd::Whole, BACKUP_FOLDER_REMOVED, ENOENT, false,
         {"The backup folder", "/home/op/H264/Download", "was removed or renamed; nothing kept."}, "/home/op/old"},
        // Another backup's file under the next set's name: named, and what was written kept.
        {"a later set's name taken", StreamEnd::Whole, BACKUP_NAME_TAKEN, EEXIST, true,
         {"bk_001.vid is in the way of the backup's next set.", "Kept 27 %, up to 10:04:59, as", where}},
        {"the first set's name taken", StreamEnd::Whole, BACKUP_NAME_TAKEN, EEXIST, false,
         {"A file is in the way of the backup:", "/home/op/H264/Download/bk_001.vid", "Nothing of it was saved."}},
    };
    for (const Case& c : cases) {
        // Each case starts from kept and overrides only what it varies, so the Kept line stays at
        // 27 % up to 10:04:59 unless frames are cleared.
        BackupOutcome o = kept;
        o.end = c.end;
        o.error = c.error;
        o.sysError = c.sysError;
        o.movedTo = c.movedTo;
        o.unclosed = c.unclosed;
        // Only name-taken cases carry the blocking file. Its base name fills the message when sets
        // were kept, and its full path gets a line of its own when none were.
        o.inTheWay = c.error == BACKUP_NAME_TAKEN ? "/home/op/H264/Download/bk_001.vid" : "";
        // Clearing both frames and sets is how a case says nothing was kept, which moves the
        // report to a nothing-kept wording.
        if (!c.framesKept) {
            o.frames = 0;
            o.sets.clear();
        }
        // The case name is printed with a failure, since every case runs inside this one test.
        EXPECT_EQ(BackupEndLines(o, Load), c.lines) << c.name;
    }

    // Never 100 % for a backup that is not whole; without a size, only the time.
    BackupOutcome o = kept;
    // RecorderFailed marks the backup as not whole. 5000 KB over a 1000 KB total would be 500 %,
    // yet the line must read 99 %.
    o.end = StreamEnd::RecorderFailed;
    o.bytes = 5000 * 1024;
    EXPECT_EQ(BackupEndLines(o, Load)[1], "Kept 99 %, up to 10:04:59, as");
    // With totalKB at 0 no share can be worked out, and the line falls back to message 40011 with
    // the time alone.
    o.totalKB = 0;
    EXPECT_EQ(BackupEndLines(o, Load)[1], "Kept up to 10:04:59, as");
}

TEST(FaultReports, BackupRemovalLines)
{
    const std::string file = "/home/op/H264/Download/dup_001.vid";
    BackupRemoval r;
    // A BackupRemoval left at its defaults produces no lines.
    EXPECT_TRUE(BackupRemovalLines(r, Load).empty());
    // Nothing of it went.
    r.done = false;
    r.failedPath = file;
    r.sysError = EISDIR;
    // With removed at its default, the report uses the wording for nothing removed.
    r.total = 6;
    // The failing path takes a trailing colon, and the system's error text is followed by the
    // sentence that the new backup was not started.
    EXPECT_EQ(BackupRemovalLines(r, Load),
              (Lines{"Cannot remove the earlier backup at", file + ":",
                     std::string(std::strerror(EISDIR)) + ". The new backup was not started."}));
    // Some of it went: how much, and what is left.
    r.sysError = EIO;
    // Once some files went, the count line reads 5 of 6 and works out 6 - 5 = 1 left.
    r.removed = 5;
    EXPECT_EQ(BackupRemovalLines(r, Load),
              (Lines{"5 of the earlier backup's 6 files removed, 1 left; cannot remove", file + ":",
                     std::string(std::strerror(EIO)) + ". The new backup was not started."}));
}

TEST(FaultReports, SnapshotAndDamagedRecordingLines)
{
    // The folder takes a trailing colon and the error text gets its own line, the same layout as
    // the create failure above.
    EXPECT_EQ(SnapshotFailureLines("/home/op/H264/Saved", ENOTDIR, Load),
              (Lines{"Cannot save the snapshot to", "/home/op/H264/Saved:", std::strerror(ENOTDIR)}));
    const std::string set = "/home/op/H264/Download/night.vid";
    // The set is passed as its .vid path, and the report names it by its base name without
    // extension, night.
    EXPECT_EQ(DamagedRecordingLines(set, SetDamage::MissingVih, Load),
              (Lines{"This recording is damaged: night", "Its .vih file is missing."}));
    EXPECT_EQ(DamagedRecordingLines(set, SetDamage::VidCut, Load),
              (Lines{"This recording is damaged: night", "Its .vid file is cut short."}));
    EXPECT_EQ(DamagedRecordingLines(set, SetDamage::IndexPastData, Load)[1], "Its index points past the recorded data.");
    // SetDamage::None yields no lines, so a sound set adds nothing to the report.
    EXPECT_TRUE(DamagedRecordingLines(set, SetDamage::None, Load).empty());

    // Which file, and what the system said of it.
    SetCheck check;
    check.damage = SetDamage::Unreadable;
    // file picks which of the set's files the second line names: the expected texts show 0 as
    // .idx, 1 as .vih and 2 as .vid.
    check.file = 1;
    check.sysError = EACCES;
    EXPECT_EQ(DamagedRecordingLines(set, check, Load),
              (Lines{"This recording cannot be read: night", std::string("Its .vih file: ") + std::strerror(EACCES)}));
    check.damage = SetDamage::NotAFile;
    check.file = 2;
    // For NotAFile, EISDIR makes the line say folder, while a sysError of 0 falls back to the
    // not-a-regular-file text.
    check.sysError = EISDIR;
    EXPECT_EQ(DamagedRecordingLines(set, check, Load)[1], "Its .vid file is a folder.");
    check.sysError = 0;
    EXPECT_EQ(DamagedRecordingLines(set, check, Load)[1], "Its .vid file is not a regular file.");
    check.damage = SetDamage::EmptyFile;
    check.file = 0;
    EXPECT_EQ(DamagedRecordingLines(set, check, Load)[1], "Its .idx file is empty.");
    // The trailing slash on the folder is dropped in the report.
    EXPECT_EQ(UnreadableDownloadFolderLines("/home/op/H264/Download/", EACCES, Load),
              (Lines{"The Download folder cannot be read:", "/home/op/H264/Download", std::strerror(EACCES)}));
    // The log name goes into the first line as given, and the count of unreadable records into the
    // second.
    EXPECT_EQ(DamagedLocalLogLines("KELM1000.log", 3, Load),
              (Lines{"The local log is damaged: KELM1000.log", "3 of its records could not be read."}));
}
