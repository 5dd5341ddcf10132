/*
 * Test helpers around libavcodec: encode_x264 turns synthetic 4:2:0 pictures into baseline Annex B
 * packets through libx264, decode_strict feeds packets to the built-in H.264 decoder with strict
 * error checks and counts pictures and errors, and psnr compares two luma planes. Both codec paths
 * send each frame or packet, drain the output, and finish with a null flush. decode_strict shares
 * the atomic g_av_errors with the log callback it installs during the decode and restores the
 * default callback afterwards.
 */
#include "wk_av.h"

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace wktest {

namespace {

// Reset at the start of each decode_strict and added to its errors; the callback is process-wide,
// so any message logged at error level during a decode counts.
std::atomic<int> g_av_errors{0};

void count_errors(void*, int level, const char*, va_list)
{
    // Lower log levels are more severe, so this counts errors, fatal errors and panics, but not
    // warnings.
    if (level <= AV_LOG_ERROR)
        ++g_av_errors;
}

// A moving pattern with texture, so every macroblock type shows up.
void fill_frame(AVFrame* f, int n)
{
    // XORed ramps, 16x16 blocks raised by 60 in a checkerboard, and a sine ripple of 40; n shifts
    // all three, so each frame moves. At n 0, x 16, y 0: 112 + 60 + 27 = 199.
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) {
            const int v = ((x + 3 * n) * 7 ^ (y + n) * 5) + ((x / 16 + y / 16 + n) & 1) * 60 +
                          static_cast<int>(40 * std::sin((x + y + 5 * n) * 0.15));
            f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>(v & 255);
        }
    // In YUV420P the chroma planes are half size in both directions.
    for (int y = 0; y < f->height / 2; ++y)
        for (int x = 0; x < f->width / 2; ++x) {
            f->data[1][y * f->linesize[1] + x] = static_cast<uint8_t>(128 + ((x + n) % 32) - 16);
            f->data[2][y * f->linesize[2] + x] = static_cast<uint8_t>(128 + ((y * 3 + n) % 40) - 20);
        }
}

// What a fixed camera sees: a lit background, a few moving objects and a
// little sensor noise.
void fill_scene(AVFrame* f, int n)
{
    // A linear congruential generator seeded per frame; (noise >> 27) & 7 minus 3 adds -3..4 to
    // each sample before clamping to 0..255.
    uint32_t noise = 0x12345u + static_cast<uint32_t>(n) * 7919u;
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) {
            int v = 60 + (x * 90) / f->width + (y * 60) / f->height;
            const int cx = (40 + 6 * n) % f->width, cy = f->height / 3;
            // A disc of radius 30 (900 is 30 squared) at a third of the height, moving 6 pixels
            // right per frame.
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 900)
                v = 200;
            // A 60-pixel-wide bar in the lower half whose right edge moves 4 pixels left per
            // frame, striped 30 or 62 every 8 rows; at width 176 and n 10 it covers x 77..135.
            if (x > (f->width - 4 * n % f->width) - 60 && x < (f->width - 4 * n % f->width) && y > f->height / 2)
                v = 30 + (y & 8) * 4;
            noise = noise * 1664525u + 1013904223u;
            v += static_cast<int>((noise >> 27) & 7) - 3;
            f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    for (int y = 0; y < f->height / 2; ++y)
        for (int x = 0; x < f->width / 2; ++x) {
            f->data[1][y * f->linesize[1] + x] = static_cast<uint8_t>(120 + x * 16 / f->width);
            f->data[2][y * f->linesize[2] + x] = static_cast<uint8_t>(130 - y * 16 / f->height);
        }
}

}  // namespace

// Returns an empty list when libx264 is missing or fails to open, which callers take to mean the
// encoder is unavailable; otherwise each received packet becomes one element.
std::vector<std::vector<uint8_t>> encode_x264(const EncodeOptions& opt)
{
    std::vector<std::vector<uint8_t>> out;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return out;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = opt.width;
    c->height = opt.height;
    c->time_base = AVRational{1, 25};
    c->framerate = AVRational{25, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = opt.gop;
    c->max_b_frames = 0;
    c->thread_count = 1;
    av_opt_set(c->priv_data, "profile", "baseline", 0);
    av_opt_set(c->priv_data, "preset", "medium", 0);
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    // repeat-headers puts SPS and PPS before every IDR, annexb keeps start codes, and scenecut=0
    // leaves keyframes to gop_size alone; opt.extra is appended as further x264 options.
    std::string params = "qp=" + std::to_string(opt.qp) + ":slices=" + std::to_string(opt.slices) +
                         ":repeat-headers=1:annexb=1:scenecut=0";
    if (!opt.extra.empty())
        params += ":" + opt.extra;
    av_opt_set(c->priv_data, "x264-params", params.c_str(), 0);
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return out;
    }
    AVFrame* f = av_frame_alloc();
    f->format = c->pix_fmt;
    f->width = c->width;
    f->height = c->height;
    av_frame_get_buffer(f, 32);
    AVPacket* pkt = av_packet_alloc();
    auto drain = [&]() {
        while (avcodec_receive_packet(c, pkt) == 0) {
            out.emplace_back(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    };
    for (int i = 0; i < opt.frames; ++i) {
        // The encoder may still hold a reference to the previous picture's buffer, so this gives
        // the frame its own buffer before it is overwritten.
        av_frame_make_writable(f);
        if (opt.camera_scene)
            fill_scene(f, i);
        else
            fill_frame(f, i);
        f->pts = i;
        avcodec_send_frame(c, f);
        drain();
    }
    // A null frame flushes the encoder, and the last drain collects its delayed packets.
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

// Counts as errors failed sends, pictures with decode_error_flags and every message logged at
// error level; keep_luma copies each picture's Y plane row by row without linesize padding.
DecodeResult decode_strict(const std::vector<std::vector<uint8_t>>& units, bool keep_luma)
{
    DecodeResult r;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return r;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->thread_count = 1;
    // With AV_EF_EXPLODE the decoder stops on the errors it detects instead of concealing them.
    c->err_recognition = AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER | AV_EF_EXPLODE | AV_EF_COMPLIANT;
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return r;
    }
    av_log_set_callback(count_errors);
    g_av_errors = 0;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    auto receive = [&]() {
        while (avcodec_receive_frame(c, f) == 0) {
            ++r.frames;
            if (f->decode_error_flags)
                ++r.errors;
            if (keep_luma) {
                std::vector<uint8_t> y(static_cast<size_t>(f->width) * f->height);
                for (int row = 0; row < f->height; ++row)
                    std::memcpy(&y[static_cast<size_t>(row) * f->width], f->data[0] + row * f->linesize[0],
                                static_cast<size_t>(f->width));
                r.luma.push_back(std::move(y));
            }
            av_frame_unref(f);
        }
    };
    for (const auto& u : units) {
        av_new_packet(pkt, static_cast<int>(u.size()));
        std::memcpy(pkt->data, u.data(), u.size());
        if (avcodec_send_packet(c, pkt) < 0)
            ++r.errors;
        av_packet_unref(pkt);
        receive();
    }
    // The flush returns any pictures still held inside the decoder.
    avcodec_send_packet(c, nullptr);
    receive();
    r.errors += g_av_errors;
    av_log_set_callback(av_log_default_callback);
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    // Requires exactly one picture per unit: three units that decode to three pictures with no
    // errors pass, while two pictures from three units fail.
    r.ok = r.errors == 0 && r.frames == static_cast<int>(units.size());
    return r;
}

// Mismatched or empty buffers give 0; identical ones would divide by zero and get a fixed 99.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        se += d * d;
    }
    if (se == 0)
        return 99;
    // 10 log10(255 squared over the mean squared error): buffers that differ by 1 in every sample
    // give about 48.13 dB.
    return 10 * std::log10(255.0 * 255.0 * a.size() / se);
}

}  // namespace wktest
