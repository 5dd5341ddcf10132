#pragma once
// Test streams made in code: moving YUV 4:2:0 pictures, progressive and
// interlaced (field-macroblock) streams from libx264 through libavcodec's
// encoder, and real field-picture streams (each field its own coded picture).
//
// libx264 codes interlaced video only as frames with field macroblock pairs;
// it never emits field pictures. Those are written here directly: every
// macroblock of a field is an I_PCM macroblock (raw samples), so the stream is
// small code, decodes losslessly and exercises the decoder's field-pair path.
// Header-only so the library tests, the channel decoder tests and the
// benchmark share it.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace teststreams {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> yuv; // Y (w*h), U (w/2*h/2), V (w/2*h/2)

    std::uint8_t* Y() { return yuv.data(); }
    std::uint8_t* U() { return yuv.data() + std::size_t(width) * height; }
    std::uint8_t* V() { return U() + std::size_t(width / 2) * (height / 2); }
    const std::uint8_t* Y() const { return yuv.data(); }
    const std::uint8_t* U() const { return yuv.data() + std::size_t(width) * height; }
    const std::uint8_t* V() const { return U() + std::size_t(width / 2) * (height / 2); }
};

// One coded record: what a frame carries behind its header.
struct Record {
    std::vector<std::uint8_t> bytes;
    bool key = false;
};

// A smooth moving pattern: gradients plus a bright square that moves with the
// index. The two fields differ slightly (odd lines darker) so that a picture
// whose fields are mixed up does not pass for the source.
inline Picture MakePicture(int w, int h, int index, bool fieldsDiffer = false)
{
    Picture p;
    p.width = w;
    p.height = h;
    p.yuv.resize(std::size_t(w) * h * 3 / 2);
    const int sq = w / 8, sx = (index * 7) % (w - sq), sy = (index * 5) % (h - sq);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v = 40 + (x * 120) / w + (y * 60) / h + (index % 16);
            if (x >= sx && x < sx + sq && y >= sy && y < sy + sq)
                v = 210;
            if (fieldsDiffer && (y & 1))
                v -= 24;
            p.Y()[std::size_t(y) * w + x] = std::uint8_t(v);
        }
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            p.U()[std::size_t(y) * (w / 2) + x] = std::uint8_t(100 + (x * 60) / (w / 2));
            p.V()[std::size_t(y) * (w / 2) + x] = std::uint8_t(150 - (y * 60) / (h / 2) + (index % 8));
        }
    return p;
}

// The picture as the decoder library lays it out: for 480 and 576 lines the
// first field's lines (even lines when topFirst) in the upper half.
inline Picture StackFields(const Picture& src, bool topFirst = true)
{
    if (src.height != 480 && src.height != 576)
        return src;
    Picture out = src;
    auto stack = [&](const std::uint8_t* s, std::uint8_t* d, int w, int lines) {
        const int half = lines / 2, first = topFirst ? 0 : 1;
        for (int i = 0; i < half; ++i) {
            std::memcpy(d + std::size_t(i) * w, s + std::size_t(2 * i + first) * w, w);
            std::memcpy(d + std::size_t(half + i) * w, s + std::size_t(2 * i + 1 - first) * w, w);
        }
    };
    stack(src.Y(), out.Y(), src.width, src.height);
    stack(src.U(), out.U(), src.width / 2, src.height / 2);
    stack(src.V(), out.V(), src.width / 2, src.height / 2);
    return out;
}

inline double Psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    double se = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = double(a[i]) - double(b[i]);
        se += d * d;
    }
    if (se == 0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
}

inline bool HaveX264()
{
    return avcodec_find_encoder_by_name("libx264") != nullptr;
}

// Encodes the pictures with libx264: no B pictures, one slice, a key picture
// every gop pictures. interlaced = field macroblock pairs, top field first.
inline std::vector<Record> EncodeX264(const std::vector<Picture>& pics, int gop, bool interlaced = false,
                                      int crf = 16)
{
    std::vector<Record> out;
    if (pics.empty())
        return out;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    av_log_set_level(AV_LOG_ERROR); // the encoder's statistics would bury the test output
    if (!codec)
        throw std::runtime_error("libx264 encoder missing");
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = pics[0].width;
    c->height = pics[0].height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 30};
    c->framerate = AVRational{30, 1};
    c->gop_size = gop;
    c->max_b_frames = 0;
    c->thread_count = 1;
    if (interlaced) {
        c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        c->field_order = AV_FIELD_TT;
    }
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    av_opt_set(c->priv_data, "crf", std::to_string(crf).c_str(), 0);
    av_opt_set(c->priv_data, "x264-params", "sliced-threads=0:scenecut=0", 0);
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        throw std::runtime_error("libx264 open failed");
    }
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = c->width;
    f->height = c->height;
    av_frame_get_buffer(f, 0);
    AVPacket* pkt = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(c, pkt) == 0) {
            Record r;
            r.bytes.assign(pkt->data, pkt->data + pkt->size);
            r.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
            out.push_back(std::move(r));
            av_packet_unref(pkt);
        }
    };
    for (std::size_t i = 0; i < pics.size(); ++i) {
        av_frame_make_writable(f);
        const Picture& p = pics[i];
        for (int y = 0; y < p.height; ++y)
            std::memcpy(f->data[0] + std::ptrdiff_t(y) * f->linesize[0], p.Y() + std::size_t(y) * p.width,
                        p.width);
        for (int y = 0; y < p.height / 2; ++y) {
            std::memcpy(f->data[1] + std::ptrdiff_t(y) * f->linesize[1],
                        p.U() + std::size_t(y) * (p.width / 2), p.width / 2);
            std::memcpy(f->data[2] + std::ptrdiff_t(y) * f->linesize[2],
                        p.V() + std::size_t(y) * (p.width / 2), p.width / 2);
        }
        f->pts = std::int64_t(i);
        if (interlaced) {
            f->interlaced_frame = 1;
            f->top_field_first = 1;
        }
        if (avcodec_send_frame(c, f) < 0)
            break;
        drain();
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

// ---------------------------------------------------------------------------
// Field pictures written directly (I_PCM macroblocks, CAVLC, Main profile).

class BitWriter {
public:
    void Bit(unsigned b) { Bits(b & 1, 1); }
    void Bits(std::uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            cur_ = std::uint8_t((cur_ << 1) | ((v >> i) & 1));
            if (++count_ == 8) {
                bytes_.push_back(cur_);
                cur_ = 0;
                count_ = 0;
            }
        }
    }
    void Ue(std::uint32_t v)
    {
        const std::uint32_t x = v + 1;
        int len = 0;
        while ((x >> len) > 1)
            ++len;
        Bits(0, len);
        Bits(x, len + 1);
    }
    void Se(int v) { Ue(v > 0 ? std::uint32_t(2 * v - 1) : std::uint32_t(-2 * v)); }
    bool Aligned() const { return count_ == 0; }
    void Byte(std::uint8_t b) { Bits(b, 8); }
    void Trailing()
    {
        Bit(1);
        while (!Aligned())
            Bit(0);
    }
    // The NAL unit with its start code, emulation prevention applied.
    std::vector<std::uint8_t> Nal(int refIdc, int type) const
    {
        std::vector<std::uint8_t> n = {0, 0, 0, 1, std::uint8_t((refIdc << 5) | type)};
        int zeros = 0;
        for (std::uint8_t b : bytes_) {
            if (zeros >= 2 && b <= 3) {
                n.push_back(3);
                zeros = 0;
            }
            n.push_back(b);
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return n;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint8_t cur_ = 0;
    int count_ = 0;
};

inline void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// One field of a picture as a coded slice. parity 0 = top (even lines).
inline std::vector<std::uint8_t> PcmFieldSlice(const Picture& p, int parity, bool idr, int idrId, int frameNum,
                                               int pocLsb)
{
    BitWriter b;
    b.Ue(0);                      // first_mb_in_slice
    b.Ue(7);                      // slice_type: I, all slices
    b.Ue(0);                      // pic_parameter_set_id
    b.Bits(std::uint32_t(frameNum) & 15, 4);
    b.Bit(1);                     // field_pic_flag
    b.Bit(std::uint32_t(parity)); // bottom_field_flag
    if (idr)
        b.Ue(std::uint32_t(idrId));
    b.Bits(std::uint32_t(pocLsb) & 15, 4);
    if (idr) {
        b.Bit(0); // no_output_of_prior_pics_flag
        b.Bit(0); // long_term_reference_flag
    } else {
        b.Bit(0); // adaptive_ref_pic_marking_mode_flag
    }
    b.Se(0); // slice_qp_delta
    b.Ue(1); // disable_deblocking_filter_idc
    const int mbw = p.width / 16, mbh = p.height / 32;
    for (int my = 0; my < mbh; ++my)
        for (int mx = 0; mx < mbw; ++mx) {
            b.Ue(25); // I_PCM
            while (!b.Aligned())
                b.Bit(0);
            for (int y = 0; y < 16; ++y) {
                const int line = 2 * (my * 16 + y) + parity;
                for (int x = 0; x < 16; ++x)
                    b.Byte(p.Y()[std::size_t(line) * p.width + mx * 16 + x]);
            }
            for (const std::uint8_t* plane : {p.U(), p.V()})
                for (int y = 0; y < 8; ++y) {
                    const int line = 2 * (my * 8 + y) + parity;
                    for (int x = 0; x < 8; ++x)
                        b.Byte(plane[std::size_t(line) * (p.width / 2) + mx * 8 + x]);
                }
        }
    b.Trailing();
    return b.Nal(3, idr ? 5 : 1);
}

inline std::vector<std::uint8_t> PcmFieldHeaders(int w, int h)
{
    BitWriter s;
    s.Bits(77, 8); // Main profile
    s.Bits(0, 8);  // constraint flags
    s.Bits(30, 8); // level 3.0
    s.Ue(0);       // seq_parameter_set_id
    s.Ue(0);       // log2_max_frame_num_minus4
    s.Ue(0);       // pic_order_cnt_type
    s.Ue(0);       // log2_max_pic_order_cnt_lsb_minus4
    s.Ue(1);       // max_num_ref_frames
    s.Bit(0);      // gaps_in_frame_num_value_allowed_flag
    s.Ue(std::uint32_t(w / 16 - 1));
    s.Ue(std::uint32_t(h / 32 - 1)); // map units are field macroblock rows
    s.Bit(0);      // frame_mbs_only_flag
    s.Bit(0);      // mb_adaptive_frame_field_flag
    s.Bit(1);      // direct_8x8_inference_flag
    s.Bit(0);      // frame_cropping_flag
    s.Bit(0);      // vui_parameters_present_flag
    s.Trailing();
    BitWriter q;
    q.Ue(0);  // pic_parameter_set_id
    q.Ue(0);  // seq_parameter_set_id
    q.Bit(0); // entropy_coding_mode_flag: CAVLC
    q.Bit(0); // bottom_field_pic_order_in_frame_present_flag
    q.Ue(0);  // num_slice_groups_minus1
    q.Ue(0);
    q.Ue(0);
    q.Bit(0);
    q.Bits(0, 2);
    q.Se(0);
    q.Se(0);
    q.Se(0);
    q.Bit(1); // deblocking_filter_control_present_flag
    q.Bit(0); // constrained_intra_pred_flag
    q.Bit(0); // redundant_pic_cnt_present_flag
    q.Trailing();
    std::vector<std::uint8_t> out = s.Nal(3, 7);
    Append(out, q.Nal(3, 8));
    return out;
}

enum class FieldShape {
    OneFieldPerRecord, // each field a record; the pair's second record completes the picture
    PairPerRecord,     // both fields of a picture in one record
};

// Pictures of 480 or 576 lines as field pairs. Every gop-th pair starts with
// an IDR field (and the parameter sets); the others are I fields. With
// bottomFirst the bottom field is coded and shown first.
inline std::vector<Record> EncodeFieldPictures(const std::vector<Picture>& pics, FieldShape shape, int gop = 4,
                                               bool bottomFirst = false)
{
    std::vector<Record> out;
    int frameNum = 0, pairsSinceIdr = 0, idrId = 0;
    for (std::size_t i = 0; i < pics.size(); ++i) {
        const bool idr = (i % std::size_t(gop)) == 0;
        if (idr) {
            frameNum = 0;
            pairsSinceIdr = 0;
        }
        const int first = bottomFirst ? 1 : 0;
        std::vector<std::uint8_t> a, b;
        if (idr)
            a = PcmFieldHeaders(pics[i].width, pics[i].height);
        Append(a, PcmFieldSlice(pics[i], first, idr, idrId, frameNum, 2 * pairsSinceIdr));
        Append(b, PcmFieldSlice(pics[i], 1 - first, false, 0, frameNum, 2 * pairsSinceIdr + 1));
        if (shape == FieldShape::PairPerRecord) {
            Append(a, b);
            out.push_back({std::move(a), idr});
        } else {
            out.push_back({std::move(a), idr});
            out.push_back({std::move(b), false});
        }
        if (idr)
            idrId = (idrId + 1) % 16;
        frameNum = (frameNum + 1) % 16;
        ++pairsSinceIdr;
    }
    return out;
}

} // namespace teststreams
