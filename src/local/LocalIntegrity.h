#pragma once
// The tamper check of local playback. Every frame played at normal speed
// while the Watermark setting is on is checked by the kind its record header
// names: kind 2 by the watermark verifier (one verifier per channel, opened at
// the channel's first key picture of a new picture size), kind 3 by the
// 16-bit frame sum against the value stored in the record header. A failed
// check means tampered: the caller pauses playback and shows the channel as
// tampered.
//
// Threads: the playback worker's only. The verifiers and their records
// belong to it; the statuses it returns are written into the display window
// by the worker.
#include "media/MediaRecord.h"
#include "watermark/watermark.h"

#include <array>
#include <cstdint>

// The per-channel result shown on a tile during local playback.
enum WatermarkStatus : int {
    WATERMARK_OFF = -1,       // check off (setting off, or not played at normal speed)
    WATERMARK_NONE = 0,       // the frame carries no check
    WATERMARK_VERIFIED = 1,
    WATERMARK_TAMPERED = 2,   // playback was paused
};

class LocalIntegrityCheck {
public:
    // Returned by Check when the channel's status stays as it was.
    static constexpr int kKeepStatus = -100;
    static constexpr std::size_t kPictureBufferBytes = 1244160;
    // Check kinds of record byte 51.
    static constexpr std::uint8_t kCheckWatermark = 2;
    static constexpr std::uint8_t kCheckFrameSum = 3;

    LocalIntegrityCheck();
    // Closes every verifier that was opened.
    ~LocalIntegrityCheck();
    LocalIntegrityCheck(const LocalIntegrityCheck&) = delete;
    LocalIntegrityCheck& operator=(const LocalIntegrityCheck&) = delete;

    // Checks one shown frame of `channel` (video: the bytes after its frame
    // header). speed: the engine's speed step (1 is normal); settingOn: the
    // Watermark setting. Returns the channel's new WatermarkStatus, or
    // kKeepStatus. WATERMARK_TAMPERED means the caller must pause.
    int Check(int channel, const RecordHeader& record, const FrameInfo& info, const std::uint8_t* video,
              std::size_t videoBytes, int speed, bool settingOn);

    // Closes the verifiers and frees the buffers (the worker's end).
    void End();

    // Verifier state of a channel (0 never opened; -1 waiting for a key
    // picture, never opened; -2 waiting for a key picture, open; 3 ready).
    int VerifierState(int channel) const;
    // Verifiers opened since construction (tests).
    int OpenCount() const { return m_nOpened; }

private:
    struct Channel {
        int state = 0;
        void* handle = nullptr;
        int width = 0;
        int height = 0;
        WkDecodeParams params{};
        WatermarkContext context{};
    };

    int CheckWatermark(Channel& c, const FrameInfo& info, const std::uint8_t* video, std::size_t videoBytes);
    void Open(Channel& c);
    void CloseVerifier(Channel& c);

    std::array<Channel, 16> m_channels{};
    bool m_bEnded = false; // End has run: nothing is checked any more
    int m_nOpened = 0;
};
