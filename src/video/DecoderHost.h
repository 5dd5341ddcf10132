#pragma once
// What a channel decoder reads of the program around it: the main window (its
// decoder library, display window, texts, local camera names and settings,
// clock and audio marks), the connection (live and playback state) and the
// local playback engine. The main window implements it; tests use a double.
//
// Threads: called from the decoder's own thread. Per record the decoder reads
// one DecoderSnapshot, filled from plain values (the implementation takes no
// lock that a UI-thread wait could hold).
#include "video/DisplayLayout.h"

#include <cstdint>
#include <string>

struct DecoderFunctions;
class DecoderDisplay;

// What the decoder needs of its surroundings for one record.
struct DecoderSnapshot {
    // ---- connection (live view, remote playback)
    bool hasConnection = false;
    bool live = false;          // the connection's live view runs
    bool videoLoss = false;     // the recorder reports video loss on the channel
    bool covertHidden = false;  // covert, and the account may not see covert channels
    std::string cameraTitle;    // the channel's title in the recorder's configuration
    int audioMask = 0;          // audio channel mask of the frames being played (0 none)
    int playState = 0;          // remote playback: 3 = playing forward
    int playSpeed = 0;
    std::uint32_t playbackClockTime = 0; // 0 without a playback clock
    // ---- local playback engine
    bool hasLocalPlayback = false;
    int localPlayMode = 0;      // 3 = playing forward
    int localPlaySpeed = 0;
    std::uint32_t localPlayClockTime = 0;
    // ---- main window
    std::string cameraName;     // the local CameraName setting (empty when not set)
    int deinterlace = 0;        // the local Deinterlace setting (0 = de-interlace)
    int audioMark = 0;          // for the decoder's display mode: 2 heard, 1 carried, 0 none
};

class DecoderHost {
public:
    virtual ~DecoderHost() = default;

    // ---- once per decoder thread
    // The loaded decoder library, or null when none is loaded.
    virtual const DecoderFunctions* GetDecoderLibrary() = 0;
    // The display window, or null when there is none.
    virtual DecoderDisplay* GetDisplay() = 0;
    virtual std::string LoadResString(int id) = 0;
    // The decoder library is missing or could not be set up. May be called from every
    // decoder thread; the main window shows CChannelDecoder::kInitErrorText
    // once, on its own thread.
    virtual void ReportDecoderInitError() = 0;

    // ---- per record
    // Fills `out` for `channel` (0..15) in the decoder's display mode. `out`
    // is reused between records, so its texts keep their storage.
    virtual void GetDecoderSnapshot(int channel, DisplayMode mode, DecoderSnapshot& out) = 0;
    // Writes the time of the newest picture into the main window's live clock.
    virtual void SetClockTime(std::uint32_t time) = 0;
};
