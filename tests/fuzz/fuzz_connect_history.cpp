// The connection history ConnectInfoEx.log and the address books imported into
// it (another history file, or the older ConnectInfo100.log).
//
// Input: a mode byte (bits 0-1: the file is our own history that the list
// loads, a history file to import, a ConnectInfo100.log to import, or our own
// history the connect dialog records a connection in; bits 2-3 answer the
// import's questions), the address of one recorder (length byte, text) and its
// port (16 bits), then the file's bytes.
#include "FuzzTarget.h"

#include "tools/ConnectHistory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

namespace fs = std::filesystem;

enum Mode { LOAD = 0, IMPORT_HISTORY = 1, IMPORT_100 = 2, RECORD = 3 };

bool Terminated(const ConnectInfoRecord& r)
{
    return r.szAddress[ConnectInfoRecord::ADDRESS_FIELD] == '\0' && r.szID[ConnectInfoRecord::ID_FIELD] == '\0'
           && r.szDescription[ConnectInfoRecord::DESCRIPTION_FIELD] == '\0';
}

bool SameEntry(const ConnectInfoRecord& a, const ConnectInfoRecord& b)
{
    return std::strcmp(a.szAddress, b.szAddress) == 0 && a.nPort == b.nPort && std::strcmp(a.szID, b.szID) == 0
           && std::strcmp(a.szDescription, b.szDescription) == 0 && a.nLastUse == b.nLastUse;
}

void CheckBook(const ConnectHistoryBook& book)
{
    FUZZ_CHECK(book.Count() <= MAX_CONNECT_HISTORY);
    for (int i = 0; i < book.Count(); ++i) {
        FUZZ_CHECK(book.Entry(i).nPort != 0);
        FUZZ_CHECK(Terminated(book.Entry(i)));
        if (i > 0)
            FUZZ_CHECK(book.Entry(i - 1).nLastUse >= book.Entry(i).nLastUse);
    }
}

// Whole records with a port, as the list counts them: the header skipped, a
// torn last record left out.
int CountedRecords(const std::vector<std::uint8_t>& file, std::size_t recordSize, std::size_t portOffset)
{
    int count = 0;
    for (std::size_t off = CONNECT_HISTORY_HEADER_SIZE; off + recordSize <= file.size(); off += recordSize) {
        std::uint32_t port;
        std::memcpy(&port, file.data() + off + portOffset, 4);
        count += port != 0 ? 1 : 0;
    }
    return count;
}

// Saved, the book is a clean file that loads as the same list.
void CheckSavedBook(const ConnectHistoryBook& book, const fs::path& file)
{
    FUZZ_CHECK(book.SaveHistory(file));
    const std::vector<std::uint8_t> bytes = fuzz::ReadFile(file);
    FUZZ_CHECK(bytes.size() == CONNECT_HISTORY_HEADER_SIZE + CONNECT_INFO_RECORD_SIZE * std::size_t(book.Count()));
    const std::uint8_t header[8] = {0x08, 0x20, 0, 0, 1, 0, 0, 0};
    FUZZ_CHECK(bytes.size() >= 8 && std::memcmp(bytes.data(), header, 8) == 0);
    for (std::size_t off = CONNECT_HISTORY_HEADER_SIZE + 280; off + 16 <= bytes.size(); off += CONNECT_INFO_RECORD_SIZE)
        FUZZ_CHECK(std::all_of(bytes.begin() + std::ptrdiff_t(off), bytes.begin() + std::ptrdiff_t(off + 16),
                               [](std::uint8_t b) { return b == 0; }));
    ConnectHistoryBook again;
    const ConnectHistoryBook::LoadResult loaded = again.LoadHistory(file);
    if (loaded != ConnectHistoryBook::LoadResult::Loaded) {
        // Seen once in a long run and not again from the same input: say why.
        const int error = errno;
        std::error_code ec;
        const std::uintmax_t bytes = fs::file_size(file, ec); // fails when the file is missing, say
        if (ec)
            std::fprintf(stderr, "saved history did not load: result %d, errno %d (%s), no file size (%s)\n",
                         int(loaded), error, std::strerror(error), ec.message().c_str());
        else
            std::fprintf(stderr, "saved history did not load: result %d, errno %d (%s), file there, %ju bytes\n",
                         int(loaded), error, std::strerror(error), bytes);
    }
    FUZZ_CHECK(loaded == ConnectHistoryBook::LoadResult::Loaded);
    FUZZ_CHECK(again.Count() == book.Count());
    for (int i = 0; i < again.Count() && i < book.Count(); ++i)
        FUZZ_CHECK(SameEntry(again.Entry(i), book.Entry(i)));
}

} // namespace

KELM_FUZZ_TARGET(connect_history)
{
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.Byte();
    ConnectInfoRecord recorder;
    recorder.SetAddress(in.Text(in.Byte()));
    recorder.nPort = in.U16();
    recorder.SetID("admin");
    const std::vector<std::uint8_t> file = in.Rest();

    const fs::path location = fuzz::ScratchDir("connect_history");
    const fs::path logFolder = ConnectHistoryFolder(location);
    const fs::path own = ConnectHistoryPath(location);
    std::error_code ec;
    fs::remove_all(logFolder, ec);
    fs::create_directories(logFolder, ec);

    switch (mode & 3) {
    case LOAD: {
        fuzz::WriteFile(own, file.data(), file.size());
        ConnectHistoryBook book;
        FUZZ_CHECK(book.LoadHistory(own) == ConnectHistoryBook::LoadResult::Loaded);
        CheckBook(book);
        FUZZ_CHECK(book.Count() == std::min(MAX_CONNECT_HISTORY, CountedRecords(file, CONNECT_INFO_RECORD_SIZE, 260)));
        CheckSavedBook(book, own);
        // Written back whole, the file takes a new connection again.
        if (recorder.nPort != 0) {
            const HistoryWriteResult r = RecordConnectHistory(logFolder, recorder, 77);
            FUZZ_CHECK(r == HistoryWriteResult::Refreshed || r == HistoryWriteResult::Appended
                       || r == HistoryWriteResult::Full);
        }
        break;
    }
    case IMPORT_HISTORY:
    case IMPORT_100: {
        const bool old = (mode & 3) == IMPORT_100;
        const fs::path from = location / (old ? CONNECT_HISTORY100_FILE : "address-book.log");
        fuzz::WriteFile(from, file.data(), file.size());
        ConnectHistoryBook book;
        if (recorder.nPort != 0)
            book.Append(recorder);
        ConnectHistoryBook::ImportPrompts prompts;
        prompts.OverwriteAll = [mode] { return (mode & 4) != 0; };
        prompts.OverwriteOne = [mode](const std::string& address, std::uint32_t) {
            FUZZ_CHECK(address == LowerAscii(address));
            return (mode & 8) != 0;
        };
        const ConnectHistoryBook::ImportResult r = book.Import(from, prompts);
        std::uint32_t mark = 0;
        if (file.size() >= 4)
            std::memcpy(&mark, file.data(), 4);
        using R = ConnectHistoryBook::ImportResult;
        if (file.size() < CONNECT_HISTORY_HEADER_SIZE)
            FUZZ_CHECK(r == R::Damaged);
        else if (mark == CONNECT_HISTORY_MARK || old)
            FUZZ_CHECK(r == R::Imported);
        else
            FUZZ_CHECK(r == R::UnknownFormat);
        CheckBook(book);
        CheckSavedBook(book, own);
        break;
    }
    case RECORD: {
        fuzz::WriteFile(own, file.data(), file.size());
        if (recorder.nPort == 0)
            break;
        const HistoryWriteResult r = RecordConnectHistory(logFolder, recorder, 77);
        const std::vector<std::uint8_t> after = fuzz::ReadFile(own);
        const bool whole = file.size() >= CONNECT_HISTORY_HEADER_SIZE
                           && (file.size() - CONNECT_HISTORY_HEADER_SIZE) % CONNECT_INFO_RECORD_SIZE == 0;
        std::uint32_t mark = 0;
        if (file.size() >= 4)
            std::memcpy(&mark, file.data(), 4);
        if (file.empty()) {
            FUZZ_CHECK(r == HistoryWriteResult::Appended);
            FUZZ_CHECK(after.size() == CONNECT_HISTORY_HEADER_SIZE + CONNECT_INFO_RECORD_SIZE);
        } else if (!whole || mark != CONNECT_HISTORY_MARK) {
            // Appending to a file that is not whole records would damage it further.
            FUZZ_CHECK(r == HistoryWriteResult::Damaged);
            FUZZ_CHECK(after == file);
        } else if (r == HistoryWriteResult::Appended) {
            FUZZ_CHECK(after.size() == file.size() + CONNECT_INFO_RECORD_SIZE);
            FUZZ_CHECK(std::equal(file.begin(), file.end(), after.begin()));
        } else {
            FUZZ_CHECK(r == HistoryWriteResult::Refreshed || r == HistoryWriteResult::Full);
            FUZZ_CHECK(after.size() == file.size());
            if (r == HistoryWriteResult::Full)
                FUZZ_CHECK(after == file);
        }
        break;
    }
    }
}
