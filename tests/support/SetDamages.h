#pragma once
// The damages a download set meets on a disk, made in a set the backup
// writer wrote (dlgen): each as small as it can be, so that only the check
// that reads that far finds it (the quick check reads the first and last
// entries and records only). The set needs at least six records and three
// index entries (two frames a second over three seconds have them).
#include "support/DownloadSetGen.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace setdamage {

enum class Kind {
    EmptyIdx,       // the `.idx` left empty
    EmptyVih,       // the `.vih` left empty
    VidFolder,      // a folder where the `.vid` was
    EntryInRecord,  // the second index entry points 96 bytes into its record
    FrameSignature, // the fourth record's frame lost its signature
    FrameLength,    // the fourth record's frame tells 16 video bytes more than it has
};

// The `.vid` offset of the frame of record k (from 0).
inline std::uint32_t FrameOffset(const dlgen::SetFiles& set, std::size_t k)
{
    return dlgen::RawFile(set.vih).Le32(64 + 192 * k + 44);
}

inline bool Apply(const dlgen::SetFiles& set, Kind kind)
{
    constexpr std::size_t kEntries = 262336; // the first index entry in the `.idx`
    switch (kind) {
    case Kind::EmptyIdx:
    case Kind::EmptyVih: {
        dlgen::RawFile f(kind == Kind::EmptyIdx ? set.idx : set.vih);
        f.Truncate(0);
        return f.Save();
    }
    case Kind::VidFolder: {
        std::error_code ec;
        return std::filesystem::remove(set.vid, ec) && std::filesystem::create_directory(set.vid, ec);
    }
    case Kind::EntryInRecord: {
        dlgen::RawFile idx(set.idx);
        idx.PutLe32(kEntries + 8, idx.Le32(kEntries + 8) + 96);
        return idx.Save();
    }
    case Kind::FrameSignature:
    case Kind::FrameLength: {
        const std::uint32_t at = FrameOffset(set, 3);
        dlgen::RawFile vid(set.vid);
        if (kind == Kind::FrameSignature)
            vid.PutLe32(at, 0x12345678);
        else
            vid.PutLe32(at + 20, vid.Le32(at + 20) + 16); // word 5: video bytes in its low 20 bits
        return vid.Save();
    }
    }
    return false;
}

} // namespace setdamage
