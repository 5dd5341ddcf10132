// The decoder library over libavcodec: one decoder per caller context, one
// thread per decoder, no reordering delay, so every call answers for its own
// input with at most one picture.
#include "h264dec/H264Dec.h"
#include "media/ColorConvert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#define H264DEC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct DecoderState {
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* spare = nullptr;          // the newest picture of a call that gave several
    // The input with libavcodec's zero padding behind it, handed over by
    // reference, so sending it copies nothing; reused while nobody else holds it.
    AVBufferRef* input = nullptr;
    // Set when the stream's picture size was refused before it was decoded.
    bool sizeRefused = false;
};

// A picture larger than the display's buffer would be refused once decoded:
// it is refused as soon as the stream names its size, before the decoder sets
// aside its tables and pictures (a damaged stream may name any size, and each
// new size made every channel's decoder clear megabytes of memory for nothing).
enum AVPixelFormat ChooseFormat(AVCodecContext* codec, const enum AVPixelFormat* formats)
{
    if (codec->width > H264DEC_MAX_WIDTH || codec->height > H264DEC_MAX_HEIGHT) {
        static_cast<DecoderState*>(codec->opaque)->sizeRefused = true;
        return AV_PIX_FMT_NONE;
    }
    return avcodec_default_get_format(codec, formats);
}

std::uint32_t Word(const void* context, int index)
{
    std::uint32_t value;
    std::memcpy(&value, static_cast<const unsigned char*>(context) + 4 * index, 4);
    return value;
}

void SetWord(void* context, int index, std::uint32_t value)
{
    std::memcpy(static_cast<unsigned char*>(context) + 4 * index, &value, 4);
}

DecoderState* StateOf(const void* context)
{
    if (Word(context, H264DEC_WORD_IN_USE) == 0)
        return nullptr;
    DecoderState* state;
    std::memcpy(&state, context, sizeof state);
    return state;
}

void SetState(void* context, DecoderState* state)
{
    static_assert(sizeof(DecoderState*) <= 16, "the state pointer lives in words 0-3");
    std::memcpy(context, &state, sizeof state);
    SetWord(context, H264DEC_WORD_IN_USE, state ? 1 : 0);
}

void Release(DecoderState* state)
{
    if (!state)
        return;
    avcodec_free_context(&state->codec);
    av_packet_free(&state->packet);
    av_frame_free(&state->frame);
    av_frame_free(&state->spare);
    av_buffer_unref(&state->input);
    delete state;
}

// Copies one plane of lines from src into dst (dstStride bytes a line). For a
// field-stacked picture the lines of the first field (parity firstParity) go
// to the upper half and those of the other field to the lower half.
void CopyPlane(unsigned char* dst, int dstStride, const unsigned char* src, int srcStride, int width,
               int lines, bool stackFields, int firstParity)
{
    if (!stackFields) {
        for (int i = 0; i < lines; ++i)
            std::memcpy(dst + std::size_t(i) * dstStride, src + std::ptrdiff_t(i) * srcStride, width);
        return;
    }
    const int half = lines / 2;
    for (int i = 0; i < half; ++i) {
        std::memcpy(dst + std::size_t(i) * dstStride,
                    src + std::ptrdiff_t(2 * i + firstParity) * srcStride, width);
        std::memcpy(dst + std::size_t(half + i) * dstStride,
                    src + std::ptrdiff_t(2 * i + 1 - firstParity) * srcStride, width);
    }
}

void WriteYuv(const AVFrame* f, unsigned char* out, bool stack, int firstParity)
{
    const int w = f->width, h = f->height;
    unsigned char* y = out;
    unsigned char* u = y + std::size_t(w) * h;
    unsigned char* v = u + std::size_t(w / 2) * (h / 2);
    CopyPlane(y, w, f->data[0], f->linesize[0], w, h, stack, firstParity);
    CopyPlane(u, w / 2, f->data[1], f->linesize[1], w / 2, h / 2, stack, firstParity);
    CopyPlane(v, w / 2, f->data[2], f->linesize[2], w / 2, h / 2, stack, firstParity);
}

void WriteRgb(const AVFrame* f, unsigned char* out, bool stack, int firstParity)
{
    const int w = f->width, h = f->height;
    if (!stack) {
        ConvertYV12ToBGR24(out, w, f->data[0], f->data[1], f->data[2], f->linesize[0], f->linesize[1], w, h);
        return;
    }
    // Each field converted on its own: its luma lines and its own chroma lines
    // (chroma lines alternate between the fields like the luma lines do).
    const int half = h / 2;
    for (int field = 0; field < 2; ++field) {
        const int parity = field == 0 ? firstParity : 1 - firstParity;
        ConvertYV12ToBGR24(out + std::size_t(field) * half * w * 3, w,
                           f->data[0] + std::ptrdiff_t(parity) * f->linesize[0],
                           f->data[1] + std::ptrdiff_t(parity) * f->linesize[1],
                           f->data[2] + std::ptrdiff_t(parity) * f->linesize[2],
                           2 * f->linesize[0], 2 * f->linesize[1], w, half);
    }
}

// The frames that carry handed-out pictures, kept for reuse once given back:
// a picture then costs no allocation of its own. A frame is in the list only
// while nobody holds it. Shared by every context, since a picture may be
// given back after its context is gone.
//
// The list is the library's own: when the library is unloaded, or the program
// ends, Close frees the frames kept. A picture still held then is freed when
// it is given back (the caller keeps the library loaded until it is), as is
// any frame taken after. The list itself allocates nothing and needs no
// teardown, so it stays usable until the library's memory goes.
class FrameShells {
public:
    static constexpr std::size_t kKeep = 64;

    AVFrame* Take()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_count > 0)
                return m_free[--m_count];
        }
        return av_frame_alloc();
    }
    // Takes back a frame whose picture was given back (unreferenced).
    void Give(AVFrame* f)
    {
        if (!f)
            return;
        av_frame_unref(f);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_closed && m_count < kKeep) {
                m_free[m_count++] = f;
                return;
            }
        }
        av_frame_free(&f);
    }
    // Frees the frames kept; from now on a frame given back is freed at once.
    void Close()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        while (m_count > 0)
            av_frame_free(&m_free[--m_count]);
    }

private:
    std::mutex m_lock;
    AVFrame* m_free[kKeep] = {};
    std::size_t m_count = 0;
    bool m_closed = false;
};

static_assert(std::is_trivially_destructible_v<FrameShells>, "the list outlives its closing");
constinit FrameShells g_shells;

// Runs when the library is unloaded or the program ends.
struct ShellsCloser {
    ~ShellsCloser() { g_shells.Close(); }
} g_shellsCloser;

FrameShells& Shells()
{
    return g_shells;
}

} // namespace

H264DEC_EXPORT int PT_H264dec_Init(void* context)
{
    if (!context)
        return -1;
    Release(StateOf(context)); // a second Init must not leak the first decoder
    SetState(context, nullptr);

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return -2;
    auto* state = new (std::nothrow) DecoderState;
    if (!state)
        return -3;
    state->codec = avcodec_alloc_context3(codec);
    state->packet = av_packet_alloc();
    state->frame = av_frame_alloc();
    state->spare = av_frame_alloc();
    if (!state->codec || !state->packet || !state->frame || !state->spare) {
        Release(state);
        return -3;
    }
    // Sixteen channels decode at once, each on its own thread: a decoder that
    // spawned threads of its own would only add latency and contention. Low
    // delay: a picture comes out with the call that completes it.
    state->codec->thread_count = 1;
    state->codec->thread_type = 0;
    state->codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    state->codec->opaque = state;
    state->codec->get_format = ChooseFormat;
    if (avcodec_open2(state->codec, codec, nullptr) < 0) {
        Release(state);
        return -4;
    }
    SetState(context, state);
    SetWord(context, H264DEC_WORD_LAST_WIDTH, 0);
    SetWord(context, H264DEC_WORD_LAST_HEIGHT, 0);
    return 0;
}

H264DEC_EXPORT void PT_H264dec_Uninit(void* context)
{
    if (!context)
        return;
    Release(StateOf(context));
    SetState(context, nullptr);
}

namespace {

// Decodes one input. On H264DEC_PICTURE the picture is in state->frame, with
// its size checked; any other result leaves state->frame empty.
int DecodeInput(void* context, const unsigned char* data, int length, DecoderState** stateOut)
{
    if (!context || !data || length <= 0)
        return H264DEC_BAD_CALL;
    const std::uint32_t format = Word(context, H264DEC_WORD_FORMAT);
    if (format != H264DEC_FORMAT_RGB24 && format != H264DEC_FORMAT_YUV420)
        return H264DEC_BAD_CALL;
    DecoderState* state = StateOf(context);
    if (!state)
        return H264DEC_RESET;
    *stateOut = state;

    // The buffer only grows, so a small frame after a large one costs no refill.
    const std::size_t need = std::size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE;
    if (need > std::size_t(INT_MAX))
        return H264DEC_DECODE_ERROR;
    if (!state->input || std::size_t(state->input->size) < need || !av_buffer_is_writable(state->input)) {
        av_buffer_unref(&state->input);
        state->input = av_buffer_alloc(need);
        if (!state->input)
            return H264DEC_DECODE_ERROR;
    }
    std::memcpy(state->input->data, data, std::size_t(length));
    std::memset(state->input->data + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    // The packet borrows our reference for the call (the decoder takes one of
    // its own), so handing the input over makes no reference of ours.
    av_packet_unref(state->packet);
    state->packet->buf = state->input;
    state->packet->data = state->input->data;
    state->packet->size = length;

    state->sizeRefused = false;
    int sent = avcodec_send_packet(state->codec, state->packet);
    bool got = false;
    // Take every picture this input completes and keep the newest; the
    // decoder never holds one back for a later call.
    auto drain = [&] {
        for (;;) {
            int r = avcodec_receive_frame(state->codec, state->spare);
            if (r < 0)
                break;
            std::swap(state->frame, state->spare);
            av_frame_unref(state->spare);
            got = true;
        }
    };
    drain();
    if (sent == AVERROR(EAGAIN)) // the drain above made room
        sent = avcodec_send_packet(state->codec, state->packet);
    drain();
    state->packet->buf = nullptr; // our reference back: the buffer is ours alone again
    av_packet_unref(state->packet);
    if (!got)
        return state->sizeRefused ? H264DEC_REFUSED : sent < 0 ? H264DEC_DECODE_ERROR : H264DEC_NO_PICTURE;

    const AVFrame* f = state->frame;
    const int w = f->width, h = f->height;
    const bool planar420 = f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P;
    const std::uint32_t expectW = Word(context, H264DEC_WORD_EXPECT_WIDTH);
    const std::uint32_t expectH = Word(context, H264DEC_WORD_EXPECT_HEIGHT);
    bool refuse = !planar420 || w <= 0 || h <= 0 || w > H264DEC_MAX_WIDTH || h > H264DEC_MAX_HEIGHT
        || (w % 2) != 0 || (h % 2) != 0;
    if (expectW != 0 && std::uint32_t(w) != expectW)
        refuse = true;
    if (expectH != 0 && std::uint32_t(h) != expectH)
        refuse = true;
    if (refuse) {
        av_frame_unref(state->frame);
        return H264DEC_REFUSED;
    }
    SetWord(context, H264DEC_WORD_LAST_WIDTH, std::uint32_t(w));
    SetWord(context, H264DEC_WORD_LAST_HEIGHT, std::uint32_t(h));
    return H264DEC_PICTURE;
}

// Top field first unless the stream says the bottom field comes first.
int FirstParity(const AVFrame* f)
{
    return f->interlaced_frame && !f->top_field_first ? 1 : 0;
}

} // namespace

H264DEC_EXPORT int PT_H264dec_GetOneFrame(void* context, const unsigned char* data, int length,
                                          unsigned char* output)
{
    if (!output)
        return H264DEC_BAD_CALL;
    DecoderState* state = nullptr;
    const int result = DecodeInput(context, data, length, &state);
    if (result != H264DEC_PICTURE)
        return result;
    const AVFrame* f = state->frame;
    const bool stack = f->height == 480 || f->height == 576;
    if (Word(context, H264DEC_WORD_FORMAT) == H264DEC_FORMAT_YUV420)
        WriteYuv(f, output, stack, FirstParity(f));
    else
        WriteRgb(f, output, stack, FirstParity(f));
    av_frame_unref(state->frame);
    return H264DEC_PICTURE;
}

H264DEC_EXPORT int PT_H264dec_GetOneFrameRef(void* context, const unsigned char* data, int length,
                                             H264DecFrame* frame)
{
    if (!frame)
        return H264DEC_BAD_CALL;
    *frame = H264DecFrame{};
    DecoderState* state = nullptr;
    const int result = DecodeInput(context, data, length, &state);
    if (result != H264DEC_PICTURE)
        return result;
    // The caller takes a reference of its own: the picture outlives the next
    // call, a reset and the context itself, until it is released.
    AVFrame* ref = Shells().Take();
    if (!ref) {
        av_frame_unref(state->frame);
        return H264DEC_DECODE_ERROR;
    }
    av_frame_move_ref(ref, state->frame);
    for (int p = 0; p < 3; ++p) {
        frame->plane[p] = ref->data[p];
        frame->stride[p] = ref->linesize[p];
    }
    frame->width = ref->width;
    frame->height = ref->height;
    frame->firstField = FirstParity(ref);
    frame->handle = ref;
    return H264DEC_PICTURE;
}

H264DEC_EXPORT void PT_H264dec_ReleaseFrame(H264DecFrame* frame)
{
    if (!frame)
        return;
    Shells().Give(static_cast<AVFrame*>(frame->handle));
    *frame = H264DecFrame{};
}
