#pragma once
// Test pictures for the recorder emulator: a moving pattern that shows the
// channel number and a running clock, encoded once to H.264 with libx264
// through libavcodec, and a mu-law tone per channel.
#include <cstdint>
#include <memory>
#include <vector>

namespace emu {

struct EncodedFrame {
    std::vector<std::uint8_t> bytes; // Annex B access unit
    bool key = false;
};

// A loop of encoded pictures for one channel. The first picture is a key
// picture; the loop starts again from it.
struct EncodedClip {
    int width = 0;
    int height = 0;
    int fps = 0;
    std::vector<EncodedFrame> frames;
};

// What a clip looks like to the encoder.
enum class ClipTexture {
    // Bits a second at thirty pictures a second; a slower stream keeps the
    // bits a picture.
    Pattern, // the clean test pattern (about 1 Mbit/s at D1)
    Camera,  // the pattern under a camera sensor's noise, at about 1.5 Mbit/s per channel
};

// Encodes (or returns from a process-wide cache) the clip of one channel.
// Null when no H.264 encoder is available.
std::shared_ptr<const EncodedClip> GetChannelClip(int channel, int width, int height, int fps, int frameCount,
                                                  ClipTexture texture = ClipTexture::Pattern);

// The same pictures, each encoded whole (every one a key picture): what a
// recorder sends for a single picture asked for on its own.
std::shared_ptr<const EncodedClip> GetChannelStills(int channel, int width, int height, int fps, int frameCount,
                                                    ClipTexture texture = ClipTexture::Pattern);

// What the encoder says on stderr, for the whole process: warnings and errors
// only, or with `verbose` also its notes and the statistics of every clip.
void SetEncoderVerbose(bool verbose);

// Draws the pattern of one channel at picture index into YUV 4:2:0 planes.
void DrawPattern(int channel, int index, int fps, int width, int height, std::uint8_t* y, std::uint8_t* u,
                 std::uint8_t* v);

// One 512-byte block of G.711 mu-law samples of a channel's tone, continuing
// at sample position *phase.
void MakeToneBlock(int channel, std::uint32_t* phase, std::uint8_t out[512]);

std::uint8_t LinearToMuLaw(std::int16_t sample);

} // namespace emu
