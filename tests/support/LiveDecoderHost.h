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
    void ReportDecoderInitError() override {}
    void SetClockTime(std::uint32_t) override {}
    void GetDecoderSnapshot(int channel, DisplayMode, DecoderSnapshot& out) override
    {
        out = DecoderSnapshot{};
        out.hasConnection = true;
        out.live = m_client && m_client->IsLive();
        out.cameraTitle = "Camera " + std::to_string(channel + 1);
    }

private:
    DecoderLibrary& m_library;
    CDisplayDlg*& m_display;
    CNetClient*& m_client;
};
