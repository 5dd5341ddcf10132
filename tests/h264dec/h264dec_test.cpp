// The decoder library as the program loads it: opened by bare name from the
// program's folder, fed streams encoded here, its pictures compared with the
// pictures that went in.
#include "h264dec/StreamMaker.h"
#include "media/ColorConvert.h"
#include "video/DecoderLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include <dlfcn.h>

using namespace teststreams;

namespace {

class Decoder {
public:
    // Both words are written before Init, so the context already holds the setting and the format
    // when Init runs; Init's return is kept for InitResult.
    explicit Decoder(const DecoderFunctions* f, int format) : m_f(f)
    {
        SetWord(H264DEC_WORD_SETTING, 1);
        SetWord(H264DEC_WORD_FORMAT, std::uint32_t(format));
        m_init = m_f->Init(m_ctx.data());
    }
    // Uninit runs only while the in-use word is nonzero, so a context whose Init failed, or one
    // already given an explicit Uninit, is not uninitialised a second time.
    ~Decoder()
    {
        if (Word(H264DEC_WORD_IN_USE) != 0)
            m_f->Uninit(m_ctx.data());
    }
    // The expected size is written on every call, so a size from an earlier call never carries
    // over; the default 0 leaves the words at zero, as the oversize case below relies on.
    int Decode(const Record& r, std::vector<std::uint8_t>& out, int expectW = 0, int expectH = 0)
    {
        SetWord(H264DEC_WORD_EXPECT_WIDTH, std::uint32_t(expectW));
        SetWord(H264DEC_WORD_EXPECT_HEIGHT, std::uint32_t(expectH));
        // `out` must be at least H264DEC_OUTPUT_BYTES long, the size Output() hands out; the
        // record length is passed as int.
        return m_f->GetOneFrame(m_ctx.data(), r.bytes.data(), int(r.bytes.size()), out.data());
    }
    std::uint32_t Word(int i) const
    {
        std::uint32_t v;
        // Word i sits at byte offset 4 * i. memcpy reads it in host byte order without needing the
        // byte array to be aligned.
        std::memcpy(&v, m_ctx.data() + 4 * i, 4);
        return v;
    }
    void SetWord(int i, std::uint32_t v) { std::memcpy(m_ctx.data() + 4 * i, &v, 4); }
    unsigned char* Context() { return m_ctx.data(); }
    int InitResult() const { return m_init; }

private:
    const DecoderFunctions* m_f;
    std::array<unsigned char, H264DEC_CONTEXT_BYTES> m_ctx{};
    int m_init = -1;
};

// ASSERT in SetUp ends the test before the body runs, so every body may use m_f without checking
// it.
class H264DecLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_lib.Load()) << "libH264_D1.so not found beside the test program";
        m_f = m_lib.Functions();
        ASSERT_NE(m_f, nullptr);
    }
    // Every byte starts as the sentinel 0xAB, so a test can tell which bytes the library wrote and
    // which it left alone.
    std::vector<std::uint8_t> Output() { return std::vector<std::uint8_t>(H264DEC_OUTPUT_BYTES, 0xAB); }

    static std::vector<std::uint8_t> ToBgr(const Picture& p)
    {
        std::vector<std::uint8_t> out(std::size_t(p.width) * p.height * 3);
        // Three bytes per pixel; for example 352x240 needs 352 * 240 * 3 = 253,440 bytes. The
        // chroma planes are read with half the luma stride.
        ConvertYV12ToBGR24(out.data(), p.width, p.Y(), p.U(), p.V(), p.width, p.width / 2, p.width, p.height);
        return out;
    }
    // Checks a written picture against the source as the library lays it out.
    static void ExpectMatches(const std::vector<std::uint8_t>& out, const Picture& src, int format, double minDb,
                              bool topFirst = true)
    {
        // The expected picture is the source laid out by StackFields, with topFirst choosing which
        // field leads.
        const Picture want = StackFields(src, topFirst);
        if (format == H264DEC_FORMAT_YUV420) {
            // The YUV420 size is width * height * 3 / 2; for 704x576 that is 608,256 bytes. The
            // sentinel check on the next byte holds only while the output buffer is longer than
            // that.
            EXPECT_GT(Psnr(out.data(), want.yuv.data(), want.yuv.size()), minDb);
            // Nothing written behind the picture.
            EXPECT_EQ(out[want.yuv.size()], 0xAB);
        } else {
            const auto bgr = ToBgr(want);
            EXPECT_GT(Psnr(out.data(), bgr.data(), bgr.size()), minDb);
            EXPECT_EQ(out[bgr.size()], 0xAB);
        }
    }

    DecoderLibrary m_lib;
    const DecoderFunctions* m_f = nullptr;
};

// Passing the index i to MakePicture gives each picture its own content, so a picture shown twice
// or out of order lowers the PSNR.
std::vector<Picture> Pictures(int w, int h, int n, bool fieldsDiffer = false)
{
    std::vector<Picture> v;
    for (int i = 0; i < n; ++i)
        v.push_back(MakePicture(w, h, i, fieldsDiffer));
    return v;
}

} // namespace

TEST(DecoderLibraryLoad, MissingLibraryLeavesNoFunctions)
{
    DecoderLibrary lib;
    EXPECT_FALSE(lib.Load("libH264_D1_missing.so"));
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.Functions(), nullptr);
    // A null name fails as well, instead of falling back to the default name.
    EXPECT_FALSE(lib.Load(nullptr));
}

TEST_F(H264DecLibrary, ContextWordsAndCallsOutsideALife)
{
    std::array<unsigned char, H264DEC_CONTEXT_BYTES> ctx{};
    std::vector<std::uint8_t> out = Output();
    // Eight readable bytes with a nonzero length, so in each of the calls below the one bad
    // argument is what makes the call fail.
    const unsigned char data[8] = {0, 0, 0, 1, 0x65, 0, 0, 0};
    // Uninit of a zeroed context does nothing; a decode asks for a reset.
    m_f->Uninit(ctx.data());
    EXPECT_EQ(m_f->GetOneFrame(ctx.data(), data, 8, out.data()), H264DEC_RESET);

    Decoder d(m_f, H264DEC_FORMAT_YUV420);
    ASSERT_EQ(d.InitResult(), 0);
    EXPECT_NE(d.Word(H264DEC_WORD_IN_USE), 0u);
    EXPECT_EQ(d.Word(H264DEC_WORD_SETTING), 1u);
    // Each of these four calls breaks a single precondition: null data, zero length, null output,
    // and the unknown format 7.
    EXPECT_EQ(m_f->GetOneFrame(d.Context(), nullptr, 8, out.data()), H264DEC_BAD_CALL);
    EXPECT_EQ(m_f->GetOneFrame(d.Context(), data, 0, out.data()), H264DEC_BAD_CALL);
    EXPECT_EQ(m_f->GetOneFrame(d.Context(), data, 8, nullptr), H264DEC_BAD_CALL);
    d.SetWord(H264DEC_WORD_FORMAT, 7);
    EXPECT_EQ(m_f->GetOneFrame(d.Context(), data, 8, out.data()), H264DEC_BAD_CALL);
    // None of the refused calls wrote any part of the output buffer.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xAB; }));

    // A second Init replaces the decoder; Uninit clears the in-use word.
    EXPECT_EQ(m_f->Init(d.Context()), 0);
    m_f->Uninit(d.Context());
    // With the in-use word cleared, the destructor at the end of the scope skips Uninit.
    EXPECT_EQ(d.Word(H264DEC_WORD_IN_USE), 0u);
}

TEST_F(H264DecLibrary, ProgressiveStreamsOnePicturePerRecord)
{
    if (!HaveX264())
        GTEST_SKIP() << "no libx264 encoder";
    struct Case { int w, h; };
    // Four sizes, each decoded into both output formats with a fresh Decoder, so no state carries
    // over from one case to the next.
    for (Case c : {Case{352, 240}, Case{352, 288}, Case{704, 480}, Case{704, 576}}) {
        const auto pics = Pictures(c.w, c.h, 12);
        const auto recs = EncodeX264(pics, 6);
        // One record per picture, so record i must decode to pics[i] with no delay.
        ASSERT_EQ(recs.size(), pics.size());
        for (int format : {H264DEC_FORMAT_YUV420, H264DEC_FORMAT_RGB24}) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << format);
            Decoder d(m_f, format);
            ASSERT_EQ(d.InitResult(), 0);
            for (std::size_t i = 0; i < recs.size(); ++i) {
                auto out = Output();
                ASSERT_EQ(d.Decode(recs[i], out, c.w, c.h), H264DEC_PICTURE) << "record " << i;
                ExpectMatches(out, pics[i], format, 35.0);
                // After each picture the library reports the decoded size in the last-width and
                // last-height words.
                EXPECT_EQ(d.Word(H264DEC_WORD_LAST_WIDTH), std::uint32_t(c.w));
                EXPECT_EQ(d.Word(H264DEC_WORD_LAST_HEIGHT), std::uint32_t(c.h));
            }
        }
    }
}

TEST_F(H264DecLibrary, InterlacedFieldMacroblockStreamComesOutFieldStacked)
{
    if (!HaveX264())
        GTEST_SKIP() << "no libx264 encoder";
    for (int h : {480, 576}) {
        // fieldsDiffer makes the two fields differ, so a wrong field order or interleaving shows
        // up as a PSNR failure.
        const auto pics = Pictures(704, h, 8, true);
        const auto recs = EncodeX264(pics, 4, true);
        ASSERT_EQ(recs.size(), pics.size());
        for (int format : {H264DEC_FORMAT_YUV420, H264DEC_FORMAT_RGB24}) {
            SCOPED_TRACE(testing::Message() << "704x" << h << " format " << format);
            Decoder d(m_f, format);
            for (std::size_t i = 0; i < recs.size(); ++i) {
                auto out = Output();
                ASSERT_EQ(d.Decode(recs[i], out, 704, h), H264DEC_PICTURE) << "record " << i;
                ExpectMatches(out, pics[i], format, 35.0);
            }
        }
    }
}

TEST_F(H264DecLibrary, FieldPicturesOneFieldPerRecordOrBothInOne)
{
    struct Case { FieldShape shape; bool bottomFirst; int h; };
    for (Case c : {Case{FieldShape::OneFieldPerRecord, false, 480}, Case{FieldShape::PairPerRecord, false, 576},
                   Case{FieldShape::PairPerRecord, true, 480}, Case{FieldShape::OneFieldPerRecord, true, 576}}) {
        const auto pics = Pictures(704, c.h, 6, true);
        const auto recs = EncodeFieldPictures(pics, c.shape, 3, c.bottomFirst);
        for (int format : {H264DEC_FORMAT_YUV420, H264DEC_FORMAT_RGB24}) {
            SCOPED_TRACE(testing::Message() << "shape " << int(c.shape) << " bottom first " << c.bottomFirst
                                            << " 704x" << c.h << " format " << format);
            Decoder d(m_f, format);
            std::size_t pic = 0;
            for (std::size_t i = 0; i < recs.size(); ++i) {
                auto out = Output();
                const int r = d.Decode(recs[i], out, 704, c.h);
                // With one field per record, even records carry a first field and give no picture;
                // odd records complete a frame. For example, 6 pictures come out at records 1, 3,
                // 5, 7, 9 and 11.
                const bool completes = c.shape == FieldShape::PairPerRecord || (i % 2) == 1;
                if (!completes) {
                    EXPECT_EQ(r, H264DEC_NO_PICTURE) << "record " << i;
                    // An incomplete frame leaves the output unwritten.
                    EXPECT_EQ(out[0], 0xAB);
                    continue;
                }
                ASSERT_EQ(r, H264DEC_PICTURE) << "record " << i;
                // The fields are coded losslessly: only the colour conversion rounds.
                ExpectMatches(out, pics[pic], format, format == H264DEC_FORMAT_YUV420 ? 98.0 : 35.0,
                              !c.bottomFirst);
                ++pic;
            }
            // Every source picture came out exactly once.
            EXPECT_EQ(pic, pics.size());
        }
    }
}

TEST_F(H264DecLibrary, WrongOrOversizedPicturesAreRefusedUntouched)
{
    if (!HaveX264())
        GTEST_SKIP() << "no libx264 encoder";
    const auto small = EncodeX264(Pictures(352, 240, 3), 3);
    const auto big = EncodeX264(Pictures(736, 576, 2), 2);
    const auto pair = EncodeFieldPictures(Pictures(704, 480, 1), FieldShape::PairPerRecord);
    Decoder d(m_f, H264DEC_FORMAT_RGB24);
    auto out = Output();
    // Checks the whole buffer, not just its first byte, after each refusal.
    auto untouched = [&] { return std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xAB; }); };

    // The header announces D1, the stream is CIF.
    EXPECT_EQ(d.Decode(small[0], out, 704, 480), H264DEC_REFUSED);
    EXPECT_TRUE(untouched());
    // Wider than 720, whatever the announced size.
    EXPECT_EQ(d.Decode(big[0], out), H264DEC_REFUSED);
    EXPECT_TRUE(untouched());
    EXPECT_EQ(d.Decode(big[1], out, 736, 576), H264DEC_REFUSED);
    EXPECT_TRUE(untouched());
    // Height differs, width agrees.
    EXPECT_EQ(d.Decode(pair[0], out, 704, 576), H264DEC_REFUSED);
    EXPECT_TRUE(untouched());
    // The decoder goes on with the next matching picture.
    Decoder e(m_f, H264DEC_FORMAT_YUV420);
    EXPECT_EQ(e.Decode(small[0], out, 352, 240), H264DEC_PICTURE);
    EXPECT_EQ(e.Decode(small[1], out, 352, 288), H264DEC_REFUSED);
    EXPECT_EQ(e.Decode(small[2], out, 352, 240), H264DEC_PICTURE);
}

TEST_F(H264DecLibrary, HandedOutPicturesStayWhileHeldWhateverComesAfter)
{
    if (!HaveX264())
        GTEST_SKIP() << "no libx264 encoder";
    ASSERT_TRUE(m_f->HasFrameRef());
    const int w = 352, h = 240;
    const auto pics = Pictures(w, h, 12);
    const auto recs = EncodeX264(pics, 6);
    ASSERT_EQ(recs.size(), pics.size());
    // The luma of a held picture against its source.
    auto matches = [&](const CDecodedFrame& f, std::size_t i) {
        std::vector<std::uint8_t> y(std::size_t(w) * h);
        for (int line = 0; line < h; ++line)
            std::memcpy(y.data() + std::size_t(line) * w, f.Get().plane[0] + std::ptrdiff_t(line) * f.Get().stride[0],
                        std::size_t(w));
        return Psnr(y.data(), pics[i].Y(), y.size()) > 35.0;
    };
    auto d = std::make_unique<Decoder>(m_f, H264DEC_FORMAT_YUV420);
    ASSERT_EQ(d->InitResult(), 0);
    // Three pictures held at a time while later ones are decoded (their
    // frames reused from pictures given back), the oldest given back each time.
    std::deque<std::pair<CDecodedFrame, std::size_t>> held;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        H264DecFrame f{};
        ASSERT_EQ(m_f->GetOneFrameRef(d->Context(), recs[i].bytes.data(), int(recs[i].bytes.size()), &f),
                  H264DEC_PICTURE);
        // Each held entry owns its picture until it is popped or cleared.
        held.emplace_back(CDecodedFrame(f, *m_f), i);
        if (held.size() > 3) {
            EXPECT_TRUE(matches(held.front().first, held.front().second)) << held.front().second;
            held.pop_front();
        }
    }
    // Destroying the Decoder runs Uninit, since its in-use word is set.
    d.reset(); // the context goes; what is held stays
    for (const auto& [frame, i] : held)
        EXPECT_TRUE(matches(frame, i)) << i;
    // So does the library: the pictures keep it loaded until the last of
    // them is given back, and it goes then.
    auto stillLoaded = [] {
        // RTLD_NOLOAD returns a handle only if the library is already loaded. That handle raises
        // the reference count, so dlclose must balance it.
        void* h = dlopen(DecoderLibrary::kDefaultName, RTLD_NOW | RTLD_NOLOAD);
        if (h)
            dlclose(h);
        return h != nullptr;
    };
    // After the fixture's own Unload, only the held pictures can be keeping the library loaded.
    m_lib.Unload();
    EXPECT_TRUE(stillLoaded());
    for (const auto& [frame, i] : held)
        EXPECT_TRUE(matches(frame, i)) << i;
    // Two pictures are still held, so the library must still be loaded.
    held.pop_front();
    EXPECT_TRUE(stillLoaded());
    // Giving back the last held picture unloads the library.
    held.clear();
    EXPECT_FALSE(stillLoaded());
}

TEST_F(H264DecLibrary, GarbageIsNoPicture)
{
    Decoder d(m_f, H264DEC_FORMAT_YUV420);
    auto out = Output();
    Record junk;
    // The same deterministic bytes are used on every run, so a failure repeats.
    for (int i = 0; i < 4000; ++i)
        junk.bytes.push_back(std::uint8_t((i * 7919) >> 3));
    const int r = d.Decode(junk, out);
    // Either result is accepted, as long as no picture is claimed and the output stays unwritten.
    EXPECT_TRUE(r == H264DEC_NO_PICTURE || r == H264DEC_DECODE_ERROR) << r;
    EXPECT_EQ(out[0], 0xAB);
}

#ifdef KELM_HAVE_EMULATOR
#include "TestVideo.h"

TEST_F(H264DecLibrary, EmulatorStreamsMatchTheirSourcePictures)
{
    struct Case { int w, h; };
    for (Case c : {Case{352, 240}, Case{352, 288}, Case{704, 480}, Case{704, 576}}) {
        // Returns nothing when no encoder is available. GTEST_SKIP then ends the whole test, not
        // just this size.
        const auto clip = emu::GetChannelClip(3, c.w, c.h, 30, 12);
        if (!clip)
            GTEST_SKIP() << "no H.264 encoder for the emulator";
        for (int format : {H264DEC_FORMAT_YUV420, H264DEC_FORMAT_RGB24}) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << format);
            Decoder d(m_f, format);
            for (std::size_t i = 0; i < clip->frames.size(); ++i) {
                Picture src;
                src.width = c.w;
                src.height = c.h;
                // Room for a YUV420 picture; for 704x480 that is 506,880 bytes.
                src.yuv.resize(std::size_t(c.w) * c.h * 3 / 2);
                // The source is redrawn with the same 3 and 30 passed to GetChannelClip, and the
                // picture index i.
                emu::DrawPattern(3, int(i), 30, c.w, c.h, src.Y(), src.U(), src.V());
                Record r{clip->frames[i].bytes, clip->frames[i].key};
                auto out = Output();
                ASSERT_EQ(d.Decode(r, out, c.w, c.h), H264DEC_PICTURE) << "picture " << i;
                ExpectMatches(out, src, format, 35.0);
            }
        }
    }
}
#endif
