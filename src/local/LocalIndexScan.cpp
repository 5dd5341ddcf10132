/*
 * Finds a folder's index files and reads from each what the local pages need. ListIndexFileNames
 * walks the folder once, keeps the regular files whose names end in .idx in any case, sorts the
 * names and cuts the list to a limit. ScanIndexFiles opens each name through DownloadSet and keeps
 * the files whose head block carries the signature, with their summary span. On request it also
 * keeps unreadable files, with a reason from WhyUnreadable. SortByEarliestStart orders the result,
 * and ReadIndexSegments reopens one file to visit its segment table.
 */
#include "local/LocalIndexScan.h"

#include "video/BackupFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

namespace {

bool EndsWithIdx(const std::string& name)
{
    // A name of exactly four characters such as ".idx" is all extension and is refused; "a.IDX"
    // passes.
    if (name.size() <= 4)
        return false;
    const char* ext = name.c_str() + name.size() - 4;
    return ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 'i'
           && std::tolower(static_cast<unsigned char>(ext[2])) == 'd'
           && std::tolower(static_cast<unsigned char>(ext[3])) == 'x';
}

std::string WithSeparator(const std::string& folder)
{
    // An empty folder stays empty, so the names joined to it stay relative.
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + '/';
}

// The opened index's head block names a download set.
bool OpenIndex(DownloadSet& ds, const std::string& path)
{
    if (!ds.OpenFile(DownloadSet::IDX, path))
        return false;
    DownloadHeadBlock head;
    return ds.ReadOpenBlock(DownloadSet::IDX, &head) && head.HasSignature();
}

// Why an index that OpenIndex refused cannot be read, or 0 when it was read
// and names no download set (another program's file).
int WhyUnreadable(const DownloadSet& ds)
{
    // When the file never opened, the open error alone decides the reason.
    if (!ds.IsOpen(DownloadSet::IDX)) {
        const int error = ds.OpenError();
        // Gone meanwhile, or a folder or pipe of the name: not an index at all.
        return error == ENOENT || error == EISDIR || error == DownloadSet::kNotAFile ? 0 : error;
    }
    std::uint8_t head[5] = {};
    const long got = ds.ReadPrefix(DownloadSet::IDX, sizeof head, head);
    if (got < 0)
        return ds.ReadError() != 0 ? ds.ReadError() : EIO;
    // A file holding a whole head block was readable, so a refusal means its signature differs.
    if (ds.Size(DownloadSet::IDX) >= backupfile::kHeadBlockSize)
        return 0; // read whole: another signature
    // Empty, or the signature's start and no more.
    DownloadHeadBlock sig;
    std::copy(head, head + got, sig.signature);
    // Gives -1 for an empty file, or for one of exactly five bytes that begin the signature; any
    // other short file, such as one of three bytes, gives 0 and is dropped.
    return got == 0 || (got == long(sizeof head) && sig.HasSignature()) ? -1 : 0;
}

} // namespace

int FolderReadError(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // A missing folder counts as no error; any other open failure gives its error value.
    return ec && ec != std::errc::no_such_file_or_directory ? ec.value() : 0;
}

std::vector<std::string> ListIndexFileNames(const std::string& folder, std::size_t limit, int* error)
{
    std::vector<std::string> names;
    std::error_code ec;
    if (error)
        *error = 0;
    std::filesystem::directory_iterator it(folder, ec);
    // Only a failure to open the folder is reported; an error while stepping or while testing an
    // entry ends the loop with the names found so far.
    if (ec && error && ec != std::errc::no_such_file_or_directory)
        *error = ec.value();
    for (std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (EndsWithIdx(name) && it->is_regular_file(ec))
            names.push_back(std::move(name));
    }
    // The folder's own order differs between file systems.
    std::sort(names.begin(), names.end());
    // The limit applies after sorting, so the names kept are the first in name order.
    if (names.size() > limit)
        names.resize(limit);
    return names;
}

std::vector<LocalIndexFile> ScanIndexFiles(const std::string& folder, std::size_t limit, IndexScan scan)
{
    const std::string dir = WithSeparator(folder);
    std::vector<LocalIndexFile> files;
    // Names beyond the limit may still be needed when some are refused.
    for (const std::string& name : ListIndexFileNames(dir, static_cast<std::size_t>(-1))) {
        // The limit counts accepted files, not names: with limit 2 and names a, b, c where b is
        // refused, a and c are listed.
        if (files.size() >= limit)
            break;
        LocalIndexFile f;
        f.path = dir + name;
        DownloadSet ds;
        f.name = name.substr(0, name.size() - 4);
        if (!OpenIndex(ds, f.path)) {
            // The reason is stored in the file's entry; a reason of 0 (not an index) drops the
            // file even when unreadable files are wanted.
            if (scan == IndexScan::WithUnreadable && (f.unreadable = WhyUnreadable(ds)) != 0)
                files.push_back(std::move(f));
            continue;
        }
        DownloadSummary summary;
        // A failed summary read still lists the file, with both times 0.
        if (ds.ReadSummary(&summary)) {
            f.earliest = summary.earliest;
            f.latest = summary.latest;
        }
        files.push_back(std::move(f));
    }
    return files;
}

void SortByEarliestStart(std::vector<LocalIndexFile>& files)
{
    std::stable_sort(files.begin(), files.end(), [](const LocalIndexFile& a, const LocalIndexFile& b) {
        // Starts at or above 0x80000000 become negative and sort before 0; the stable sort keeps
        // name order for equal starts.
        return static_cast<std::int32_t>(a.earliest) < static_cast<std::int32_t>(b.earliest);
    });
}

bool ReadIndexSegments(const std::string& path, const std::function<void(const DownloadSegment&)>& visit)
{
    DownloadSet ds;
    if (!OpenIndex(ds, path))
        return false;
    const int count = ds.SegmentCount();
    for (int k = 0; k < count; ++k) {
        DownloadSegment s;
        // An entry that fails to read is skipped and the rest are still visited; the result is
        // true even when none is visited.
        if (ds.ReadSegment(k, &s))
            visit(s);
    }
    return true;
}
