#pragma once
// The main window's playback buttons (340 step back, 341 reverse, 342
// forward, 343 pause, 346 step forward): the playback command each sends and
// whether it applies in the playback's present state. The same numbers go to
// a remote playback (through the connection) and to the local playback
// engine. Pure logic.

// The playback command of a button id; 0 for any other id.
int PlaybackCommandOfButton(int id);

// What the remote playback's buttons depend on.
struct RemotePlayButtonState {
    bool paused = false;  // the connection's paused (stepping) flag
    int playState = 0;    // the last command: 1, 2, 3 or 7
    bool ver12 = false;   // the recorder reverses from any state
};

bool RemotePlayCommandApplies(int command, const RemotePlayButtonState& s);
// `mode` is the local playback engine's last applied command (m_nMode).
bool LocalPlayCommandApplies(int command, int mode);
