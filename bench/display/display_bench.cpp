// Live view end to end, sixteen D1 channels at 30 pictures a second (or at the
// rates --fps gives, channel by channel: a recorder's frame budget gives two
// to thirty, often unevenly), for two kinds of stream: the emulator's clean test pattern and camera-like pictures
// (the pattern under sensor noise, about 1.5 Mbit/s per channel at 30 pictures
// a second; a slower stream keeps the bits a picture, as a camera's quality
// setting does).
//  - PlainDecode/<texture>: libavcodec alone decoding the same sixteen
//    streams, after a warm-up, for as many seconds of video as the end-to-end
//    runs: the baseline of the client's cost.
//  - PlainDecodePaced/<texture>, PlainDecodePacedOneThread/<texture>: the same
//    decoding with each picture decoded when it falls due, in one thread per
//    channel or in one thread for all. Work that comes in short bursts with
//    idle time between costs more CPU per picture than the same work done
//    back to back (on this kind of machine about 1.5-2 x for decoding): live
//    video always comes so, whatever the client's threads.
//  - EndToEnd/<path>/<texture>: the emulator runs as a child process (its CPU
//    is not counted); this process runs the real connection, sixteen channel
//    decoders and the display window (offscreen) on the YUV or RGB path.
// Counters of the end-to-end runs:
//  cpu_ms_per_s     this process's CPU milliseconds per second of video;
//  per_plain, per_paced  that over the plain and the paced baseline measured
//                   just before in the same round (so both see the same load);
//  lat_p50_ms, lat_p99_ms, lat_max_ms  from a frame's arrival at its
//                   decoder's queue to the paint of its tile (the most the
//                   decoders and the display add to any gap between arrivals);
//                   queue_, decode_, display_p99_ms the
//                   same split by stage (in the queue; decoding and scaling;
//                   waiting for the display tick and paint);
//  worst_gap_ms     the longest time any tile went without a new picture;
//  worst_gap_over_interval_ms  the most any tile's gap exceeded its channel's
//                   interval (a tile at two pictures a second goes 500 ms
//                   without a new one as a matter of course);
//  worst_arrival_gap_ms  the longest time any channel's queue went without a
//                   new frame (what the recorder, the network and the receive
//                   thread left to the decoders and the display);
//  worst_sent_gap_ms  the same by the emulator's stamps (its wall clock when
//                   it sent a frame): what the emulator's sending left;
//                   worst_sent_gap_over_interval_ms  the most that exceeded
//                   the channel's interval. Below 170 ms over, the emulator
//                   kept its schedule (sender_on_schedule 1) and the run's
//                   figures are the client's alone; above, the run shows how
//                   the client recovers from a burst;
//  sender_late_max_ms  how late the emulator's sending thread set about a
//                   picture time (its own lateness: it had no CPU, or slept
//                   too long); send_max_ms  the longest it took to send one
//                   picture time (a client that does not read makes it long);
//                   sender_realtime  1 when its thread ran real-time;
//                   cpu_sender_ms_per_s, runqueue_sender_ms_per_s  its CPU
//                   and its time waiting for a CPU; fps_sent  pictures it
//                   sent a second (fps_in: those that reached the decoders);
//  worst_transit_ms  the longest from the emulator's stamp to the decoder's
//                   queue (loopback and the receive thread);
//  catchup_ms       the longest time from any tile falling two pictures or
//                   more behind its channel's newest arrival (its queue got
//                   two newer frames than the tile shows) until every tile
//                   was back within one frame interval of it;
//  behind_max_ms    the most a painted picture was behind its channel's
//                   newest arrival at the time of the paint (the newer frames
//                   that had arrived, at the channel's interval);
//                   behind_over_allowed_ms  the most that exceeded 200 ms, or
//                   one interval of the channel where that is longer (0:
//                   every painted picture within it);
//  lost             frames that arrived but never reached their tile;
//  lost_outside     the same before or after the measurement (the stream's start);
//  unpainted        frames that reached their tile but were replaced before a
//                   paint showed them;
//  switches_per_picture  context switches of the process per picture shown;
//                   switches_<role> by thread: ui, decoders, receive, other;
//  cpu_<role>_ms_per_s, runqueue_<role>_ms_per_s  each role's CPU, and its time
//                   spent ready but waiting for a CPU;
//  allocs_per_picture  heap allocations of the process per picture shown
//                   (the paced runs carry the same for libavcodec alone,
//                   which the client's decoders make too);
//  update_us        CPU microseconds per picture in the display's tile update
//                   (scaling, mostly).
// Frames are followed by identity, so a frame the decoder drops never shifts
// the measurement of the frames after it.
//
// Run from the build's bin folder; the options are in kUsage below (--help).
// At the end a report gives, per texture and path, the ratios client / plain
// decode and client / paced decode, p99, the worst gap, context switches and
// allocations per picture. --benchmark_format=json (or --benchmark_out=FILE)
// carries the same per run as counters.
#include "EmuMediaSchedule.h"
#include "EmuOptions.h"
#include "TestVideo.h"
#include "core/MediaAdapters.h"
#include "net/NetClient.h"
#include "support/LiveDecoderHost.h"
#include "video/ChannelDecoder.h"
#include "video/DecoderHost.h"
#include "video/DecoderLibrary.h"
#include "video/DisplayDlg.h"
#include "video/DisplayHost.h"
#include "platform/ThreadSlice.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sys/prctl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Every allocation of the process is counted (the C library's allocator does
// the work), so the runs can tell how many allocations a picture costs.
std::atomic<long> g_allocations{0};

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void* memalign(std::size_t align, std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) { return memalign(align, n); }
int posix_memalign(void** out, std::size_t align, std::size_t n)
{
    void* p = memalign(align, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}

namespace {

constexpr const char* kUsage = R"(Run from the build's bin folder:
  kelm_bench_display [--fps=N|N1,N2,...|N1:N2:...] [--jitter=MS] [--seconds=N] [--cores=N] [--repeat=N]
                     [--slices=S] [--slice-variants=S1:S2:...]
                     [--load=N] [--load-kind=busy|memory] [--load-on=all|client|others]
                     [--sender=own|plain] [--sender-stall=MS] [benchmark flags]
--fps:     pictures a second a channel, 1 to 60 (default 30), or one rate per
           channel in turn, joined by ',' as the emulator takes them or by ':'
           (30,15,7,2 or 30:15:7:2: channel 1 at 30, channel 2 at 15, ...,
           channel 5 at 30 again), as a recorder's frame budget shares them out;
           the baselines decode at the same rates
--jitter:  the emulator sends each picture up to MS ms late (0 to 10000), at
           random, each channel's frames in order (a network's jitter)
--seconds: seconds of video measured per run (default 5; 30 for the lost-frame target)
--cores:   run this process on its first N allowed cores
--repeat:  run everything N times and report the medians (the machine's load varies)
--slices:  the threads that ask for a short time slice: any of ui, recv, dec
           (the client's painting, receive and decoder threads) and emu (the
           emulator's live sending thread), joined by '+', or all, or none,
           or default (= ui+recv+emu: the client's own choice; the emulator
           stands for a recorder, another machine, so its sending should
           not wait behind the load)
--slice-variants=V1:V2:...  the end-to-end runs once per such set in every
           round, side by side under the same load (e.g. none:all:recv:ui)
--load:    N loading threads in a child process for the whole run, on every
           core (default), on the client's cores or on the others (--load-on):
           a machine loaded reproducibly (8 cores loaded twice over: --load=16)
--load-kind: what the loading threads do: busy (default) spin in the
           registers; memory: each streams through a buffer of 64 MiB, far
           larger than the caches, reading and writing back every cache line,
           so the client finds its caches emptied and memory slow, as beside a
           compiler (e.g. --load-kind=memory --load=4 --load-on=client)
--load-on: where the loading threads run: all (default), client (the
           client's cores), others (the cores the client does not use)
--sender:  own (default): the emulator runs on the cores the client does not
           use (all of them when the client uses every core) and its live
           sending thread runs real-time where the system allows it, so it
           keeps its schedule whatever load the client's cores carry; plain:
           on every core as an ordinary thread (the rig's own stalls then
           reach the client as gaps and bursts)
--sender-stall: the emulator's live sending stops for MS milliseconds every
           3 s and then sends every picture it missed at once: a burst after a
           stall, reproducibly (the runs then report how the client caught up)
A run whose emulator left a gap between two frames of a channel 170 ms or more
longer than the channel's interval (worst_sent_gap_over_interval_ms) is reported
apart: its figures show how the client caught up, not how it keeps up.
)";

using Clock = std::chrono::steady_clock;
constexpr int kChannels = 16, kWidth = 704, kHeight = 480, kClipFrames = 30;
// The frame rates, channel by channel in turn (--fps): a recorder's frame
// budget gives two to thirty pictures a second a channel, often unevenly.
std::vector<int> g_fps{30};
int ChannelFps(int channel) { return g_fps[std::size_t(channel) % g_fps.size()]; }
double IntervalMs(int channel) { return 1000.0 / ChannelFps(channel); }
int MostFps() { return *std::max_element(g_fps.begin(), g_fps.end()); }
int SumFps()
{
    int sum = 0;
    for (int ch = 0; ch < kChannels; ++ch)
        sum += ChannelFps(ch);
    return sum;
}
// "30", or "30:15:7:2".
std::string RatesText(const char* joiner)
{
    std::string out;
    for (std::size_t i = 0; i < g_fps.size(); ++i)
        out += (i ? joiner : "") + std::to_string(g_fps[i]);
    return out;
}
int g_jitterMs = 0; // the emulator delays each picture by up to this much (--jitter)

// ---- options and the report

// Thread CPU spent in the display's tile updates (scaling, mostly).
std::atomic<long> g_updateNs{0}, g_updates{0};
int g_seconds = 5;
// A run whose emulator left no gap between two frames of a channel this much
// longer than the channel's interval kept its schedule: what the client did
// in it is the client's alone.
constexpr double kSenderOnScheduleOverMs = 170;
int g_cores = 0; // 0: every allowed core
cpu_set_t g_allCores;

struct Result {
    double cpuMsPerS = 0, latP50 = 0, latP99 = 0, latMax = 0;
    long lost = 0, unpainted = 0;
    // End-to-end runs: against the baselines measured just before in the same
    // round (0 when there were none), the longest time a tile went without a
    // new picture, context switches and allocations per picture.
    double perPlain = 0, perPaced = 0, worstGapMs = 0, switchesPerPicture = 0, allocationsPerPicture = 0;
    double worstArrivalGapMs = 0, worstSentGapMs = 0, worstTransitMs = 0;
    double catchUpMs = 0, behindMaxMs = 0, senderLateMs = 0;
    // The same against each channel's own interval: the most a tile's gap
    // between paints, or the emulator's between sends, exceeded it, and the
    // most a painted picture was further behind than its channel allows.
    double worstGapOverIntervalMs = 0, worstSentGapOverIntervalMs = 0, behindOverAllowedMs = 0;
    double wakeP99Ms = 0, wakeMaxMs = 0; // the machine's wake-up lateness in the window
    double stallMaxMs = 0;               // the same for a real-time thread (-1: unknown)
    bool valid = false;
};
// Every run's result by "plain/clean", "yuv/camera" ...
std::map<std::string, std::vector<Result>> g_results;
int g_repeat = 1;

// The run in the middle by CPU (with an even count, the lower of the two).
Result Median(const std::string& key)
{
    const auto it = g_results.find(key);
    if (it == g_results.end())
        return Result{};
    std::vector<Result> runs;
    for (const Result& r : it->second)
        if (r.valid)
            runs.push_back(r);
    if (runs.empty())
        return Result{};
    std::sort(runs.begin(), runs.end(), [](const Result& a, const Result& b) { return a.cpuMsPerS < b.cpuMsPerS; });
    return runs[(runs.size() - 1) / 2];
}

double MedianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[(v.size() - 1) / 2];
}

// The same measurement of every run of `key`.
template <class F> std::vector<double> Each(const std::string& key, F f)
{
    std::vector<double> out;
    for (const Result& r : g_results[key])
        if (r.valid)
            out.push_back(f(r));
    return out;
}

// The baseline `kind` ("plain", "paced") of the given round, 0 when not measured.
double BaselineOfRound(const std::string& kind, const std::string& texture, std::size_t round)
{
    const auto it = g_results.find(kind + "/" + texture);
    return it != g_results.end() && round < it->second.size() ? it->second[round].cpuMsPerS : 0.0;
}

std::string TextureName(emu::ClipTexture t) { return t == emu::ClipTexture::Camera ? "camera" : "clean"; }

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Runs this process on its first n allowed cores; children started later get
// every core back (see EmulatorProcess).
void PinToCores(int n)
{
    sched_getaffinity(0, sizeof g_allCores, &g_allCores);
    if (n <= 0)
        return;
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
        if (CPU_ISSET(cpu, &g_allCores)) {
            CPU_SET(cpu, &pinned);
            ++taken;
        }
    if (sched_setaffinity(0, sizeof pinned, &pinned) != 0)
        std::perror("sched_setaffinity");
}

// Context switches (voluntary and not), CPU time and time spent waiting for
// a CPU of this process's threads, by role: 0 the UI thread, 1 the decoders,
// 2 the receive thread, 3 the others.
struct ThreadTimes {
    std::array<long, 4> switches{};
    std::array<double, 4> cpuMs{}, waitMs{};
};
ThreadTimes ReadThreadTimes()
{
    ThreadTimes out;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return out;
    const std::string self = std::to_string(getpid());
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::string name;
        std::getline(std::ifstream(task + "/comm"), name);
        const int role = self == e->d_name ? 0 : name.rfind("kelm-dec", 0) == 0 ? 1 : name == "kelm-recv" ? 2 : 3;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.find("ctxt_switches:") != std::string::npos)
                out.switches[std::size_t(role)] += std::atol(line.c_str() + line.find(':') + 1);
        double run = 0, wait = 0;
        std::ifstream(task + "/schedstat") >> run >> wait;
        out.cpuMs[std::size_t(role)] += run / 1e6;
        out.waitMs[std::size_t(role)] += wait / 1e6;
    }
    closedir(dir);
    return out;
}

// ---- load

// What each loading thread does: spin in the registers (busy), or stream
// through a buffer of its own far larger than the caches, reading and
// writing back every cache line (memory): the client's threads then find
// the caches emptied and memory slow, as under a compiler or another program
// that works through more data than the caches hold.
enum class LoadKind { Busy, Memory };
LoadKind g_loadKind = LoadKind::Busy;
constexpr std::size_t kMemoryLoadBytes = std::size_t(64) << 20; // per thread: more than the last-level cache

// The loading threads in a child process (their CPU is not the client's),
// started before anything else so the measurements all run under the same load.
struct LoadProcess {
    pid_t pid = -1;
    void Start(int threads, const cpu_set_t& cores, LoadKind kind)
    {
        if (threads <= 0)
            return;
        pid = fork();
        if (pid != 0)
            return;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        sched_setaffinity(0, sizeof cores, &cores);
        // A session of its own, as another program (a compiler started from a
        // terminal) has: where the kernel groups sessions for scheduling, the
        // load then shares the CPU with the client as another program would,
        // not as more threads of the client's own group.
        setsid();
        std::vector<std::thread> busy;
        for (int i = 0; i < threads; ++i)
            busy.emplace_back([kind] {
                if (kind == LoadKind::Busy) {
                    volatile std::uint64_t x = 1;
                    for (;;)
                        x = x * 6364136223846793005ull + 1442695040888963407ull;
                }
                std::vector<std::uint64_t> buffer(kMemoryLoadBytes / sizeof(std::uint64_t), 1);
                volatile std::uint64_t* words = buffer.data();
                const std::size_t n = buffer.size(), line = 64 / sizeof(std::uint64_t);
                for (;;)
                    for (std::size_t i = 0; i < n; i += line)
                        words[i] = words[i] + 1;
            });
        for (auto& t : busy)
            t.join();
        _exit(0);
    }
    ~LoadProcess()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// ---- time slices

constexpr unsigned kEmulatorSlice = 8; // beside the client's roles
constexpr int kEmulatorSliceUs = 500;

struct SliceVariant {
    std::string name; // empty with one variant: the runs keep their plain names
    unsigned roles = platform::kDefaultSliceRoles | kEmulatorSlice;
};
std::vector<SliceVariant> g_variants{SliceVariant{}};

// "ui+recv", "all", "none" into roles; false for an unknown word.
bool ParseSlices(const std::string& text, unsigned* roles)
{
    *roles = 0;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t to = std::min(text.find('+', from), text.size());
        const std::string word = text.substr(from, to - from);
        if (word == "ui")
            *roles |= unsigned(platform::SliceRole::Ui);
        else if (word == "recv")
            *roles |= unsigned(platform::SliceRole::Receive);
        else if (word == "dec")
            *roles |= unsigned(platform::SliceRole::Decoder);
        else if (word == "emu")
            *roles |= kEmulatorSlice;
        else if (word == "all")
            *roles |= platform::kAllSliceRoles | kEmulatorSlice;
        else if (word == "default")
            *roles |= platform::kDefaultSliceRoles | kEmulatorSlice;
        else if (word != "none")
            return false;
        from = to + 1;
    }
    return true;
}

enum class LoadWhere { All, Client, Others };
int g_load = 0;
LoadWhere g_loadWhere = LoadWhere::All;

// The cores the load runs on: every allowed core, the client's, or the others
// (all of them when the client has every core).
cpu_set_t LoadCores(const cpu_set_t& all, const cpu_set_t& client)
{
    cpu_set_t out;
    CPU_ZERO(&out);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &all))
            continue;
        const bool mine = CPU_ISSET(cpu, &client);
        if (g_loadWhere == LoadWhere::All || (g_loadWhere == LoadWhere::Client) == mine)
            CPU_SET(cpu, &out);
    }
    return CPU_COUNT(&out) > 0 ? out : all;
}

// ---- plain decoding

void BM_PlainDecode(benchmark::State& state, emu::ClipTexture texture)
{
    av_log_set_level(AV_LOG_ERROR);
    std::vector<std::shared_ptr<const emu::EncodedClip>> clips;
    for (int ch = 0; ch < kChannels; ++ch) {
        clips.push_back(emu::GetChannelClip(ch, kWidth, kHeight, ChannelFps(ch), kClipFrames, texture));
        if (!clips.back() || clips.back()->frames.size() < std::size_t(kClipFrames)) {
            state.SkipWithError("no H.264 encoder");
            return;
        }
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::array<AVCodecContext*, kChannels> ctx{};
    for (auto& c : ctx) {
        c = avcodec_alloc_context3(codec);
        c->thread_count = 1;
        c->flags |= AV_CODEC_FLAG_LOW_DELAY;
        avcodec_open2(c, codec, nullptr);
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::uint8_t> padded;
    auto decodeSeconds = [&](int seconds) {
        for (int i = 0; i < seconds * MostFps(); ++i)
            for (int ch = 0; ch < kChannels; ++ch) {
                if (i >= seconds * ChannelFps(ch))
                    continue;
                const auto& f = clips[std::size_t(ch)]->frames[std::size_t(i % kClipFrames)];
                padded.assign(f.bytes.begin(), f.bytes.end());
                padded.resize(f.bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
                pkt->data = padded.data();
                pkt->size = int(f.bytes.size());
                avcodec_send_packet(ctx[std::size_t(ch)], pkt);
                while (avcodec_receive_frame(ctx[std::size_t(ch)], frame) == 0)
                    av_frame_unref(frame);
            }
    };
    double cpu = 0, video = 0;
    for (auto _ : state) {
        decodeSeconds(1); // start-up: the decoders' first pictures and allocations
        const double c0 = CpuSeconds();
        decodeSeconds(std::max(g_seconds, 10));
        cpu += CpuSeconds() - c0;
        video += std::max(g_seconds, 10);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    for (auto& c : ctx)
        avcodec_free_context(&c);
    Result r;
    r.cpuMsPerS = video > 0 ? cpu * 1000.0 / video : 0;
    r.valid = true;
    g_results[std::string("plain/") + TextureName(texture)].push_back(r);
    state.counters["cpu_ms_per_s"] = r.cpuMsPerS;
}

// The same decoding as live video allows it: each picture when it falls due,
// at its channel's rate. With `threads` = 16, one thread per channel (as the
// client decodes); with 1, one thread takes every channel's picture in turn
// (no thread hand-offs at all).
void BM_PlainDecodePaced(benchmark::State& state, emu::ClipTexture texture, int threads)
{
    av_log_set_level(AV_LOG_ERROR);
    std::vector<std::shared_ptr<const emu::EncodedClip>> clips;
    for (int ch = 0; ch < kChannels; ++ch) {
        clips.push_back(emu::GetChannelClip(ch, kWidth, kHeight, ChannelFps(ch), kClipFrames, texture));
        if (!clips.back() || clips.back()->frames.size() < std::size_t(kClipFrames)) {
            state.SkipWithError("no H.264 encoder");
            return;
        }
    }
    const int seconds = std::max(g_seconds, 10);
    double cpu = 0;
    long allocations = 0; // libavcodec's own (the packets are copied into buffers it keeps)
    for (auto _ : state) {
        const auto start = Clock::now() + std::chrono::milliseconds(100);
        const auto measureFrom = start + std::chrono::seconds(1); // after start-up
        double c0 = 0;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
                std::vector<int> channels;
                std::vector<AVCodecContext*> ctx;
                for (int ch = t; ch < kChannels; ch += threads) {
                    channels.push_back(ch);
                    AVCodecContext* c = avcodec_alloc_context3(codec);
                    c->thread_count = 1;
                    c->flags |= AV_CODEC_FLAG_LOW_DELAY;
                    avcodec_open2(c, codec, nullptr);
                    ctx.push_back(c);
                }
                AVPacket* pkt = av_packet_alloc();
                AVFrame* frame = av_frame_alloc();
                std::vector<std::uint8_t> padded;
                // Every picture of this thread's channels by the time it falls due.
                struct Due {
                    std::int64_t us;
                    std::size_t k;
                    int index;
                };
                std::vector<Due> due;
                for (std::size_t k = 0; k < channels.size(); ++k) {
                    const int fps = ChannelFps(channels[k]);
                    for (int i = 0; i < (seconds + 1) * fps; ++i)
                        due.push_back({std::int64_t(i) * 1000000 / fps, k, i});
                }
                std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.us < b.us; });
                for (std::size_t d = 0; d < due.size();) {
                    const std::int64_t at = due[d].us;
                    std::this_thread::sleep_until(start + std::chrono::microseconds(at));
                    for (; d < due.size() && due[d].us == at; ++d) {
                        const std::size_t k = due[d].k;
                        const auto& f = clips[std::size_t(channels[k])]->frames[std::size_t(due[d].index % kClipFrames)];
                        padded.assign(f.bytes.begin(), f.bytes.end());
                        padded.resize(f.bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
                        pkt->data = padded.data();
                        pkt->size = int(f.bytes.size());
                        avcodec_send_packet(ctx[k], pkt);
                        while (avcodec_receive_frame(ctx[k], frame) == 0)
                            av_frame_unref(frame);
                    }
                }
                av_frame_free(&frame);
                av_packet_free(&pkt);
                for (AVCodecContext*& c : ctx)
                    avcodec_free_context(&c);
            });
        std::this_thread::sleep_until(measureFrom);
        c0 = CpuSeconds();
        const long a0 = g_allocations.load();
        for (auto& t : workers)
            t.join();
        cpu += CpuSeconds() - c0;
        allocations += g_allocations.load() - a0;
    }
    Result r;
    r.cpuMsPerS = cpu * 1000.0 / seconds;
    r.allocationsPerPicture = double(allocations) / double(seconds * SumFps());
    r.valid = true;
    g_results[std::string(threads == 1 ? "paced1/" : "paced/") + TextureName(texture)].push_back(r);
    state.counters["cpu_ms_per_s"] = r.cpuMsPerS;
    state.counters["allocs_per_picture"] = r.allocationsPerPicture;
}

// ---- end to end

// A frame on its way: when it reached its decoder's queue, and whether that
// was inside the measured window.
struct Arrival {
    Clock::time_point at;
    bool measured = false;
    Clock::time_point taken{}, updated{};
    long index = 0; // the channel's arrivals counted
};

// A tile is behind the present while its channel's newest arrival is two
// pictures or more newer than the picture it shows. (Pictures are counted,
// not stamped: the pictures of a burst are as old as their place in the
// stream says, whenever they were sent.)
constexpr long kBehindPictures = 2;
// A picture may be painted this far behind its channel's newest arrival, or
// one interval of its channel where that is longer (at a slow rate the
// picture before the newest is as recent as the stream allows).
constexpr double kBehindAllowedMs = 200;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Every frame is followed by identity, not by counting: the decoder takes
// its records in queue order and asks its host for one snapshot per record,
// so the snapshot says which arrival the decoder holds; a tile update then
// belongs to that arrival. A record the decoder drops (skipping to a key
// picture, say) is counted lost and shifts no later measurement.
// The receive thread never waits for the measurement's lock: a decoder that
// loses its CPU while it holds the lock would stall the receive thread
// behind it (on two loaded cores for tens of milliseconds), which the
// client alone does not do. It hands its arrivals over in a ring of their
// own and keeps its own figures under a lock only the bench's thread shares.
struct ArrivalRing {
    // Far more than the decoder's queue holds.
    static constexpr std::size_t kSize = 2048;
    std::array<Arrival, kSize> entries{};
    std::atomic<std::size_t> head{0}, tail{0}; // written by the receive thread, by the decoder

    bool Push(const Arrival& a)
    {
        const std::size_t h = head.load(std::memory_order_relaxed);
        if (h - tail.load(std::memory_order_acquire) >= kSize)
            return false;
        entries[h % kSize] = a;
        head.store(h + 1, std::memory_order_release);
        return true;
    }
    std::optional<Arrival> Pop()
    {
        const std::size_t t = tail.load(std::memory_order_relaxed);
        if (t == head.load(std::memory_order_acquire))
            return std::nullopt;
        const Arrival a = entries[t % kSize];
        tail.store(t + 1, std::memory_order_release);
        return a;
    }
    // Measured arrivals not yet taken (read by the bench's thread).
    long Measured() const
    {
        long n = 0;
        const std::size_t h = head.load(std::memory_order_acquire);
        for (std::size_t t = tail.load(std::memory_order_acquire); t != h; ++t)
            n += entries[t % kSize].measured;
        return n;
    }
};

struct ChannelStats {
    // The decoder's and the display's side.
    std::mutex m;
    ArrivalRing arrivals;           // queued, not yet taken
    std::optional<Arrival> taken;   // in the decoder's hands
    std::optional<Arrival> pending; // in the tile, not yet painted
    long updated = 0, lost = 0, unpainted = 0; // measured frames only
    long lostOutside = 0;
    std::vector<double> latencyMs;
    // The same split by stage: in the queue, in the decoder (decoding and
    // scaling), waiting for the display tick and paint.
    std::vector<double> queueMs, decodeMs, displayMs;
    // Paints of a new picture: the last one and the longest time between
    // two of them while recording.
    Clock::time_point lastPaint{};
    double worstGapMs = 0;

    // The receive thread's side.
    std::mutex rx;
    std::atomic<long> fed{0}; // measured frames only
    // The same for frames reaching the queue.
    Clock::time_point lastArrival{};
    double worstArrivalGapMs = 0;
    // The same by the emulator's own stamps (its wall clock when it sent the
    // frame): what its sending left; and the longest a frame took from that
    // stamp to its decoder's queue (loopback and the receive thread).
    std::int64_t lastSentMs = 0;
    double worstSentGapMs = 0, worstTransitMs = 0;

    // The present and the past: the count of frames that reached the queue
    // (read by a paint when it happened, not when the bench got to note it)
    // and the place of the one the tile shows among them; since when the
    // tile has been behind (kBehindPictures; zero while it is not), and the
    // spells it was; the most any painted picture was behind its channel's
    // newest arrival.
    std::atomic<long> arrived{0}, shownIndex{0};
    std::atomic<Clock::rep> behindSince{0};
    std::vector<std::pair<Clock::time_point, Clock::time_point>> behindSpells;
    double worstBehindMs = 0;
};

Clock::time_point FromTicks(Clock::rep ticks) { return Clock::time_point(Clock::duration(ticks)); }

struct Stats {
    std::array<ChannelStats, kChannels> ch;
    std::atomic<bool> recording{false};

    void StartRecording()
    {
        const auto now = Clock::now();
        for (ChannelStats& c : ch) {
            {
                std::lock_guard<std::mutex> lock(c.rx);
                c.lastArrival = now;
                c.worstArrivalGapMs = 0;
                c.lastSentMs = 0;
                c.worstSentGapMs = c.worstTransitMs = 0;
            }
            std::lock_guard<std::mutex> lock(c.m);
            c.lastPaint = now;
            c.worstGapMs = 0;
            c.behindSpells.clear();
            c.worstBehindMs = 0;
            // Room for the window's measurements, so the bench's own
            // bookkeeping is not among the allocations counted.
            const std::size_t room = c.latencyMs.size() + std::size_t(2 * g_seconds * MostFps());
            for (std::vector<double>* v : {&c.latencyMs, &c.queueMs, &c.decodeMs, &c.displayMs})
                v->reserve(room);
            c.behindSpells.reserve(std::size_t(g_seconds * MostFps()));
        }
        recording = true;
    }
    // Closes the gaps at the end, so a tile frozen at the end counts too:
    // the worst gap between paints, the most a gap between paints exceeded
    // its channel's interval, and the worst gap between arrivals. A tile
    // still behind at the end counts as behind until then.
    struct Gaps {
        double paint = 0, paintOverInterval = 0, arrival = 0;
    };
    Gaps StopRecording()
    {
        recording = false;
        const auto now = Clock::now();
        Gaps g;
        for (int channel = 0; channel < kChannels; ++channel) {
            ChannelStats& c = ch[std::size_t(channel)];
            {
                std::lock_guard<std::mutex> lock(c.rx);
                g.arrival = std::max({g.arrival, c.worstArrivalGapMs, Ms(now - c.lastArrival)});
            }
            std::lock_guard<std::mutex> lock(c.m);
            const double gap = std::max(c.worstGapMs, Ms(now - c.lastPaint));
            g.paint = std::max(g.paint, gap);
            g.paintOverInterval = std::max(g.paintOverInterval, gap - IntervalMs(channel));
            if (const Clock::rep since = c.behindSince.load())
                c.behindSpells.emplace_back(FromTicks(since), now);
        }
        return g;
    }
    // The longest time from a tile falling behind the present until every
    // tile was back within a frame interval of it (the spells of all tiles
    // that overlap, joined), the most a painted picture was behind, and the
    // most that exceeded what its channel allows (kBehindAllowedMs or one
    // interval; 0 when no picture did).
    struct Behind {
        double catchUp = 0, most = 0, overAllowed = 0;
    };
    Behind CatchUp()
    {
        std::vector<std::pair<Clock::time_point, Clock::time_point>> spells;
        Behind b;
        for (int channel = 0; channel < kChannels; ++channel) {
            ChannelStats& c = ch[std::size_t(channel)];
            std::lock_guard<std::mutex> lock(c.m);
            spells.insert(spells.end(), c.behindSpells.begin(), c.behindSpells.end());
            b.most = std::max(b.most, c.worstBehindMs);
            b.overAllowed = std::max(b.overAllowed,
                                     c.worstBehindMs - std::max(kBehindAllowedMs, IntervalMs(channel)));
        }
        std::sort(spells.begin(), spells.end());
        for (std::size_t i = 0; i < spells.size();) {
            auto [from, to] = spells[i];
            for (++i; i < spells.size() && spells[i].first <= to; ++i)
                to = std::max(to, spells[i].second);
            b.catchUp = std::max(b.catchUp, Ms(to - from));
        }
        return b;
    }
    // Measured frames not yet shown in their tile (nor counted lost).
    long InFlight()
    {
        long n = 0;
        for (ChannelStats& c : ch) {
            std::lock_guard<std::mutex> lock(c.m);
            n += c.arrivals.Measured();
            n += c.taken && c.taken->measured;
        }
        return n;
    }
    template <class F> long Sum(F f)
    {
        long n = 0;
        for (ChannelStats& c : ch) {
            std::lock_guard<std::mutex> lock(c.m);
            n += f(c);
        }
        return n;
    }
    std::vector<double> All(std::vector<double> ChannelStats::*v)
    {
        std::vector<double> out;
        for (ChannelStats& c : ch) {
            std::lock_guard<std::mutex> lock(c.m);
            out.insert(out.end(), (c.*v).begin(), (c.*v).end());
        }
        return out;
    }

    // The worst sent gap (as it is and over its channel's interval) and
    // transit of every channel.
    struct Sending {
        double gap = 0, gapOverInterval = 0, transit = 0;
    };
    Sending SendingWorst()
    {
        Sending out;
        for (int channel = 0; channel < kChannels; ++channel) {
            ChannelStats& c = ch[std::size_t(channel)];
            std::lock_guard<std::mutex> lock(c.rx);
            out.gap = std::max(out.gap, c.worstSentGapMs);
            out.gapOverInterval = std::max(out.gapOverInterval, c.worstSentGapMs - IntervalMs(channel));
            out.transit = std::max(out.transit, c.worstTransitMs);
        }
        return out;
    }

    void Fed(int channel, std::int64_t sentMs)
    {
        ChannelStats& c = ch[std::size_t(channel)];
        const bool measured = recording;
        const auto now = Clock::now();
        const std::int64_t wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count();
        const long arrived = c.arrived.load(std::memory_order_relaxed) + 1;
        // Counted before it is queued: a paint never finds its picture newer
        // than the count.
        c.arrived.store(arrived);
        c.arrivals.Push(Arrival{now, measured, {}, {}, arrived});
        const long shown = c.shownIndex.load();
        if (shown != 0 && arrived - shown >= kBehindPictures) {
            Clock::rep none = 0;
            c.behindSince.compare_exchange_strong(none, now.time_since_epoch().count());
        }
        if (measured) {
            c.fed.fetch_add(1, std::memory_order_relaxed);
            std::lock_guard<std::mutex> lock(c.rx);
            c.worstArrivalGapMs = std::max(c.worstArrivalGapMs, Ms(now - c.lastArrival));
            c.lastArrival = now;
            if (c.lastSentMs != 0)
                c.worstSentGapMs = std::max(c.worstSentGapMs, double(sentMs - c.lastSentMs));
            c.lastSentMs = sentMs;
            c.worstTransitMs = std::max(c.worstTransitMs, double(wallMs - sentMs));
        }
    }
    // The decoder takes the oldest record of its queue; the one it held
    // before never reached the tile.
    void Taken(int channel)
    {
        ChannelStats& c = ch[std::size_t(channel)];
        std::lock_guard<std::mutex> lock(c.m);
        if (c.taken && c.taken->measured)
            ++c.lost;
        else if (c.taken)
            ++c.lostOutside;
        c.taken = c.arrivals.Pop();
        if (c.taken)
            c.taken->taken = Clock::now();
    }
    void Updated(int channel)
    {
        ChannelStats& c = ch[std::size_t(channel)];
        std::lock_guard<std::mutex> lock(c.m);
        if (!c.taken)
            return;
        // Only while recording: after the window this thread (the client's
        // UI thread) reads the run's figures and paints nothing meanwhile.
        if (c.pending && c.pending->measured && recording)
            ++c.unpainted;
        c.pending = c.taken;
        c.pending->updated = Clock::now();
        c.updated += c.taken->measured;
        c.taken.reset();
    }
    void Painted(int channel)
    {
        ChannelStats& c = ch[std::size_t(channel)];
        const auto now = Clock::now();
        const long arrived = c.arrived.load();
        std::lock_guard<std::mutex> lock(c.m);
        auto& a = c.pending;
        if (!a)
            return;
        if (a->measured) {
            c.latencyMs.push_back(Ms(now - a->at));
            c.queueMs.push_back(Ms(a->taken - a->at));
            c.decodeMs.push_back(Ms(a->updated - a->taken));
            c.displayMs.push_back(Ms(now - a->updated));
        }
        if (recording) {
            c.worstGapMs = std::max(c.worstGapMs, Ms(now - c.lastPaint));
            c.lastPaint = now;
        }
        c.shownIndex.store(a->index);
        if (a->measured)
            c.worstBehindMs = std::max(c.worstBehindMs, double(arrived - a->index) * IntervalMs(channel));
        Clock::rep since = c.behindSince.load();
        // Cleared only as read: an arrival may have marked it since.
        if (since != 0 && arrived - a->index < kBehindPictures && c.behindSince.compare_exchange_strong(since, 0)
            && recording)
            c.behindSpells.emplace_back(FromTicks(since), now);
        a.reset();
    }
};

// The connection's view of a decoder, noting when each frame arrives.
class TimedConsumer : public MediaConsumer {
public:
    TimedConsumer(std::shared_ptr<MediaConsumer> inner, Stats& s, int ch) : m_inner(std::move(inner)), m_s(s), m_ch(ch) {}
    bool Feed(std::unique_ptr<MediaRecord> record) override
    {
        m_s.Fed(m_ch, record ? std::int64_t(record->info.nTime) * 1000 + record->info.nMillis : 0);
        return m_inner->Feed(std::move(record));
    }
    std::unique_ptr<MediaRecord> NewRecord() override { return m_inner->NewRecord(); }
    int GetQueueCount() const override { return m_inner->GetQueueCount(); }
    bool IsDiscarding() const override { return m_inner->IsDiscarding(); }
    void SetDiscard(bool d) override { m_inner->SetDiscard(d); }
    std::mutex* GetDrawLock() override { return m_inner->GetDrawLock(); }
    void StopAndWait() override { m_inner->StopAndWait(); }

private:
    std::shared_ptr<MediaConsumer> m_inner;
    Stats& m_s;
    int m_ch;
};

// The display window, noting which arrival each tile update belongs to and
// when the tile shows it.
class TimedDisplay : public CDisplayDlg {
public:
    TimedDisplay(DisplayHost* host, Stats& s) : CDisplayDlg(host), m_s(s) {}
    void UpdateTile(int channel, const TileUpdate& update, CDecodedFrame frame) override
    {
        if (channel >= 0 && channel < kChannels)
            m_s.Updated(channel); // before the update: its paint may come before this call returns
        // A thread's CPU clock is a system call (some microseconds on a
        // virtual machine), so one update in sixteen is timed: timing every
        // one would add a few percent to the client's measured CPU. Each
        // channel counts its own, so every channel is timed alike (one count
        // for all, with sixteen channels' pictures coming in turn, would time
        // the same channel over and over).
        if (channel < 0 || channel >= kChannels
            || (m_sample[std::size_t(channel)].fetch_add(1, std::memory_order_relaxed) + unsigned(channel)) % 16 != 0) {
            CDisplayDlg::UpdateTile(channel, update, std::move(frame));
            return;
        }
        timespec t0{}, t1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        CDisplayDlg::UpdateTile(channel, update, std::move(frame));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        g_updateNs += (t1.tv_sec - t0.tv_sec) * 1000000000L + (t1.tv_nsec - t0.tv_nsec);
        ++g_updates;
    }

protected:
    void OnTilePainted(int channel, std::uint64_t) override
    {
        if (channel < 0 || channel >= kChannels)
            return;
        m_s.Painted(channel);
    }

private:
    Stats& m_s;
    std::array<std::atomic<unsigned>, kChannels> m_sample{};
};

struct Shared {
    DecoderLibrary library;
    CDisplayDlg* display = nullptr;
    std::unique_ptr<CDisplayNetView> netView; // the connection's view of display
    CNetClient* client = nullptr;
    Stats stats;
};

// Notes which record each decoder takes: it asks for one snapshot per record.
struct DecHost : LiveDecoderHost {
    explicit DecHost(Shared& s) : LiveDecoderHost(s.library, s.display, s.client), m_s(s.stats) {}
    void GetDecoderSnapshot(int channel, DisplayMode mode, DecoderSnapshot& out) override
    {
        LiveDecoderHost::GetDecoderSnapshot(channel, mode, out);
        if (channel < 0 || channel >= kChannels)
            return;
        m_s.Taken(channel);
    }

private:
    Stats& m_s;
};

class NetHost : public NetClientHost, public DisplayHost {
public:
    NetHost(Shared& s, DecoderHost& dec) : m_s(s), m_dec(dec) {}
    NetDisplay* GetDisplay() override { return m_s.display ? m_s.netView.get() : nullptr; }
    std::shared_ptr<MediaConsumer> CreateChannelDecoder(int channel) override
    {
        return std::make_shared<TimedConsumer>(
            MakeChannelDecoderConsumer(std::make_unique<CChannelDecoder>(&m_dec, channel)), m_s.stats, channel);
    }
    bool HasAudioDevice() override { return false; }
    DisplayLinkState GetLinkState() override
    {
        DisplayLinkState st;
        st.connected = true;
        st.live = m_s.client && m_s.client->IsLive();
        return st;
    }

private:
    Shared& m_s;
    DecoderHost& m_dec;
};

class NullOwner : public platform::MessageTarget {
public:
    void PostMessage(unsigned, platform::WPARAM, platform::LPARAM) override {}
    platform::LRESULT SendMessage(unsigned, platform::WPARAM, platform::LPARAM) override { return 0; }
};

// How the emulator's live sending is kept on its schedule: on cores of its
// own (those the client does not run on, when there are any) with its
// sending thread real-time where the system allows (own, the default), or
// on every core as an ordinary thread (plain: as before, to see what the
// rig's own stalls do to the client).
enum class SenderMode { Own, Plain };
SenderMode g_sender = SenderMode::Own;
int g_senderStallMs = 0;
cpu_set_t g_clientCores;

cpu_set_t EmulatorCores()
{
    if (g_sender == SenderMode::Plain)
        return g_allCores;
    cpu_set_t out;
    CPU_ZERO(&out);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &g_allCores) && !CPU_ISSET(cpu, &g_clientCores))
            CPU_SET(cpu, &out);
    return CPU_COUNT(&out) > 0 ? out : g_allCores;
}

// A thread's CPU time and time spent waiting for a CPU, in ms.
std::pair<double, double> TaskTimes(const std::string& task)
{
    double run = 0, wait = 0;
    std::ifstream(task + "/schedstat") >> run >> wait;
    return {run / 1e6, wait / 1e6};
}

// The emulator as a child process, so its CPU is not counted as the client's.
// Its live sending thread reports how it kept its schedule through a pipe.
struct EmulatorProcess {
    pid_t pid = -1;
    int port = 0;
    int ticks = -1; // the sending thread's records (emu::MediaTick)
    bool Start(emu::ClipTexture texture, bool shortSlice)
    {
        int fds[2], sched[2];
        if (pipe(fds) != 0)
            return false;
        if (pipe(sched) != 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        // Room for minutes of records: they are read once per measured window.
        fcntl(sched[0], F_SETPIPE_SZ, 1 << 20);
        pid = fork();
        if (pid == 0) {
            const cpu_set_t cores = EmulatorCores();
            sched_setaffinity(0, sizeof cores, &cores);
            // A session of its own: the recorder is another machine, and where
            // the kernel groups sessions for scheduling it should not share one
            // group's CPU time with the client and the load.
            setsid();
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(sched[0]);
            const std::string slice = std::to_string(shortSlice ? kEmulatorSliceUs : 0);
            const std::string fd = std::to_string(sched[1]);
            const std::string rates = RatesText(","), jitter = std::to_string(g_jitterMs);
            std::vector<const char*> args = {"kelm-recorder-emu", "--port", "0", "--d1", "--fps", rates.c_str(),
                                             "--no-audio", "--media-slice", slice.c_str(), "--schedule-fd", fd.c_str()};
            if (g_jitterMs > 0) {
                args.push_back("--jitter");
                args.push_back(jitter.c_str());
            }
            if (texture == emu::ClipTexture::Camera)
                args.push_back("--camera");
            if (g_sender == SenderMode::Own)
                args.push_back("--media-realtime");
            const std::string stall = std::to_string(g_senderStallMs);
            if (g_senderStallMs > 0) {
                args.push_back("--media-stall");
                args.push_back(stall.c_str());
            }
            args.push_back(nullptr);
            execv("./kelm-recorder-emu", const_cast<char* const*>(args.data()));
            _exit(127);
        }
        close(fds[1]);
        close(sched[1]);
        ticks = sched[0];
        fcntl(ticks, F_SETFL, fcntl(ticks, F_GETFL) | O_NONBLOCK);
        FILE* out = fdopen(fds[0], "r");
        char line[256] = {};
        const bool ok = out && std::fgets(line, sizeof line, out);
        if (out)
            std::fclose(out);
        // "kelm-recorder-emu: listening on ADDR:PORT ...".
        const char* on = ok ? std::strstr(line, " on ") : nullptr;
        const char* colon = on ? std::strchr(on, ':') : nullptr;
        port = colon ? std::atoi(colon + 1) : 0;
        return port > 0;
    }
    // Every record waiting (appended to out, or dropped without out).
    void ReadTicks(std::vector<emu::MediaTick>* out)
    {
        emu::MediaTick buf[256];
        for (;;) {
            const long n = ticks >= 0 ? long(read(ticks, buf, sizeof buf)) : -1;
            if (n <= 0)
                return;
            if (out)
                out->insert(out->end(), buf, buf + std::size_t(n) / sizeof(emu::MediaTick));
        }
    }
    // The /proc folder of the live sending thread (empty while there is none).
    std::string SenderTask() const
    {
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        DIR* dir = opendir(tasks.c_str());
        if (!dir)
            return {};
        std::string found;
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            std::string name;
            std::getline(std::ifstream(tasks + "/" + e->d_name + "/comm"), name);
            if (name == "emu-media")
                found = tasks + "/" + e->d_name;
        }
        closedir(dir);
        return found;
    }
    ~EmulatorProcess()
    {
        if (ticks >= 0)
            close(ticks);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// How long any thread of this machine waits for a CPU after it wakes: a
// child process (its CPU is not the client's) sleeps 5 ms at a time through
// each measured window with the default time slice and notes how late each
// wake-up ran. What the client's own hand-offs (receive thread, decoder,
// display tick) can reach is bounded by this. Beside it a real-time thread
// of the same process does the same: no ordinary thread can keep it waiting,
// so when it runs late the whole machine stood still (a virtual machine whose
// host ran something else), and no thread of the client could have run then
// either. It is started once, before the process grows: a child forked later
// would share the client's memory copy on write and make every page the
// client writes a fault.
struct WakeProbe {
    pid_t pid = -1;
    int go = -1, result = -1;
    void Start()
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0)
            return;
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(toChild[1]);
            close(fromChild[0]);
            char c;
            while (read(toChild[0], &c, 1) == 1) {
                const auto end = Clock::now() + std::chrono::seconds(g_seconds);
                auto sample = [end](std::vector<double>& late) {
                    while (Clock::now() < end) {
                        const auto t0 = Clock::now();
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        late.push_back(std::max(0.0, Ms(Clock::now() - t0) - 5.0));
                    }
                };
                std::vector<double> late, rtLate;
                bool realTime = false;
                std::thread rt([&] {
                    sched_param p{};
                    p.sched_priority = 1;
                    realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
                    if (realTime)
                        sample(rtLate);
                });
                sample(late);
                rt.join();
                std::sort(late.begin(), late.end());
                const double out[3] = {late.empty() ? 0 : late[std::size_t(0.99 * double(late.size()))],
                                       late.empty() ? 0 : late.back(),
                                       !realTime ? -1 : rtLate.empty() ? 0 : *std::max_element(rtLate.begin(), rtLate.end())};
                if (write(fromChild[1], out, sizeof out) != sizeof out)
                    break;
            }
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        go = toChild[1];
        result = fromChild[0];
    }
    // Starts one window of g_seconds.
    void Go()
    {
        if (go >= 0 && write(go, "g", 1) != 1)
            go = -1;
    }
    // The 99th percentile and the worst lateness of the window, and the
    // real-time thread's worst (-1: not allowed to run in real time), in ms.
    std::array<double, 3> Lateness()
    {
        std::array<double, 3> out{0, 0, -1};
        if (go < 0 || result < 0 || read(result, out.data(), sizeof(double) * out.size()) != sizeof(double) * out.size())
            out = {0, 0, -1};
        return out;
    }
    ~WakeProbe()
    {
        if (go >= 0)
            close(go);
        if (result >= 0)
            close(result);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};
WakeProbe g_probe;

// Runs the UI thread's event loop as the program does: blocked until events come.
void Pump(std::chrono::milliseconds d)
{
    QEventLoop loop;
    // A coarse timer may end a 5 s window up to 5 % early.
    QTimer::singleShot(int(d.count()), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

template <class F> bool PumpUntil(F f, Clock::duration cap)
{
    const auto end = Clock::now() + cap;
    while (!f()) {
        if (Clock::now() > end)
            return false;
        Pump(std::chrono::milliseconds(50));
    }
    return true;
}

void BM_EndToEnd(benchmark::State& state, bool yuv, emu::ClipTexture texture, std::size_t variant)
{
    av_log_set_level(AV_LOG_ERROR);
    const SliceVariant& slices = g_variants[variant];
    // Read by each thread as it starts (the display window's below).
    platform::SetShortSliceRoles(slices.roles & platform::kAllSliceRoles);
    EmulatorProcess emu;
    if (!emu.Start(texture, (slices.roles & kEmulatorSlice) != 0)) {
        state.SkipWithError("kelm-recorder-emu did not start (run from the build's bin folder)");
        return;
    }
    Shared shared;
    if (!shared.library.Load()) {
        state.SkipWithError("libH264_D1.so not found");
        return;
    }
    DecHost decHost(shared);
    NetHost netHost(shared, decHost);
    auto* display = new TimedDisplay(&netHost, shared.stats);
    display->Create(nullptr);
    display->InitRendering(16);
    display->SetDisplayFont(13, 700, "Arial Bold");
    display->SetDirectDrawMode(yuv);
    display->SetLayoutRects(0, 0, 815, 548, 1, platform::RGB(150, 150, 150));
    display->SelectLayout(14);
    shared.netView = std::make_unique<CDisplayNetView>(*display);
    shared.display = display;

    NullOwner owner;
    auto client = std::make_unique<CNetClient>(&owner, &netHost);
    std::snprintf(client->m_szHost, sizeof(client->m_szHost), "127.0.0.1");
    client->m_nPort = emu.port;
    std::snprintf(client->m_szUser, sizeof(client->m_szUser), "admin");
    std::snprintf(client->m_szPassword, sizeof(client->m_szPassword), "admin");
    shared.client = client.get();
    client->Connect();

    Result r;
    double cpu = 0, wall = 0, worstGap = 0, worstArrivalGap = 0, worstSentGap = 0, worstTransit = 0;
    double worstGapOver = 0, worstSentGapOver = 0, behindOver = 0;
    double worstWakeP99 = 0, worstWake = 0, worstStall = 0;
    double catchUp = 0, worstBehind = 0;
    // The emulator's sending: its own lateness, the longest a picture time
    // took to send, pictures sent, its thread's CPU and wait for a CPU.
    double senderLate = 0, sendMax = 0, senderCpuMs = 0, senderWaitMs = 0;
    long sent = 0;
    bool senderRealTime = false;
    std::vector<emu::MediaTick> ticks;
    ticks.reserve(std::size_t(2 * g_seconds * MostFps()));
    long fed = 0, allocations = 0;
    ThreadTimes times;
    const auto& switches = times.switches;
    for (auto _ : state) {
        // The emulator encodes its clips before it streams: allow for that.
        if (!PumpUntil([&] { return display->LayoutSnapshot().DrawnMask() == 0xFFFF; }, std::chrono::seconds(120))) {
            state.SkipWithError("not every channel drew a picture");
            break;
        }
        Pump(std::chrono::seconds(1)); // settle
        const std::string senderTask = emu.SenderTask();
        const auto [senderCpu0, senderWait0] = TaskTimes(senderTask);
        emu.ReadTicks(nullptr); // what was sent before the window
        g_probe.Go();
        // Reading every thread's times takes the bench some milliseconds:
        // outside the client's CPU and wall time, and before the recording
        // begins (this thread is the client's UI thread: meanwhile no tile is
        // painted, and that wait is the bench's, not the client's).
        const ThreadTimes tt0 = ReadThreadTimes();
        shared.stats.StartRecording();
        const double c0 = CpuSeconds();
        const long a0 = g_allocations.load();
        const auto w0 = Clock::now();
        Pump(std::chrono::seconds(g_seconds));
        // The gaps first: while this thread waits for the probe below, no tile
        // is painted, and that wait is the bench's, not the client's.
        const Stats::Gaps gaps = shared.stats.StopRecording();
        allocations += g_allocations.load() - a0;
        cpu += CpuSeconds() - c0;
        const auto w1 = Clock::now();
        wall += std::chrono::duration<double>(w1 - w0).count();
        const auto [senderCpu1, senderWait1] = TaskTimes(senderTask);
        senderCpuMs += senderCpu1 - senderCpu0;
        senderWaitMs += senderWait1 - senderWait0;
        ticks.clear();
        emu.ReadTicks(&ticks);
        const std::int64_t from = std::chrono::duration_cast<std::chrono::nanoseconds>(w0.time_since_epoch()).count();
        const std::int64_t to = std::chrono::duration_cast<std::chrono::nanoseconds>(w1.time_since_epoch()).count();
        for (const emu::MediaTick& t : ticks) {
            if (t.startNs < from || t.startNs > to)
                continue;
            senderLate = std::max(senderLate, double(t.startNs - t.dueNs) / 1e6);
            sendMax = std::max(sendMax, double(t.endNs - t.startNs) / 1e6);
            sent += t.frames;
            senderRealTime = senderRealTime || t.realTime != 0;
        }
        const ThreadTimes tt1 = ReadThreadTimes();
        for (std::size_t i = 0; i < 4; ++i) {
            times.switches[i] += tt1.switches[i] - tt0.switches[i];
            times.cpuMs[i] += tt1.cpuMs[i] - tt0.cpuMs[i];
            times.waitMs[i] += tt1.waitMs[i] - tt0.waitMs[i];
        }
        const auto [wakeP99, wakeMax, stall] = g_probe.Lateness();
        worstWakeP99 = std::max(worstWakeP99, wakeP99);
        worstWake = std::max(worstWake, wakeMax);
        worstStall = stall < 0 || worstStall < 0 ? -1 : std::max(worstStall, stall);
        worstGap = std::max(worstGap, gaps.paint);
        worstGapOver = std::max(worstGapOver, gaps.paintOverInterval);
        worstArrivalGap = std::max(worstArrivalGap, gaps.arrival);
        const Stats::Sending sending = shared.stats.SendingWorst();
        worstSentGap = std::max(worstSentGap, sending.gap);
        worstSentGapOver = std::max(worstSentGapOver, sending.gapOverInterval);
        worstTransit = std::max(worstTransit, sending.transit);
        const Stats::Behind behind = shared.stats.CatchUp();
        catchUp = std::max(catchUp, behind.catchUp);
        worstBehind = std::max(worstBehind, behind.most);
        behindOver = std::max(behindOver, behind.overAllowed);
        // Frames still on their way when the window closed are not lost:
        // give them a moment to reach their tiles.
        PumpUntil(
            [&] { return shared.stats.InFlight() == 0; },
            std::chrono::seconds(2));
    }
    client->DestroyWindow();
    client.reset();
    shared.client = nullptr;

    Stats& st = shared.stats;
    std::vector<double> lat = st.All(&ChannelStats::latencyMs);
    auto p99 = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, std::size_t(0.99 * double(v.size())))];
    };
    state.counters["queue_p99_ms"] = p99(st.All(&ChannelStats::queueMs));
    state.counters["decode_p99_ms"] = p99(st.All(&ChannelStats::decodeMs));
    state.counters["display_p99_ms"] = p99(st.All(&ChannelStats::displayMs));
    r.unpainted = st.Sum([](ChannelStats& c) { return c.unpainted; });
    r.lost = st.Sum([](ChannelStats& c) { return c.lost; }) + st.InFlight();
    fed = st.Sum([](ChannelStats& c) { return c.fed.load(); });
    const long pictures = st.Sum([](ChannelStats& c) { return c.updated; });
    const long lostOutside = st.Sum([](ChannelStats& c) { return c.lostOutside; });
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double p) { return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, std::size_t(p * double(lat.size())))]; };
    r.cpuMsPerS = wall > 0 ? cpu * 1000.0 / wall : 0;
    r.latP50 = pct(0.5);
    r.latP99 = pct(0.99);
    r.latMax = lat.empty() ? 0.0 : lat.back();
    r.valid = wall > 0;
    r.worstGapMs = worstGap;
    r.worstArrivalGapMs = worstArrivalGap;
    r.worstSentGapMs = worstSentGap;
    r.worstTransitMs = worstTransit;
    r.catchUpMs = catchUp;
    r.behindMaxMs = worstBehind;
    r.worstGapOverIntervalMs = worstGapOver;
    r.worstSentGapOverIntervalMs = worstSentGapOver;
    r.behindOverAllowedMs = behindOver;
    r.senderLateMs = senderLate;
    r.wakeP99Ms = worstWakeP99;
    r.wakeMaxMs = worstWake;
    r.stallMaxMs = worstStall;
    r.switchesPerPicture = pictures > 0 ? double(switches[0] + switches[1] + switches[2] + switches[3]) / double(pictures) : 0;
    r.allocationsPerPicture = pictures > 0 ? double(allocations) / double(pictures) : 0;
    const std::string key = std::string(yuv ? "yuv/" : "rgb/") + TextureName(texture)
                            + (slices.name.empty() ? "" : "/" + slices.name);
    const std::size_t round = g_results[key].size();
    const double plain = BaselineOfRound("plain", TextureName(texture), round);
    const double paced = BaselineOfRound("paced", TextureName(texture), round);
    r.perPlain = plain > 0 ? r.cpuMsPerS / plain : 0;
    r.perPaced = paced > 0 ? r.cpuMsPerS / paced : 0;
    g_results[key].push_back(r);
    state.counters["cpu_ms_per_s"] = r.cpuMsPerS;
    state.counters["per_plain"] = r.perPlain;
    state.counters["per_paced"] = r.perPaced;
    state.counters["lat_p50_ms"] = r.latP50;
    state.counters["lat_p99_ms"] = r.latP99;
    state.counters["lat_max_ms"] = r.latMax;
    state.counters["worst_gap_ms"] = worstGap;
    state.counters["worst_gap_over_interval_ms"] = worstGapOver;
    state.counters["worst_arrival_gap_ms"] = worstArrivalGap;
    state.counters["worst_sent_gap_ms"] = worstSentGap;
    state.counters["worst_sent_gap_over_interval_ms"] = worstSentGapOver;
    state.counters["worst_transit_ms"] = worstTransit;
    state.counters["sender_on_schedule"] = worstSentGapOver < kSenderOnScheduleOverMs ? 1 : 0;
    state.counters["sender_late_max_ms"] = senderLate;
    state.counters["send_max_ms"] = sendMax;
    state.counters["sender_realtime"] = senderRealTime ? 1 : 0;
    state.counters["cpu_sender_ms_per_s"] = wall > 0 ? senderCpuMs / wall : 0;
    state.counters["runqueue_sender_ms_per_s"] = wall > 0 ? senderWaitMs / wall : 0;
    state.counters["fps_sent"] = wall > 0 ? double(sent) / wall : 0;
    state.counters["catchup_ms"] = catchUp;
    state.counters["behind_max_ms"] = worstBehind;
    state.counters["behind_over_allowed_ms"] = behindOver;
    state.counters["wake_late_p99_ms"] = worstWakeP99;
    state.counters["wake_late_max_ms"] = worstWake;
    state.counters["machine_stall_max_ms"] = worstStall;
    state.counters["switches_per_picture"] = r.switchesPerPicture;
    state.counters["allocs_per_picture"] = r.allocationsPerPicture;
    for (std::size_t i = 0; i < 4; ++i) {
        static const char* const kRole[] = {"ui", "decoders", "receive", "other"};
        state.counters[std::string("switches_") + kRole[i]] = pictures > 0 ? double(switches[i]) / double(pictures) : 0;
        state.counters[std::string("cpu_") + kRole[i] + "_ms_per_s"] = wall > 0 ? times.cpuMs[i] / wall : 0;
        state.counters[std::string("runqueue_") + kRole[i] + "_ms_per_s"] = wall > 0 ? times.waitMs[i] / wall : 0;
    }
    state.counters["fps_in"] = wall > 0 ? double(fed) / wall : 0;
    state.counters["lost"] = double(r.lost);
    state.counters["unpainted"] = double(r.unpainted);
    state.counters["lost_outside"] = double(lostOutside);

    state.counters["update_us"] = g_updates ? double(g_updateNs) / 1000.0 / double(g_updates) : 0.0;
    g_updateNs = 0;
    g_updates = 0;
    shared.display = nullptr;
    shared.netView.reset();
    delete display;
}

void PrintReport()
{
    std::printf("\nLive view, %d x D1 at %s fps%s%s, %d s measured per run, %s%s, %s\n", kChannels,
                RatesText(":").c_str(), g_fps.size() > 1 ? " (channel by channel in turn)" : "",
                g_jitterMs > 0 ? (", each picture up to " + std::to_string(g_jitterMs) + " ms late").c_str() : "",
                g_seconds,
                g_cores > 0 ? (std::to_string(g_cores) + " cores").c_str() : "all cores",
                g_load > 0 ? (", " + std::to_string(g_load)
                              + (g_loadKind == LoadKind::Memory ? " memory-streaming" : " busy") + " threads on "
                              + (g_loadWhere == LoadWhere::Client ? "the client's cores"
                                 : g_loadWhere == LoadWhere::Others ? "the other cores" : "every core"))
                                 .c_str()
                           : "",
                g_repeat > 1 ? (std::to_string(g_repeat) + " runs").c_str() : "one run");
    std::printf("plain  = libavcodec decoding the 16 streams one picture after the other in one thread, as fast as it goes;\n"
                "paced  = the same, each picture when it falls due (as live video comes), one thread per channel (as the client);\n"
                "paced1 = the same paced decoding in one thread taking every channel's picture in turn;\n"
                "/plain, /paced: client over the baseline of the same round, median over the rounds;\n"
                "client, p50, sw/pic (context switches), al/pic (heap allocations of the process): medians;\n"
                "al dec: the same for the paced decoding alone (libavcodec's own); lost: summed;\n"
                "p99, max (from a frame's arrival at its decoder to its paint: what decoding and display add to\n"
                "any gap), gap (longest time a tile went without a new picture) and in gap (the same for frames\n"
                "reaching a decoder's queue): the worst run; sent gap: the same by the emulator's stamps (what its\n"
                "sending left), snd late: how late the emulator's sending thread set about a picture time\n"
                "(its own lateness), transit: longest from the emulator's stamp to the decoder's queue; catchup:\n"
                "longest time from a tile falling two pictures behind its newest arrival until every tile was\n"
                "back within one; behind: the most a painted picture was behind its channel's newest arrival\n"
                "(frames newer, at its channel's interval); gap>iv, sent>iv, behind>ok: the gap, the sent gap\n"
                "and behind against each channel's own rate (over its interval; over 200 ms or one interval,\n"
                "whichever is longer); wake p99/max: how late a thread of another process on the client's\n"
                "cores, sleeping 5 ms at a time, got a CPU; stall: the worst of the same for a real-time thread,\n"
                "which waits only when the machine itself stands still (-1: not allowed) (all: the worst run)\n");
    std::printf("The emulator runs %s; its live sending thread %s, and asks for a %d us time\n"
                "slice where emu is among the slices%s. Slices: ",
                g_sender == SenderMode::Plain ? "on every core" : "on the cores the client does not use (every core when it uses all)",
                g_sender == SenderMode::Plain ? "is an ordinary thread" : "runs real-time where the system allows it",
                kEmulatorSliceUs,
                g_senderStallMs > 0 ? ("; it stops for " + std::to_string(g_senderStallMs)
                                       + " ms every 3 s, then sends what it missed at once")
                                          .c_str()
                                    : "");
    for (const SliceVariant& v : g_variants) {
        std::printf("%s%s =", v.name.empty() ? "" : " ", v.name.c_str());
        for (const auto& [bit, word] : {std::pair<unsigned, const char*>{unsigned(platform::SliceRole::Ui), "ui"},
                                        {unsigned(platform::SliceRole::Receive), "recv"},
                                        {unsigned(platform::SliceRole::Decoder), "dec"},
                                        {kEmulatorSlice, "emu"}})
            if (v.roles & bit)
                std::printf(" %s", word);
        if (v.roles == 0)
            std::printf(" none");
        std::printf(";");
    }
    std::printf("\n");
    std::printf("%-7s %-12s %8s %7s %7s %7s %7s %7s %5s %6s %6s %7s %7s %7s %7s %7s %8s %8s %8s %7s %7s %7s %9s "
                "%6s %6s %6s %6s %6s %6s\n",
                "texture", "path", "client", "plain", "paced", "paced1", "/plain", "/paced", "lost", "unpnt", "p50ms",
                "p99ms", "max ms", "gap ms", "gap>iv", "in gap", "sent gap", "sent>iv", "snd late", "transit", "catchup",
                "behind", "behind>ok", "wake99", "wakemx", "stall", "sw/pic", "al/pic", "al dec");
    auto worst = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    // What the runs say of the client, apart by whether the emulator kept its schedule.
    int onSchedule = 0, stalled = 0;
    long onScheduleLost = 0;
    double onScheduleP99 = 0, onScheduleGap = 0, onScheduleGapOver = 0, stalledCatchUp = 0, stalledBehind = 0;
    double stalledBehindOver = 0;
    for (const char* texture : {"clean", "camera"}) {
        const double plain = Median(std::string("plain/") + texture).cpuMsPerS;
        const double paced = Median(std::string("paced/") + texture).cpuMsPerS;
        const double paced1 = Median(std::string("paced1/") + texture).cpuMsPerS;
        const double pacedAllocations = MedianOf(
            Each(std::string("paced/") + texture, [](const Result& r) { return r.allocationsPerPicture; }));
        for (const SliceVariant& variant : g_variants) {
            for (const char* kind : {"yuv", "rgb"}) {
            const std::string path = kind + (variant.name.empty() ? "" : "/" + variant.name);
            const std::string key = std::string(kind) + "/" + texture + (variant.name.empty() ? "" : "/" + variant.name);
            if (Each(key, [](const Result& r) { return r.cpuMsPerS; }).empty())
                continue;
            long lost = 0;
            for (const Result& run : g_results[key]) {
                lost += run.lost;
                if (!run.valid)
                    continue;
                if (run.worstSentGapOverIntervalMs < kSenderOnScheduleOverMs) {
                    ++onSchedule;
                    onScheduleLost += run.lost;
                    onScheduleP99 = std::max(onScheduleP99, run.latP99);
                    onScheduleGap = std::max(onScheduleGap, run.worstGapMs);
                    onScheduleGapOver = std::max(onScheduleGapOver, run.worstGapOverIntervalMs);
                } else {
                    ++stalled;
                    stalledCatchUp = std::max(stalledCatchUp, run.catchUpMs);
                    stalledBehind = std::max(stalledBehind, run.behindMaxMs);
                    stalledBehindOver = std::max(stalledBehindOver, run.behindOverAllowedMs);
                }
            }
            std::printf("%-7s %-12s %8.1f %7.1f %7.1f %7.1f %7.2f %7.2f %5ld %6.0f %6.1f %7.1f %7.1f %7.1f %7.1f %7.1f "
                        "%8.1f %8.1f %8.1f %7.1f %7.1f %7.1f %9.1f %6.1f %6.1f %6.1f %6.2f %6.2f %6.2f\n",
                        texture,
                        path.c_str(), MedianOf(Each(key, [](const Result& r) { return r.cpuMsPerS; })), plain, paced, paced1,
                        MedianOf(Each(key, [](const Result& r) { return r.perPlain; })),
                        MedianOf(Each(key, [](const Result& r) { return r.perPaced; })), lost,
                        MedianOf(Each(key, [](const Result& r) { return double(r.unpainted); })),
                        MedianOf(Each(key, [](const Result& r) { return r.latP50; })),
                        worst(Each(key, [](const Result& r) { return r.latP99; })),
                        worst(Each(key, [](const Result& r) { return r.latMax; })),
                        worst(Each(key, [](const Result& r) { return r.worstGapMs; })),
                        worst(Each(key, [](const Result& r) { return r.worstGapOverIntervalMs; })),
                        worst(Each(key, [](const Result& r) { return r.worstArrivalGapMs; })),
                        worst(Each(key, [](const Result& r) { return r.worstSentGapMs; })),
                        worst(Each(key, [](const Result& r) { return r.worstSentGapOverIntervalMs; })),
                        worst(Each(key, [](const Result& r) { return r.senderLateMs; })),
                        worst(Each(key, [](const Result& r) { return r.worstTransitMs; })),
                        worst(Each(key, [](const Result& r) { return r.catchUpMs; })),
                        worst(Each(key, [](const Result& r) { return r.behindMaxMs; })),
                        worst(Each(key, [](const Result& r) { return r.behindOverAllowedMs; })),
                        worst(Each(key, [](const Result& r) { return r.wakeP99Ms; })),
                        worst(Each(key, [](const Result& r) { return r.wakeMaxMs; })),
                        worst(Each(key, [](const Result& r) { return r.stallMaxMs; })),
                        MedianOf(Each(key, [](const Result& r) { return r.switchesPerPicture; })),
                        MedianOf(Each(key, [](const Result& r) { return r.allocationsPerPicture; })),
                        pacedAllocations);
            }
        }
    }
    std::printf("\nRuns with the emulator on schedule (no sent gap %.0f ms over its channel's interval): %d; in them "
                "lost %ld, worst p99 %.1f ms, worst tile gap %.1f ms (%.1f ms over its channel's interval)\n",
                kSenderOnScheduleOverMs, onSchedule, onScheduleLost, onScheduleP99, onScheduleGap, onScheduleGapOver);
    std::printf("Runs in which the emulator's sending fell behind: %d", stalled);
    if (stalled > 0)
        std::printf("; in them worst catchup %.1f ms, worst picture painted %.1f ms behind its channel's newest arrival "
                    "(%.1f ms more than its channel allows)",
                    stalledCatchUp, stalledBehind, std::max(0.0, stalledBehindOver));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Our own flags first; the rest go to the benchmark library.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("%s\nThe benchmark library's own flags:\n", kUsage);
            argv[kept++] = argv[i]; // and the library's
        } else if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            g_seconds = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--cores=", 8) == 0)
            g_cores = std::max(0, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--repeat=", 9) == 0)
            g_repeat = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--load=", 7) == 0)
            g_load = std::max(0, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--slices=", 9) == 0 || std::strncmp(argv[i], "--slice-variants=", 17) == 0) {
            const bool several = argv[i][7] == '-';
            std::string list = argv[i] + (several ? 17 : 9);
            g_variants.clear();
            for (std::size_t from = 0; from <= list.size();) {
                const std::size_t to = std::min(list.find(':', from), list.size());
                SliceVariant v;
                v.name = several ? list.substr(from, to - from) : "";
                if (!ParseSlices(list.substr(from, to - from), &v.roles)) {
                    std::fprintf(stderr, "unknown slices '%s' (ui, recv, dec, emu, all, default, none joined by '+')\n",
                                 list.substr(from, to - from).c_str());
                    return 2;
                }
                g_variants.push_back(v);
                from = to + 1;
            }
        } else if (std::strcmp(argv[i], "--sender=own") == 0)
            g_sender = SenderMode::Own;
        else if (std::strcmp(argv[i], "--sender=plain") == 0)
            g_sender = SenderMode::Plain;
        else if (std::strncmp(argv[i], "--fps=", 6) == 0) {
            // One rate, or one per channel in turn: 30,15,7,2 as the emulator
            // takes it, or 30:15:7:2.
            if (!emu::ParseLiveRates(argv[i] + 6, ",:", &g_fps)) {
                std::fprintf(stderr, "bad %s: rates of 1 to 60, joined by ',' or ':'\n", argv[i]);
                return 2;
            }
        } else if (std::strncmp(argv[i], "--jitter=", 9) == 0) {
            if (!emu::ParseLiveJitterMs(argv[i] + 9, &g_jitterMs)) {
                std::fprintf(stderr, "bad %s: 0 to 10000 milliseconds\n", argv[i]);
                return 2;
            }
        } else if (std::strncmp(argv[i], "--sender-stall=", 15) == 0)
            g_senderStallMs = std::max(0, std::atoi(argv[i] + 15));
        else if (std::strcmp(argv[i], "--load-kind=busy") == 0)
            g_loadKind = LoadKind::Busy;
        else if (std::strcmp(argv[i], "--load-kind=memory") == 0)
            g_loadKind = LoadKind::Memory;
        else if (std::strncmp(argv[i], "--load-kind=", 12) == 0) {
            std::fprintf(stderr, "unknown %s (busy or memory)\n", argv[i]);
            return 2;
        } else if (std::strcmp(argv[i], "--load-on=client") == 0)
            g_loadWhere = LoadWhere::Client;
        else if (std::strcmp(argv[i], "--load-on=others") == 0)
            g_loadWhere = LoadWhere::Others;
        else if (std::strcmp(argv[i], "--load-on=all") == 0)
            g_loadWhere = LoadWhere::All;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    PinToCores(g_cores);
    sched_getaffinity(0, sizeof g_clientCores, &g_clientCores);
    LoadProcess load;
    load.Start(g_load, LoadCores(g_allCores, g_clientCores), g_loadKind);
    g_probe.Start();

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Everything is registered once per run, runs one after the other, so a
    // change in the machine's load falls on every measurement alike.
    for (int run = 1; run <= g_repeat; ++run)
        for (emu::ClipTexture texture : {emu::ClipTexture::Pattern, emu::ClipTexture::Camera}) {
            const std::string t = TextureName(texture) + (g_repeat > 1 ? "/run:" + std::to_string(run) : "");
            benchmark::RegisterBenchmark(("PlainDecode/" + t).c_str(), BM_PlainDecode, texture)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            for (int threads : {kChannels, 1})
                benchmark::RegisterBenchmark(
                    ((threads == 1 ? "PlainDecodePacedOneThread/" : "PlainDecodePaced/") + t).c_str(),
                    BM_PlainDecodePaced, texture, threads)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            for (std::size_t v = 0; v < g_variants.size(); ++v)
            for (bool yuv : {true, false})
                benchmark::RegisterBenchmark(("EndToEnd/" + std::string(yuv ? "yuv/" : "rgb/") + t
                                              + (g_variants[v].name.empty() ? "" : "/slices:" + g_variants[v].name))
                                                 .c_str(),
                                             BM_EndToEnd, yuv, texture, v)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintReport();
    return 0;
}
