// Backup transfer: TRANS_ON_REQ answered with the size of the stretch,
// TRANS_DATA_REQ with a few backup frames (record header, frame header and
// picture) and TRANS_ON_DONE, TRANS_OFF_REQ with TRANS_OFF_ACK.
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"
#include "TestVideo.h"

#include <algorithm>
#include <cstring>

namespace emu {

void RecorderEmulator::RegisterBackup()
{
    static const HandlerEntry kTable[] = {
        {kTransOnReq, &RecorderEmulator::OnTransOn},
        {kTransDataReq, &RecorderEmulator::OnTransData},
        {kTransOffReq, &RecorderEmulator::OnTransOff},
    };
    AddHandlers(kTable);
}

bool RecorderEmulator::OnTransOn(Session& s, const ReceivedMessage&)
{
    std::uint8_t size[4];
    PutBe32(size, m_config.backupSizeKB);
    SendTo(s, kTransOnAck, size, sizeof size);
    return true;
}

bool RecorderEmulator::OnTransData(Session& s, const ReceivedMessage& m)
{
    const std::uint32_t start = m.PayloadSize() >= 24 ? GetBe32(m.Payload() + 16) : 0;
    std::shared_ptr<const EncodedClip> clip =
        m_config.media ? GetChannelClip(0, m_config.videoWidth, m_config.videoHeight, m_config.fps, m_config.clipFrames)
                       : nullptr;
    for (int i = 0; i < m_config.backupFrames; ++i) {
        std::vector<std::uint8_t> video;
        bool key = i == 0;
        if (clip && !clip->frames.empty()) {
            const EncodedFrame& ef = clip->frames[static_cast<std::size_t>(i) % clip->frames.size()];
            video = ef.bytes;
            key = ef.key;
        } else {
            video.assign(100, static_cast<std::uint8_t>(i)); // stands in for a picture
        }
        const std::uint32_t time = start + static_cast<std::uint32_t>(i);
        std::vector<std::uint8_t> frame = BuildLiveFrame(0, video, key, false, time, 0);
        // A 192-byte record header, then the frame.
        std::vector<std::uint8_t> record(192 + frame.size(), 0);
        std::memcpy(record.data(), "kelm1040", 8);
        PutLe32(record.data() + 20, 1);
        PutLe32(record.data() + 24, time);
        std::memcpy(record.data() + 96, "CAMERA1", 7);
        std::memcpy(record.data() + 192, frame.data(), frame.size());
        SendFragmented(s, kTransOnData, record);
    }
    SendTo(s, kTransOnDone, nullptr, 0);
    return true;
}

bool RecorderEmulator::OnTransOff(Session& s, const ReceivedMessage&)
{
    SendTo(s, kTransOffAck, nullptr, 0);
    return true;
}

} // namespace emu
