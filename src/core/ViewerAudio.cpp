// The main window's side of the audio output: the players it creates for the
// connection, what they ask of it, and the sound device setting.
#include "core/ViewerDlg.h"

#include "core/MediaAdapters.h"
#include "net/NetClient.h"
#include "platform/AudioOut.h"
#include "video/AudioPlayThread.h"

namespace {

// Not offered in the local setup: "default" reaches the desktop's sound; a
// machine may name another ALSA device here ("null" plays into nothing).
const char* const kAudioDeviceValue = "AudioDevice";
constexpr std::size_t kAudioDeviceAccepted = 260;

} // namespace

void CViewerDlg::PublishSharedSettings()
{
    std::string device;
    if (m_store) {
        const std::string key = std::string(kLocalSetupKey) + kAudioDeviceValue;
        if (auto v = m_store->QueryString(key, kAudioDeviceValue, kAudioDeviceAccepted))
            device = v->substr(0, v->find('\0'));
    }
    {
        std::lock_guard<std::mutex> lock(m_audioLock);
        m_audioDevice = device.empty() ? platform::AudioOut::kDefaultDevice : device;
        for (int i = 0; i < kAudioBufCount; ++i)
            m_nAudioBuf[i] = m_settings.AudioBuf[i];
    }
    m_bWatermarkCheck = m_settings.Watermark == 1;
    m_nClockHourSystem = m_settings.HourSystem;
    m_nClockDateFormat = m_settings.DateFormat;
}

std::string CViewerDlg::GetAudioDevice() const
{
    std::lock_guard<std::mutex> lock(m_audioLock);
    return m_audioDevice.empty() ? std::string(platform::AudioOut::kDefaultDevice) : m_audioDevice;
}

std::shared_ptr<MediaConsumer> CViewerDlg::CreateAudioPlayer(bool live)
{
    int audioBuf;
    {
        std::lock_guard<std::mutex> lock(m_audioLock);
        audioBuf = m_nAudioBuf[live ? AUDIOBUF_LIVE : AUDIOBUF_REMOTE_PLAY];
    }
    return MakeAudioPlayerConsumer(std::make_unique<CAudioPlayThread>(static_cast<AudioHost*>(this), audioBuf));
}

bool CViewerDlg::IsRemotePlayRunning()
{
    CNetClient* client = m_pNetClient;
    return client && client->m_bRemotePlay;
}

std::unique_ptr<platform::AudioOutput> CViewerDlg::OpenAudioOutput()
{
    return std::make_unique<platform::AudioOut>(GetAudioDevice());
}
