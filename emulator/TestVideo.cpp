/*
 * Makes each channel's test media. DrawPattern paints a scrolling luma ramp, a moving bar, the
 * channel label and a running clock into YUV 4:2:0 planes, and EncodeClip passes one such picture
 * per index through a libavcodec H.264 encoder, with AddSensorNoise roughening the planes for the
 * camera texture. GetChannelClip and GetChannelStills both go through CachedClip, which keeps
 * every result, null included, in a mutex-guarded map keyed on all arguments, so a stored
 * combination is reused instead of encoded again. Audio is separate: MakeToneBlock turns a
 * per-channel sine into 512 mu-law bytes through LinearToMuLaw, and the caller's phase counter
 * carries the position from one block to the next.
 */
#include "TestVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace emu {

namespace {

// 5x7 glyphs, one row per byte, bit 4 is the leftmost column.
const std::uint8_t* Glyph(char c)
{
    static const std::uint8_t digits[10][7] = {
        {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
        {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
        {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    };
    static const std::uint8_t letterC[7] = {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E};
    static const std::uint8_t letterH[7] = {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
    static const std::uint8_t colon[7] = {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
    static const std::uint8_t dot[7] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};
    static const std::uint8_t blank[7] = {};
    // Any character other than a digit, 'C', 'H', ':' or '.' gets the all-clear glyph, so it still
    // takes a cell but draws nothing.
    if (c >= '0' && c <= '9')
        return digits[c - '0'];
    switch (c) {
    case 'C': return letterC;
    case 'H': return letterH;
    case ':': return colon;
    case '.': return dot;
    default: return blank;
    }
}

// Writes only luma value 235 where a glyph bit is set, leaving chroma and unset pixels as they
// were; text must end with a NUL.
void DrawText(std::uint8_t* y, int width, int height, int x0, int y0, int scale, const char* text)
{
    for (int i = 0; text[i]; ++i) {
        const std::uint8_t* g = Glyph(text[i]);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (!(g[row] & (0x10 >> col)))
                    continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        // Each character takes a cell six glyph columns wide (five plus a gap),
                        // times scale: at scale 3 the third character (i = 2) starts 36 pixels
                        // right of x0.
                        int px = x0 + (i * 6 + col) * scale + dx;
                        int py = y0 + row * scale + dy;
                        // Pixels off the plane are dropped one by one, so text near an edge is
                        // cut, not shifted.
                        if (px >= 0 && px < width && py >= 0 && py < height)
                            y[py * width + px] = 235;
                    }
            }
    }
}

} // namespace

void DrawPattern(int channel, int index, int fps, int width, int height, std::uint8_t* y, std::uint8_t* u,
                 std::uint8_t* v)
{
    // The ramp is sampled at col + shift, so the pattern scrolls 4 pixels per picture.
    const int shift = index * 4;
    // Luma is 40, plus a horizontal ramp of 0..63 repeating every 128 columns, plus row/8; at 480
    // rows it peaks at 40 + 63 + 59 = 162.
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            y[row * width + col] = static_cast<std::uint8_t>(40 + ((col + shift) % 128) / 2 + row / 8);
    // A hue per channel.
    const std::uint8_t cu = static_cast<std::uint8_t>(64 + (channel * 37) % 128);
    // Channel 0 gives U 64 and V 192, channel 1 gives U 101 and V 139; both stay within 64..192
    // because each modulo is below 128.
    const std::uint8_t cv = static_cast<std::uint8_t>(192 - (channel * 53) % 128);
    // Chroma planes are width/2 by height/2, so an odd width or height loses its last column or
    // row there.
    std::memset(u, cu, static_cast<std::size_t>(width / 2 * (height / 2)));
    std::memset(v, cv, static_cast<std::size_t>(width / 2 * (height / 2)));

    // A bar that moves across the picture.
    const int barX = (index * 8) % width;
    // At 352x240 the bar covers rows 120..143 and is 22 pixels wide; it steps 8 pixels per
    // picture, starts over at the left when index*8 reaches the width, and is clipped at the right
    // edge.
    for (int row = height / 2; row < height / 2 + height / 10; ++row)
        for (int col = barX; col < barX + width / 16 && col < width; ++col)
            y[row * width + col] = 200;

    // Pictures 704 or more wide get glyphs twice as large.
    const int scale = width >= 704 ? 6 : 3;
    char label[16];
    // Channels are zero-based here; the label shows channel + 1.
    std::snprintf(label, sizeof(label), "CH%d", channel + 1);
    // Below the tile title the viewer draws over the top edge.
    DrawText(y, width, height, width / 16, height / 4, scale, label);
    // The picture index becomes elapsed tenths of a second: at 15 fps picture 100 gives 66 tenths,
    // printed as "00:06.6". A non-positive fps keeps the clock at zero instead of dividing by it.
    const int tenths = fps > 0 ? index * 10 / fps : 0;
    char clock[24];
    // Minutes wrap at 60, so the text keeps its fixed width.
    std::snprintf(clock, sizeof(clock), "%02d:%02d.%d", tenths / 600 % 60, tenths / 10 % 60, tenths % 10);
    DrawText(y, width, height, width / 16, height - height / 4, scale, clock);
}

namespace {

// Sensor noise over a picture: every sample moves by a small amount that
// changes from picture to picture (a fixed generator, so clips repeat).
void AddSensorNoise(std::uint8_t* plane, std::size_t size, int amplitude, std::uint32_t seed)
{
    // xorshift32 seeded from the picture's seed; the +1 makes seed 0 start at state 1 rather than
    // zero, where xorshift would stay.
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // n lies in -amplitude..amplitude, e.g. -6..6 for luma.
        const int n = int(x % unsigned(2 * amplitude + 1)) - amplitude;
        // Results are held to 16..235 whatever the noise adds.
        plane[i] = static_cast<std::uint8_t>(std::clamp(plane[i] + n, 16, 235));
    }
}

// Returns null when no H.264 encoder exists, when it cannot be opened, or when no packet came out.
std::shared_ptr<EncodedClip> EncodeClip(int channel, int width, int height, int fps, int frameCount,
                                        ClipTexture texture, bool stills)
{
    const bool camera = texture == ClipTexture::Camera;
    // libx264 is looked up by name first so the private options below apply; any other H.264
    // encoder is the fallback.
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec)
        return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return nullptr;
    ctx->width = width;
    ctx->height = height;
    ctx->time_base = AVRational{1, fps};
    ctx->framerate = AVRational{fps, 1};
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // A clip gets one key picture per loop and a stills clip makes every picture a key picture;
    // with no B pictures, packets come out in picture order.
    ctx->gop_size = stills ? 1 : frameCount;
    ctx->max_b_frames = 0;
    // A camera's picture quality (its bits a picture) is its own, whatever
    // rate the recorder's frame budget gives the channel: these are the bits a
    // second at thirty pictures a second, and a slower stream sends as many
    // bits a picture, fewer a second.
    const std::int64_t bitsAt30 = camera ? (width >= 704 ? 1500000 : 600000) : (width >= 704 ? 1000000 : 400000);
    // Scales with fps up to 30: a camera stream 704 wide at 15 fps gets 1500000 * 15 / 30 = 750000
    // bits a second; above 30 fps the rate stays at bitsAt30.
    ctx->bit_rate = bitsAt30 * std::clamp(fps, 1, 30) / 30;
    ctx->thread_count = 1;
    // These options live in the encoder's private context; their return values are ignored, so an
    // encoder without them still runs.
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    av_opt_set(ctx->priv_data, "profile", "baseline", 0);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    auto clip = std::make_shared<EncodedClip>();
    clip->width = width;
    clip->height = height;
    clip->fps = fps;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);

    // Collects every packet the encoder has ready, with its key flag; called after each send and
    // once more after the flush.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, pkt) == 0) {
            EncodedFrame f;
            f.bytes.assign(pkt->data, pkt->data + pkt->size);
            f.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
            clip->frames.push_back(std::move(f));
            av_packet_unref(pkt);
        }
    };
    // Pictures are drawn into tight planes and copied row by row into the frame, whose linesize
    // may be wider than the picture.
    std::vector<std::uint8_t> yp(static_cast<std::size_t>(width * height));
    std::vector<std::uint8_t> up(static_cast<std::size_t>(width * height / 4));
    std::vector<std::uint8_t> vp(up.size());
    for (int i = 0; i < frameCount; ++i) {
        // The encoder may still hold the previous buffer, so the frame is made writable before it
        // is refilled.
        av_frame_make_writable(frame);
        DrawPattern(channel, i, fps, width, height, yp.data(), up.data(), vp.data());
        if (camera) {
            // The seed depends only on channel and picture index, so a clip comes out the same
            // each time while its noise changes per picture; the chroma seeds are offset so the
            // three planes differ.
            const std::uint32_t seed = std::uint32_t(channel * 1000 + i);
            AddSensorNoise(yp.data(), yp.size(), 6, seed);
            AddSensorNoise(up.data(), up.size(), 2, seed + 500);
            AddSensorNoise(vp.data(), vp.size(), 2, seed + 700);
        }
        for (int r = 0; r < height; ++r)
            std::memcpy(frame->data[0] + r * frame->linesize[0], yp.data() + r * width, static_cast<std::size_t>(width));
        for (int r = 0; r < height / 2; ++r) {
            std::memcpy(frame->data[1] + r * frame->linesize[1], up.data() + r * (width / 2), static_cast<std::size_t>(width / 2));
            std::memcpy(frame->data[2] + r * frame->linesize[2], vp.data() + r * (width / 2), static_cast<std::size_t>(width / 2));
        }
        frame->pts = i;
        frame->pict_type = i == 0 || stills ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        // A failed send stops drawing; what was encoded so far is still flushed and returned.
        if (avcodec_send_frame(ctx, frame) < 0)
            break;
        drain();
    }
    // Sending null flushes the encoder, so its held-back pictures come out in the last drain.
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    if (clip->frames.empty())
        return nullptr;
    // The first packet is marked key whatever the encoder flagged, since each loop starts again
    // from it.
    clip->frames.front().key = true;
    return clip;
}

} // namespace

namespace {

// Encoding runs outside the lock, so two callers asking for the same uncached key may both encode;
// the later store wins and each gets a clip. A null result is cached too, so a failed encode is
// not tried again.
std::shared_ptr<const EncodedClip> CachedClip(int channel, int width, int height, int fps, int frameCount,
                                              ClipTexture texture, bool stills)
{
    static std::mutex lock;
    static std::map<std::tuple<int, int, int, int, int, int, bool>, std::shared_ptr<const EncodedClip>> cache;
    const auto key = std::make_tuple(channel, width, height, fps, frameCount, int(texture), stills);
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = cache.find(key);
        if (it != cache.end())
            return it->second;
    }
    std::shared_ptr<const EncodedClip> clip = EncodeClip(channel, width, height, fps, frameCount, texture, stills);
    std::lock_guard<std::mutex> guard(lock);
    cache[key] = clip;
    return clip;
}

} // namespace

void SetEncoderVerbose(bool verbose)
{
    // Sets libav's log level, which is global to the process.
    av_log_set_level(verbose ? AV_LOG_INFO : AV_LOG_WARNING);
}

std::shared_ptr<const EncodedClip> GetChannelClip(int channel, int width, int height, int fps, int frameCount,
                                                  ClipTexture texture)
{
    return CachedClip(channel, width, height, fps, frameCount, texture, false);
}

std::shared_ptr<const EncodedClip> GetChannelStills(int channel, int width, int height, int fps, int frameCount,
                                                    ClipTexture texture)
{
    // Shares the cache with GetChannelClip; the key's last element keeps the two kinds apart.
    return CachedClip(channel, width, height, fps, frameCount, texture, true);
}

std::uint8_t LinearToMuLaw(std::int16_t sample)
{
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    int s = sample;
    // Bit 7 of the code is the sign: a negative 16-bit sample shifted right by 8 still has that
    // bit set.
    int sign = (s >> 8) & 0x80;
    if (sign)
        s = -s;
    if (s > kClip)
        s = kClip;
    s += kBias;
    int exponent = 7;
    // The exponent is the position of the highest set bit from bit 14 down to bit 7, counted from
    // 7; the loop stops at 0, so small values keep exponent 0.
    for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    int mantissa = (s >> (exponent + 3)) & 0x0F;
    // Sample 0 gives s = 132, exponent 0 and mantissa (132 >> 3) & 15 = 0, so the byte is ~0 =
    // 0xFF.
    return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

void MakeToneBlock(int channel, std::uint32_t* phase, std::uint8_t out[512])
{
    // Channel 0 plays 300 Hz, each further channel 100 Hz higher.
    const double freq = 300.0 + 100.0 * channel;
    for (int i = 0; i < 512; ++i) {
        // Positions count samples at 8000 a second, so consecutive blocks continue one sine
        // without a jump.
        const double t = static_cast<double>(*phase + static_cast<std::uint32_t>(i)) / 8000.0;
        // The peak is 8000, a quarter of the 16-bit range.
        out[i] = LinearToMuLaw(static_cast<std::int16_t>(8000.0 * std::sin(2.0 * M_PI * freq * t)));
    }
    *phase += 512;
}

} // namespace emu
