#pragma once
// The decoder host of a live view without a main window: the real decoder
// library and display window, the connection's live flag, and nothing else
// (no camera names, audio marks, playbacks or clocks). Shared by the end-to-end
// live-view test and the display benchmark.
#include "net/NetClient.h"
#include "video/DecoderHost.h"
#include "video/DecoderLibrary.h"
#include "video/DisplayDlg.h"

#include <string>

class LiveDecoderHost : public DecoderHost {
public:
    // The display and client pointers are read at each call, so they may be set after construction.
    LiveDecoderHost(DecoderLibrary& library, CDisplayDlg*& display, CNetClient*& client)
        : m_library(library), m_display(display), m_client(client)
    {
    }
    const DecoderFunctions* GetDecoderLibrary() override { return m_library.Functions(); }
    DecoderDisplay* GetDisplay() override { return m_display; }
    std::string LoadResString(int) override { return "Live"; }
    std::string GetCameraName(int) override { return std::string(); }
    int GetDeinterlace(int) override { return 0; }
    void SetClockTime(std::uint32_t) override {}
    int GetAudioMarkAll(int, int) override { return 0; }
    void ReportDecoderInitError() override {}
    bool HasConnection() override { return true; }
    bool IsLive() override { return m_client && m_client->m_bLive.load(); }
    bool IsVideoLoss(int) override { return false; }
    bool IsCovertHidden(int) override { return false; }
    std::string GetCameraTitle(int channel) override { return "Camera " + std::to_string(channel + 1); }
    int GetAudioMask() override { return 0; }
    int GetPlayState() override { return 0; }
    int GetPlaySpeed() override { return 0; }
    std::uint32_t GetPlaybackClockTime() override { return 0; }
    bool HasLocalPlayback() override { return false; }
    int GetLocalPlayMode() override { return 0; }
    int GetLocalPlaySpeed() override { return 0; }
    std::uint32_t GetLocalPlayClockTime() override { return 0; }

private:
    DecoderLibrary& m_library;
    CDisplayDlg*& m_display;
    CNetClient*& m_client;
};
