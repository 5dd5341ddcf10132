// Live view end to end, sixteen D1 channels at 30 pictures a second:
//  - PlainDecode: libavcodec alone decoding the same sixteen streams (one
//    video second per iteration), the baseline of the client's cost.
//  - EndToEnd/1 (YUV path) and /0 (RGB path): the emulator runs as a child
//    process; this process runs the real connection, sixteen channel decoders
//    and the display window (offscreen) for a few seconds of video.
// Counters: cpu_ms_per_s = this process's CPU milliseconds per second of video;
// lat_med_ms / lat_p99_ms = from a frame's arrival at its decoder's queue to
// the paint of its tile; lost = frames that arrived but were never drawn.
#include "TestVideo.h"
#include "core/MediaAdapters.h"
#include "net/NetClient.h"
#include "video/ChannelDecoder.h"
#include "support/LiveDecoderHost.h"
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

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChannels = 16, kFps = 30, kWidth = 704, kHeight = 480;

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_PlainDecode(benchmark::State& state)
{
    av_log_set_level(AV_LOG_ERROR);
    std::vector<std::shared_ptr<const emu::EncodedClip>> clips;
    for (int ch = 0; ch < kChannels; ++ch) {
        clips.push_back(emu::GetChannelClip(ch, kWidth, kHeight, kFps, kFps));
        if (!clips.back() || clips.back()->frames.size() < std::size_t(kFps)) {
            state.SkipWithError("no H.264 encoder");
            return;
        }
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::array<AVCodecContext*, kChannels> ctx{};
    for (auto& c : ctx) {
        c = avcodec_alloc_context3(codec);
        c->thread_count = 1;
        avcodec_open2(c, codec, nullptr);
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::uint8_t> padded;
    double cpu = 0;
    for (auto _ : state) {
        const double c0 = CpuSeconds();
        for (int i = 0; i < kFps; ++i)
            for (int ch = 0; ch < kChannels; ++ch) {
                const auto& f = clips[std::size_t(ch)]->frames[std::size_t(i)];
                padded.assign(f.bytes.begin(), f.bytes.end());
                padded.resize(f.bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
                pkt->data = padded.data();
                pkt->size = int(f.bytes.size());
                avcodec_send_packet(ctx[std::size_t(ch)], pkt);
                while (avcodec_receive_frame(ctx[std::size_t(ch)], frame) == 0)
                    av_frame_unref(frame);
            }
        cpu += CpuSeconds() - c0;
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    for (auto& c : ctx)
        avcodec_free_context(&c);
    state.counters["cpu_ms_per_s"] = cpu * 1000.0 / double(state.iterations());
}

// ---- end to end

struct Stats {
    std::mutex m;
    std::array<std::deque<Clock::time_point>, kChannels> arrivals;
    std::array<std::optional<Clock::time_point>, kChannels> drawnArrival;
    std::array<long, kChannels> fed{}, drawn{};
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

// The display window, noting which arrival each drawn picture belongs to and
// when its tile is painted.
class TimedDisplay : public CDisplayDlg {
public:
    TimedDisplay(DisplayHost* host, Stats& s) : CDisplayDlg(host), m_s(s) {}
    void DrawChannel(int channel) override
    {
        if (channel >= 0 && channel < kChannels) {
            std::lock_guard<std::mutex> lock(m_s.m);
            if (!m_s.arrivals[channel].empty()) {
                m_s.drawnArrival[channel] = m_s.arrivals[channel].front();
                m_s.arrivals[channel].pop_front();
            }
            ++m_s.drawn[channel];
        }
        CDisplayDlg::DrawChannel(channel);
    }

protected:
    void OnPaint(platform::Dc& dc) override
    {
        CDisplayDlg::OnPaint(dc);
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(m_s.m);
        for (auto& a : m_s.drawnArrival)
            if (a) {
                if (m_s.recording)
                    m_s.latencyMs.push_back(std::chrono::duration<double, std::milli>(now - *a).count());
                a.reset();
            }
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
        st.live = m_s.client && m_s.client->m_bLive.load();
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

// The emulator as a child process, so its CPU is not counted as the client's.
struct EmulatorProcess {
    pid_t pid = -1;
    int port = 0;
    bool Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            execl("./kelm-recorder-emu", "kelm-recorder-emu", "--port", "0", "--d1", "--fps", "30", "--no-audio",
                  static_cast<char*>(nullptr));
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

void BM_EndToEnd(benchmark::State& state)
{
    const bool yuv = state.range(0) != 0;
    const int seconds = 5;
    av_log_set_level(AV_LOG_ERROR);
    EmulatorProcess emu;
    if (!emu.Start()) {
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

    double cpu = 0, wall = 0;
    long fed = 0, drawn = 0;
    for (auto _ : state) {
        if (!PumpUntil([&] { return display->LayoutSnapshot().DrawnMask() == 0xFFFF; }, std::chrono::seconds(30))) {
            state.SkipWithError("not every channel drew a picture");
            break;
        }
        Pump(std::chrono::seconds(1)); // settle
        std::array<long, kChannels> fed0{}, drawn0{};
        {
            std::lock_guard<std::mutex> lock(shared.stats.m);
            fed0 = shared.stats.fed;
            drawn0 = shared.stats.drawn;
            shared.stats.recording = true;
        }
        const double c0 = CpuSeconds();
        const auto w0 = Clock::now();
        Pump(std::chrono::seconds(seconds));
        cpu += CpuSeconds() - c0;
        wall += std::chrono::duration<double>(Clock::now() - w0).count();
        std::lock_guard<std::mutex> lock(shared.stats.m);
        shared.stats.recording = false;
        for (int ch = 0; ch < kChannels; ++ch) {
            fed += shared.stats.fed[ch] - fed0[ch];
            drawn += shared.stats.drawn[ch] - drawn0[ch];
        }
    }
    client->DestroyWindow();
    client.reset();
    shared.client = nullptr;

    std::vector<double> lat;
    {
        std::lock_guard<std::mutex> lock(shared.stats.m);
        lat = shared.stats.latencyMs;
    }
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double p) { return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, std::size_t(p * double(lat.size())))]; };
    state.counters["cpu_ms_per_s"] = wall > 0 ? cpu * 1000.0 / wall : 0;
    state.counters["lat_med_ms"] = pct(0.5);
    state.counters["lat_p99_ms"] = pct(0.99);
    state.counters["fps_in"] = wall > 0 ? double(fed) / wall : 0;
    state.counters["fps_drawn"] = wall > 0 ? double(drawn) / wall : 0;
    state.counters["lost"] = double(std::max(0L, fed - drawn));
    shared.display = nullptr;
    shared.netView.reset();
    delete display;
}

} // namespace

BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EndToEnd)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
