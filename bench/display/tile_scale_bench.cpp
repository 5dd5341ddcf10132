// The cost of turning one decoded D1 picture into a live-view tile picture
// (a 4 x 4 page: about 201 x 135 pixels), by way and by part:
//  - Tile/<fields>: CTileScaler as the display runs it, for a picture shown
//    as one field doubled (de-interlacing on) and as both fields woven;
//  - TileCold: field_doubled with the picture out of the caches;
//  - TileRgb: the same for a picture on the packed RGB path;
//  - PlanePass: the first pass alone (one field, planar YUV, cropped) as the
//    tile scaler runs it, our own bilinear plane by plane;
//  - Pass/<filter>: the same pass with libswscale's filters at the tile's
//    exact size, for comparison;
//  - Convert: the second pass alone (tile-sized planar YUV to 32-bit pixels);
//  - OnePass: libswscale scaling straight into 32-bit pixels.
// The picture is a real decoded camera-like picture, decoded once. Run by
// hand; the machine is shared, so compare ways within one run and use
// --benchmark_repetitions with the minimum.
#include "TestVideo.h"
#include "media/ColorConvert.h"
#include "video/DisplayPicture.h"
#include "video/PlaneScaler.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 704, kHeight = 480, kTileW = 201, kTileH = 135;

// One decoded picture, kept for the process.
struct Decoded {
    AVFrame* frame = nullptr;
    Decoded()
    {
        av_log_set_level(AV_LOG_ERROR);
        const auto clip = emu::GetChannelClip(0, kWidth, kHeight, 30, 2, emu::ClipTexture::Camera);
        if (!clip || clip->frames.empty())
            return;
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* c = avcodec_alloc_context3(codec);
        c->thread_count = 1;
        c->flags |= AV_CODEC_FLAG_LOW_DELAY;
        avcodec_open2(c, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        frame = av_frame_alloc();
        for (const auto& f : clip->frames) {
            std::vector<std::uint8_t> padded(f.bytes.begin(), f.bytes.end());
            padded.resize(f.bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            pkt->data = padded.data();
            pkt->size = int(f.bytes.size());
            avcodec_send_packet(c, pkt);
            if (avcodec_receive_frame(c, frame) == 0)
                break;
        }
        av_packet_free(&pkt);
        avcodec_free_context(&c);
        if (frame->width != kWidth || frame->height != kHeight)
            av_frame_free(&frame);
    }
    PictureView View() const
    {
        const std::uint8_t* planes[3] = {frame->data[0], frame->data[1], frame->data[2]};
        const int strides[3] = {frame->linesize[0], frame->linesize[1], frame->linesize[2]};
        PictureView v = ViewOfInterleaved(planes, strides, kWidth, kHeight, 0);
        v.path = PictureKind::Yuv;
        return v;
    }
};

const Decoded& Picture()
{
    static const Decoded d;
    return d;
}

void BM_Tile(benchmark::State& state, FieldShow fields)
{
    if (!Picture().frame) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    CTileScaler scaler;
    QImage out;
    const PictureView v = Picture().View();
    for (auto _ : state)
        benchmark::DoNotOptimize(scaler.Scale(v, fields, kTileW, kTileH, QImage::Format_RGB32, out));
}

// The same with the picture out of the caches, as the live view meets it
// (sixteen decoders' pictures and references pass through them between two
// pictures of one channel): copies of it, more than the caches hold, taken
// in turn.
void BM_TileCold(benchmark::State& state)
{
    if (!Picture().frame) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    const AVFrame* f = Picture().frame;
    constexpr int kCopies = 64;
    const std::size_t luma = std::size_t(f->linesize[0]) * kHeight, chroma = std::size_t(f->linesize[1]) * kHeight / 2;
    std::vector<std::vector<std::uint8_t>> copies(kCopies);
    std::vector<PictureView> views;
    for (auto& c : copies) {
        c.resize(luma + 2 * chroma);
        std::memcpy(c.data(), f->data[0], luma);
        std::memcpy(c.data() + luma, f->data[1], chroma);
        std::memcpy(c.data() + luma + chroma, f->data[2], chroma);
        const std::uint8_t* planes[3] = {c.data(), c.data() + luma, c.data() + luma + chroma};
        const int strides[3] = {f->linesize[0], f->linesize[1], f->linesize[2]};
        PictureView v = ViewOfInterleaved(planes, strides, kWidth, kHeight, 0);
        v.path = PictureKind::Yuv;
        views.push_back(v);
    }
    CTileScaler scaler;
    QImage out;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            scaler.Scale(views[i], FieldShow::FirstFieldDoubled, kTileW, kTileH, QImage::Format_RGB32, out));
        i = (i + 1) % views.size();
    }
}

// One field of the picture, cropped as the tile shows it.
struct FieldSource {
    const std::uint8_t* data[4] = {};
    int stride[4] = {};
    int w = 0, h = 0;
};
FieldSource FirstField()
{
    const PictureView v = Picture().View();
    const PictureCrop crop = CropFor(kWidth, kHeight, true);
    FieldSource s;
    for (int p = 0; p < 3; ++p) {
        const int top = p == 0 ? crop.top / 2 : crop.top / 4;
        const int left = p == 0 ? crop.left : crop.left / 2;
        s.data[p] = v.field[0][p] + std::ptrdiff_t(top) * v.fieldStride[p] + left;
        s.stride[p] = v.fieldStride[p];
    }
    s.w = kWidth - crop.left - crop.right;
    s.h = kHeight / 2 - (crop.top + crop.bottom) / 2;
    return s;
}

// Tile-sized planar YUV, lines padded to 64 bytes.
struct TilePlanes {
    std::vector<std::uint8_t> bytes;
    std::uint8_t* data[4] = {};
    int stride[4] = {};
    explicit TilePlanes(int h = kTileH + 1)
    {
        const int ys = (kTileW + 63) & ~63, cs = ((kTileW + 1) / 2 + 63) & ~63;
        bytes.assign(std::size_t(ys) * h + 2 * std::size_t(cs) * (h / 2) + 256, 128);
        data[0] = bytes.data();
        data[1] = data[0] + std::size_t(ys) * h;
        data[2] = data[1] + std::size_t(cs) * (h / 2);
        stride[0] = ys;
        stride[1] = stride[2] = cs;
    }
};

void BM_Pass(benchmark::State& state, int flags)
{
    if (!Picture().frame) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    const FieldSource s = FirstField();
    TilePlanes t;
    SwsContext* ctx = sws_getContext(s.w, s.h, AV_PIX_FMT_YUV420P, kTileW, kTileH, AV_PIX_FMT_YUV420P, flags, nullptr,
                                     nullptr, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(sws_scale(ctx, s.data, s.stride, 0, s.h, t.data, t.stride));
    sws_freeContext(ctx);
}

// The first pass with other sizes: `dstW` x `dstH` from the field's
// `srcW` first columns (0: all), to see what each direction costs.
void BM_PassSized(benchmark::State& state, int srcW, int dstW, int dstH)
{
    if (!Picture().frame) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    const FieldSource s = FirstField();
    const int w = srcW > 0 ? srcW : s.w;
    TilePlanes t(s.h + 2);
    std::vector<std::uint8_t> wide(std::size_t(768) * (s.h + 2) * 2);
    std::uint8_t* dst[4] = {t.data[0], t.data[1], t.data[2]};
    int dstStride[4] = {t.stride[0], t.stride[1], t.stride[2]};
    if (dstW > kTileW) {
        dst[0] = wide.data();
        dst[1] = dst[0] + 768 * std::size_t(s.h + 2);
        dst[2] = dst[1] + 384 * std::size_t(s.h + 2) / 2;
        dstStride[0] = 768;
        dstStride[1] = dstStride[2] = 384;
    }
    SwsContext* ctx = sws_getContext(w, s.h, AV_PIX_FMT_YUV420P, dstW, dstH, AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR,
                                     nullptr, nullptr, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(sws_scale(ctx, s.data, s.stride, 0, s.h, dst, dstStride));
    sws_freeContext(ctx);
}

void BM_TileRgb(benchmark::State& state)
{
    if (!Picture().frame) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    const AVFrame* f = Picture().frame;
    std::vector<std::uint8_t> bgr(RgbPictureBytes(kWidth, kHeight));
    ConvertYV12ToBGR24(bgr.data(), kWidth, f->data[0], f->data[1], f->data[2], f->linesize[0], f->linesize[1], kWidth,
                       kHeight);
    const PictureView v = ViewOfBuffer(bgr.data(), kWidth, kHeight, PictureKind::Rgb);
    CTileScaler scaler;
    QImage out;
    for (auto _ : state)
        benchmark::DoNotOptimize(scaler.Scale(v, FieldShow::SecondFieldDoubled, kTileW, kTileH, QImage::Format_RGB32, out));
}

void BM_PlanePass(benchmark::State& state)
{
    if (!Picture().frame) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    const FieldSource s = FirstField();
    TilePlanes t;
    CPlaneScaler luma, chroma;
    for (auto _ : state) {
        luma.Scale(s.data[0], s.stride[0], s.w, s.h, t.data[0], t.stride[0], kTileW, kTileH);
        for (int p = 1; p < 3; ++p)
            chroma.Scale(s.data[p], s.stride[p], (s.w + 1) / 2, (s.h + 1) / 2, t.data[p], t.stride[p],
                         (kTileW + 1) / 2, (kTileH + 1) / 2);
        benchmark::ClobberMemory();
    }
}

void BM_Convert(benchmark::State& state)
{
    TilePlanes t;
    const int bpl = TileBytesPerLine(kTileW);
    std::vector<std::uint8_t> out(std::size_t(bpl) * (kTileH + 2) + 256);
    std::uint8_t* dst[4] = {out.data()};
    int dstStride[4] = {bpl};
    SwsContext* ctx = sws_getContext(kTileW, kTileH + 1, AV_PIX_FMT_YUV420P, kTileW, kTileH + 1, AV_PIX_FMT_RGB32,
                                     SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(sws_scale(ctx, t.data, t.stride, 0, kTileH + 1, dst, dstStride));
    sws_freeContext(ctx);
}

void BM_OnePass(benchmark::State& state)
{
    if (!Picture().frame) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    const FieldSource s = FirstField();
    const int bpl = TileBytesPerLine(kTileW);
    std::vector<std::uint8_t> out(std::size_t(bpl) * (kTileH + 2) + 256);
    std::uint8_t* dst[4] = {out.data()};
    int dstStride[4] = {bpl};
    SwsContext* ctx = sws_getContext(s.w, s.h, AV_PIX_FMT_YUV420P, kTileW, kTileH, AV_PIX_FMT_RGB32,
                                     SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(sws_scale(ctx, s.data, s.stride, 0, s.h, dst, dstStride));
    sws_freeContext(ctx);
}

} // namespace

BENCHMARK_CAPTURE(BM_Tile, field_doubled, FieldShow::FirstFieldDoubled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Tile, woven, FieldShow::Woven)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileRgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanePass)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pass, fast_bilinear, SWS_FAST_BILINEAR)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pass, bilinear, SWS_BILINEAR)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pass, area, SWS_AREA)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pass, point, SWS_POINT)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PassSized, across_only, 0, kTileW, 228)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PassSized, down_only, 0, 698, kTileH)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PassSized, from_352, 352, kTileW, kTileH)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PassSized, to_208, 0, 208, kTileH)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PassSized, copy, 0, 698, 228)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Convert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OnePass)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
