// Live view end to end, sixteen D1 channels at 30 pictures a second, for two
// kinds of stream: the emulator's clean test pattern and camera-like pictures
// (the pattern under sensor noise, about 1.5 Mbit/s per channel).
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
// Counters: cpu_ms_per_s = this process's CPU milliseconds per second of video;
// lat_p50_ms / lat_p99_ms = from a frame's arrival at its decoder's queue to
// the paint of its tile; ui_ms_per_s = the UI thread's share (display ticks
// and painting); lost = frames that arrived but never reached their tile;
// unpainted = frames that reached their tile but were replaced before a paint
// showed them; update_us = CPU microseconds per picture in the display's tile
// update (scaling, mostly).
//
// Run from the build's bin folder:
//   kelm_bench_display [--seconds=N] [--cores=N] [--repeat=N] [benchmark flags]
// --seconds: seconds of video measured per run (default 5; 30 for the lost-frame target)
// --cores:   run this process on its first N allowed cores (the emulator keeps all of them)
// --repeat:  run everything N times and report the medians (the machine's load varies)
// At the end a report gives, per texture and path, the ratios client / plain
// decode and client / paced decode.
#include "TestVideo.h"
#include "core/MediaAdapters.h"
#include "net/NetClient.h"
#include "support/LiveDecoderHost.h"
#include "video/ChannelDecoder.h"
#include "video/DecoderHost.h"
#include "video/DecoderLibrary.h"
#include "video/DisplayDlg.h"
#include "video/DisplayHost.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChannels = 16, kFps = 30, kWidth = 704, kHeight = 480, kClipFrames = 30;

// ---- options and the report

// Thread CPU spent in the display's tile updates (scaling, mostly).
std::atomic<long> g_updateNs{0}, g_updates{0};
int g_seconds = 5;
int g_cores = 0; // 0: every allowed core
cpu_set_t g_allCores;

struct Result {
    double cpuMsPerS = 0, latP50 = 0, latP99 = 0;
    long lost = 0, unpainted = 0;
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

std::string TextureName(emu::ClipTexture t) { return t == emu::ClipTexture::Camera ? "camera" : "clean"; }

// This thread's CPU (the end-to-end runs' UI thread: ticks and painting).
double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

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

// ---- plain decoding

void BM_PlainDecode(benchmark::State& state, emu::ClipTexture texture)
{
    av_log_set_level(AV_LOG_ERROR);
    std::vector<std::shared_ptr<const emu::EncodedClip>> clips;
    for (int ch = 0; ch < kChannels; ++ch) {
        clips.push_back(emu::GetChannelClip(ch, kWidth, kHeight, kFps, kClipFrames, texture));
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
        for (int i = 0; i < seconds * kFps; ++i)
            for (int ch = 0; ch < kChannels; ++ch) {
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
// 30 a second per channel. With `threads` = 16, one thread per channel (as
// the client decodes); with 1, one thread takes every channel's picture in
// turn (no thread hand-offs at all).
void BM_PlainDecodePaced(benchmark::State& state, emu::ClipTexture texture, int threads)
{
    av_log_set_level(AV_LOG_ERROR);
    std::vector<std::shared_ptr<const emu::EncodedClip>> clips;
    for (int ch = 0; ch < kChannels; ++ch) {
        clips.push_back(emu::GetChannelClip(ch, kWidth, kHeight, kFps, kClipFrames, texture));
        if (!clips.back() || clips.back()->frames.size() < std::size_t(kClipFrames)) {
            state.SkipWithError("no H.264 encoder");
            return;
        }
    }
    const int seconds = std::max(g_seconds, 10);
    double cpu = 0;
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
                for (int i = 0; i < (seconds + 1) * kFps; ++i) {
                    std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / kFps));
                    for (std::size_t k = 0; k < channels.size(); ++k) {
                        const auto& f = clips[std::size_t(channels[k])]->frames[std::size_t(i % kClipFrames)];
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
        for (auto& t : workers)
            t.join();
        cpu += CpuSeconds() - c0;
    }
    Result r;
    r.cpuMsPerS = cpu * 1000.0 / seconds;
    r.valid = true;
    g_results[std::string(threads == 1 ? "paced1/" : "paced/") + TextureName(texture)].push_back(r);
    state.counters["cpu_ms_per_s"] = r.cpuMsPerS;
}

// ---- end to end

struct Stats {
    std::mutex m;
    std::array<std::deque<Clock::time_point>, kChannels> arrivals;   // fed, not yet in the tile
    std::array<std::optional<Clock::time_point>, kChannels> pending; // in the tile, not yet painted
    std::array<long, kChannels> fed{}, updated{};
    long unpainted = 0;
    std::vector<double> latencyMs;
    bool recording = false;
};

// The connection's view of a decoder, noting when each frame arrives.
class TimedConsumer : public MediaConsumer {
public:
    TimedConsumer(std::shared_ptr<MediaConsumer> inner, Stats& s, int ch) : m_inner(std::move(inner)), m_s(s), m_ch(ch) {}
    bool Feed(std::unique_ptr<MediaRecord> record) override
    {
        {
            std::lock_guard<std::mutex> lock(m_s.m);
            m_s.arrivals[m_ch].push_back(Clock::now());
            ++m_s.fed[m_ch];
        }
        return m_inner->Feed(std::move(record));
    }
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
    void UpdateTile(int channel, const TileUpdate& update, std::unique_ptr<CDecodedFrame> frame) override
    {
        timespec t0{}, t1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        CDisplayDlg::UpdateTile(channel, update, std::move(frame));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        g_updateNs += (t1.tv_sec - t0.tv_sec) * 1000000000L + (t1.tv_nsec - t0.tv_nsec);
        ++g_updates;
        if (channel < 0 || channel >= kChannels)
            return;
        std::lock_guard<std::mutex> lock(m_s.m);
        ++m_s.updated[channel];
        if (m_s.arrivals[channel].empty())
            return;
        if (m_s.pending[channel] && m_s.recording)
            ++m_s.unpainted;
        m_s.pending[channel] = m_s.arrivals[channel].front();
        m_s.arrivals[channel].pop_front();
    }

protected:
    void OnTilePainted(int channel) override
    {
        if (channel < 0 || channel >= kChannels)
            return;
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(m_s.m);
        auto& a = m_s.pending[channel];
        if (!a)
            return;
        if (m_s.recording)
            m_s.latencyMs.push_back(std::chrono::duration<double, std::milli>(now - *a).count());
        a.reset();
    }

private:
    Stats& m_s;
};

struct Shared {
    DecoderLibrary library;
    CDisplayDlg* display = nullptr;
    std::unique_ptr<CDisplayNetView> netView; // the connection's view of display
    CNetClient* client = nullptr;
    Stats stats;
};

struct DecHost : LiveDecoderHost {
    explicit DecHost(Shared& s) : LiveDecoderHost(s.library, s.display, s.client) {}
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

// The emulator as a child process on every core, so its CPU is neither
// counted as the client's nor taken from the client's cores.
struct EmulatorProcess {
    pid_t pid = -1;
    int port = 0;
    bool Start(emu::ClipTexture texture)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            sched_setaffinity(0, sizeof g_allCores, &g_allCores);
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            const char* camera = texture == emu::ClipTexture::Camera ? "--camera" : nullptr;
            execl("./kelm-recorder-emu", "kelm-recorder-emu", "--port", "0", "--d1", "--fps", "30", "--no-audio",
                  camera, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        char line[256] = {};
        const bool ok = out && std::fgets(line, sizeof line, out);
        if (out)
            std::fclose(out);
        const char* colon = ok ? std::strrchr(line, ':') : nullptr;
        port = colon ? std::atoi(colon + 1) : 0;
        return port > 0;
    }
    ~EmulatorProcess()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Runs the UI thread's event loop as the program does: blocked until events come.
void Pump(std::chrono::milliseconds d)
{
    QEventLoop loop;
    QTimer::singleShot(int(d.count()), &loop, &QEventLoop::quit);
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

void BM_EndToEnd(benchmark::State& state, bool yuv, emu::ClipTexture texture)
{
    av_log_set_level(AV_LOG_ERROR);
    EmulatorProcess emu;
    if (!emu.Start(texture)) {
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
    double cpu = 0, wall = 0, ui = 0;
    long fed = 0, updated = 0;
    for (auto _ : state) {
        // The emulator encodes its clips before it streams: allow for that.
        if (!PumpUntil([&] { return display->LayoutSnapshot().DrawnMask() == 0xFFFF; }, std::chrono::seconds(120))) {
            state.SkipWithError("not every channel drew a picture");
            break;
        }
        Pump(std::chrono::seconds(1)); // settle
        std::array<long, kChannels> fed0{}, updated0{};
        {
            std::lock_guard<std::mutex> lock(shared.stats.m);
            fed0 = shared.stats.fed;
            updated0 = shared.stats.updated;
            shared.stats.recording = true;
        }
        const double c0 = CpuSeconds(), u0 = ThreadCpuSeconds();
        const auto w0 = Clock::now();
        Pump(std::chrono::seconds(g_seconds));
        cpu += CpuSeconds() - c0;
        ui += ThreadCpuSeconds() - u0;
        wall += std::chrono::duration<double>(Clock::now() - w0).count();
        std::array<long, kChannels> fed1{};
        {
            std::lock_guard<std::mutex> lock(shared.stats.m);
            shared.stats.recording = false;
            fed1 = shared.stats.fed;
        }
        // Frames still on their way when the window closed are not lost:
        // give them a moment to reach their tiles.
        PumpUntil(
            [&] {
                std::lock_guard<std::mutex> lock(shared.stats.m);
                for (int ch = 0; ch < kChannels; ++ch)
                    if (shared.stats.updated[ch] < fed1[ch])
                        return false;
                return true;
            },
            std::chrono::seconds(2));
        std::lock_guard<std::mutex> lock(shared.stats.m);
        for (int ch = 0; ch < kChannels; ++ch) {
            fed += fed1[ch] - fed0[ch];
            updated += std::min(shared.stats.updated[ch], fed1[ch]) - updated0[ch];
        }
    }
    client->DestroyWindow();
    client.reset();
    shared.client = nullptr;

    std::vector<double> lat;
    {
        std::lock_guard<std::mutex> lock(shared.stats.m);
        lat = shared.stats.latencyMs;
        r.unpainted = shared.stats.unpainted;
    }
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double p) { return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, std::size_t(p * double(lat.size())))]; };
    r.cpuMsPerS = wall > 0 ? cpu * 1000.0 / wall : 0;
    r.latP50 = pct(0.5);
    r.latP99 = pct(0.99);
    r.lost = std::max(0L, fed - updated);
    r.valid = wall > 0;
    g_results[std::string(yuv ? "yuv/" : "rgb/") + TextureName(texture)].push_back(r);
    state.counters["cpu_ms_per_s"] = r.cpuMsPerS;
    state.counters["lat_p50_ms"] = r.latP50;
    state.counters["lat_p99_ms"] = r.latP99;
    state.counters["fps_in"] = wall > 0 ? double(fed) / wall : 0;
    state.counters["lost"] = double(r.lost);
    state.counters["unpainted"] = double(r.unpainted);
    state.counters["ui_ms_per_s"] = wall > 0 ? ui * 1000.0 / wall : 0;
    state.counters["update_us"] = g_updates ? double(g_updateNs) / 1000.0 / double(g_updates) : 0.0;
    g_updateNs = 0;
    g_updates = 0;
    shared.display = nullptr;
    shared.netView.reset();
    delete display;
}

void PrintReport()
{
    std::printf("\nLive view, %d x D1 at %d fps, %d s measured per run, %s, %s\n", kChannels, kFps, g_seconds,
                g_cores > 0 ? (std::to_string(g_cores) + " cores").c_str() : "all cores",
                g_repeat > 1 ? ("median of " + std::to_string(g_repeat) + " runs, lost summed").c_str() : "one run");
    std::printf("plain  = libavcodec decoding the 16 streams one picture after the other in one thread, as fast as it goes;\n"
                "paced  = the same, each picture when it falls due (as live video comes), one thread per channel (as the client);\n"
                "paced1 = the same paced decoding in one thread taking every channel's picture in turn\n");
    std::printf("%-8s %-5s %12s %8s %8s %8s %7s %7s %6s %10s %8s %8s\n", "texture", "path", "client ms/s", "plain",
                "paced", "paced1", "/plain", "/paced", "lost", "unpainted", "p50 ms", "p99 ms");
    for (const char* texture : {"clean", "camera"}) {
        const double plain = Median(std::string("plain/") + texture).cpuMsPerS;
        const double paced = Median(std::string("paced/") + texture).cpuMsPerS;
        const double paced1 = Median(std::string("paced1/") + texture).cpuMsPerS;
        for (const char* path : {"yuv", "rgb"}) {
            const std::string key = std::string(path) + "/" + texture;
            const Result r = Median(key);
            if (!r.valid)
                continue;
            long lost = 0;
            for (const Result& run : g_results[key])
                lost += run.lost;
            std::printf("%-8s %-5s %12.1f %8.1f %8.1f %8.1f %7.2f %7.2f %6ld %10ld %8.1f %8.1f\n", texture, path,
                        r.cpuMsPerS, plain, paced, paced1, plain > 0 ? r.cpuMsPerS / plain : 0.0,
                        paced > 0 ? r.cpuMsPerS / paced : 0.0, lost, r.unpainted, r.latP50, r.latP99);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Our own flags first; the rest go to the benchmark library.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            g_seconds = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--cores=", 8) == 0)
            g_cores = std::max(0, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--repeat=", 9) == 0)
            g_repeat = std::max(1, std::atoi(argv[i] + 9));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    PinToCores(g_cores);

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
            for (bool yuv : {true, false})
                benchmark::RegisterBenchmark(("EndToEnd/" + std::string(yuv ? "yuv/" : "rgb/") + t).c_str(),
                                             BM_EndToEnd, yuv, texture)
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
