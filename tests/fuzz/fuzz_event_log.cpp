// The local event log KELM1000.log: the input is the file found on disk
// (its header says where the next record goes), followed by the user and
// address texts of the record appended to it. Whatever the header holds, the
// record lands inside the ring and the header afterwards points inside it.
#include "FuzzTarget.h"

#include "media/EventLog.h"

#include <algorithm>

KELM_FUZZ_TARGET(event_log)
{
    fuzz::Input in(data, size);
    const std::size_t fileBytes = in.U16();
    const std::vector<std::uint8_t> file = in.Bytes(fileBytes);
    const std::string user = in.Text(in.Byte());
    const std::string address = in.Text(in.Byte());

    const std::filesystem::path location = fuzz::ScratchDir("event_log");
    const std::filesystem::path path = EventLogPath(location.string());
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!fuzz::WriteFile(path, file.data(), file.size()))
        return;

    std::uint8_t head[kEventLogHeaderSize] = {};
    const bool wholeHeader = file.size() >= kEventLogHeaderSize;
    if (wholeHeader)
        std::memcpy(head, file.data(), sizeof head);
    const EventLogHeader before = DecodeEventLogHeader(head);
    const std::uint32_t index = before.next < kEventLogRecordCount ? before.next : 0;

    FUZZ_CHECK(AppendEventLog(location.string(), EVENTLOG_CONNECTION, 1, user.c_str(), address.c_str(), 1234));

    // Only what the append may have touched is read back: the ring can be large.
    std::error_code sizeError;
    const std::size_t after = std::filesystem::file_size(path, sizeError);
    const std::size_t ringEnd = kEventLogHeaderSize + kEventLogRecordSize * kEventLogRecordCount;
    const std::size_t recordAt = kEventLogHeaderSize + kEventLogRecordSize * index;
    FUZZ_CHECK(!sizeError);
    FUZZ_CHECK(after >= recordAt + kEventLogRecordSize);
    FUZZ_CHECK(after <= std::max(file.size(), ringEnd));
    const std::vector<std::uint8_t> headBack = fuzz::ReadFile(path, 0, kEventLogHeaderSize);
    const std::vector<std::uint8_t> recordBack = fuzz::ReadFile(path, recordAt, kEventLogRecordSize);
    if (headBack.size() != kEventLogHeaderSize || recordBack.size() != kEventLogRecordSize)
        return;
    const EventLogHeader header = DecodeEventLogHeader(headBack.data());
    FUZZ_CHECK(header.next < kEventLogRecordCount);
    FUZZ_CHECK(header.next == (index + 1) % kEventLogRecordCount);
    const EventLogRecord record = DecodeEventLogRecord(recordBack.data());
    FUZZ_CHECK(record.index == index);
    FUZZ_CHECK(record.size == kEventLogRecordSize);
    FUZZ_CHECK(std::string(record.user, strnlen(record.user, sizeof record.user))
               == user.substr(0, std::min(user.find('\0'), sizeof record.user)));
    FUZZ_CHECK(std::string(record.address, strnlen(record.address, sizeof record.address))
               == address.substr(0, std::min(address.find('\0'), sizeof record.address)));
}
