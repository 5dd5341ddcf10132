#pragma once
// What a channel decoder reads of the program around it: the main window (its
// decoder library, display window, texts, local camera names, clock and audio
// marks), the connection (live and playback state) and the local playback
// engine. The main window implements it; tests use a double. Everything here
// is read from the decoder's own thread without a lock, so implementations
// return plain values (or copies of texts).
#include <cstdint>
#include <string>

struct DecoderFunctions;
class DecoderDisplay;

class DecoderHost {
public:
    virtual ~DecoderHost() = default;

    // ---- main window ----
    // The loaded decoder library, or null when none is loaded.
    virtual const DecoderFunctions* GetDecoderLibrary() = 0;
    // The display window, or null when there is none.
    virtual DecoderDisplay* GetDisplay() = 0;
    virtual std::string LoadResString(int id) = 0;
    // The local CameraName setting of the channel (empty when not set).
    virtual std::string GetCameraName(int channel) = 0;
    // The local Deinterlace setting of the channel (0 = de-interlace).
    virtual int GetDeinterlace(int channel) = 0;
    // Writes the time of the newest picture into the main window's live clock.
    virtual void SetClockTime(std::uint32_t time) = 0;
    // 2 this channel's audio is heard, 1 it carries audio not heard, 0 none.
    virtual int GetAudioMarkAll(int mode, int channel) = 0;
    // The decoder library could not be set up. May be called from every
    // decoder thread; the main window shows CChannelDecoder::kInitErrorText
    // once, on its own thread.
    virtual void ReportDecoderInitError() = 0;

    // ---- connection (live view, remote playback) ----
    virtual bool HasConnection() = 0;
    virtual bool IsLive() = 0;
    // The recorder reports video loss on the channel.
    virtual bool IsVideoLoss(int channel) = 0;
    // The channel is covert and the logged-in account may not see covert channels.
    virtual bool IsCovertHidden(int channel) = 0;
    // The camera title of the channel in the recorder's configuration.
    virtual std::string GetCameraTitle(int channel) = 0;
    // The audio channel mask of the frames being played (0 none).
    virtual int GetAudioMask() = 0;
    virtual int GetPlayState() = 0;  // 3 = playing forward
    virtual int GetPlaySpeed() = 0;
    // Time shown by the remote playback clock (0 when there is none).
    virtual std::uint32_t GetPlaybackClockTime() = 0;

    // ---- local playback engine ----
    virtual bool HasLocalPlayback() = 0;
    virtual int GetLocalPlayMode() = 0;  // 3 = playing forward
    virtual int GetLocalPlaySpeed() = 0;
    // Time of the local playback clock (0 when there is none).
    virtual std::uint32_t GetLocalPlayClockTime() = 0;
};
