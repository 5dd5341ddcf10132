// Live view, recording switch, PTZ messages and media reception of CNetClient.
#include "net/NetClient.h"

#include "platform/Message.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kWmClose = 0x0010;

// Page-count tables, 15 entries each, handed to NetDisplay::SetPageCounts; SetLayoutForChannels
// picks one by the recorder's channel count, and ShowIdleLayout always uses the 16-channel table.
constexpr int kPages4[15] = {4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int kPages8[15] = {8, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int kPages16[15] = {16, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1};

// A zero or negative delay returns at once without sleeping or yielding.
void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// ---- live view ----

void CNetClient::SetLayoutForChannels(int channels)
{
    // Picks layout mode, layout button and page table from the channel count. Up to 4 gives mode 1
    // and button 321, 5 to 8 gives mode 6 and button 325, more gives mode 14 and button 328. For
    // example, 6 channels gives mode 6. A count of zero or below falls into the first case.
    NetDisplay* display = m_pHost->GetDisplay();
    int mode, button;
    const int* pages;
    if (channels <= 4) {
        mode = 1; button = IDC_BTN_LAYOUT_FIRST + 1; pages = kPages4;
    } else if (channels <= 8) {
        mode = 6; button = IDC_BTN_LAYOUT_FIRST + 5; pages = kPages8;
    } else {
        mode = 14; button = IDC_BTN_LAYOUT_FIRST + 8; pages = kPages16;
    }
    // All nine layout buttons are cleared first, so only the chosen one stays lit.
    for (int i = 0; i < 9; ++i)
        m_pHost->SetButtonState(IDC_BTN_LAYOUT_FIRST + i, 0);
    m_pHost->SetButtonState(button, 1);
    // Without a display only the buttons change.
    if (display) {
        display->SelectLayout(mode);
        display->SetPageCounts(pages);
    }
}

void CNetClient::StartLive()
{
    // m_liveLock serialises StartLive against StopLive, so a request and a stop cannot interleave
    // their flag and decoder changes.
    std::lock_guard<std::mutex> lock(m_liveLock);
    // While a live or playback request is still pending, nothing is sent again.
    if (m_bLiveRequested.load() || m_bPlayRequested.load())
        return;
    // A running local playback keeps the display; nothing is requested then,
    // so the flag must not stay set.
    if (m_pHost->IsLocalPlayRunning())
        return;
    // Cleared again by RecvFn_LiveChannelInfo when the answer arrives, or by StopLive.
    m_bLiveRequested = true;

    // Restarted at zero; each LIVE_CHANNEL_INFO answer increments it, and HandleLiveFrame stamps
    // it on frames as their sequence.
    m_nLiveCounter = 0;
    NetDisplay* display = m_pHost->GetDisplay();
    if (display) {
        // The display is emptied and repainted before it switches to mode 1, so no picture from an
        // earlier mode remains.
        display->SetActiveChannels(0, true);
        display->Repaint();
        display->SetDisplayMode(1);
    }
    const int channels = m_hello.channel_num;
    SetLayoutForChannels(channels);

    // Decoders are created only for empty slots and for at most 16 channels; existing decoders are
    // reused.
    for (int ch = 0; ch < channels && ch < 16; ++ch)
        if (!GetMediaSlot(ch))
            SetMediaSlot(ch, m_pHost->CreateChannelDecoder(ch));

    // Zeroed here; the answer to the request below rebuilds the mask bit by bit.
    m_wLiveChannels = 0;
    DebugTrace("Send... LIVE_REQ...\n");
    // 0xFFFF asks for all 16 channels.
    SendLiveRequest(0xFFFF);

    m_bAudio = false;
    m_pHost->SetButtonState(IDC_BTN_LIVE, 1);
    if (display)
        display->ClearDrawnMask();
}

void CNetClient::SendLiveRequest(std::uint32_t mask)
{
    // Stored before the request goes out, so its answer always finds it.
    m_wLiveAsked = static_cast<std::uint16_t>(mask);
    std::uint8_t payload[4];
    // Sent as four big-endian bytes; mask 0x0005 becomes 00 00 00 05.
    WriteBe32(payload, mask);
    MsgHeader h = MakeMsgHeader(LIVE_REQ, sizeof(payload));
    SendPacket(m_sock.get(), &h, payload, sizeof(payload));
}

void CNetClient::SendPlayViewChannels(std::uint32_t mask)
{
    std::uint8_t payload[4];
    // Channels outside m_dwPlayChannelMask are never requested: 0x00FF with a play mask of 0x000F
    // sends 0x000F.
    WriteBe32(payload, mask & m_dwPlayChannelMask.load());
    MsgHeader h = MakeMsgHeader(PLAY_VIEW_CH, sizeof(payload));
    SendPacket(m_sock.get(), &h, payload, sizeof(payload));
}

bool CNetClient::WaitDrained(MediaConsumer& c)
{
    // Bounded: a stalled consumer must not hold up the caller for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeouts.nDrainMs);
    while (!c.IsQueueEmpty()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        SleepMs(10);
    }
    return true;
}

void CNetClient::StopLive()
{
    std::lock_guard<std::mutex> lock(m_liveLock);
    // m_bLive is cleared before LIVE_STOP goes out, so LIVE_DATA still arriving is read by
    // ReadFragment with keep false and dropped.
    m_nLiveCounter = 0;
    m_bLive = false;
    m_bLiveRequested = false;
    m_wLiveChannels = 0;
    DebugTrace("Send... LIVE_STOP...\n");
    MsgHeader h = MakeMsgHeader(LIVE_STOP, 0);
    SendPacket(m_sock.get(), &h, nullptr, 0);

    // The audio queue is allowed to play out before StopAudio; the result is ignored, so a timeout
    // still stops audio.
    if (auto player = GetMediaSlot(SLOT_AUDIO))
        WaitDrained(*player);
    StopAudio();

    CloseKeypad();
    CloseDomeMenu();
    // ClosePtzPanel runs only for an open panel, because it also resets the PTZ channel and state.
    if (GetWindowSlot(SLOT_PTZ_PANEL))
        ClosePtzPanel();

    StopChannelDecoders();

    m_pHost->SetButtonState(IDC_BTN_LIVE, 0);
    if (NetDisplay* display = m_pHost->GetDisplay()) {
        display->SetActiveChannels(0, true);
        display->Repaint();
        display->SetDisplayMode(0);
    }
    for (int i = 0; i < 16; ++i)
        m_pHost->SetButtonState(IDC_BTN_CHANNEL_FIRST + i, 0);
    ShowIdleLayout();
}

void CNetClient::StopChannelDecoders()
{
    // Two passes. All decoders are first set to discard, so feeding stops for every channel at
    // once, before any of them is waited on. The local shared_ptr keeps each decoder alive after
    // its slot is cleared, until StopAndWait returns.
    std::shared_ptr<MediaConsumer> decoders[16];
    for (int ch = 0; ch < 16; ++ch) {
        decoders[ch] = GetMediaSlot(ch);
        if (decoders[ch])
            decoders[ch]->SetDiscard(true);
    }
    for (int ch = 0; ch < 16; ++ch) {
        if (!decoders[ch])
            continue;
        WaitDrained(*decoders[ch]);
        // The slot is emptied before StopAndWait, so a frame handler looking it up finds nothing
        // rather than a stopping decoder.
        SetMediaSlot(ch, nullptr);
        decoders[ch]->StopAndWait();
        decoders[ch].reset();
    }
}

void CNetClient::ShowIdleLayout()
{
    for (int i = 0; i < 9; ++i)
        m_pHost->SetButtonState(IDC_BTN_LAYOUT_FIRST + i, 0);
    // The idle view is always the 16-channel layout (mode 14, button 328). Audio is also marked as
    // not suspended.
    m_pHost->SetButtonState(IDC_BTN_LAYOUT_FIRST + 8, 1);
    m_pHost->SetAudioSuspended(false);
    if (NetDisplay* display = m_pHost->GetDisplay()) {
        display->SelectLayout(14);
        display->SetPageCounts(kPages16);
    }
}

bool CNetClient::RecvFn_LiveChannelInfo(const MsgHeader& h)
{
    std::uint8_t payload[4];
    if (!ReadRecord(h, payload, sizeof(payload)))
        return false;
    // A new counter value makes frames that follow carry a new sequence number. Clearing
    // m_bLiveRequested allows a later StartLive.
    ++m_nLiveCounter;
    m_bLiveRequested = false;
    // The shared reassembly buffer is reset, so fragments gathered before the answer are not
    // joined to new frames.
    m_buf[0].count = 0;
    m_buf[0].overflow = false;

    // The answer's bits are news for every channel; its clear bits only for
    // the channels asked for, since a recorder may name those alone.
    const std::uint32_t mask = ReadBe32(payload);
    const std::uint16_t asked = m_wLiveAsked.load();
    const auto sending = static_cast<std::uint16_t>(mask & 0xFFFF);
    // The high 16 bits name channels the recorder reports as lost.
    const auto lost = static_cast<std::uint16_t>(mask >> 16);
    // Example: previous mask 0x00F3, asked 0x000F, sending 0x0005 gives (0x00F3 & 0xFFF0) | 0x0005
    // = 0x00F5.
    m_wLiveChannels = static_cast<std::uint16_t>((m_wLiveChannels.load() & ~asked) | sending);

    for (int i = 0; i < 16; ++i) {
        auto decoder = GetMediaSlot(i);
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << i);
        // The channel's bit changes only while that decoder's draw lock is held, so it never
        // changes inside a section the decoder holds the same lock for.
        std::mutex* drawLock = decoder ? decoder->GetDrawLock() : nullptr;
        std::unique_lock<std::mutex> guard;
        if (drawLock)
            guard = std::unique_lock<std::mutex>(*drawLock);
        std::uint16_t flags = m_dwChannelFlagMask.load();
        // With a decoder and the lost bit, the flag is set. Without a decoder, or for an asked
        // channel that is not lost, it is cleared. Any other channel keeps its flag.
        if (decoder && (lost & bit))
            flags |= bit;
        else if (!decoder || (asked & bit))
            flags &= static_cast<std::uint16_t>(~bit);
        m_dwChannelFlagMask = flags;
    }

    NetDisplay* display = m_pHost->GetDisplay();
    // Repaints only when ApplyLiveChannels returns true from SetActiveChannels.
    if (display && ApplyLiveChannels(*display))
        display->Repaint();
    // Set last, after the masks are updated; from here on RecvFn_LiveData keeps fragments.
    m_bLive = true;
    return true;
}

bool CNetClient::ApplyLiveChannels(NetDisplay& display)
{
    // Channels the display hides are removed from the live mask before it becomes the active set.
    std::uint32_t mask = m_wLiveChannels.load();
    for (int i = 0; i < 16; ++i)
        if (display.IsChannelHidden(i))
            mask &= ~(1u << i);
    return display.SetActiveChannels(mask, false);
}

// ---- audio and recording switches ----

void CNetClient::AudioOn()
{
    // With no audio device no request is sent. AudioOn and AudioOff differ only in the third
    // MakeMsgHeader argument.
    if (!m_pHost->HasAudioDevice())
        return;
    MsgHeader h = MakeMsgHeader(AUDIO_ONOFF_REQ, 0, true);
    SendPacket(m_sock.get(), &h, nullptr, 0);
}

void CNetClient::AudioOff()
{
    if (!m_pHost->HasAudioDevice())
        return;
    MsgHeader h = MakeMsgHeader(AUDIO_ONOFF_REQ, 0, false);
    SendPacket(m_sock.get(), &h, nullptr, 0);
}

void CNetClient::RecordOn()
{
    // Only a bare request is sent; the record button and m_bRecording change when the
    // acknowledgement arrives.
    MsgHeader h = MakeMsgHeader(REC_ON_REQ, 0);
    SendPacket(m_sock.get(), &h, nullptr, 0);
}

void CNetClient::RecordOff()
{
    MsgHeader h = MakeMsgHeader(REC_OFF_REQ, 0);
    SendPacket(m_sock.get(), &h, nullptr, 0);
}

bool CNetClient::RecvFn_RecOnAck(const MsgHeader& h)
{
    std::uint8_t payload[4];
    if (!ReadRecord(h, payload, sizeof(payload)))
        return false;
    const std::uint32_t state = ReadBe32(payload);
    // Only these two values count as on; any other value marks recording off and clears the
    // button.
    const bool on = state == 49 || state == 51;
    m_bRecording = on;
    m_pHost->SetButtonState(IDC_BTN_RECORD, on ? 1 : 0);
    return true;
}

bool CNetClient::RecvFn_RecOffAck(const MsgHeader& h)
{
    std::uint8_t payload[4];
    if (!ReadRecord(h, payload, sizeof(payload)))
        return false;
    const std::uint32_t state = ReadBe32(payload);
    // Any value other than these two leaves recording marked on.
    const bool off = state == 50 || state == 52;
    m_bRecording = !off;
    m_pHost->SetButtonState(IDC_BTN_RECORD, off ? 0 : 1);
    return true;
}

bool CNetClient::RecvFn_RecStatus(const MsgHeader& h)
{
    std::uint8_t payload[REC_STATUS_SIZE];
    if (!ReadRecord(h, payload, sizeof(payload)))
        return false;
    // A message of any other length changes nothing yet still returns true, so reception goes on.
    if (MsgPayloadLength(h) != REC_STATUS_SIZE)
        return true;
    // The second big-endian word of the status decides: below 6 means recording.
    const bool on = ReadBe32(payload + 4) < 6;
    m_bRecording = on;
    m_pHost->SetButtonState(IDC_BTN_RECORD, on ? 1 : 0);
    return true;
}

bool CNetClient::RecvFn_CamInfoChange(const MsgHeader& h)
{
    std::uint8_t payload[CAM_INFO_CHANGE_SIZE];
    if (!ReadRecord(h, payload, sizeof(payload)))
        return false;
    // Presence bytes are copied only from a message of exactly CAM_INFO_CHANGE_SIZE.
    if (MsgPayloadLength(h) == CAM_INFO_CHANGE_SIZE)
        for (int i = 0; i < 16; ++i)
            m_camPresent[i] = payload[i];
    NetDisplay* display = m_pHost->GetDisplay();
    if (m_bLive.load()) {
        // The bytes this message holds (a short one zero beyond its end),
        // also when its length keeps it out of the presence bytes. Hidden
        // channels stay out of the active ones, as with LIVE_CHANNEL_INFO.
        std::uint16_t mask = 0;
        for (int i = 0; i < 16; ++i)
            if (payload[i])
                mask |= static_cast<std::uint16_t>(1u << i);
        // Replaces the live mask wholly, unlike the merge in RecvFn_LiveChannelInfo.
        m_wLiveChannels = mask;
        if (display)
            ApplyLiveChannels(*display);
    }
    if (display)
        display->Repaint();
    return true;
}

// ---- PTZ ----

void CNetClient::ShowPtzPanel(int mode)
{
    // Mode 0 lights Pan; any other mode lights Zoom.
    m_pHost->SetButtonState(IDC_BTN_PAN, mode == 0 ? 1 : 0);
    m_pHost->SetButtonState(IDC_BTN_ZOOM, mode == 0 ? 0 : 1);
    m_nPtzMode = mode;
    platform::MessageTarget* panel = GetWindowSlot(SLOT_PTZ_PANEL);
    // An open panel only changes mode; no channel is chosen and no request is sent.
    if (panel) {
        m_pHost->SetPtzPanelMode(panel, mode);
        return;
    }
    panel = m_pHost->CreatePtzPanel(mode);
    SetWindowSlot(SLOT_PTZ_PANEL, panel);

    const std::uint16_t lost = m_dwChannelFlagMask.load();
    NetDisplay* display = m_pHost->GetDisplay();
    const std::uint32_t active = display ? display->GetActiveMask() : 0;
    const int current = m_nPtzChannel.load();
    bool chosen = false;
    // The current channel is kept if its bit is active and not lost. Otherwise the first active
    // display position whose channel is not lost is taken. If none qualifies, no PTZ_CHANNEL_REQ
    // is sent.
    if (current >= 0 && current < 16 && (active & (1u << current)) && !(lost & (1u << current))) {
        chosen = true;
    } else if (display) {
        for (int pos = 0; pos < 16; ++pos) {
            if (!(active & (1u << pos)))
                continue;
            const int ch = display->GetPositionChannel(pos);
            if (ch >= 0 && ch < 16 && !(lost & (1u << ch))) {
                m_nPtzChannel = ch;
                chosen = true;
                break;
            }
        }
    }
    if (chosen)
        SelectPtzChannel();
}

void CNetClient::SelectPtzChannel()
{
    // Payload: the channel's low byte, the mode's low byte, then two zero bytes.
    std::uint8_t payload[4] = {static_cast<std::uint8_t>(m_nPtzChannel.load() & 0xFF),
                               static_cast<std::uint8_t>(m_nPtzMode.load() & 0xFF), 0, 0};
    MsgHeader h = MakeMsgHeader(PTZ_CHANNEL_REQ, sizeof(payload));
    SendPacket(m_sock.get(), &h, payload, sizeof(payload));
}

bool CNetClient::RecvFn_PtzChannelAck(const MsgHeader& h)
{
    std::uint8_t payload[4];
    if (!ReadRecord(h, payload, sizeof(payload)))
        return false;
    platform::MessageTarget* panel = GetWindowSlot(SLOT_PTZ_PANEL);
    if (panel) {
        // An empty payload counts as no PTZ; m_nPtzState becomes 2 with PTZ and 1 without.
        const bool has = MsgPayloadLength(h) >= 1 && payload[0] == 1;
        m_nPtzState = has ? 2 : 1;
        m_pHost->SetPtzPanelButtons(panel, has);
        // During a preset learn, the panel's preset buttons are set to state 4.
        if (m_bLearn.load())
            m_pHost->SetPtzPresetButtons(panel, 4);
    }
    return true;
}

void CNetClient::PtzMove(int stop, int direction)
{
    if (stop) {
        MsgHeader h = MakeMsgHeader(PTZ_MOVE_STOP, 0);
        SendPacket(m_sock.get(), &h, nullptr, 0);
        return;
    }
    static constexpr std::uint8_t kPan[4] = {2, 3, 1, 0};
    static constexpr std::uint8_t kZoom[4] = {4, 5, 7, 6};
    // Only directions 0 to 3 are sent. The byte comes from kPan in mode 0 and from kZoom
    // otherwise.
    if (direction < 0 || direction > 3)
        return;
    std::uint8_t payload[4] = {m_nPtzMode.load() == 0 ? kPan[direction] : kZoom[direction], 0, 0, 0};
    MsgHeader h = MakeMsgHeader(PTZ_MOVE_REQ, sizeof(payload));
    SendPacket(m_sock.get(), &h, payload, sizeof(payload));
}

void CNetClient::PtzPreset(int action, int number)
{
    if (m_bLearn.load())
        if (platform::MessageTarget* panel = GetWindowSlot(SLOT_PTZ_PANEL))
            m_pHost->SetPtzPresetButtons(panel, 4);
    // Example: action 1, number 300 (0x012C) gives the bytes 9, 0x2C, 0, 0x01.
    std::uint8_t payload[4] = {static_cast<std::uint8_t>(action + 8), static_cast<std::uint8_t>(number & 0xFF), 0,
                               static_cast<std::uint8_t>((number >> 8) & 0xFF)};
    MsgHeader h = MakeMsgHeader(PTZ_MOVE_REQ, sizeof(payload));
    SendPacket(m_sock.get(), &h, payload, sizeof(payload));
}

void CNetClient::ShowPtzKeypad(int keypadMode)
{
    platform::MessageTarget* keypad = GetWindowSlot(SLOT_PTZ_KEYPAD);
    // An open keypad only changes mode.
    if (keypad) {
        m_pHost->SetPtzKeypadMode(keypad, keypadMode);
        return;
    }
    if (m_bLearn.load()) {
        // The centre button ends a preset learn instead of opening the keypad.
        if (m_pOwner)
            m_pOwner->PostMessage(WM_PTZ_KEYPAD, 3, m_nLearnNumber.load());
        // After the owner is told, the learn is ended and its preset number cleared; the panel's
        // preset buttons go back to 0.
        m_bLearn = false;
        m_nLearnNumber = 0;
        if (platform::MessageTarget* panel = GetWindowSlot(SLOT_PTZ_PANEL))
            m_pHost->SetPtzPresetButtons(panel, 0);
        return;
    }
    SetWindowSlot(SLOT_PTZ_KEYPAD, m_pHost->CreatePtzKeypad(keypadMode));
}

void CNetClient::OnPtzCentre(int pressed)
{
    // Only a zero value opens the keypad or ends a learn.
    if (pressed == 0)
        ShowPtzKeypad(0);
}

void CNetClient::ShowDomeMenu()
{
    // An open dome menu is focused; otherwise one is created.
    if (platform::MessageTarget* menu = GetWindowSlot(SLOT_DOME_MENU))
        m_pHost->FocusPtzWindow(menu);
    else
        SetWindowSlot(SLOT_DOME_MENU, m_pHost->CreateDomeMenu());
}

void CNetClient::ClosePtzPanel()
{
    m_pHost->SetButtonState(IDC_BTN_PAN, 0);
    m_pHost->SetButtonState(IDC_BTN_ZOOM, 0);
    // Resets the PTZ channel and state, so the next ShowPtzPanel chooses a channel again.
    m_nPtzChannel = 0;
    m_nPtzState = 0;
    if (m_bLearn.load()) {
        if (m_pOwner)
            m_pOwner->PostMessage(WM_PTZ_KEYPAD, 3, m_nLearnNumber.load());
        m_bLearn = false;
        m_nLearnNumber = 0;
        // During a learn, the keypad is deleted at once, its slot emptied before the delete.
        // Without a learn, the keypad is left open.
        if (platform::MessageTarget* keypad = GetWindowSlot(SLOT_PTZ_KEYPAD)) {
            SetWindowSlot(SLOT_PTZ_KEYPAD, nullptr);
            m_pHost->DeletePtzKeypad(keypad);
        }
    }
    // The panel is closed by a posted message, so it closes later; its slot is not cleared here.
    if (platform::MessageTarget* panel = GetWindowSlot(SLOT_PTZ_PANEL))
        panel->PostMessage(kWmClose);
}

void CNetClient::CloseKeypad()
{
    // Closing is posted, and the slot is not cleared here.
    if (platform::MessageTarget* keypad = GetWindowSlot(SLOT_PTZ_KEYPAD))
        keypad->PostMessage(kWmClose);
}

void CNetClient::CloseDomeMenu()
{
    if (platform::MessageTarget* menu = GetWindowSlot(SLOT_DOME_MENU))
        menu->PostMessage(kWmClose);
}

// ---- media reception ----

bool CNetClient::ReadFragment(const MsgHeader& h, Reassembly& buf, bool keep, bool* ok)
{
    *ok = true;
    // Returns true only when the last fragment completes a frame held in buf. *ok becomes false
    // only when the socket fails.
    const std::uint32_t len = MsgPayloadLength(h);
    const bool last = MsgIsLastFragment(h);
    // Once a frame outgrows the buffer, every later fragment of it is skipped until its last one
    // clears overflow. Example: 900 bytes held, a 200-byte fragment and a 1000-byte buffer gives
    // overflow.
    if (buf.overflow || buf.count + len > REASSEMBLY_BUFFER_SIZE) {
        // A frame larger than the buffer: read its fragments and drop them all.
        if (!buf.overflow)
            DebugTrace("Reassembly... frame larger than %u bytes dropped\n", unsigned(REASSEMBLY_BUFFER_SIZE));
        buf.overflow = true;
        buf.count = 0;
        // The skipped bytes are still consumed from the socket, so the next header is read from
        // the right place.
        if (!SkipPayload(m_sock.get(), len)) {
            *ok = false;
            return false;
        }
        if (last)
            buf.overflow = false;
        return false;
    }
    // A zero-length fragment reads nothing.
    if (len > 0 && !LoopReceive(m_sock.get(), buf.Data() + buf.count, len)) {
        *ok = false;
        return false;
    }
    // Bytes read while not kept are thrown away at once, so nothing accumulates while live or
    // playback is off.
    if (!keep) {
        buf.count = 0;
        return false;
    }
    buf.count += len;
    buf.Data(); // a frame of empty fragments is still handed on from the buffer
    return last;
}

bool CNetClient::RecvFn_LiveData(const MsgHeader& h)
{
    bool ok;
    Reassembly& buf = m_buf[0];
    // LIVE_DATA and PLAY_DATA share m_buf[0]; only the flag that keeps fragments differs.
    if (ReadFragment(h, buf, m_bLive.load(), &ok))
        HandleLiveFrame(h, buf.data.get(), buf.count);
    // After the last fragment the buffer starts empty again, whether the frame was handled,
    // dropped or oversized. A socket failure leaves it as it is.
    if (ok && MsgIsLastFragment(h))
        buf.count = 0;
    return ok;
}

bool CNetClient::RecvFn_PlayData(const MsgHeader& h)
{
    bool ok;
    Reassembly& buf = m_buf[0];
    if (ReadFragment(h, buf, m_bRemotePlay.load(), &ok))
        OnPlayFrame(h, buf.data.get(), buf.count);
    if (ok && MsgIsLastFragment(h))
        buf.count = 0;
    return ok;
}

void CNetClient::BeginTransfer()
{
    // A repeated call during a transfer does nothing, so the buffer is not reset in the middle of
    // a download.
    if (m_bTransfer.load())
        return;
    m_bEmptyTransBuffer = true;
    m_bTransfer = true;
}

bool CNetClient::RecvFn_TransOnData(const MsgHeader& h)
{
    bool ok;
    Reassembly& buf = m_buf[1];
    // A new download gathers its first frame from the buffer's start, and
    // the size check counts only its own bytes.
    if (m_bEmptyTransBuffer.exchange(false)) {
        buf.count = 0;
        buf.overflow = false;
    }
    // Download fragments are always kept.
    if (ReadFragment(h, buf, true, &ok))
        HandleTransFrame(h, buf.data.get(), buf.count);
    else if (!ok)
        DebugTrace("RecvFn_TransOnData... LoopReceive false...\n");
    if (ok && MsgIsLastFragment(h))
        buf.count = 0;
    return ok;
}

namespace {

// Decodes the frame header at frame and checks that the lengths it declares
// fit the bytes assembled. False for a frame that must be dropped.
bool CheckFrame(const std::uint8_t* frame, std::size_t size, FrameFields* fields)
{
    // Example: video 1000 and audio 200 give FRAME_HEADER_SIZE + 1200 bytes of parts. That total
    // must not exceed the assembled size or nFrameLength, and nFrameLength must fit the assembled
    // size. The 64-bit sum cannot wrap.
    if (size < FRAME_HEADER_SIZE)
        return false;
    FrameHeader header;
    std::memcpy(header.bytes, frame, FRAME_HEADER_SIZE);
    if (header.Word(0) != FRAME_SIGNATURE) {
        DebugTrace("nBuf : %04x\n", header.Word(0));
        return false;
    }
    ParseFrameHeader(&header, fields);
    const std::uint64_t parts = FRAME_HEADER_SIZE + std::uint64_t(fields->nVideoBytes) + fields->nAudioBytes;
    if (parts > size || fields->nFrameLength > size || parts > fields->nFrameLength) {
        DebugTrace("Frame lengths do not fit: %u of %u\n", unsigned(fields->nFrameLength), unsigned(size));
        return false;
    }
    return true;
}

MsgHeader KeptHeader(const MsgHeader& h, int channel)
{
    MsgHeader kept = h;
    // Only the channel bits of nLength are replaced by the frame's channel; every other bit is
    // kept.
    kept.nLength = (kept.nLength & ~(MSG_CHANNEL_MASK << MSG_CHANNEL_SHIFT))
                 | ((static_cast<std::uint32_t>(channel) & MSG_CHANNEL_MASK) << MSG_CHANNEL_SHIFT);
    return kept;
}

} // namespace

void CNetClient::HandleLiveFrame(const MsgHeader& h, const std::uint8_t* frame, std::size_t size)
{
    FrameFields fields;
    if (!CheckFrame(frame, size, &fields))
        return;
    FrameInfo info;
    BuildFrameInfo(fields, &info);
    // Frames are stamped with the counter of the latest LIVE_CHANNEL_INFO answer.
    info.nSequence = m_nLiveCounter.load();

    // Frames without video are neither counted nor handed to a decoder.
    if (info.nVideoBytes > 0) {
        // The arrival count is incremented only for channel numbers inside the array; relaxed
        // order suffices for a plain count.
        if (info.nChannel < m_liveArrivals.size())
            m_liveArrivals[std::size_t(info.nChannel)].fetch_add(1, std::memory_order_relaxed);
        auto decoder = GetMediaSlot(info.nChannel);
        if (decoder && !decoder->IsDiscarding()) {
            auto record = decoder->NewRecord();
            record->info = info;
            record->header = KeptHeader(h, info.nChannel);
            record->data.assign(frame, frame + info.nFrameBytes);
            // The record notes whether the socket reports a backlog when it is queued.
            record->backlog = m_sock && m_sock->Backlogged();
            decoder->Feed(std::move(record));
        }
    }
    // The audio part starts right after the header and the video bytes.
    if (info.nAudioBytes > 0 && m_bAudioOn.load())
        HandleFrameAudio(info, frame + FRAME_HEADER_SIZE + info.nVideoBytes, true);
}

void CNetClient::HandleFrameAudio(const FrameInfo& info, const std::uint8_t* audio, bool live)
{
    NetDisplay* display = m_pHost->GetDisplay();
    bool play = false;
    int block = 0;
    // Three cases. A channel of -1 means no audio. A multi-audio frame passes a 16-bit channel
    // mask, and the display picks the single-view channel and block. Any other frame plays only if
    // its channel is shown in single view.
    if (info.nAudioChannel == -1) {
        m_nAudioMask = 0;
        m_pHost->SetAudioChannel(-1);
    } else if (info.bMultiAudio) {
        const std::uint32_t mask = static_cast<std::uint16_t>(info.nAudioChannel);
        m_nAudioMask = static_cast<std::int32_t>(mask);
        int b = 0;
        const int channel = display ? display->GetSingleViewChannel(mask, &b) : -1;
        m_pHost->SetAudioChannel(channel);
        m_pHost->SetAudioBlock(b);
        play = channel >= 0;
        block = b;
    } else {
        m_nAudioMask = 0xFFFF;
        m_pHost->SetAudioChannel(info.nAudioChannel);
        play = display && display->IsSingleViewChannel(info.nAudioChannel, 0xFFFF);
        block = 0;
    }

    // Audio is stopped only on the change to suspended, not again for each following frame.
    if (!play) {
        if (!m_pHost->IsAudioSuspended()) {
            StopAudio();
            m_pHost->SetAudioSuspended(true);
        }
        return;
    }
    // Audio restarts only on leaving suspension, in live or playback mode as the caller says.
    if (m_pHost->IsAudioSuspended()) {
        StartAudio(live);
        m_pHost->SetAudioSuspended(false);
    }
    // Only a block that lies wholly inside the audio part is played.
    if (block < 0 || block >= AUDIO_BLOCKS_PER_FRAME)
        return;
    const std::size_t offset = AudioBlockOffset(block);
    // Example: a block offset of 320 with an AUDIO_BLOCK_SIZE of 320 needs at least 640 audio
    // bytes.
    if (offset + AUDIO_BLOCK_SIZE > info.nAudioBytes)
        return;
    if (auto player = GetMediaSlot(SLOT_AUDIO)) {
        auto record = std::make_unique<MediaRecord>();
        record->data.assign(audio + offset, audio + offset + AUDIO_BLOCK_SIZE);
        player->Feed(std::move(record));
    }
}

void CNetClient::HandleTransFrame(const MsgHeader& h, const std::uint8_t* frame, std::size_t size)
{
    // A download frame is a record header followed by an ordinary frame, which CheckFrame checks
    // after the header.
    if (size < RECORD_HEADER_SIZE + FRAME_HEADER_SIZE) {
        DebugTrace("RecvFn_TransOnData... short frame %u\n", unsigned(size));
        return;
    }
    FrameFields fields;
    if (!CheckFrame(frame + RECORD_HEADER_SIZE, size - RECORD_HEADER_SIZE, &fields))
        return;
    FrameInfo info;
    BuildFrameInfo(fields, &info);
    auto writer = GetMediaSlot(SLOT_BACKUP);
    if (!writer)
        return;
    // The backup must not lose frames: rather than let a bounded queue drop
    // its oldest entries, wait (watching the stop flag) until the writer catches up.
    const std::size_t limit = writer->GetQueueLimit();
    // A limit of 0 means no wait. Setting m_bStopRecv ends the wait, and the frame is still fed.
    while (limit != 0 && static_cast<std::size_t>(writer->GetQueueCount() - WorkQueue::kFixedEntries) >= limit
           && !m_bStopRecv.load())
        SleepMs(10);
    auto record = std::make_unique<MediaRecord>();
    record->info = info;
    record->header = KeptHeader(h, info.nChannel);
    // The record header and nFrameLength bytes of the frame are copied; any bytes beyond them are
    // left out.
    record->data.assign(frame, frame + RECORD_HEADER_SIZE + fields.nFrameLength);
    writer->Feed(std::move(record));
    // Counts frames handed to the writer.
    ++m_nTransferFrames;
    // Slow down as the writer falls behind.
    SleepMs(writer->GetThrottleCount() / 8);
}
