/*
 * Builds a playlist of download-set segments for a start time or a time range, from the index
 * files of one folder. Request runs FindSets, which records every index file's span in m_found and
 * keeps in m_sets only the sets whose video file carries the signature. OrderSets then sorts those
 * sets by earliest time and moves each continuation set behind the set it continues. Each set is
 * queued through QueueSet with a chooser that decides which segments enter and where playback in
 * them starts. FindDamagedSet then uses m_found and the finished playlist to pick a set that meets
 * the request, gave nothing and is damaged.
 */
#include "local/LocalCatalogue.h"

#include "local/DownloadSet.h"
#include "local/LocalIndexScan.h"
#include "video/BackupFileWriter.h"

#include <algorithm>

LocalCatalogue::LocalCatalogue(std::string folder) : m_folder(std::move(folder))
{
    // A non-empty folder always ends with '/', so file names can be appended directly.
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
}

bool LocalCatalogue::Request(std::uint32_t start, std::uint32_t end, bool range)
{
    // The previous playlist is dropped first, so a failed request leaves it empty.
    m_playlist.Free();
    m_start = start;
    m_end = end;
    m_range = range;
    FindSets();
    OrderSets();

    bool found = false, startFound = false, endFound = false;
    // found, startFound and endFound carry across sets, so only one segment in the whole request
    // gets the start seek and only one the end seek.
    for (std::size_t i = 0; i < m_sets.size(); ++i) {
        if (range)
            QueueRecordingRange(m_sets[i], start, end, startFound, endFound, i + 1 == m_sets.size());
        else
            QueueRecordingFromTime(m_sets[i], start, found);
    }

    // Playback starts at the first item whose recording reaches the start
    // time; the items before it stay in the list for reverse play. An item's
    // end is the time of its last frame, so an item that ends in the start
    // second still holds pictures to play (a set of one second is all such).
    LocalPlayItem* item = m_playlist.First();
    // With start 100: an item 90–99 is skipped, an item 90–100 is kept, and so is an item 105–110.
    while (item && item->tStart <= start && item->tEnd < start)
        item = item->pNext;
    if (!item) {
        m_playlist.Free(); // nothing to play: no item may be left behind
        return false;
    }
    m_playlist.SetCurrent(item);
    return true;
}

void LocalCatalogue::FindSets()
{
    m_sets.clear();
    m_found.clear();
    // The names come in a fixed order, so equal start times always order alike.
    for (const std::string& name : ListIndexFileNames(m_folder, kMaxSets, &m_folderError)) {
        SetInfo s;
        s.idxPath = m_folder + name;
        // base drops the last four characters of the index path.
        s.base = s.idxPath.substr(0, s.idxPath.size() - 4);
        DownloadSet ds;
        Found found;
        found.idxPath = s.idxPath;
        // Every index file enters m_found, with a span only when its summary reads. m_sets takes
        // only sets whose video file opens, yields at least 5 prefix bytes and carries the
        // signature.
        if (ds.OpenFile(DownloadSet::IDX, s.idxPath)) {
            DownloadSummary summary;
            if (ds.ReadSummary(&summary)) {
                found.spanKnown = true;
                found.earliest = summary.earliest;
                found.latest = summary.latest;
            }
        }
        m_found.push_back(found);
        if (!ds.OpenFile(DownloadSet::VID, ReplaceExtension3(s.idxPath, "vid")))
            continue;
        std::uint8_t head[16] = {};
        if (ds.ReadPrefix(DownloadSet::VID, sizeof head, head) < 5)
            continue;
        DownloadHeadBlock sig;
        std::copy(head, head + 16, sig.signature);
        if (!sig.HasSignature())
            continue;
        // The index is reopened for the opening, closing and summary blocks; a block that fails to
        // read leaves that field as SetInfo initialised it.
        if (ds.OpenFile(DownloadSet::IDX, s.idxPath)) {
            DownloadHeadBlock open, close;
            DownloadSummary summary;
            if (ds.ReadOpenBlock(DownloadSet::IDX, &open))
                s.opened = open.time;
            if (ds.ReadIdxClosingBlock(&close))
                s.closed = close.time;
            if (ds.ReadSummary(&summary))
                s.earliest = summary.earliest;
        }
        m_sets.push_back(std::move(s));
    }
}

bool LocalCatalogue::Gave(const std::string& path) const
{
    // Playlist items hold video paths, so the index path is compared in its video form.
    const std::string vid = ReplaceExtension3(path, "vid");
    for (const LocalPlayItem* item = m_playlist.First(); item; item = item->pNext)
        if (item->szVidPath == vid)
            return true;
    return false;
}

bool LocalCatalogue::FindDamagedSet(std::string* path, SetCheck* check) const
{
    for (const Found& f : m_found) {
        // A set that meets the request: from the start on, or within the range.
        if (f.spanKnown && (f.latest < m_start || (m_range && f.earliest > m_end)))
            continue;
        if (Gave(f.idxPath))
            continue;
        // A set whose span is unknown is always examined; only the first damaged set found is
        // reported.
        const SetCheck c = ExamineDownloadSet(f.idxPath, SetCheckDepth::Entries);
        if (c.Damaged()) {
            *path = f.idxPath;
            *check = c;
            return true;
        }
    }
    return false;
}

void LocalCatalogue::OrderSets()
{
    // The sort is stable, so sets with equal earliest times keep FindSets' order.
    std::stable_sort(m_sets.begin(), m_sets.end(),
                     [](const SetInfo& a, const SetInfo& b) { return a.earliest < b.earliest; });
    // A continuation set goes directly behind the set it continues, even when
    // another set's earliest start lies between them.
    for (std::size_t i = 0; i + 1 < m_sets.size(); ++i) {
        if (m_sets[i].closed == 0)
            continue;
        for (std::size_t j = i + 1; j < m_sets.size(); ++j) {
            if (m_sets[j].opened == m_sets[i].closed) {
                // With sets A, B, C where C.opened == A.closed, rotating over [1, 3) gives A, C,
                // B.
                std::rotate(m_sets.begin() + static_cast<long>(i) + 1, m_sets.begin() + static_cast<long>(j),
                            m_sets.begin() + static_cast<long>(j) + 1);
                break;
            }
        }
    }
    for (std::size_t i = 0; i < m_sets.size(); ++i) {
        SetInfo& s = m_sets[i];
        // The flags come from the final neighbours; an opened or closed time of 0 never links two
        // sets.
        s.contPrev = i > 0 && s.opened != 0 && s.opened == m_sets[i - 1].closed;
        s.contNext = i + 1 < m_sets.size() && s.closed != 0 && s.closed == m_sets[i + 1].opened;
    }
}

bool LocalCatalogue::OpenForQueue(const SetInfo& set, DownloadSet& ds, std::vector<SegmentPlace>& places) const
{
    if (!ds.Open(set.idxPath))
        return false;
    DownloadHeadBlock open;
    // The set is refused unless its opening block reads and carries the open tag.
    if (!ds.ReadOpenBlock(DownloadSet::IDX, &open) || open.tag != backupfile::kOpenTag)
        return false;

    const int n = ds.SegmentCount();
    places.assign(static_cast<std::size_t>(n), SegmentPlace());
    std::vector<std::uint32_t> firstRecords;
    std::vector<std::uint64_t> firstEntries;
    for (int k = 0; k < n; ++k) {
        DownloadSegment seg;
        SegmentPlace& p = places[static_cast<std::size_t>(k)];
        std::uint32_t vih = 0;
        // A segment is usable only when its first index entry reads and points at a record; the
        // others keep a default SegmentPlace.
        if (!ds.ReadSegment(k, &seg) || !ds.ReadIndexEntry(seg.firstEntry, &vih) || !ds.IsRecordOffset(vih))
            continue;
        // An empty set closes with a segment entry that holds nothing.
        if (seg.start == 0 && seg.end == 0 && seg.mask == 0)
            continue;
        p.usable = true;
        p.firstVih = vih;
        p.firstEntry = seg.firstEntry;
        firstRecords.push_back(vih);
        firstEntries.push_back(seg.firstEntry);
    }
    std::sort(firstRecords.begin(), firstRecords.end());
    std::sort(firstEntries.begin(), firstEntries.end());
    // A segment ends where the next one begins, or at the closing block.
    for (SegmentPlace& p : places) {
        if (!p.usable)
            continue;
        // Ends come from sorted first offsets, not segment order: with first records 100, 400 and
        // 900, the segment at 400 ends at 900, and the one at 900 ends at RecordAreaEnd.
        const auto r = std::upper_bound(firstRecords.begin(), firstRecords.end(), p.firstVih);
        p.endVih = r != firstRecords.end() ? *r : static_cast<std::uint32_t>(ds.RecordAreaEnd());
        const auto e = std::upper_bound(firstEntries.begin(), firstEntries.end(), p.firstEntry);
        p.endEntry = e != firstEntries.end() ? *e : ds.EntryAreaEnd();
    }
    return true;
}

LocalCatalogue::Walk LocalCatalogue::WalkEntries(const DownloadSet& ds, const SegmentPlace& place,
                                                 std::uint32_t time, bool above, std::uint32_t* foundTime,
                                                 std::uint32_t* foundOffset) const
{
    Walk result = WALK_NOTHING;
    // Walks the segment's entries until a record's time reaches time, or passes it when above is
    // set. It stops at the first entry that fails to read or points outside the segment's records.
    // With times 10, 11 and 12 and time 11, it finds 11, or 12 with above; with time 20 it returns
    // WALK_LAST holding 12.
    for (std::uint64_t off = place.firstEntry; off + backupfile::kIndexEntrySize <= place.endEntry;
         off += backupfile::kIndexEntrySize) {
        std::uint32_t vih = 0;
        RecordHeader rec;
        if (!ds.ReadIndexEntry(off, &vih) || vih < place.firstVih || vih >= place.endVih || !ds.ReadRecord(vih, &rec))
            break;
        result = WALK_LAST;
        *foundTime = rec.Word(RecordHeader::kTime);
        *foundOffset = vih;
        if (above ? *foundTime > time : *foundTime >= time)
            return WALK_FOUND;
    }
    return result;
}

void LocalCatalogue::Append(const SetInfo& set, int k, std::uint32_t start, std::uint32_t playFrom,
                            std::uint32_t end, std::uint32_t mark, const SegmentPlace& place, std::uint32_t mask,
                            std::uint8_t audio, bool contPrev, bool contNext, int rangeKind)
{
    LocalPlayItem item;
    item.bAudio = audio;
    item.nSegment = k;
    item.szVidPath = ReplaceExtension3(set.idxPath, "vid");
    // The .vih path is derived from the .vid path, not from the index path.
    item.szVihPath = ReplaceExtension3(item.szVidPath, "vih");
    item.tStart = start;
    item.tPlayFrom = playFrom;
    item.tEnd = end;
    item.nVihMark = mark;
    item.dwChannelMask = mask;
    item.nFirstVih = place.firstVih;
    item.nEndVih = place.endVih;
    item.nRangeKind = rangeKind;
    item.bContPrev = contPrev ? 1 : 0;
    item.bContNext = contNext ? 1 : 0;
    m_playlist.AppendPlayItem(item);
}

void LocalCatalogue::QueueSet(const SetInfo& set, const Chooser& choose)
{
    DownloadSet ds;
    std::vector<SegmentPlace> places;
    if (!OpenForQueue(set, ds, places))
        return;
    const int n = static_cast<int>(places.size());
    for (int k = 0; k < n; ++k) {
        const SegmentPlace& p = places[static_cast<std::size_t>(k)];
        DownloadSegment seg;
        if (!p.usable || !ds.ReadSegment(k, &seg))
            continue;
        // By default playback starts at the segment's start and first record; the chooser may move
        // both, and a negative kind leaves the segment out.
        std::uint32_t playFrom = seg.start, mark = p.firstVih;
        const int kind = choose(ds, seg, p, k == n - 1, &playFrom, &mark);
        if (kind < 0)
            continue;
        // Only the set's first and last segments continue into other sets.
        Append(set, k, seg.start, playFrom, seg.end, mark, p, seg.mask, seg.audio, k == 0 && set.contPrev,
               k == n - 1 && set.contNext, kind);
    }
}

void LocalCatalogue::QueueRecordingFromTime(const SetInfo& set, std::uint32_t t0, bool& found)
{
    QueueSet(set, [&](const DownloadSet& ds, const DownloadSegment& seg, const SegmentPlace& p, bool,
                      std::uint32_t* playFrom, std::uint32_t* mark) {
        // Every usable segment is queued, but only the first one in the request that holds t0 is
        // seeked, and only when it has a readable record. playFrom becomes t0 itself, not the
        // found record's time.
        if (!found && seg.start <= t0 && t0 <= seg.end) {
            found = true;
            std::uint32_t time = 0, offset = 0;
            if (WalkEntries(ds, p, t0, false, &time, &offset) != WALK_NOTHING) {
                *playFrom = t0;
                *mark = offset;
            }
        }
        return int(LOCAL_RANGE_FROM_TIME);
    });
}

void LocalCatalogue::QueueRecordingRange(const SetInfo& set, std::uint32_t ts, std::uint32_t te, bool& startFound,
                                         bool& endFound, bool lastSet)
{
    QueueSet(set, [&](const DownloadSet& ds, const DownloadSegment& seg, const SegmentPlace& p, bool lastSegment,
                      std::uint32_t* playFrom, std::uint32_t* mark) {
        // Segments that only touch the range at an end are left out: with range 100–200, a segment
        // 200–300 is excluded.
        if (!(seg.start < te && ts < seg.end))
            return -1; // outside the range
        std::uint32_t time = 0, offset = 0;
        // The first overlapping segment that starts at or before ts opens the range at the first
        // record at or after ts.
        if (!startFound && seg.start <= ts) {
            startFound = true;
            if (WalkEntries(ds, p, ts, false, &time, &offset) != WALK_NOTHING) {
                *playFrom = time;
                *mark = offset;
            }
            return int(LOCAL_RANGE_FIRST);
        }
        // Segments stay inner while the range's end lies beyond them, except the last segment of
        // the last set, which always closes the range.
        if (endFound || (seg.end < te && !(lastSet && lastSegment)))
            return int(LOCAL_RANGE_INNER);
        endFound = true;
        // The end mark is the first record after te when te falls inside the segment.
        if (te <= seg.end && WalkEntries(ds, p, te, true, &time, &offset) == WALK_FOUND) {
            *playFrom = time;
            *mark = offset;
        } else {
            // The range ends with the segment (or after it): play it whole.
            *playFrom = seg.end;
            *mark = p.endVih;
        }
        return int(LOCAL_RANGE_LAST);
    });
}
