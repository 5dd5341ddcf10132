// What the whole check of one download set costs, by the set's size in MiB
// (the writer closes a set at 650 MiB): with the files in the page cache,
// and cold, with their cached pages dropped before every check. Frames of
// 16 KiB, two a second on four channels. The sets are written once into a
// temporary folder and removed at the end.
//
//   kelm_bench_local [--benchmark_filter=...]
#include "local/DownloadSet.h"
#include "support/DownloadSetGen.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <memory>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The set of about `mib` MiB, written on first use.
const dlgen::SetFiles& SetOf(int mib)
{
    static std::map<int, dlgen::SetFiles> sets;
    if (auto it = sets.find(mib); it != sets.end())
        return it->second;
    constexpr std::size_t kVideo = 16 * 1024;
    const std::size_t frames = std::size_t(mib) * 1024 * 1024 / (kVideo + 232);
    std::vector<dlgen::Frame> list;
    list.reserve(frames);
    const std::vector<std::uint8_t> video(kVideo, 0x5A);
    for (std::size_t i = 0; i < frames; ++i) {
        dlgen::Frame f;
        f.time = 1710493200 + std::uint32_t(i / 8);
        f.millis = std::uint16_t((i / 4) % 2 * 500);
        f.channel = int(i % 4);
        f.key = i % 8 < 4;
        f.video = video;
        list.push_back(std::move(f));
    }
    dlgen::Options o;
    o.location = Folder().path().toStdString();
    o.baseName = "bench" + std::to_string(mib);
    o.setSizeLimit = std::uint64_t(mib + 16) * 1024 * 1024; // one set
    const auto written = dlgen::GenerateSets(o, list);
    return sets[mib] = written.at(0);
}

void DropCache(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void Check(benchmark::State& state, bool cold)
{
    const dlgen::SetFiles& set = SetOf(int(state.range(0)));
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            for (const std::string& p : {set.idx, set.vih, set.vid})
                DropCache(p);
            state.ResumeTiming();
        }
        const SetCheck c = ExamineDownloadSet(set.vid, SetCheckDepth::Full);
        if (c.Damaged())
            state.SkipWithError("the set reads as damaged");
        benchmark::DoNotOptimize(c);
    }
    DownloadSet ds;
    if (ds.OpenFile(DownloadSet::VIH, set.vih))
        state.counters["records"] = double((ds.Size(DownloadSet::VIH) - 128) / RECORD_HEADER_SIZE);
}

void BM_FullCheckCached(benchmark::State& state) { Check(state, false); }
void BM_FullCheckCold(benchmark::State& state) { Check(state, true); }

void BM_QuickCheck(benchmark::State& state)
{
    const dlgen::SetFiles& set = SetOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ExamineDownloadSet(set.vid, SetCheckDepth::Quick));
}

} // namespace

BENCHMARK(BM_QuickCheck)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullCheckCached)->Arg(64)->Arg(650)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCheckCold)->Arg(64)->Arg(650)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
