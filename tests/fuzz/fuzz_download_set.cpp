// Downloaded recordings: one or two sets of `.idx`, `.vih` and `.vid` files in
// the Download folder, as a damaged disk or a foreign program might leave them.
// The catalogue finds, orders and chains the sets for a request and builds the
// playlist; then every record of every item is read as the local playback
// reads it (record, frame header, frame bytes) and put through the tamper check.
//
// Input: a flags byte (bit 0: a second set; bit 1: a range request), the
// request's start and end (32 bits each), then per set four blocks of
// [length, 16-bit][bytes]: the start of the `.idx` (head block, summary and the
// first segment entries), its index entries and closing block (placed after
// the segment table, which is zero in between), the `.vih` and the `.vid`.
#include "FuzzTarget.h"

#include "local/DownloadSet.h"
#include "local/LocalCatalogue.h"
#include "local/LocalIntegrity.h"
#include "video/BackupFileWriter.h"

#include <algorithm>
#include <memory>

namespace {

namespace fs = std::filesystem;

bool WriteSet(fuzz::Input& in, const fs::path& base)
{
    const std::vector<std::uint8_t> idx = in.Bytes(in.U16());
    const std::vector<std::uint8_t> tail = in.Bytes(in.U16());
    const std::vector<std::uint8_t> vih = in.Bytes(in.U16());
    const std::vector<std::uint8_t> vid = in.Bytes(in.U16());
    const fs::path idxPath = base.string() + ".idx";
    if (!fuzz::WriteFile(idxPath, idx.data(), idx.size()))
        return false;
    if (!tail.empty()) {
        // Behind the segment table, which reads as zeros in between (a hole
        // in the file, not written).
        const std::size_t at = std::max(idx.size(), backupfile::kIndexEntriesOffset);
        if (!fuzz::WriteFileAt(idxPath, at, tail.data(), tail.size()))
            return false;
    }
    return fuzz::WriteFile(base.string() + ".vih", vih.data(), vih.size())
           && fuzz::WriteFile(base.string() + ".vid", vid.data(), vid.size());
}

// Reads the records of one item the way the playback does and checks them.
void PlayItem(const LocalPlayItem& item, LocalIntegrityCheck& check, std::uint8_t* frame)
{
    DownloadSet set;
    FUZZ_CHECK(set.Open(item.szVidPath));
    // The catalogue hands out only segments that begin at a record of the set.
    FUZZ_CHECK(set.IsRecordOffset(item.nFirstVih));
    FUZZ_CHECK(item.nFirstVih < item.nEndVih && item.nEndVih <= set.RecordAreaEnd());
    FUZZ_CHECK(item.nVihMark >= item.nFirstVih && item.nVihMark <= item.nEndVih);
    FUZZ_CHECK(item.nRangeKind >= LOCAL_RANGE_FROM_TIME && item.nRangeKind <= LOCAL_RANGE_LAST);
    FUZZ_CHECK(item.IdxPath() == ReplaceExtension3(item.szVidPath, "idx"));

    for (std::uint64_t off = item.nFirstVih; off + RECORD_HEADER_SIZE <= item.nEndVih; off += RECORD_HEADER_SIZE) {
        RecordHeader record;
        if (!set.ReadRecord(off, &record))
            break;
        const std::uint64_t vid = record.Word(RecordHeader::kVidOffset);
        FrameHeader header;
        FrameFields fields;
        if (!set.ReadFrameHeader(vid, &header, &fields))
            continue;
        const std::size_t total = FRAME_HEADER_SIZE + fields.nVideoBytes + fields.nAudioBytes;
        FUZZ_CHECK(total <= kLocalFrameBufferBytes);
        FUZZ_CHECK(vid + total <= set.Size(DownloadSet::VID));
        FUZZ_CHECK(set.ReadFrameBytes(vid, total, frame));
        FrameInfo info;
        BuildFrameInfo(fields, &info);
        const int status = check.Check(info.nChannel, record, info, frame + FRAME_HEADER_SIZE, fields.nVideoBytes,
                                       1, true);
        FUZZ_CHECK(status == LocalIntegrityCheck::kKeepStatus
                   || (status >= WATERMARK_OFF && status <= WATERMARK_TAMPERED));
    }
}

} // namespace

KELM_FUZZ_TARGET(download_set)
{
    static const std::unique_ptr<std::uint8_t[]> frame(new std::uint8_t[kLocalFrameBufferBytes]);
    fuzz::Input in(data, size);
    const std::uint8_t flags = in.Byte();
    const std::uint32_t start = in.U32();
    const std::uint32_t end = in.U32();

    const fs::path folder = fuzz::ScratchDir("download_set") / "Download";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (!WriteSet(in, folder / "set"))
        return;
    if ((flags & 1) && !WriteSet(in, folder / "set_001"))
        return;

    LocalCatalogue catalogue(folder.string());
    const bool ready = catalogue.Request(start, end, (flags & 2) != 0);
    LocalPlaylist& list = catalogue.Playlist();
    FUZZ_CHECK(ready == !list.IsEmpty());
    FUZZ_CHECK(!ready || list.Current() != nullptr);
    FUZZ_CHECK(catalogue.Sets().size() <= ((flags & 1) ? 2u : 1u));

    LocalIntegrityCheck check;
    int items = 0;
    for (const LocalPlayItem* item = list.First(); item; item = item->pNext) {
        FUZZ_CHECK(++items <= backupfile::kMaxSegments * 2);
        PlayItem(*item, check, frame.get());
    }
    check.End();

    // The checks read every entry, record and frame header the files name,
    // and a set the catalogue could not use is told as damaged.
    const std::string set = (folder / "set.vid").string();
    const SetCheck full = ExamineDownloadSet(set, SetCheckDepth::Full);
    FUZZ_CHECK(!full.stopped);
    FUZZ_CHECK(full.Damaged() || ExamineDownloadSet(set, SetCheckDepth::Quick).damage == SetDamage::None);
    std::string damaged;
    SetCheck why;
    if (!ready && catalogue.FindDamagedSet(&damaged, &why))
        FUZZ_CHECK(why.Damaged());
}
