#pragma once
// What the audio player (CAudioPlayThread, CAudioPlayer) needs of the program
// around it. The main window implements it; tests use a double. Called from
// the player's own threads: implementations return plain values and never
// wait for the UI thread.
#include <memory>

namespace platform { class AudioOutput; }

class AudioHost {
public:
    virtual ~AudioHost() = default;
    // True while a connection exists and runs a remote playback; each player
    // asks once, as its notification thread starts.
    virtual bool IsRemotePlayRunning() = 0;
    // Opens the sound output the settings name; null (or one that is not
    // open) when there is none: the player then stays silent.
    virtual std::unique_ptr<platform::AudioOutput> OpenAudioOutput() = 0;
};
