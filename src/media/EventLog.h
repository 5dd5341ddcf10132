#pragma once
// The local event log "KELM1000.log" in the Log folder of the save location: an
// 8-byte header (wrapped flag, index of the next record) followed by a ring of 2500
// records of 184 bytes, all little-endian. The local log page reads the same file.
#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::uint32_t kEventLogRecordCount = 2500;
constexpr std::size_t kEventLogRecordSize = 184;
constexpr std::size_t kEventLogHeaderSize = 8;
constexpr const char* kEventLogFileName = "KELM1000.log";

// Categories and codes the program writes.
enum EventLogCategory : std::uint32_t {
    EVENTLOG_PROGRAM = 1,    // code 1 started, 2 ended
    EVENTLOG_CONNECTION = 2, // code 1 login, 2 logout, 4 failed or ended by the recorder
    EVENTLOG_LOCAL_PLAY = 4, // codes 1, 2
    EVENTLOG_SETTINGS = 8,   // code 1 local settings stored, 2 snapshots saved
};

struct EventLogHeader {
    std::uint32_t wrapped = 0; // 0 until the ring has been filled once, then 1
    std::uint32_t next = 0;    // index of the next record to write
};

struct EventLogRecord {
    std::uint32_t index = 0;
    std::uint32_t size = kEventLogRecordSize;
    std::uint32_t category = 0;
    std::uint32_t code = 0;
    std::uint32_t time = 0; // the PC's wall clock, seconds since 1970 counted as universal time
    std::uint32_t reserved = 0;
    char address[128] = {}; // recorder's address, zero-padded
    char user[32] = {};     // user name, zero-padded
};

// Byte images of the file's structures.
void EncodeEventLogHeader(const EventLogHeader& h, std::uint8_t out[kEventLogHeaderSize]);
EventLogHeader DecodeEventLogHeader(const std::uint8_t in[kEventLogHeaderSize]);
void EncodeEventLogRecord(const EventLogRecord& r, std::uint8_t out[kEventLogRecordSize]);
EventLogRecord DecodeEventLogRecord(const std::uint8_t in[kEventLogRecordSize]);

// A record with the texts copied into their fields (at most the field's length,
// zero-padded; a null text leaves its field zero).
EventLogRecord MakeEventLogRecord(std::uint32_t category, std::uint32_t code, const char* user,
                                  const char* address, std::uint32_t time);

// "<location>/Log/KELM1000.log".
std::string EventLogPath(const std::string& location);

// Appends one record to the log of `location` (creating the folder and file as
// needed) at the header's next index and advances the header. Appends from several
// threads, and from other instances of the program, wait for one another: none is
// lost. A header that is short or whose next index lies outside the ring starts a
// new ring. Returns false when the folder or file could not be made, opened or
// written, with the system's error number in *sysError when it is given; the
// record is then lost, and the next append tries again.
bool AppendEventLog(const std::string& location, std::uint32_t category, std::uint32_t code,
                    const char* user, const char* address, std::uint32_t time, int* sysError = nullptr);
