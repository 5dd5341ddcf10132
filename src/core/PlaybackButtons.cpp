/*
 * Maps the main window's playback button ids to playback commands and decides whether a command
 * applies, either from the remote playback's state or from the local engine's last applied mode.
 */
#include "core/PlaybackButtons.h"

#include "local/LocalPlayThread.h"

int PlaybackCommandOfButton(int id)
{
    switch (id) {
    case 340: return LOCAL_CMD_STEP_BACK;
    case 341: return LOCAL_CMD_REVERSE;
    case 342: return LOCAL_CMD_FORWARD;
    case 343: return LOCAL_CMD_PAUSE;
    case 346: return LOCAL_CMD_STEP_FORWARD;
    default: return 0;
    }
}

bool RemotePlayCommandApplies(int command, const RemotePlayButtonState& s)
{
    // Streaming means the last command sent was reverse or forward.
    const bool streaming = s.playState == LOCAL_CMD_REVERSE || s.playState == LOCAL_CMD_FORWARD;
    switch (command) {
    case LOCAL_CMD_STEP_BACK:
    case LOCAL_CMD_STEP_FORWARD:
        return s.paused;
    case LOCAL_CMD_REVERSE:
        // A recorder with ver12 reverses from any state; others reverse only from forward or while
        // paused.
        return s.ver12 || s.playState == LOCAL_CMD_FORWARD || s.paused;
    case LOCAL_CMD_FORWARD:
        return streaming || s.paused;
    case LOCAL_CMD_PAUSE:
        // Pausing needs a stream that runs and is not already paused.
        return !s.paused && streaming;
    default:
        return false;
    }
}

bool LocalPlayCommandApplies(int command, int mode)
{
    switch (command) {
    case LOCAL_CMD_STEP_BACK:
    case LOCAL_CMD_STEP_FORWARD:
        return mode == LOCAL_CMD_PAUSE;
    case LOCAL_CMD_REVERSE:
    case LOCAL_CMD_FORWARD:
        return true;
    case LOCAL_CMD_PAUSE:
        // Pause applies while playing in either direction, at either speed.
        return mode == LOCAL_CMD_REVERSE || mode == LOCAL_CMD_FORWARD || mode == LOCAL_CMD_HALF_REVERSE
               || mode == LOCAL_CMD_HALF_FORWARD;
    default:
        return false;
    }
}
