// The audio player: the G.711 expansion, chunk assembly and muting of the
// audio thread, and the 16-chunk ring of CAudioPlayer against a sound buffer
// played by a virtual clock (the test moves the play position).
#include "platform/AudioOut.h"
#include "video/AudioHost.h"
#include "video/AudioPlayThread.h"
#include "video/AudioPlayer.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// G.711 mu-law decoding of every code, from a reference table of the standard
// decoder (not computed from the formula under test).
const std::int16_t kG711[256] = {
    -32124, -31100, -30076, -29052, -28028, -27004, -25980, -24956,
    -23932, -22908, -21884, -20860, -19836, -18812, -17788, -16764,
    -15996, -15484, -14972, -14460, -13948, -13436, -12924, -12412,
    -11900, -11388, -10876, -10364, -9852, -9340, -8828, -8316,
    -7932, -7676, -7420, -7164, -6908, -6652, -6396, -6140,
    -5884, -5628, -5372, -5116, -4860, -4604, -4348, -4092,
    -3900, -3772, -3644, -3516, -3388, -3260, -3132, -3004,
    -2876, -2748, -2620, -2492, -2364, -2236, -2108, -1980,
    -1884, -1820, -1756, -1692, -1628, -1564, -1500, -1436,
    -1372, -1308, -1244, -1180, -1116, -1052, -988, -924,
    -876, -844, -812, -780, -748, -716, -684, -652,
    -620, -588, -556, -524, -492, -460, -428, -396,
    -372, -356, -340, -324, -308, -292, -276, -260,
    -244, -228, -212, -196, -180, -164, -148, -132,
    -120, -112, -104, -96, -88, -80, -72, -64,
    -56, -48, -40, -32, -24, -16, -8, 0,
    32124, 31100, 30076, 29052, 28028, 27004, 25980, 24956,
    23932, 22908, 21884, 20860, 19836, 18812, 17788, 16764,
    15996, 15484, 14972, 14460, 13948, 13436, 12924, 12412,
    11900, 11388, 10876, 10364, 9852, 9340, 8828, 8316,
    7932, 7676, 7420, 7164, 6908, 6652, 6396, 6140,
    5884, 5628, 5372, 5116, 4860, 4604, 4348, 4092,
    3900, 3772, 3644, 3516, 3388, 3260, 3132, 3004,
    2876, 2748, 2620, 2492, 2364, 2236, 2108, 1980,
    1884, 1820, 1756, 1692, 1628, 1564, 1500, 1436,
    1372, 1308, 1244, 1180, 1116, 1052, 988, 924,
    876, 844, 812, 780, 748, 716, 684, 652,
    620, 588, 556, 524, 492, 460, 428, 396,
    372, 356, 340, 324, 308, 292, 276, 260,
    244, 228, 212, 196, 180, 164, 148, 132,
    120, 112, 104, 96, 88, 80, 72, 64,
    56, 48, 40, 32, 24, 16, 8, 0,
};

// A sound output whose buffer nobody plays: the test is its clock.
struct VirtualOutput : platform::AudioOutput {
    // Read by IsOpen; TestHost copies its own outputOpen flag here, so a test can build a player
    // whose output reports closed.
    bool open = true;
    bool IsOpen() const override { return open; }
    // Each call makes a new buffer of the asked format and size that nothing plays on its own: the
    // tests move its play position through Advance, so sound advances only when a test calls Play.
    std::shared_ptr<platform::SoundBuffer> CreateSoundBuffer(const platform::WaveFormat& f, std::size_t n) override
    {
        return std::make_shared<platform::SoundBuffer>(f, n);
    }
};

// A host whose two answers the tests set before building a player, because the player asks for its
// output and for remote playback while it is being built or opened.
struct TestHost : AudioHost {
    bool remote = false;
    bool outputOpen = true;
    bool IsRemotePlayRunning() override { return remote; }
    // Each call opens a new VirtualOutput carrying the current outputOpen value, so that flag must
    // be set before the player is built. With it false, Open returns -1 and Write is refused, as
    // SilentOrLostBufferRefusesWrites checks.
    std::unique_ptr<platform::AudioOutput> OpenAudioOutput() override
    {
        auto out = std::make_unique<VirtualOutput>();
        out->open = outputOpen;
        return out;
    }
};

// A player with 1024-byte chunks (16 KB ring) on the virtual clock.
struct Ring {
    // 1024-byte chunks in a ring of kChunks chunks: Size() is 1024 * 16 = 16384 bytes, so the last
    // chunk starts at 15360.
    static constexpr std::size_t kChunk = 1024;

    // Declaration order matters here: host, marks and now are built before this body creates the
    // player that points at them, and the player is destroyed before them.
    explicit Ring(bool remote = false)
    {
        host.remote = remote;
        CAudioPlayer::Options o;
        // The player's millisecond clock is `now`, which the tests move by hand. It starts at
        // 1000, so a forced reset is expected at 1000 + kForcedResetMs.
        o.tickMs = [this] { return now.load(); };
        o.marks = &marks;
        player = std::make_unique<CAudioPlayer>(&host, host.OpenAudioOutput(), o);
        EXPECT_EQ(player->Open(CAudioPlayThread::SoundFormat(), int(kChunk), 1), 0);
        buffer = player->GetBuffer();
    }
    std::size_t Size() const { return kChunk * CAudioPlayer::kChunks; }
    // Each chunk is filled with one value, so what Play returns shows which chunk was heard. The
    // result is the player's own Write result.
    bool Write(std::uint8_t value)
    {
        std::vector<std::uint8_t> c(kChunk, value);
        return player->Write(int(kChunk), c.data());
    }
    // Plays `bytes` in the sound output's periods; after each period every
    // notification it raised has been handled. Returns what was heard.
    std::vector<std::uint8_t> Play(std::size_t bytes)
    {
        // Works in pieces of at most kPeriodBytes. Advance may give back fewer bytes than asked,
        // or none once the ring has stopped, which is why heard can be empty.
        std::vector<std::uint8_t> heard;
        std::uint8_t piece[platform::AudioOut::kPeriodBytes];
        while (bytes > 0) {
            const std::size_t n = std::min(bytes, sizeof piece);
            const std::size_t got = buffer->Advance(n, piece);
            heard.insert(heard.end(), piece, piece + got);
            // Counts down the bytes asked for, not the bytes got, so the loop still ends when a
            // stopped ring yields nothing.
            bytes -= n;
            // The player must finish handling the notifications this period raised before the next
            // period moves on; otherwise resets and lap counts would depend on thread timing.
            EXPECT_TRUE(WaitFor([&] { return player->IsNotifyIdle(); }));
        }
        return heard;
    }
    std::size_t PlayPos() const
    {
        std::size_t p = 0;
        buffer->GetCurrentPosition(&p, nullptr);
        return p;
    }
    // Writes two chunks, plays them and then old sound until the ring stops
    // for the underrun: it restarts at the next chunk written, at `chunk`.
    void Underrun()
    {
        ASSERT_TRUE(Write(1));
        ASSERT_TRUE(Write(2));
        Play(3 * kChunk);
        ASSERT_TRUE(player->GetState().firstWrite);
        ASSERT_EQ(player->GetState().writePos, 2 * kChunk);
    }

    TestHost host;
    RemoteResetMarks marks;
    std::atomic<std::uint64_t> now{1000};
    std::unique_ptr<CAudioPlayer> player;
    std::shared_ptr<platform::SoundBuffer> buffer;
};

// The expected sound of one chunk written by Ring::Write(v).
std::vector<std::uint8_t> Filled(std::size_t n, std::uint8_t v) { return std::vector<std::uint8_t>(n, v); }

} // namespace

TEST(MuLaw, EveryCodeExpandsAsTheStandardDecoder)
{
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(MuLawToLinear(std::uint8_t(code)), kG711[code]) << "code " << code;
    // The extreme codes, checked directly as well as through the table.
    EXPECT_EQ(MuLawToLinear(0xFF), 0);
    EXPECT_EQ(MuLawToLinear(0x00), -32124);
    EXPECT_EQ(MuLawToLinear(0x80), 32124);
}

TEST(AudioRing, FirstWritePosition)
{
    {
        SCOPED_TRACE("a new player starts with its first chunk, at 0");
        Ring r;
        ASSERT_TRUE(r.Write(1));
        // The first write starts playback at once at offset 0, with the write position one chunk
        // on.
        EXPECT_TRUE(r.buffer->IsPlaying());
        EXPECT_EQ(r.PlayPos(), 0u);
        EXPECT_EQ(r.player->GetState().writePos, Ring::kChunk);
        ASSERT_TRUE(r.Write(2));
        EXPECT_EQ(r.Play(Ring::kChunk), Filled(Ring::kChunk, 1));
        EXPECT_EQ(r.player->GetState().resets, 0u);
    }
    {
        SCOPED_TRACE("after a reset it starts at the chunk just written");
        Ring r;
        r.Underrun();
        EXPECT_FALSE(r.buffer->IsPlaying());
        ASSERT_TRUE(r.Write(3));
        EXPECT_EQ(r.PlayPos(), 2 * Ring::kChunk); // a reset keeps the write position
        EXPECT_EQ(r.Play(Ring::kChunk), Filled(Ring::kChunk, 3));
    }
    {
        SCOPED_TRACE("remote playback starts every run at 0 behind a chunk of silence");
        Ring r(true);
        // For remote playback the whole buffer is first filled with junk. After the first write,
        // the play position is the ring's last chunk (16384 - 1024 = 15360), chunk 0 holds the
        // written sound, and every other byte is zero.
        ASSERT_TRUE(r.player->GetState().remote);
        std::vector<std::uint8_t> junk(r.Size(), 0x5A);
        r.buffer->Write(0, junk.data(), junk.size());
        ASSERT_TRUE(r.Write(7));
        EXPECT_EQ(r.PlayPos(), r.Size() - Ring::kChunk);
        std::vector<std::uint8_t> all(r.Size());
        ASSERT_TRUE(r.buffer->Read(0, all.data(), all.size()));
        EXPECT_EQ(std::vector<std::uint8_t>(all.begin(), all.begin() + Ring::kChunk), Filled(Ring::kChunk, 7));
        EXPECT_EQ(std::count(all.begin() + Ring::kChunk, all.end(), 0), std::ptrdiff_t(r.Size() - Ring::kChunk));
    }
}

TEST(AudioRing, WriterOneChunkAheadPlaysEveryChunkInOrderAcrossLaps)
{
    Ring r;
    ASSERT_TRUE(r.Write(10));
    // 40 chunks in a 16-chunk ring. Playing them completes two laps (40 / 16 = 2 whole laps), and
    // writing 41 chunks also completes two.
    for (int i = 0; i < 40; ++i) { // two and a half laps
        ASSERT_TRUE(r.Write(std::uint8_t(11 + i)));
        EXPECT_EQ(r.Play(Ring::kChunk), Filled(Ring::kChunk, std::uint8_t(10 + i))) << "chunk " << i;
    }
    const CAudioPlayer::State s = r.player->GetState();
    EXPECT_EQ(s.resets, 0u);
    EXPECT_EQ(s.playLaps, 2);
    EXPECT_EQ(s.writeLaps, 2);
}

TEST(AudioRing, UnderrunResetsAndRestartsAtTheNextChunk)
{
    Ring r;
    // The writer never gets ahead here; the underrun comes from running out of chunks.
    ASSERT_TRUE(r.Write(2));
    ASSERT_TRUE(r.Write(3));
    std::vector<std::uint8_t> both = Filled(Ring::kChunk, 2);
    both.resize(2 * Ring::kChunk, 3);
    EXPECT_EQ(r.Play(2 * Ring::kChunk), both);
    EXPECT_EQ(r.player->GetState().resets, 0u);
    // The producer stopped: playing runs past the last chunk into old sound
    // until the next chunk's end, where the ring stops.
    EXPECT_EQ(r.Play(Ring::kChunk), Filled(Ring::kChunk, 0));
    EXPECT_EQ(r.player->GetState().resets, 1u);
    EXPECT_FALSE(r.buffer->IsPlaying());
    EXPECT_TRUE(r.Play(Ring::kChunk).empty());
    // The next chunk restarts it where it is written.
    const std::size_t w = r.player->GetState().writePos;
    ASSERT_TRUE(r.Write(4));
    EXPECT_EQ(r.PlayPos(), w);
    EXPECT_EQ(r.Play(Ring::kChunk), Filled(Ring::kChunk, 4));
}

TEST(AudioRing, WriterTwoChunksAheadIsAnOverrun)
{
    Ring r;
    for (std::uint8_t v : {1, 2})
        ASSERT_TRUE(r.Write(v));
    r.Play(Ring::kChunk); // one chunk ahead: fine
    EXPECT_EQ(r.player->GetState().resets, 0u);
    // After one chunk is played, two more are written: the writer is now two chunks ahead, and the
    // next period resets the ring.
    for (std::uint8_t v : {3, 4})
        ASSERT_TRUE(r.Write(v));
    r.Play(Ring::kChunk);
    EXPECT_EQ(r.player->GetState().resets, 1u);
    EXPECT_FALSE(r.buffer->IsPlaying());
}

TEST(AudioRing, RemoteVariantKeepsItsLapAheadAndResetsEveryThirtySeconds)
{
    Ring r(true);
    ASSERT_TRUE(r.Write(1));
    ASSERT_TRUE(r.Write(2));
    // Remote play begins on the silent last chunk, so chunk 1 is heard one period later and each
    // later write stays one chunk ahead of what is played.
    EXPECT_EQ(r.Play(Ring::kChunk), Filled(Ring::kChunk, 0)); // the silent chunk first
    for (int i = 0; i < 20; ++i) {                            // more than a lap, 30 s not yet passed
        ASSERT_TRUE(r.Write(std::uint8_t(3 + i)));
        EXPECT_EQ(r.Play(Ring::kChunk), Filled(Ring::kChunk, std::uint8_t(1 + i))) << "chunk " << i;
        // One virtual second per chunk: 20 s after 20 chunks, still short of the forced reset.
        r.now += 1000;
    }
    EXPECT_EQ(r.player->GetState().resets, 0u);
    // Play started on the previous lap's last chunk, so its lap count stays one above the
    // writer's.
    EXPECT_EQ(r.player->GetState().playLaps, r.player->GetState().writeLaps + 1);

    // 30001 ms after the start the ring is reset, whatever its state.
    r.now = 1000 + CAudioPlayer::kForcedResetMs;
    ASSERT_TRUE(r.Write(99));
    r.Play(Ring::kChunk);
    EXPECT_EQ(r.player->GetState().resets, 1u);
    EXPECT_FALSE(r.buffer->IsPlaying());
    // The marks record the clock value at which the forced reset happened.
    EXPECT_EQ(r.marks.lastForcedMs, 1000 + CAudioPlayer::kForcedResetMs);
    // The next run starts at 0 again, behind silence.
    ASSERT_TRUE(r.Write(5));
    // As after the first open: the write goes to offset 0, leaving the write position at one
    // chunk, and play starts on the silent last chunk.
    EXPECT_EQ(r.player->GetState().writePos, Ring::kChunk);
    EXPECT_EQ(r.PlayPos(), r.Size() - Ring::kChunk);
}

TEST(AudioRing, ClearSilencesAndRewinds)
{
    Ring r(true);
    for (std::uint8_t v : {1, 2, 3})
        ASSERT_TRUE(r.Write(v));
    r.Play(Ring::kChunk);
    // Clear zeroes the whole buffer and rewinds the write position to 0. The wait then lets
    // notifications it caused settle before the ring is torn down.
    r.player->Clear();
    EXPECT_EQ(r.player->GetState().writePos, 0u);
    std::vector<std::uint8_t> all(r.Size(), 0xEE);
    ASSERT_TRUE(r.buffer->Read(0, all.data(), all.size()));
    EXPECT_EQ(all, Filled(r.Size(), 0));
    EXPECT_TRUE(WaitFor([&] { return r.player->IsNotifyIdle(); }));
}

TEST(AudioRing, SilentOrLostBufferRefusesWrites)
{
    TestHost host;
    host.outputOpen = false;
    // Built without an output passed in, this player gets one from the host, and that output
    // reports closed.
    CAudioPlayer silent(&host);
    EXPECT_EQ(silent.Open(CAudioPlayThread::SoundFormat(), 1024, 1), -1);
    std::vector<std::uint8_t> chunk(1024, 1);
    EXPECT_FALSE(silent.Write(1024, chunk.data()));

    Ring r;
    r.Underrun();
    const std::size_t w = r.player->GetState().writePos;
    // A lost buffer refuses the write without moving the write position, so the chunk after it
    // lands where the refused one would have gone, and playback restarts there.
    r.buffer->SetLost(true);
    EXPECT_FALSE(r.Write(2)); // the chunk is lost ...
    EXPECT_EQ(r.player->GetState().writePos, w);
    r.buffer->SetLost(false);
    ASSERT_TRUE(r.Write(3)); // ... the next goes to the same place
    EXPECT_EQ(r.PlayPos(), w);
    // More than a chunk is never taken.
    std::vector<std::uint8_t> big(Ring::kChunk + 2, 1);
    EXPECT_FALSE(r.player->Write(int(big.size()), big.data()));
}

// ---- the audio thread

namespace {

// Wraps the audio thread, which builds its own player from the host. Only the pause before the
// first chunk is changed; it is zeroed.
struct Player {
    explicit Player(int audioBuf, bool outputOpen = true)
    {
        host.outputOpen = outputOpen;
        CAudioPlayThread::Timing t;
        t.firstChunkPause = 0ms;
        thread = std::make_unique<CAudioPlayThread>(&host, audioBuf, std::make_unique<CAudioPlayer>(&host), t);
    }
    // Every record fed is counted, so AllTaken can compare against the thread's count even for
    // records it drops.
    void Feed(std::size_t size, std::uint8_t value)
    {
        auto r = std::make_unique<MediaRecord>();
        r->data.assign(size, value);
        ++fed;
        EXPECT_TRUE(thread->Feed(std::move(r)));
    }
    // A 512-byte mu-law block expands to 512 16-bit samples, which is 1024 bytes, so a chunk of n
    // blocks is n * 1024 bytes.
    void FeedBlock(std::uint8_t value) { Feed(512, value); }
    bool AllTaken() { return WaitFor([&] { return thread->BlocksTaken() == fed; }); }
    // The first chunk a new player writes lies at offset 0 of its buffer.
    std::vector<std::uint8_t> FirstChunk()
    {
        auto buffer = thread->GetPlayer()->GetBuffer();
        std::vector<std::uint8_t> c(thread->GetChunkBytes());
        EXPECT_TRUE(buffer && buffer->Read(0, c.data(), c.size()));
        return c;
    }
    // Builds the expected PCM, each block as 512 little-endian samples. Code 0x80 expands to 32124
    // = 0x7D7C, written as the bytes 0x7C, 0x7D.
    static std::vector<std::uint8_t> Pcm(const std::vector<std::uint8_t>& blockValues)
    {
        std::vector<std::uint8_t> out;
        for (std::uint8_t v : blockValues) {
            const auto s = std::uint16_t(std::int16_t(MuLawToLinear(v)));
            for (int i = 0; i < 512; ++i) {
                out.push_back(std::uint8_t(s & 0xFF));
                out.push_back(std::uint8_t(s >> 8));
            }
        }
        return out;
    }

    TestHost host;
    std::unique_ptr<CAudioPlayThread> thread;
    std::uint64_t fed = 0;
};

} // namespace

TEST(AudioPlayThread, ChunkOfAudioBufPlusThreeBlocks)
{
    struct Case {
        int audioBuf, blocks;
    } cases[] = {{2, 5}, {3, 6}, {64, 67}, {1, 5}, {0, 5}, {65, 67}, {255, 67}, {-4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.audioBuf);
        Player p(c.audioBuf);
        ASSERT_EQ(p.thread->GetBlocksPerChunk(), c.blocks);
        ASSERT_EQ(p.thread->GetPlayer()->GetState().chunk, std::size_t(c.blocks) * 1024);
        std::vector<std::uint8_t> values;
        // One block short of a chunk: all of them are taken, but nothing is written until the last
        // block arrives.
        for (int i = 0; i < c.blocks - 1; ++i) {
            values.push_back(std::uint8_t(0x10 + i * 3));
            p.FeedBlock(values.back());
        }
        ASSERT_TRUE(p.AllTaken());
        EXPECT_EQ(p.thread->ChunksWritten(), 0u);
        values.push_back(0x80);
        p.FeedBlock(0x80);
        ASSERT_TRUE(WaitFor([&] { return p.thread->ChunksWritten() == 1; }));
        EXPECT_EQ(p.FirstChunk(), Player::Pcm(values));
    }
}

TEST(AudioPlayThread, MuteDropsThePartlyCollectedChunk)
{
    Player p(2);
    for (int i = 0; i < 3; ++i)
        p.FeedBlock(0x11);
    ASSERT_TRUE(p.AllTaken());
    // Muting drops the three blocks already collected, not just the blocks that come later.
    p.thread->m_bMute = true;
    for (int i = 0; i < 7; ++i) // more than a chunk: nothing is written while muted
        p.FeedBlock(0x22);
    ASSERT_TRUE(p.AllTaken());
    EXPECT_EQ(p.thread->ChunksWritten(), 0u);
    p.thread->m_bMute = false;
    // After unmuting, these five blocks alone make up the first chunk, so none of the 0x11 blocks
    // survive.
    const std::vector<std::uint8_t> values = {0x31, 0x32, 0x33, 0x34, 0x35};
    for (std::uint8_t v : values)
        p.FeedBlock(v);
    ASSERT_TRUE(WaitFor([&] { return p.thread->ChunksWritten() == 1; }));
    EXPECT_EQ(p.FirstChunk(), Player::Pcm(values));
}

TEST(AudioPlayThread, OnlyWholeBlocksArePlayed)
{
    Player p(2);
    // Records of 511, 513 and 0 bytes are taken but add nothing to the chunk; only the five whole
    // blocks below appear in it.
    p.Feed(511, 0x44);
    p.Feed(513, 0x45);
    p.Feed(0, 0x46);
    const std::vector<std::uint8_t> values = {0x01, 0x02, 0x03, 0x04, 0x05};
    for (std::uint8_t v : values)
        p.FeedBlock(v);
    ASSERT_TRUE(WaitFor([&] { return p.thread->ChunksWritten() == 1; }));
    EXPECT_EQ(p.FirstChunk(), Player::Pcm(values));
}

TEST(AudioPlayThread, SilentPlayerStillTakesItsBlocks)
{
    // With the output closed, 12 blocks of a 5-block chunk still count as 2 chunks written (12 / 5
    // = 2), though no buffer exists.
    Player p(2, false);
    for (int i = 0; i < 12; ++i)
        p.FeedBlock(0x55);
    ASSERT_TRUE(p.AllTaken());
    EXPECT_EQ(p.thread->ChunksWritten(), 2u);
    EXPECT_FALSE(p.thread->GetPlayer()->GetBuffer());
}

TEST(AudioPlayThread, DestroyWindowEndsTheThreadAndRefusesBlocks)
{
    Player p(2);
    p.FeedBlock(1);
    // After DestroyWindow the thread has stopped, its player is released, a later Feed is refused,
    // and nothing is left queued.
    p.thread->DestroyWindow();
    EXPECT_FALSE(p.thread->IsRunning());
    EXPECT_EQ(p.thread->GetPlayer(), nullptr);
    EXPECT_FALSE(p.thread->Feed(std::make_unique<MediaRecord>()));
    EXPECT_TRUE(p.thread->IsQueueEmpty());
}
