// libavcodec helpers for the watermark tests: a libx264 baseline encoder that
// produces real streams, and a strict decoder used as an oracle independent
// of the verifier's own parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wktest {

struct EncodeOptions {
    int width = 176;
    int height = 144;
    int frames = 6;
    int gop = 30;
    int qp = 26;              // constant quantiser
    int slices = 1;
    std::string extra;        // further x264 options "key=value:key=value"
    bool camera_scene = false; // smooth moving scene with mild noise instead of a busy texture
};

// One access unit (Annex B, SPS and PPS in front of key frames) per frame.
// Empty when the encoder is missing.
std::vector<std::vector<uint8_t>> encode_x264(const EncodeOptions& opt);

struct DecodeResult {
    bool ok = false;       // every unit decoded, no error reported
    int frames = 0;        // pictures delivered
    int errors = 0;        // error-level messages and failed calls
    std::vector<std::vector<uint8_t>> luma;  // luma planes, tightly packed
};

// Decodes the access units with strict error recognition, single thread.
DecodeResult decode_strict(const std::vector<std::vector<uint8_t>>& units, bool keep_luma = false);

// Peak signal-to-noise ratio of two equally sized luma planes (dB, 99 if equal).
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace wktest
