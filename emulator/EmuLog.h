#pragma once
// The recorder's log and status as the emulator reports them.
//
// The log (LOG_INFO_DATA) is a seeded history over the archive's days, oldest
// first, numbered from 1: power, recording, operation and client entries of
// every kind, the operation entries that carry details (setup groups, an
// archive job, a camera name, record settings, the week schedule, record
// kinds, a camera's record settings in several modes, alarm presets) with
// plausible earlier and later values, and event entries taken from the
// archive's own events (so Play finds recordings there) with their channel
// masks. Records are 200 bytes, numbers big-endian.
//
// A log of a given length (records > 0) is the seeded history's newest
// entries, or, when it asks for more, that history after older routine
// entries (logins and logouts, ten minutes apart, going back from the
// history's first entry): a recorder whose log is longer than a client keeps.
//
// The status (STATUS_INFO_ACK) is the 28-byte long form with two storage
// devices, or the 16-byte short form.
//
// Pure: any thread.
#include "EmuArchive.h"

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

constexpr std::size_t kLogRecordBytes = 200;
// The longest log the emulator makes (40 MB of answer).
constexpr int kLongestLog = 200000;

// records: the length of the log (0: the seeded history as it is; at most
// kLongestLog).
std::vector<std::uint8_t> BuildLogAnswer(const Archive& archive, const std::string& user, int channels,
                                         int records = 0);
std::vector<std::uint8_t> BuildStatusAnswer(int channels, bool longForm);

} // namespace emu
