#pragma once
// What the display window reads of the program around it: the main window
// (audio device, local camera names and de-interlacing, its layout buttons,
// the frame-rate tick) and the connection or the playback engines (live and
// playback state, video loss, camera presence, PTZ channel, playback speed).
//
// The main window implements it; the defaults describe a program with no
// connection, so tests override only what they need. Everything is read
// without a lock, mostly on the UI thread as it paints and also on the threads
// that change the layout: implementations return plain values.
#include "video/DisplayLayout.h"

#include <string>

class DisplayHost {
public:
    virtual ~DisplayHost() = default;

    // ---- main window ----
    // A wave output device exists (speaker icons are drawn only then).
    virtual bool HasAudioDevice() { return false; }
    // The local CameraName setting of the channel (empty when not set).
    virtual std::string GetCameraName(int /*channel*/) { return std::string(); }
    // The nine layout buttons to state 0 and the button of `mode` to state 1.
    virtual void SetLayoutButtons(int /*mode*/) {}
    // Every two seconds, after the frame rates were computed.
    virtual void OnFpsTick() {}

    // ---- connection ----
    virtual DisplayLinkState GetLinkState() { return DisplayLinkState{}; }
    // The recorder's camera-presence byte of the channel (CAM_INFO_CHANGE).
    virtual int GetCameraPresence(int /*channel*/) { return 0; }
    virtual bool IsPtzPanelOpen() { return false; }
    // 1 the PTZ channel has no PTZ, 2 it has; 0 unknown.
    virtual int GetPtzState() { return 0; }
    virtual int GetPtzChannel() { return -1; }
    // Makes `channel` the PTZ channel and tells the recorder.
    virtual void SelectPtzChannel(int /*channel*/) {}

    // ---- playback ----
    // The speed state shown on the tiles: the remote playback's in display
    // mode 2, the local playback's in mode 3 (see DrawSpeedIcon).
    virtual int GetSpeedState(int /*displayMode*/) { return 0; }
};
