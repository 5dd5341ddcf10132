#pragma once
// What the display window reads of the program around it: the main window
// (audio device, local camera names and de-interlacing, its layout and
// channel commands and buttons, the frame-rate tick, the snapshot savers) and
// the connection or the playback engines (live and
// playback state, video loss, camera presence, PTZ channel, playback speed).
//
// The main window implements it; the defaults describe a program with no
// connection, so tests override only what they need. Everything is read
// without a lock, mostly on the UI thread as it paints and also on the threads
// that change the layout: implementations return plain values.
#include "video/DisplayLayout.h"

#include <cstdint>
#include <string>
#include <vector>

// One shown channel's picture copied for a snapshot: the whole picture (fields
// woven), RGB24 bottom-up or planar YUV 4:2:0 as the drawing path holds it.
struct SavedPicture {
    int channel = 0;
    int width = 0, height = 0;
    std::uint32_t time = 0; // seconds since 1970 of the picture (the caption)
    bool yuv = false;
    std::vector<std::uint8_t> picture;
};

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

    // ---- main window: what the operator's handling of the tiles calls (UI thread)
    // The dome camera's on-screen menu is open: the tiles take no clicks.
    virtual bool IsPtzDomeMenuOpen() { return false; }
    // The single-channel command: `channel` alone; keep: the double click's,
    // which leaves the way back open.
    virtual void ShowChannel(int /*channel*/, bool /*keep*/) {}
    // The layout command of `mode` (the full-screen layout bar's buttons).
    virtual void SetLayout(int /*mode*/) {}
    // The 16 channel buttons to state 0 and the button of `channel` to 1 (-1: none).
    virtual void SetChannelButtons(int /*channel*/) {}
    // Tells the recorder which channels are shown now (live view or remote playback).
    virtual void ResendShownChannels() {}
    // Full screen has ended: the main window comes back to the front.
    virtual void OnFullScreenLeft() {}
    // The Save command's name prompt for the pictures of `channels`; the
    // name is empty when none was given. False: the operator saves nothing.
    virtual bool AskSnapshotName(std::string* name, const std::vector<int>& /*channels*/)
    {
        name->clear();
        return true;
    }
    // One saver for one shown channel's picture.
    virtual void StartSnapshotSaver(SavedPicture&& /*picture*/, const std::string& /*name*/) {}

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
    // Forgets whether the PTZ channel has PTZ (a new one is being picked).
    virtual void ResetPtzState() {}

    // ---- playback ----
    // The speed state shown on the tiles: the remote playback's in display
    // mode 2, the local playback's in mode 3 (see DrawSpeedIcon).
    virtual int GetSpeedState(int /*displayMode*/) { return 0; }
};
