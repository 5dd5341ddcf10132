// Decoding the emulator's sixteen D1 channels, one second (30 pictures) of
// each per iteration, single-threaded:
//  - Plain: libavcodec alone, one thread per decoder, pictures dropped.
//  - Library: through the decoder library (field stacking, and the colour
//    conversion for RGB24) into a picture buffer.
//  - Path: the library plus the preparation the display needs before drawing
//    (RGB24: turned bottom-up with the fields woven, then line-doubled; YUV:
//    fields woven).
// The counter channel_s is channel-seconds decoded per CPU second; its inverse
// is the CPU cost of one channel-second.
#include "TestVideo.h"
#include "video/DecoderLibrary.h"
#include "video/DisplayPicture.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kChannels = 16;
constexpr int kFps = 30;
constexpr int kWidth = 704;
constexpr int kHeight = 480;

// Builds the sixteen channel clips on the first call only, in a function-local static, so every
// benchmark shares one encoding and none of it falls inside a timed loop. The loops below read
// frames 0 to kFps-1 of each clip.
const std::vector<std::shared_ptr<const emu::EncodedClip>>& Clips()
{
    static const auto clips = [] {
        // Set before the encoding runs, so only errors are printed.
        av_log_set_level(AV_LOG_ERROR);
        std::vector<std::shared_ptr<const emu::EncodedClip>> v;
        for (int ch = 0; ch < kChannels; ++ch)
            v.push_back(emu::GetChannelClip(ch, kWidth, kHeight, kFps, kFps));
        return v;
    }();
    return clips;
}

// Skips the benchmark with a message when any channel's clip is missing or holds no frame.
bool HaveClips(benchmark::State& state)
{
    for (const auto& c : Clips())
        if (!c || c->frames.empty()) {
            state.SkipWithError("no H.264 encoder for the emulator's clips");
            return false;
        }
    return true;
}

void Report(benchmark::State& state)
{
    // Each iteration decodes one second of all sixteen channels, so 10 iterations give 160
    // channel-seconds. As a rate this is divided by the measured time: 160 in 2 s gives channel_s
    // = 80. Items are pictures: 160 × 30 = 4800.
    const double channelSeconds = double(kChannels) * double(state.iterations());
    state.counters["channel_s"] = benchmark::Counter(channelSeconds, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(std::int64_t(channelSeconds * kFps));
}

void BM_PlainLibavcodec(benchmark::State& state)
{
    if (!HaveClips(state))
        return;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::array<AVCodecContext*, kChannels> ctx{};
    for (auto& c : ctx) {
        c = avcodec_alloc_context3(codec);
        // One thread per decoder keeps the measured CPU to the decoding alone.
        c->thread_count = 1;
        avcodec_open2(c, codec, nullptr);
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::uint8_t> padded;
    for (auto _ : state) {
        // Picture i of every channel comes before picture i+1 of any, interleaving the channels as
        // a live feed would.
        for (int i = 0; i < kFps; ++i)
            for (int ch = 0; ch < kChannels; ++ch) {
                const auto& f = Clips()[std::size_t(ch)]->frames[std::size_t(i)];
                // libavcodec reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past a packet's data,
                // so the bytes are copied into a buffer that is zero-filled beyond them. The
                // packet's size excludes the padding.
                padded.assign(f.bytes.begin(), f.bytes.end());
                padded.resize(f.bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
                pkt->data = padded.data();
                pkt->size = int(f.bytes.size());
                avcodec_send_packet(ctx[std::size_t(ch)], pkt);
                // Takes every picture the decoder has ready and releases it at once, so no picture
                // is kept.
                while (avcodec_receive_frame(ctx[std::size_t(ch)], frame) == 0)
                    av_frame_unref(frame);
            }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    for (auto& c : ctx)
        avcodec_free_context(&c);
    Report(state);
}

void RunLibrary(benchmark::State& state, int format, bool prepare)
{
    if (!HaveClips(state))
        return;
    DecoderLibrary lib;
    if (!lib.Load()) {
        state.SkipWithError("libH264_D1.so not found beside the benchmark");
        return;
    }
    const DecoderFunctions* f = lib.Functions();
    // Each channel's context is a plain byte block. Its settings are 32-bit words written at their
    // word index × 4 before Init reads them.
    std::array<std::array<unsigned char, H264DEC_CONTEXT_BYTES>, kChannels> ctx{};
    for (auto& c : ctx) {
        const std::uint32_t one = 1, fmt = std::uint32_t(format), w = kWidth, h = kHeight;
        std::memcpy(c.data() + 4 * H264DEC_WORD_SETTING, &one, 4);
        std::memcpy(c.data() + 4 * H264DEC_WORD_FORMAT, &fmt, 4);
        std::memcpy(c.data() + 4 * H264DEC_WORD_EXPECT_WIDTH, &w, 4);
        std::memcpy(c.data() + 4 * H264DEC_WORD_EXPECT_HEIGHT, &h, 4);
        f->Init(c.data());
    }
    // One output picture buffer per channel. The scratch buffer is shared by every channel's flip
    // or weave and is reused across pictures.
    std::vector<std::vector<std::uint8_t>> buffers(kChannels, std::vector<std::uint8_t>(H264DEC_OUTPUT_BYTES));
    std::vector<std::uint8_t> scratch;
    int pictures = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFps; ++i)
            for (int ch = 0; ch < kChannels; ++ch) {
                const auto& fr = Clips()[std::size_t(ch)]->frames[std::size_t(i)];
                std::uint8_t* out = buffers[std::size_t(ch)].data();
                // A non-zero result means no picture for this packet. Such a picture is neither
                // counted nor prepared.
                if (f->GetOneFrame(ctx[std::size_t(ch)].data(), fr.bytes.data(), int(fr.bytes.size()), out) != 0)
                    continue;
                ++pictures;
                if (!prepare)
                    continue;
                // RGB24 is flipped with its fields woven, then line-doubled in place. YUV only
                // needs its fields woven.
                if (format == H264DEC_FORMAT_RGB24) {
                    FlipRgbPicture(out, kWidth, kHeight, scratch);
                    DoubleFieldLines(out, kWidth, kHeight);
                } else {
                    WeaveYuvPicture(out, kWidth, kHeight, true, scratch);
                }
            }
    }
    for (auto& c : ctx)
        f->Uninit(c.data());
    // The library loaded but decoded nothing, so the run is marked as failed.
    if (pictures == 0)
        state.SkipWithError("the library gave no picture");
    Report(state);
}

// range(0) carries the output format given by Arg at registration.
void BM_Library(benchmark::State& state) { RunLibrary(state, int(state.range(0)), false); }
void BM_Path(benchmark::State& state) { RunLibrary(state, int(state.range(0)), true); }

} // namespace

BENCHMARK(BM_PlainLibavcodec)->Unit(benchmark::kMillisecond);
// Each library benchmark runs once per output format, YUV420 first.
BENCHMARK(BM_Library)->Arg(H264DEC_FORMAT_YUV420)->Arg(H264DEC_FORMAT_RGB24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Path)->Arg(H264DEC_FORMAT_YUV420)->Arg(H264DEC_FORMAT_RGB24)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
