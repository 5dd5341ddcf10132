// The tamper check of local playback: by check kind, speed and setting, with
// real H.264 frames marked by the watermark tests' embedder.
#include "media/FrameCheckSum.h"
#include "local/LocalIntegrity.h"
#include "watermark/wk_key.h"
#include "wk_av.h"
#include "wk_embed.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each encoded picture appears twice: once with the watermark embedded and once as encoded.
struct Stream {
    std::vector<std::vector<std::uint8_t>> marked, plain;
};

// A short libx264 stream (a key picture, then others), marked and unmarked.
const Stream& TestStream()
{
    // The stream is built once on first use and shared by every test. An empty plain list means
    // the encoder could not run, and the tests treat that as a skip.
    static const Stream s = [] {
        Stream out;
        wktest::EncodeOptions o;
        o.frames = 4;
        o.gop = 4;
        out.plain = wktest::encode_x264(o);
        out.marked = wktest::embed_watermark(out.plain, kWkKeyWord);
        return out;
    }();
    return s;
}

// Writes the check kind, and writes the 16-bit stored value little-endian into the two bytes
// starting at kCheckValue.
RecordHeader Record(std::uint8_t check, std::uint16_t sum = 0)
{
    RecordHeader r;
    r.bytes[RecordHeader::kCheckKind] = check;
    r.bytes[RecordHeader::kCheckValue] = static_cast<std::uint8_t>(sum);
    r.bytes[RecordHeader::kCheckValue + 1] = static_cast<std::uint8_t>(sum >> 8);
    return r;
}

// nPicKind 1 marks a key picture. 352 × 240 is the default size, used by both tests.
FrameInfo Info(bool key, int width = 352, int height = 240)
{
    FrameInfo i;
    i.nPicKind = key ? 1 : 0;
    i.nWidth = static_cast<std::uint16_t>(width);
    i.nHeight = static_cast<std::uint16_t>(height);
    return i;
}

TEST(LocalIntegrity, StatusByKindSpeedAndSetting)
{
    const Stream& s = TestStream();
    if (s.plain.empty())
        GTEST_SKIP() << "libx264 encoder not available";
    const std::vector<std::uint8_t>& key = s.marked[0];
    const std::vector<std::uint8_t>& plainKey = s.plain[0];
    // The expected sum is taken over the marked key picture's bytes, so kind 3 compares the stored
    // value against exactly these bytes.
    const std::uint16_t sum = CalcFrameCheckSum16(key.data(), key.size());

    struct Case {
        const char* name;
        std::uint8_t check;
        std::uint16_t stored;
        const std::vector<std::uint8_t>* video;
        int speed;
        bool setting;
        int want;
    };
    // Checks run only at speed 1 with the setting on; speed 2, speed 11 or the setting off report
    // OFF even where the data would fail. Kinds 0 and 7 report NONE. sum ^ 1 flips the lowest bit,
    // so it can never equal sum.
    const Case cases[] = {
        {"sum matches", 3, sum, &key, 1, true, WATERMARK_VERIFIED},
        {"sum differs", 3, static_cast<std::uint16_t>(sum ^ 1), &key, 1, true, WATERMARK_TAMPERED},
        {"sum at x2 is not checked", 3, static_cast<std::uint16_t>(sum ^ 1), &key, 2, true, WATERMARK_OFF},
        {"sum with the setting off", 3, static_cast<std::uint16_t>(sum ^ 1), &key, 1, false, WATERMARK_OFF},
        {"marked picture", 2, 0, &key, 1, true, WATERMARK_VERIFIED},
        {"unmarked picture", 2, 0, &plainKey, 1, true, WATERMARK_TAMPERED},
        {"watermark at half speed", 2, 0, &plainKey, 11, true, WATERMARK_OFF},
        {"watermark with the setting off", 2, 0, &plainKey, 1, false, WATERMARK_OFF},
        {"no check", 0, 0, &key, 1, true, WATERMARK_NONE},
        {"unknown check kind", 7, 0, &key, 1, true, WATERMARK_NONE},
    };
    for (const Case& c : cases) {
        LocalIntegrityCheck check;
        // Every case uses channel 3 and a key picture, so the watermark verifier can open on the
        // first call.
        EXPECT_EQ(check.Check(3, Record(c.check, c.stored), Info(true), c.video->data(), c.video->size(), c.speed,
                              c.setting),
                  c.want)
            << c.name;
    }
}

TEST(LocalIntegrity, VerifierOpensAtTheFirstKeyPictureOfEachSize)
{
    const Stream& s = TestStream();
    if (s.plain.empty())
        GTEST_SKIP() << "libx264 encoder not available";
    // A single checker serves all calls, so channel 0's state carries from one call to the next.
    LocalIntegrityCheck check;
    const RecordHeader rec = Record(2);
    const auto run = [&](int i, bool key, int w, int h) {
        const auto& v = s.marked[static_cast<std::size_t>(i)];
        return check.Check(0, rec, Info(key, w, h), v.data(), v.size(), 1, true);
    };
    // A channel whose first picture is not a key picture is not checked
    // until its first key picture: its status stays as it was.
    EXPECT_EQ(run(1, false, 352, 240), LocalIntegrityCheck::kKeepStatus);
    EXPECT_EQ(check.VerifierState(0), -1);
    EXPECT_EQ(check.OpenCount(), 0);
    EXPECT_EQ(run(0, true, 352, 240), WATERMARK_VERIFIED);
    EXPECT_EQ(check.VerifierState(0), 3);
    // A later non-key picture of the same size goes to the verifier already open, and OpenCount
    // stays at 1.
    EXPECT_EQ(run(1, false, 352, 240), WATERMARK_VERIFIED);
    EXPECT_EQ(check.OpenCount(), 1);

    // A new picture size waits for its key picture, then reopens the verifier.
    EXPECT_EQ(run(2, false, 704, 480), LocalIntegrityCheck::kKeepStatus);
    EXPECT_EQ(check.VerifierState(0), -2);
    EXPECT_EQ(run(0, true, 704, 480), WATERMARK_VERIFIED);
    EXPECT_EQ(check.VerifierState(0), 3);
    EXPECT_EQ(check.OpenCount(), 2);
    EXPECT_EQ(check.VerifierState(1), 0); // other channels untouched
}

} // namespace
