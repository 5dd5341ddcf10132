#pragma once
// Download sets for the local search pages: segments given by their times,
// channels and kind, written through the backup writer (dlgen), and times
// given as calendar fields.
#include "media/TimeHelpers.h"
#include "support/DownloadSetGen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace searchsets {

// Seconds since 1970 of a date and time (month and day counted from 1).
inline std::uint32_t At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    DvrDateTime t;
    t.year = year;
    t.month = month - 1;
    t.day = day - 1;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return UsertimeToTime_t(&t);
}

// One segment: a frame of every channel of `mask` at its start and at its end.
struct Segment {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t mask = 1;
    std::uint8_t kind = 0;
};

inline std::vector<dlgen::Frame> Frames(const std::vector<Segment>& segments)
{
    std::vector<dlgen::Frame> frames;
    std::uint32_t key = 0;
    for (const Segment& s : segments) {
        for (std::uint32_t t : {s.start, s.end}) {
            for (int c = 0; c < 16; ++c) {
                if (!((s.mask >> c) & 1u))
                    continue;
                dlgen::Frame f;
                f.time = t;
                f.segmentKey = key;
                f.kind = s.kind;
                f.channel = c;
                frames.push_back(f);
            }
            if (s.start == s.end)
                break;
        }
        ++key;
    }
    return frames;
}

// Writes one set of these segments under `location`/Download/ as `name`.
inline std::vector<dlgen::SetFiles> WriteSet(const std::string& location, const std::string& name,
                                            const std::vector<Segment>& segments)
{
    dlgen::Options o;
    o.location = location;
    o.baseName = name;
    return dlgen::GenerateSets(o, Frames(segments));
}

// Writes one set of the given frames.
inline std::vector<dlgen::SetFiles> WriteFrames(const std::string& location, const std::string& name,
                                               const std::vector<dlgen::Frame>& frames)
{
    dlgen::Options o;
    o.location = location;
    o.baseName = name;
    return dlgen::GenerateSets(o, frames);
}

} // namespace searchsets
