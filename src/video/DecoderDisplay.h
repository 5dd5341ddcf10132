#pragma once
// What a channel decoder needs of the display window: the channel's picture
// buffer with the lock it is written under, the start of a stream, and one
// tile update per decoded picture. The display window implements it; tests
// use a double.
//
// Threads: everything here is called from decoder threads. Lock order: a
// decoder holds the picture lock only around the library call that writes the
// buffer, and no display lock while it calls UpdateTile; the display takes the
// picture lock and its tile lock one after the other, never one inside the
// other, except its UI thread, which may take the picture lock inside a tile
// lock to scale a stored picture again.
#include "platform/Message.h"
#include "video/DecoderLibrary.h"
#include "video/DisplayLayout.h"
#include "video/DisplayPicture.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

// Speaker icon states of a tile.
enum : int {
    AUDIO_ICON_NONE = -1,    // no icon
    AUDIO_ICON_HEARD = 0,    // this channel's audio is the one being heard
    AUDIO_ICON_CARRIED = 1,  // the channel carries audio that is not heard
    AUDIO_ICON_KEEP = -2,    // (in a tile update) leave the icon as it is
};

// Everything one decoded picture tells its tile.
struct TileUpdate {
    int width = 0, height = 0;  // the picture in the buffer, as decoded
    FieldShow fields = FieldShow::Frame;
    // The caption's source text: the display prefixes it and fits it to the
    // tile on its own thread, and makes the title of it by its overlay mode.
    std::string caption;
    // The status line's label ("Live" ...): the display adds the frame rate.
    std::string label;
    platform::COLORREF titleColour = platform::RGB(0, 255, 0);
    platform::COLORREF statusColour = platform::RGB(0, 255, 255);
    int audioIcon = AUDIO_ICON_KEEP;
    // Live view: the picture's record by the channel's count of arrivals
    // (NoteArrival), so that the display can tell how far behind the
    // channel's newest arrival the picture is when its tile comes to be
    // painted. 0: not counted (playback).
    std::uint64_t arrival = 0;
};

class DecoderDisplay {
public:
    static constexpr std::size_t kPictureBufferBytes = kPictureBufferSize;

    virtual ~DecoderDisplay() = default;

    // ---- fixed while decoders run (read once at the start of a thread)
    // What the picture buffers hold: planar YUV 4:2:0 or RGB24.
    virtual PictureKind GetPictureKind() = 0;
    virtual DisplayMode GetDisplayMode() = 0;
    // Clears the flag that makes a double click return to the saved layout.
    virtual void ClearDoubleClickReturn() = 0;

    // A record has reached the channel's decoder (producer's thread): its
    // number in the channel's count of arrivals, from 1; 0 where the display
    // does not count them. backlog: more of the stream waited to be read
    // (the record's own flag). newStream: the first record of a stream (a
    // new decoder, or a new sequence value): what came before it, and the
    // silence between, says nothing of this stream's pace.
    virtual std::uint64_t NoteArrival(int channel, bool backlog, bool newStream)
    {
        (void)channel;
        (void)backlog;
        (void)newStream;
        return 0;
    }

    // ---- the channel's picture
    // The library writes the buffer (kPictureBufferBytes bytes) only while
    // the decoder holds the picture lock. (A library that hands out pictures
    // where it holds them writes no buffer: see UpdateTile.)
    virtual std::mutex& PictureLock(int channel) = 0;
    virtual unsigned char* GetPictureBuffer(int channel) = 0;
    // A key picture starts a stream of this size: the buffer is cleared.
    virtual void StartStream(int channel, int width, int height) = 0;
    // Seconds since 1970 of the channel's newest picture (snapshots show it).
    virtual void SetChannelTime(int channel, std::uint32_t time) = 0;
    // One decoded picture is in the buffer, or in `frame` when the library
    // handed it out (the display keeps it until the next one, then gives it
    // back; an empty frame: the picture is in the buffer): counts it,
    // marks the channel as drawn, scales it into the tile's picture and has
    // the tile painted at the next display tick. A picture of another size
    // than its stream's is not drawn.
    virtual void UpdateTile(int channel, const TileUpdate& update, CDecodedFrame frame) = 0;
    // Live view: how many pictures behind its channel's newest arrival a
    // picture may be and still be painted (the display judges it by the
    // channel's rate); the largest value where the display sets no limit.
    virtual std::uint64_t PaintBehindLimit(int channel)
    {
        (void)channel;
        return std::numeric_limits<std::uint64_t>::max();
    }
    // Live view, before UpdateTile of the picture counted `arrival`: while
    // the tile still holds the picture just before it unpainted, and will
    // paint it at its next tick, waits for that paint (at most `cap`). Two
    // pictures of a stream that came close together (a network's jitter)
    // are then both seen, the second a tick later, instead of the first
    // being replaced unseen. Returns at once in every other case (the tile
    // off the page, its picture held back, no live view).
    virtual void WaitForPaint(int channel, std::uint64_t arrival, std::chrono::milliseconds cap)
    {
        (void)channel;
        (void)arrival;
        (void)cap;
    }
    // The library decoded pictures of this stream but refused every one for
    // its size (another size than the frames announce, or larger than the
    // display shows): the tile says so instead of showing no video unexplained.
    // A picture that is drawn, or the end of the stream, clears it.
    virtual void SetPictureRefused(int channel, bool refused) { (void)channel; (void)refused; }
    // The decoder ends (the library stays loaded meanwhile): its tile's
    // speaker icon goes, and the tile keeps its picture in its own buffer.
    virtual void EndStream(int channel) = 0;
};
