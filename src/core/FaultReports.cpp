#include "core/FaultReports.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

enum : unsigned {
    kTextCreateIn = 40002,   // nothing kept
    kTextWriteTo = 40003,
    kTextCloseIn = 40004,
    kTextCreateBut = 40005,  // frames kept: %1 the reason
    kTextWriteBut = 40006,
    kTextCloseBut = 40007,
    kTextRecorderBrokeOff = 40008,
    kTextConnectionEnded = 40009,
    kTextKeptPercent = 40010, // %1 percent, %2 time
    kTextKeptUpTo = 40011,    // %1 time
    kTextNothingSaved = 40012,
    kTextTheFolder = 40013,   // the folder, then its path, then how it went
    kTextFolderGone = 40014,
    kTextTheFiles = 40015,
    kTextFilesGone = 40016,
    kTextSomeRemoved = 40017, // frames kept
    kTextFolderMoved = 40019, // frames kept where the folder went
    kTextSnapshotTo = 40020,
    kTextNotClosed = 40021,   // frames written, none kept
    kTextInTheWayOf = 40022,  // frames kept: %1 the file's name
    kTextInTheWay = 40023,    // nothing kept: the path follows
    kTextDamaged = 40030,     // %1 the set's name
    kTextFileMissing = 40031, // %1 the extension
    kTextBadIndex = 40032,
    kTextIndexPastData = 40033,
    kTextVihCut = 40034,
    kTextVidCut = 40035,
    kTextUnreadable = 40040,  // %1 the set's name
    kTextFileReason = 40041,  // %1 the extension, %2 the reason
    kTextFileEmpty = 40042,   // %1 the extension
    kTextFileFolder = 40043,
    kTextFileOdd = 40044,
    kTextEntryInRecord = 40045,
    kTextFrameSignature = 40046,
    kTextFrameLength = 40047,
    kTextFolderUnreadable = 40049,
    kTextLogDamaged = 40050,  // %1 the log file's name
    kTextLogBadRecords = 40051, // %1 the count
    kTextEventLogTo = 40062,
    kTextEventLogUnrecorded = 40063, // %1 the reason
    kTextCannotRemoveAt = 40387,     // the path follows
    kTextNotStarted = 40388,         // %1 the reason
    kTextRemovedSome = 40389,        // %1 removed, %2 in all, %3 left; the path follows
};

std::string Reason(int sysError) { return std::strerror(sysError != 0 ? sysError : EIO); }

// The recorder's wall-clock time of day, as the program reads its times.
std::string TimeOfDay(std::uint32_t t)
{
    const std::time_t v = static_cast<std::time_t>(t);
    std::tm fields{};
    gmtime_r(&v, &fields);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &fields);
    return text;
}

// The last part of `path`, without its extension unless `withExtension`.
std::string FileName(const std::string& path, bool withExtension = false)
{
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (!withExtension && dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace

std::vector<std::string> BackupEndLines(const BackupOutcome& o, const TextLoader& load)
{
    const bool kept = o.frames > 0 && !o.sets.empty();
    std::vector<std::string> lines;
    // Where the kept sets lie: the folder the Download folder went to, when
    // they were closed there.
    const std::string keptIn = o.movedTo.empty() ? o.folder : o.movedTo;
    if (o.error == BACKUP_FOLDER_REMOVED || o.error == BACKUP_FILES_REMOVED) {
        const bool folder = o.error == BACKUP_FOLDER_REMOVED || o.lostSet.empty();
        // One sentence over three lines: "The backup folder", its path, "was removed ...".
        if (!kept)
            return {load(folder ? kTextTheFolder : kTextTheFiles), folder ? o.folder : o.folder + "/" + o.lostSet,
                    load(folder ? kTextFolderGone : kTextFilesGone)};
        lines.push_back(load(o.movedTo.empty() ? kTextSomeRemoved : kTextFolderMoved));
    } else if (o.error == BACKUP_NAME_TAKEN) {
        // A file of another backup, or the operator's own, stands under the
        // next set's name: named, and left as it was.
        if (!kept)
            return {load(kTextInTheWay), o.inTheWay, load(kTextNothingSaved)};
        lines.push_back(FillText(load(kTextInTheWayOf), {FileName(o.inTheWay, true)}));
    } else if (o.error != BACKUP_OK) {
        static const unsigned kNothing[] = {0, kTextCreateIn, kTextWriteTo, kTextCloseIn};
        static const unsigned kSome[] = {0, kTextCreateBut, kTextWriteBut, kTextCloseBut};
        const int e = o.error >= BACKUP_CREATE_FAILED && o.error <= BACKUP_CLOSE_FAILED ? o.error : BACKUP_WRITE_FAILED;
        if (!kept && o.unclosed)
            return {FillText(load(kSome[e]), {Reason(o.sysError)}), load(kTextNotClosed)};
        if (!kept)
            return {load(kNothing[e]), o.folder + ":", Reason(o.sysError)};
        lines.push_back(FillText(load(kSome[e]), {Reason(o.sysError)}));
    } else if (o.end == StreamEnd::RecorderFailed && kept) {
        lines.push_back(load(kTextRecorderBrokeOff));
    } else if (o.end == StreamEnd::ConnectionEnded) {
        lines.push_back(load(kTextConnectionEnded));
    } else {
        return {};
    }
    if (!kept) {
        lines.push_back(load(kTextNothingSaved));
        return lines;
    }
    // How far it got: by size when the recorder gave one (never 100 % for a
    // backup that is not whole), and the time of the last frame kept.
    if (o.totalKB > 0) {
        const std::uint64_t percent = std::min<std::uint64_t>(o.bytes * 100 / (std::uint64_t(o.totalKB) * 1024), 99);
        lines.push_back(FillText(load(kTextKeptPercent), {std::to_string(percent), TimeOfDay(o.lastTime)}));
    } else {
        lines.push_back(FillText(load(kTextKeptUpTo), {TimeOfDay(o.lastTime)}));
    }
    lines.push_back(keptIn + "/" + o.sets.front());
    return lines;
}

std::vector<std::string> BackupRemovalLines(const BackupRemoval& r, const TextLoader& load)
{
    if (r.done)
        return {};
    const std::string why = FillText(load(kTextNotStarted), {Reason(r.sysError)});
    if (r.removed == 0)
        return {load(kTextCannotRemoveAt), r.failedPath + ":", why};
    // Some of it went: how much, and what is left.
    const std::string left = std::to_string(r.total > r.removed ? r.total - r.removed : 0);
    return {FillText(load(kTextRemovedSome), {std::to_string(r.removed), std::to_string(r.total), left}),
            r.failedPath + ":", why};
}

std::vector<std::string> SnapshotFailureLines(const std::string& folder, int sysError, const TextLoader& load)
{
    return {load(kTextSnapshotTo), folder + ":", Reason(sysError)};
}

std::vector<std::string> EventLogFailureLines(const std::string& file, int sysError, const TextLoader& load)
{
    return {load(kTextEventLogTo), file + ":", FillText(load(kTextEventLogUnrecorded), {Reason(sysError)})};
}

std::vector<std::string> DamagedRecordingLines(const std::string& vidPath, const SetCheck& check,
                                               const TextLoader& load)
{
    static const char* const kExt[3] = {".idx", ".vih", ".vid"};
    const char* ext = check.file >= 0 && check.file < 3 ? kExt[check.file] : ".vid";
    std::string what;
    switch (check.damage) {
    case SetDamage::None: return {};
    case SetDamage::MissingIdx: what = FillText(load(kTextFileMissing), {".idx"}); break;
    case SetDamage::MissingVih: what = FillText(load(kTextFileMissing), {".vih"}); break;
    case SetDamage::MissingVid: what = FillText(load(kTextFileMissing), {".vid"}); break;
    case SetDamage::BadIndex: what = load(kTextBadIndex); break;
    case SetDamage::IndexPastData: what = load(kTextIndexPastData); break;
    case SetDamage::VihCut: what = load(kTextVihCut); break;
    case SetDamage::VidCut: what = load(kTextVidCut); break;
    case SetDamage::Unreadable:
        return {FillText(load(kTextUnreadable), {FileName(vidPath)}),
                FillText(load(kTextFileReason), {ext, Reason(check.sysError)})};
    case SetDamage::NotAFile:
        what = FillText(load(check.sysError == EISDIR ? kTextFileFolder : kTextFileOdd), {ext});
        break;
    case SetDamage::EmptyFile: what = FillText(load(kTextFileEmpty), {ext}); break;
    case SetDamage::EntryInRecord: what = load(kTextEntryInRecord); break;
    case SetDamage::BadFrameSignature: what = load(kTextFrameSignature); break;
    case SetDamage::BadFrameLength: what = load(kTextFrameLength); break;
    }
    return {FillText(load(kTextDamaged), {FileName(vidPath)}), what};
}

std::vector<std::string> DamagedRecordingLines(const std::string& vidPath, SetDamage damage, const TextLoader& load)
{
    SetCheck check;
    check.damage = damage;
    return DamagedRecordingLines(vidPath, check, load);
}

std::vector<std::string> UnreadableDownloadFolderLines(const std::string& folder, int sysError,
                                                       const TextLoader& load)
{
    std::string shown = folder;
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    return {load(kTextFolderUnreadable), shown, Reason(sysError)};
}

std::vector<std::string> DamagedLocalLogLines(const std::string& fileName, std::size_t bad, const TextLoader& load)
{
    return {FillText(load(kTextLogDamaged), {fileName}), FillText(load(kTextLogBadRecords), {std::to_string(bad)})};
}
