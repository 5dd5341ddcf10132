#pragma once
// What a channel decoder needs of the display window: the channel's picture
// buffer and tile lock, the picture preparation, the tile texts and icons, and
// the drawing of a fresh picture. The display window implements it; tests use
// a double.
//
// Lock order: a decoder takes its decode lock before the tile lock, never the
// other way round, and holds neither while it waits for its queue.
#include "platform/Message.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

class DecoderDisplay {
public:
    static constexpr std::size_t kPictureBufferBytes = 720 * 576 * 3;

    virtual ~DecoderDisplay() = default;

    // The channel's tile lock: held while the picture buffer, the picture size
    // or the surface of the channel change and while the tile is drawn.
    virtual std::mutex& TileLock(int channel) = 0;
    // The channel's picture buffer of kPictureBufferBytes bytes.
    virtual unsigned char* GetPictureBuffer(int channel) = 0;
    virtual void ClearPictureBuffer(int channel) = 0;
    virtual void SetPictureSize(int channel, int width, int height) = 0;
    // Seconds since 1970 of the channel's last picture (snapshots show it).
    virtual void SetChannelTime(int channel, std::uint32_t time) = 0;

    // True when tiles are drawn from planar YUV 4:2:0 surfaces, false when
    // from RGB24 pictures. Fixed while decoders run.
    virtual bool IsDirectDrawOn() = 0;
    virtual void EnsureChannelSurface(int channel, int width, int height) = 0;
    // RGB24 preparation: turns the decoded picture (top line first, fields
    // stacked for 480 and 576 lines) bottom-up, weaving the fields.
    virtual void FlipRgbPicture(int channel, int width, int height) = 0;
    // Line doubling of a woven picture (rgb = 1 for RGB24, method 0).
    virtual void DoubleFieldLines(int channel, int width, int height, int rgb, int method) = 0;

    // Display font: point size, weight and face (face may be null).
    virtual void GetFontInfo(int* pointSize, int* weight, char* face) = 0;
    // size[0] = width, size[1] = height of the channel's tile in the current layout.
    virtual void GetTileSize(int* size, int channel) = 0;
    // Prepares a caption in place: the "CH%d " prefix when a local camera name
    // is set, shortened with "..." to fit the tile. caption holds captionSize bytes.
    virtual void FitCaption(int channel, int tileWidth, char* caption, std::size_t captionSize) = 0;
    virtual void GetOverlayMode(int* mode) = 0;
    virtual int GetFps(int channel) = 0;
    virtual void CountFrame(int channel) = 0;
    virtual void SetTileTexts(int channel, const char* title, const char* status, int titleLength,
                              int statusLength, platform::COLORREF titleColour,
                              platform::COLORREF statusColour) = 0;
    virtual void SetSpeedIconPlace(int channel, int x, int top) = 0;
    virtual void SetWatermarkIconPlace(int channel, int x, int flag) = 0;
    // state: -1 no icon, 0 this channel is heard, 1 the channel carries audio not heard.
    virtual void SetAudioIcon(int channel, int state, int x, int top) = 0;

    // Called under the tile lock: marks the channel as having drawn a picture
    // and draws the fresh picture (the window repaints on its own thread).
    virtual void MarkChannelDrawn(int channel) = 0;
    virtual void DrawChannel(int channel) = 0;

    // 0 idle, 1 live view, 2 remote playback, 3 local playback.
    virtual int GetDisplayMode() = 0;
    // Clears the flag that makes a double click return to the saved layout.
    virtual void ClearDoubleClickReturn() = 0;
};
