// Frames per second of the watermark check on marked 704x480 baseline
// streams, and of a single-threaded libavcodec decode of the same streams.
// The check must cost well under a decode: it reconstructs no picture. The
// last line gives, for each stream, how many times faster the check is.
//
// The verifier prints a line per NAL unit on standard output, so the results
// go to standard error.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "watermark/watermark.h"
#include "wk_av.h"
#include "wk_embed.h"

namespace {

// Two 704x480 streams of 60 frames: a recorder-like camera scene, and a busy
// texture whose bitrate makes entropy decoding dominate both sides.
std::vector<std::vector<uint8_t>> make_stream(bool scene)
{
    wktest::EncodeOptions o;
    o.width = 704;
    o.height = 480;
    o.frames = 60;
    o.gop = 30;
    // The scene at a recorder-like 4 kB per frame (1 Mbit/s at 30 frames per
    // second); the texture at over 100 kB per frame.
    o.qp = scene ? 22 : 26;
    o.camera_scene = scene;
    return wktest::embed_watermark(wktest::encode_x264(o), kWkKeyWord);
}

const std::vector<std::vector<uint8_t>>& stream(int kind)
{
    static const std::vector<std::vector<uint8_t>> scene = make_stream(true);
    static const std::vector<std::vector<uint8_t>> texture = make_stream(false);
    return kind == 0 ? scene : texture;
}

void report_size(benchmark::State& state, const std::vector<std::vector<uint8_t>>& units)
{
    size_t bytes = 0;
    for (const auto& u : units)
        bytes += u.size();
    state.counters["kB_per_frame"] = units.empty() ? 0.0 : double(bytes) / 1024.0 / double(units.size());
}

void BM_WatermarkCheck(benchmark::State& state)
{
    const auto& units = stream(static_cast<int>(state.range(0)));
    if (units.empty()) {
        state.SkipWithError("libx264 encoder not available");
        return;
    }
    void* handle = nullptr;
    h264_wk_entry(WK_MODE_OPEN, nullptr, &handle);
    WatermarkContext ctx{};
    WkDecodeParams params{};
    int64_t frames = 0, mismatches = 0;
    for (auto _ : state) {
        for (const auto& au : units) {
            ctx.enabled = 1;
            ctx.key_word = kWkKeyWord;
            ctx.slice_period = 1;
            ctx.intra_option = 1;
            ctx.frame_ready = 0;
            ctx.mismatch_bitmap = nullptr;
            ctx.hash_group = nullptr;
            ctx.mb_marks = nullptr;
            params.size = static_cast<int32_t>(au.size());
            params.data = au.data();
            params.context = &ctx;
            h264_wk_entry(WK_MODE_DECODE, handle, &params);
            mismatches += ctx.mismatch_count;
            free_wk(ctx.mismatch_bitmap);
            free_wk(ctx.hash_group);
            free_wk(ctx.mb_marks);
            ++frames;
        }
    }
    h264_wk_entry(WK_MODE_CLOSE, handle, nullptr);
    state.SetItemsProcessed(frames);
    state.counters["mismatches"] = static_cast<double>(mismatches);
    report_size(state, units);
}
// Argument 0: camera scene, 1: busy texture.
BENCHMARK(BM_WatermarkCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LibavcodecDecode(benchmark::State& state)
{
    const auto& units = stream(static_cast<int>(state.range(0)));
    if (units.empty()) {
        state.SkipWithError("libx264 encoder not available");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* c = avcodec_alloc_context3(codec);
        c->thread_count = 1;
        avcodec_open2(c, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        for (const auto& au : units) {
            av_new_packet(pkt, static_cast<int>(au.size()));
            std::memcpy(pkt->data, au.data(), au.size());
            avcodec_send_packet(c, pkt);
            av_packet_unref(pkt);
            while (avcodec_receive_frame(c, f) == 0) {
                ++frames;
                av_frame_unref(f);
            }
        }
        avcodec_send_packet(c, nullptr);
        while (avcodec_receive_frame(c, f) == 0) {
            ++frames;
            av_frame_unref(f);
        }
        av_frame_free(&f);
        av_packet_free(&pkt);
        avcodec_free_context(&c);
    }
    state.SetItemsProcessed(frames);
    report_size(state, units);
}
BENCHMARK(BM_LibavcodecDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The console report, plus the frames per second of every run by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            const auto it = run.counters.find("items_per_second");
            if (!run.error_occurred && it != run.counters.end())
                fps_[run.benchmark_name()] = it->second;
        }
    }

    // "check / decode: camera scene 4.9x, busy texture 2.1x"
    void PrintRatios(std::ostream& out) const
    {
        const char* names[2] = {"camera scene", "busy texture"};
        std::string line;
        for (int kind = 0; kind < 2; ++kind) {
            const auto check = fps_.find("BM_WatermarkCheck/" + std::to_string(kind));
            const auto decode = fps_.find("BM_LibavcodecDecode/" + std::to_string(kind));
            if (check == fps_.end() || decode == fps_.end() || decode->second <= 0)
                continue;
            char part[64];
            std::snprintf(part, sizeof part, "%s%s %.2fx", line.empty() ? "" : ", ", names[kind],
                          check->second / decode->second);
            line += part;
        }
        if (!line.empty())
            out << "watermark check speed / decode speed: " << line << "\n";
    }

private:
    std::map<std::string, double> fps_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    RatioReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(std::cerr);
    benchmark::Shutdown();
    return 0;
}
