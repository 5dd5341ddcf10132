#include "local/LocalIndexScan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

bool EndsWithIdx(const std::string& name)
{
    if (name.size() <= 4)
        return false;
    const char* ext = name.c_str() + name.size() - 4;
    return ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 'i'
           && std::tolower(static_cast<unsigned char>(ext[2])) == 'd'
           && std::tolower(static_cast<unsigned char>(ext[3])) == 'x';
}

std::string WithSeparator(const std::string& folder)
{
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

} // namespace

std::vector<std::string> ListIndexFileNames(const std::string& folder, std::size_t limit)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (EndsWithIdx(name) && it->is_regular_file(ec))
            names.push_back(std::move(name));
    }
    // The folder's own order differs between file systems.
    std::sort(names.begin(), names.end());
    if (names.size() > limit)
        names.resize(limit);
    return names;
}

std::vector<LocalIndexFile> ScanIndexFiles(const std::string& folder, std::size_t limit)
{
    const std::string dir = WithSeparator(folder);
    std::vector<LocalIndexFile> files;
    // Names beyond the limit may still be needed when some are refused.
    for (const std::string& name : ListIndexFileNames(dir, static_cast<std::size_t>(-1))) {
        if (files.size() >= limit)
            break;
        LocalIndexFile f;
        f.path = dir + name;
        DownloadSet ds;
        if (!OpenIndex(ds, f.path))
            continue;
        f.name = name.substr(0, name.size() - 4);
        DownloadSummary summary;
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
        if (ds.ReadSegment(k, &s))
            visit(s);
    }
    return true;
}
