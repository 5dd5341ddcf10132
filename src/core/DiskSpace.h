#pragma once
// Free and total space of the file system that holds the save location.
#include <string>

// A megabyte is 1,024,000 bytes throughout the program's disk-space checks.
constexpr double kDiskSpaceMegabyte = 1024000.0;

// The megabytes a backup must leave free on the download drive.
constexpr int kBackupReserveMB = 100;

// Free space (available to this user) and total size, in megabytes, of the file
// system holding `path`, or of its nearest existing parent folder when `path` does
// not exist yet. False, with both outputs untouched, when nothing could be queried
// or the file system is an optical disc (read-only media the program cannot save to).
// Values beyond the int range are capped.
bool GetDiskSpaceMB(const std::string& path, int* freeMB, int* totalMB);

// Whether a file-system type names an optical disc.
bool IsOpticalFileSystem(const std::string& type);
