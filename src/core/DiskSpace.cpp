/*
 * Finds the space on the file system that holds a path, even when the path does not exist yet, by
 * walking up to its nearest existing ancestor. statvfs reads the block counts there. A mount is
 * refused when its type, matched through /proc/self/mounts, is an optical one. Byte totals become
 * program megabytes, capped at INT_MAX.
 */
#include "core/DiskSpace.h"

#include <climits>
#include <filesystem>

#include <mntent.h>
#include <stdio.h>
#include <sys/statvfs.h>

namespace {

// The type of the mount that holds `path`: the longest mount point that prefixes it.
std::string MountTypeOf(const std::string& path)
{
    FILE* table = setmntent("/proc/self/mounts", "r");
    if (!table) return std::string();
    std::string best, type;
    mntent entry;
    char buf[4096];
    while (getmntent_r(table, &entry, buf, sizeof buf)) {
        std::string dir = entry.mnt_dir;
        // "/" covers every path, and a prefix counts only when it ends at a '/', so /mnt/a does
        // not claim /mnt/ab.
        const bool under = path == dir || dir == "/" ||
                           (path.compare(0, dir.size(), dir) == 0 && path.size() > dir.size() &&
                            path[dir.size()] == '/');
        // Using >= lets a later entry for the same mount point, a mount stacked on top, replace
        // the earlier one.
        if (under && dir.size() >= best.size()) {
            best = dir;
            type = entry.mnt_type;
        }
    }
    endmntent(table);
    return type;
}

int ToMB(double bytes)
{
    const double mb = bytes / kDiskSpaceMegabyte;
    // Capped so huge volumes do not overflow int: 3e15 bytes is about 2.9e9 MB, which becomes
    // INT_MAX.
    return mb >= double(INT_MAX) ? INT_MAX : static_cast<int>(mb);
}

} // namespace

bool IsOpticalFileSystem(const std::string& type) { return type == "iso9660" || type == "udf"; }

bool GetDiskSpaceMB(const std::string& path, int* freeMB, int* totalMB)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path.empty() ? "." : path), ec);
    if (ec) return false;
    // Walks up until something exists: /data/new/sub, then /data/new, then /data.
    while (!fs::exists(p, ec)) {
        if (!p.has_parent_path() || p.parent_path() == p) return false;
        p = p.parent_path();
    }
    // Symlinks are resolved so the mount lookup sees the real location; when that fails, the
    // unresolved path is used.
    const fs::path canon = fs::canonical(p, ec);
    const std::string where = ec ? p.string() : canon.string();

    struct statvfs st{};
    if (statvfs(where.c_str(), &st) != 0) return false;
    if (IsOpticalFileSystem(MountTypeOf(where))) return false;
    // Block counts are in fragment-size units; the block size is used only when the fragment size
    // is zero.
    const double unit = st.f_frsize ? double(st.f_frsize) : double(st.f_bsize);
    if (freeMB) *freeMB = ToMB(unit * double(st.f_bavail));
    if (totalMB) *totalMB = ToMB(unit * double(st.f_blocks));
    return true;
}
