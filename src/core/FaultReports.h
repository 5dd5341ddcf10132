#pragma once
// What the operator is told when a job of the program's own fails or ends
// short: a backup that did not end whole, a snapshot that could not be saved,
// an event log that cannot be written, a download set that is damaged. Pure
// logic: the lines of the message dialog from what the job reports; the main
// window shows them.
#include "core/NotifyContent.h"
#include "local/DownloadSet.h"
#include "video/BackupFileWriter.h"

#include <string>
#include <vector>

// The lines after a backup, or none when there is nothing to tell: a whole
// backup, one the operator stopped, and one the recorder broke off before
// its first frame (the recorder's refusal tells that one).
std::vector<std::string> BackupEndLines(const BackupOutcome& outcome, const TextLoader& load);

// The lines when Yes to the Replace question could not remove the earlier
// backup (none when it did): the file that stopped it and why, and how much
// of it went when some did.
std::vector<std::string> BackupRemovalLines(const BackupRemoval& removal, const TextLoader& load);

// The lines after a snapshot could not be saved into `folder`.
std::vector<std::string> SnapshotFailureLines(const std::string& folder, int sysError, const TextLoader& load);

// The lines when the event log `file` cannot be written.
std::vector<std::string> EventLogFailureLines(const std::string& file, int sysError, const TextLoader& load);

// The lines when the set of `vidPath` is found damaged or cannot be read:
// which set, and what is wrong with which of its files (none for a sound set).
std::vector<std::string> DamagedRecordingLines(const std::string& vidPath, const SetCheck& check,
                                               const TextLoader& load);
std::vector<std::string> DamagedRecordingLines(const std::string& vidPath, SetDamage damage, const TextLoader& load);

// The lines when the folder of the downloaded recordings cannot be read.
std::vector<std::string> UnreadableDownloadFolderLines(const std::string& folder, int sysError,
                                                       const TextLoader& load);

// The lines when `bad` records of the local log `fileName` could not be read.
std::vector<std::string> DamagedLocalLogLines(const std::string& fileName, std::size_t bad, const TextLoader& load);
