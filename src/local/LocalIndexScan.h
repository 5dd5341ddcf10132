#pragma once
// The one bounded reading of a Download folder's index files that the local
// calendar, event and file pages share. They read only `.idx` files: the
// opening block's signature decides whether a file is a download set's index
// (the catalogue checks the `.vid` instead, so a set with a damaged `.vid` is
// listed here and skipped when played), the summary gives its time span and
// the segment table its segments.
//
// Every file is outside input: the segment count is clamped to the table
// (1024) and to the entries the file holds (DownloadSet), at most
// kLocalMaxIndexFiles files are taken from one folder, and the folder's files
// are taken in name order so that equal start times always order alike.
//
// Threads: the UI thread of the local search window.
#include "local/DownloadSet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// No more index files than this are taken from one folder.
constexpr std::size_t kLocalMaxIndexFiles = 100000;

// One accepted index file.
struct LocalIndexFile {
    std::string name;           // file name without the folder and without ".idx"
    std::string path;           // the file as found (folder + name + extension in its own case)
    std::uint32_t earliest = 0; // summary: earliest segment start (0 when unreadable)
    std::uint32_t latest = 0;   // summary: latest segment end (0 when unreadable)
    // Why its head block could not be read (a file listed WithUnreadable):
    // the system's error number, or -1 for an empty or short file; 0 when it was.
    int unreadable = 0;
};

// The names of the regular files of `folder` ending in ".idx" in any case,
// sorted, at most `limit`. A missing folder gives none; `error`, when given,
// receives the system's error number of a folder that is there but cannot
// be read (0 otherwise).
std::vector<std::string> ListIndexFileNames(const std::string& folder, std::size_t limit = kLocalMaxIndexFiles,
                                            int* error = nullptr);

// The system's error number when `folder` is there but cannot be read, 0
// when it can be or is not there at all.
int FolderReadError(const std::string& folder);

// Which index files a scan takes besides those whose opening block carries
// the set signature: WithUnreadable also those that cannot be opened or read,
// or are too short to hold the block (an index a damage left empty), so
// that they can be shown as such.
enum class IndexScan { SignedOnly, WithUnreadable };

// The index files of `folder` (a trailing separator is optional) whose
// opening block carries the set signature, in name order, at most `limit`.
std::vector<LocalIndexFile> ScanIndexFiles(const std::string& folder, std::size_t limit = kLocalMaxIndexFiles,
                                           IndexScan scan = IndexScan::SignedOnly);

// Orders by earliest start, compared as signed 32-bit values as the pages
// always have; equal starts keep their (name) order.
void SortByEarliestStart(std::vector<LocalIndexFile>& files);

// Calls `visit` with every segment entry of the index file at `path`, in
// table order. False (and no call) when the file cannot be opened or lacks
// the signature.
bool ReadIndexSegments(const std::string& path, const std::function<void(const DownloadSegment&)>& visit);
