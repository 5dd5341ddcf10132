/*
 * Checks each played frame by the kind its record header names. Check filters on speed and setting
 * first. It then compares the frame sum, which needs no state, or passes kind-2 frames to
 * CheckWatermark. CheckWatermark keeps a per-channel state over picture size and key pictures and
 * opens, reopens or closes that channel's verifier through h264_wk_entry. End closes the verifiers
 * and stops watermark checks; the destructor calls it again, which closes nothing twice because
 * closed handles are null.
 */
#include "local/LocalIntegrity.h"

#include "media/FrameCheckSum.h"
#include "watermark/wk_key.h"

#include <cstring>

namespace {

// The picture buffer handed to the verifier with every frame. The verifier
// reconstructs nothing and never touches it, so every check of every playback
// shares this one zeroed block: it costs no allocation and, never written, no
// memory either.
std::uint8_t g_verifierPicture[LocalIntegrityCheck::kPictureBufferBytes];

} // namespace

LocalIntegrityCheck::LocalIntegrityCheck() = default;

LocalIntegrityCheck::~LocalIntegrityCheck()
{
    End();
}

void LocalIntegrityCheck::End()
{
    for (Channel& c : m_channels)
        CloseVerifier(c);
    // Frame-sum checks still run after End; only watermark checks stop.
    m_bEnded = true;
}

int LocalIntegrityCheck::VerifierState(int channel) const
{
    // A channel outside the array reads as state 0.
    if (channel < 0 || channel >= static_cast<int>(m_channels.size()))
        return 0;
    return m_channels[static_cast<std::size_t>(channel)].state;
}

void LocalIntegrityCheck::Open(Channel& c)
{
    // Cleared first, so a failed open leaves no handle and adds nothing to the count.
    c.handle = nullptr;
    h264_wk_entry(WK_MODE_OPEN, nullptr, &c.handle);
    if (c.handle)
        ++m_nOpened;
}

void LocalIntegrityCheck::CloseVerifier(Channel& c)
{
    if (c.handle)
        h264_wk_entry(WK_MODE_CLOSE, c.handle, nullptr);
    c.handle = nullptr;
}

int LocalIntegrityCheck::Check(int channel, const RecordHeader& record, const FrameInfo& info,
                               const std::uint8_t* video, std::size_t videoBytes, int speed, bool settingOn)
{
    if (speed != 1 || !settingOn)
        return WATERMARK_OFF;
    const std::uint8_t kind = record.bytes[RecordHeader::kCheckKind];
    if (kind == kCheckFrameSum) {
        // The stored sum is little-endian: bytes 0x34, 0x12 give 0x1234.
        const std::uint16_t stored = static_cast<std::uint16_t>(record.bytes[RecordHeader::kCheckValue]
                                                                | (record.bytes[RecordHeader::kCheckValue + 1] << 8));
        return CalcFrameCheckSum16(video, videoBytes) == stored ? WATERMARK_VERIFIED : WATERMARK_TAMPERED;
    }
    if (kind == kCheckWatermark) {
        // Outside channels 0 to 15, or after End, the status stays as it was.
        if (channel < 0 || channel >= static_cast<int>(m_channels.size()) || m_bEnded)
            return kKeepStatus;
        return CheckWatermark(m_channels[static_cast<std::size_t>(channel)], info, video, videoBytes);
    }
    return WATERMARK_NONE;
}

int LocalIntegrityCheck::CheckWatermark(Channel& c, const FrameInfo& info, const std::uint8_t* video,
                                        std::size_t videoBytes)
{
    // Width and height start at 0, so a channel's first frame always counts as a size change.
    const bool sizeChange = info.nWidth != c.width || info.nHeight != c.height;
    if (sizeChange) {
        if (info.nPicKind == 1) {
            // A new picture size needs a verifier of its own from its first key picture.
            if (c.state == 0 || c.state == -1)
                c.state = 1;
            else if (c.state == 3 || c.state == -2)
                c.state = 2;
            c.width = info.nWidth;
            c.height = info.nHeight;
        } else if (c.state == 0) {
            c.state = -1;
        } else if (c.state == 3) {
            c.state = -2;
        }
    }
    if (c.state == 1 || c.state == 2) {
        // A reopen closes the old verifier before opening a new one.
        if (c.state == 2)
            CloseVerifier(c);
        Open(c);
        if (!c.handle)
            return kKeepStatus; // not checked; tried again at the next frame
        c.state = 3;
    }
    if (c.state != 3)
        return kKeepStatus;

    c.params = WkDecodeParams{};
    c.params.size = static_cast<std::int32_t>(videoBytes);
    c.params.width = info.nWidth;
    c.params.height = info.nHeight;
    c.params.data = video;
    c.params.output = g_verifierPicture;
    c.params.context = &c.context;
    c.context.frame_ready = 0;
    c.context.enabled = 1;
    c.context.key_word = kWkKeyWord;
    c.context.slice_period = 1;
    c.context.intra_option = 1;
    c.context.mismatch_bitmap = nullptr;
    c.context.hash_group = nullptr;
    c.context.mb_marks = nullptr;
    h264_wk_entry(WK_MODE_DECODE, c.handle, &c.params);
    // The verifier reports through the context; any mismatch counts as tampered.
    const int status = c.context.mismatch_count != 0 ? WATERMARK_TAMPERED : WATERMARK_VERIFIED;
    // The buffers the verifier may have allocated for this frame are freed and cleared, so the
    // next frame starts with none.
    free_wk(c.context.mb_marks);
    free_wk(c.context.mismatch_bitmap);
    free_wk(c.context.hash_group);
    c.context.mb_marks = nullptr;
    c.context.mismatch_bitmap = nullptr;
    c.context.hash_group = nullptr;
    return status;
}
