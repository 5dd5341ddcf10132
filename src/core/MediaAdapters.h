#pragma once
// How the connection sees the objects the main window creates for it: the
// channel decoders, the audio player and the backup writer as media consumers,
// and the display window as its NetDisplay. They live here, beside the code
// that creates the objects, so the connection and the video objects know
// nothing of each other.
//
// Threads: the wrappers forward to thread-safe operations of the wrapped
// objects (see their headers); StopAndWait runs on the owner's thread.
#include "local/LocalPlayHost.h"
#include "net/NetClientHost.h"

#include <memory>

class CChannelDecoder;
class CAudioPlayThread;
class CBackupFileWriter;
class CDisplayDlg;

// Owns the decoder; StopAndWait ends its thread (stop byte, wait, destroy).
std::shared_ptr<MediaConsumer> MakeChannelDecoderConsumer(std::unique_ptr<CChannelDecoder> decoder);
// Owns the player; StopAndWait ends its thread (stop flag, wait, destroy).
std::shared_ptr<MediaConsumer> MakeAudioPlayerConsumer(std::unique_ptr<CAudioPlayThread> player);
// Owns the writer; StopAndWait asks it to close its set and waits for its thread.
std::shared_ptr<MediaConsumer> MakeBackupWriterConsumer(std::unique_ptr<CBackupFileWriter> writer);

// The connection's view of the display window, forwarding to the window's own
// operations (whose names and results differ slightly from the interface's).
// The window must outlive the view.
class CDisplayNetView : public NetDisplay {
public:
    explicit CDisplayNetView(CDisplayDlg& display) : m_display(display) {}
    bool SetActiveChannels(std::uint32_t mask, bool reset) override;
    std::uint32_t GetActiveMask() const override;
    void SelectLayout(int mode) override;
    void SetPageCounts(const int counts[15]) override;
    void SetDisplayMode(int mode) override;
    void ClearDrawnMask() override;
    void Repaint() override;
    bool IsChannelHidden(int channel) const override;
    void SetChannelHidden(int channel, bool hidden) override;
    int GetPositionChannel(int pos) const override;
    std::uint32_t GetShownChannelMask() const override;
    int GetSingleViewChannel(std::uint32_t mask, int* block) override;
    bool IsSingleViewChannel(int channel, std::uint32_t mask) override;
    void ResetChannelState() override;

private:
    CDisplayDlg& m_display;
};

// The local playback engine's view of the display window. The window must
// outlive the view.
std::unique_ptr<LocalPlayDisplay> MakeDisplayLocalView(CDisplayDlg& display);
