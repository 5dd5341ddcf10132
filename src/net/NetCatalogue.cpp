// The message catalogue of CNetClient: the handler table of the replies and
// records that are not live media, the refusals and their notices, the records
// the recorder sends at login or on its own (camera record, account rights,
// live permissions, language and PTZ lists, daylight-saving rules), the
// recorder's clock, the audio-listen answers, the firmware replies, and the
// small requests (re-initialise, reboot, power off, listen, send by id).
#include "net/NetClient.h"

#include "net/NetRefusal.h"
#include "platform/Message.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A zero or negative pause skips the sleep, so timeout settings of 0 cost nothing.
void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A zero-padded name field of n bytes, maybe without a terminator, lower-cased.
std::string LowerField(const char* p, std::size_t n)
{
    // strnlen stops at n, so a field with no terminator yields n bytes. Each character goes
    // through unsigned char so tolower never sees a negative value.
    std::string s(p, strnlen(p, n));
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The covert flags last applied by a RIGHT_CHANGE. One copy for the whole
// process: a reconnect does not count as a change of the covert channels.
std::mutex g_appliedCovertLock;
std::uint8_t g_appliedCovert[16] = {};

} // namespace

// After this the next RIGHT_CHANGE without the covert right compares against all zeros. Any
// channel marked covert then counts as a change and restarts the live view.
void CNetClient::ResetAppliedCovertFlags()
{
    std::lock_guard<std::mutex> lock(g_appliedCovertLock);
    std::memset(g_appliedCovert, 0, sizeof g_appliedCovert);
}

void CNetClient::InstallCatalogueHandlers()
{
    // Each row binds a message id to a member handler. The table is built once for the process and
    // installed on each client by the loop below.
    static const struct {
        int id;
        Handler handler;
    } kTable[] = {
        // Refusals whose only effect is their notice.
        {LIVE_STOP_NACK, &CNetClient::RecvFn_Refusal},
        {REC_ON_NACK, &CNetClient::RecvFn_Refusal},
        {REC_OFF_NACK, &CNetClient::RecvFn_Refusal},
        {PLAY_OFF_NACK, &CNetClient::RecvFn_Refusal},
        {TRANS_OFF_NACK, &CNetClient::RecvFn_Refusal},
        {DB_INIT_NACK, &CNetClient::RecvFn_Refusal},
        {SEND_TEST_MAIL_NACK, &CNetClient::RecvFn_Refusal},
        {REBOOT_NACK, &CNetClient::RecvFn_Refusal},
        {POWEROFF_NACK, &CNetClient::RecvFn_Refusal},
        {LIVE_NACK, &CNetClient::RecvFn_LiveNack},
        // Acknowledgements that change nothing.
        {LIVE_STOP_ACK, &CNetClient::RecvFn_Ignore},
        {PLAY_OFF_ACK, &CNetClient::RecvFn_Ignore},
        {TRANS_OFF_ACK, &CNetClient::RecvFn_Ignore},
        {A_LISTEN_STOP_ACK, &CNetClient::RecvFn_Ignore},
        {DB_INIT_ACK, &CNetClient::RecvFn_Ignore},
        {SEND_TEST_MAIL_ACK, &CNetClient::RecvFn_Ignore},
        {REBOOT_ACK, &CNetClient::RecvFn_Ignore},
        {POWEROFF_ACK, &CNetClient::RecvFn_Ignore},
        // Records of the recorder.
        {SYS_ETC_INFO_EX, &CNetClient::RecvFn_SysEtcInfoEx},
        {SYS_ETC_INFO, &CNetClient::RecvFn_SysEtcInfo},
        {DST_INFO, &CNetClient::RecvFn_DstInfo},
        {DVR_TIME_ACK, &CNetClient::RecvFn_DvrTimeAck},
        {NETLIVE_CH_CHANGE, &CNetClient::RecvFn_NetliveChChange},
        {ALARM_NOTICE, &CNetClient::RecvFn_AlarmNotice},
        {DB_CHANGE, &CNetClient::RecvFn_DbChange},
        {RIGHT_CHANGE, &CNetClient::RecvFn_RightChange},
        {A_LISTEN_ACK, &CNetClient::RecvFn_AListenAck},
        {A_LISTEN_NACK, &CNetClient::RecvFn_AListenNack},
        // Firmware replies, forwarded to the firmware window.
        {FW_UPDATE_ACK, &CNetClient::RecvFn_Firmware},
        {FW_UPDATE_NACK, &CNetClient::RecvFn_Firmware},
        {FW_DATA_RX_DONE, &CNetClient::RecvFn_Firmware},
        {FW_DATA_RX_FAIL, &CNetClient::RecvFn_Firmware},
        {FW_UPDATE_DONE, &CNetClient::RecvFn_Firmware},
        {FW_UPDATE_FAIL, &CNetClient::RecvFn_Firmware},
        // Answers for the remote search window and the backup (NetSearch.cpp).
        {PLAY_INFO_MONTH_ACK, &CNetClient::RecvFn_SearchAnswer},
        {PLAY_INFO_DAY_ACK, &CNetClient::RecvFn_SearchAnswer},
        {EVENT_INFO_ACK, &CNetClient::RecvFn_SearchAnswer},
        {TRANS_INFO_MONTH_ACK, &CNetClient::RecvFn_SearchAnswer},
        {TRANS_INFO_DAY_ACK, &CNetClient::RecvFn_SearchAnswer},
        {LOG_INFO_DATA, &CNetClient::RecvFn_SearchAnswer},
        {SYSTEM_INFO_ACK, &CNetClient::RecvFn_SearchAnswer},
        {STATUS_INFO_ACK, &CNetClient::RecvFn_SearchAnswer},
        {PLAY_INFO_MONTH_NACK, &CNetClient::RecvFn_SearchNack},
        {PLAY_INFO_DAY_NACK, &CNetClient::RecvFn_SearchNack},
        {EVENT_INFO_NACK, &CNetClient::RecvFn_SearchNack},
        {TRANS_INFO_MONTH_NACK, &CNetClient::RecvFn_SearchNack},
        {TRANS_INFO_DAY_NACK, &CNetClient::RecvFn_SearchNack},
        {LOG_INFO_NACK, &CNetClient::RecvFn_SearchNack},
        {SYSTEM_INFO_NACK, &CNetClient::RecvFn_SearchNack},
        {STATUS_INFO_NACK, &CNetClient::RecvFn_SearchNack},
        {TRANS_ON_ACK, &CNetClient::RecvFn_TransOnAck},
        {TRANS_ON_NACK, &CNetClient::RecvFn_TransOnNack},
        {TRANS_ON_DONE, &CNetClient::RecvFn_TransOnDone},
        {TRANS_ON_FAIL, &CNetClient::RecvFn_TransOnFail},
        // The configuration record (NetSetup.cpp).
        {DB_INFO_ACK, &CNetClient::RecvFn_DbInfoAck},
        {DB48_INFO_NACK, &CNetClient::RecvFn_Db48InfoNack},
        {DB_UPDATE_ACK, &CNetClient::RecvFn_DbUpdateAck},
        {DB_UPDATE_NACK, &CNetClient::RecvFn_DbUpdateNack},
    };
    for (const auto& row : kTable)
        SetHandler(row.id, row.handler);
}

// ---- helpers ----

void CNetClient::PostToOwner(unsigned msg, platform::WPARAM w, platform::LPARAM l)
{
    // With no owner the message is dropped.
    if (m_pOwner)
        m_pOwner->PostMessage(msg, w, l);
}

void CNetClient::PostToSlot(int slot, unsigned msg, platform::WPARAM w, platform::LPARAM l)
{
    // The window lock is held while posting, so the slot's window cannot be replaced between the
    // lookup and the post. An empty slot posts nothing.
    std::lock_guard<std::mutex> lock(m_windowLock);
    if (platform::MessageTarget* window = GetWindowSlot(slot))
        window->PostMessage(msg, w, l);
}

// The caller may pass extra to receive the eight bytes after the reason. Otherwise a local scratch
// buffer takes them. The return value is RecvReply's flag for whether the reply was read.
bool CNetClient::ReadReason(const MsgHeader& h, std::int32_t* reason, std::uint8_t extra[8])
{
    std::uint8_t local[8] = {};
    bool read = false;
    *reason = RecvReply(m_sock.get(), &h, extra ? extra : local, &read);
    DebugTrace("Recv... refusal id %d reason %d\n", MsgId(h), *reason);
    return read;
}

void CNetClient::PostRefusal(int id, std::int32_t reason)
{
    // A negative notice means this id and reason have no operator notice, so nothing is posted.
    const std::intptr_t notice = RefusalNotify(id, reason);
    if (notice >= 0)
        PostToOwner(WM_VIEWER_NOTIFY, reinterpret_cast<platform::WPARAM>(m_pOwner), notice);
}

bool CNetClient::ReadPayload(const MsgHeader& h, std::vector<std::uint8_t>& out)
{
    // A zero-length payload gives an empty vector and no socket read, and still counts as success.
    out.assign(MsgPayloadLength(h), 0);
    return out.empty() || LoopReceive(m_sock.get(), out.data(), static_cast<unsigned>(out.size()));
}

// ---- refusals and acknowledgements ----

bool CNetClient::RecvFn_Ignore(const MsgHeader& h)
{
    // The catalogue gives these no payload; one that comes anyway is read so
    // the stream keeps its framing.
    return SkipPayload(m_sock.get(), MsgPayloadLength(h));
}

bool CNetClient::RecvFn_Refusal(const MsgHeader& h)
{
    std::int32_t reason = 0;
    if (!ReadReason(h, &reason))
        return false;
    PostRefusal(MsgId(h), reason);
    return true;
}

bool CNetClient::RecvFn_LiveNack(const MsgHeader& h)
{
    // The logged-in flag is cleared before the read, so it stays cleared even when the read fails
    // and the connection ends.
    m_bLoggedIn = false;
    std::int32_t reason = 0;
    if (!ReadReason(h, &reason))
        return false;
    StopAudio();
    PostRefusal(LIVE_NACK, reason);
    // A refused start leaves no live view half begun: the request is over,
    // the tiles go back to idle and the Live button can ask again.
    if (m_bLiveRequested.load() && !m_bLive.load())
        StopLive();
    return true;
}

// ---- records ----

bool CNetClient::RecvFn_AlarmNotice(const MsgHeader& h)
{
    // The three words carry nothing the program uses.
    if (!SkipPayload(m_sock.get(), MsgPayloadLength(h)))
        return false;
    PostToOwner(WM_ALARM_NOTICE, 0, 0);
    return true;
}

bool CNetClient::RecvFn_NetliveChChange(const MsgHeader& h)
{
    std::vector<std::uint8_t> body;
    if (!ReadPayload(h, body))
        return false;
    // A payload of the wrong size has already been read, so the framing holds. It is ignored and
    // the previous permissions stay.
    if (body.size() != NETLIVE_CH_CHANGE_SIZE)
        return true;
    std::lock_guard<std::mutex> lock(m_recordLock);
    LiveChannelTable::Parse(body.data(), body.size(), m_livePermission);
    return true;
}

bool CNetClient::RecvFn_SysEtcInfo(const MsgHeader& h)
{
    std::vector<std::uint8_t> body;
    if (!ReadPayload(h, body))
        return false;
    std::lock_guard<std::mutex> lock(m_recordLock);
    // The record is zeroed first, so a payload of another length leaves it all zeros rather than
    // stale.
    m_sysEtcInfo.fill(0);
    if (body.size() == SYS_ETC_INFO_SIZE)
        std::memcpy(m_sysEtcInfo.data(), body.data(), SYS_ETC_INFO_SIZE);
    return true;
}

bool CNetClient::RecvFn_SysEtcInfoEx(const MsgHeader& h)
{
    std::vector<std::uint8_t> body;
    if (!ReadPayload(h, body))
        return false;
    std::lock_guard<std::mutex> lock(m_recordLock);
    m_sysEtcInfoEx.fill(0);
    // The arrival flag says the record holds names; a record zeroed by a
    // payload of another length holds none.
    const bool whole = body.size() == SYS_ETC_INFO_EX_SIZE;
    if (whole)
        std::memcpy(m_sysEtcInfoEx.data(), body.data(), SYS_ETC_INFO_EX_SIZE);
    m_bEtcInfoEx = whole;
    return true;
}

bool CNetClient::RecvFn_DstInfo(const MsgHeader& h)
{
    std::vector<std::uint8_t> body;
    if (!ReadPayload(h, body))
        return false;
    if (body.size() != DST_INFO_SIZE)
        return true;
    std::lock_guard<std::mutex> lock(m_recordLock);
    std::memcpy(&m_dstInfo, body.data(), DST_INFO_SIZE);
    // The whole record is copied raw, then only its first word, the count, is turned from
    // big-endian to host order.
    m_dstInfo.count = ReadBe32(body.data());
    return true;
}

bool CNetClient::RecvFn_DvrTimeAck(const MsgHeader& h)
{
    std::uint8_t payload[4];
    // The reply carries the recorder's time as one big-endian word.
    if (!ReadRecord(h, payload, sizeof payload))
        return false;
    const std::uint32_t time = ReadBe32(payload);
    std::lock_guard<std::mutex> lock(m_windowLock);
    // The cast gives null when the setup slot holds another kind of window. Then, as with an empty
    // slot, the time is not posted.
    auto* setup = dynamic_cast<RemoteSetupWindow*>(GetWindowSlot(SLOT_SETUP));
    if (platform::MessageTarget* page = setup ? setup->GetDstPage() : nullptr)
        page->PostMessage(WM_DVR_TIME, time, 0);
    return true;
}

bool CNetClient::RecvFn_AListenAck(const MsgHeader& h)
{
    if (!SkipPayload(m_sock.get(), MsgPayloadLength(h)))
        return false;
    PostToOwner(WM_AUDIO_LISTEN_ACK, 0, 0);
    return true;
}

bool CNetClient::RecvFn_AListenNack(const MsgHeader& h)
{
    std::int32_t reason = 0;
    if (!ReadReason(h, &reason))
        return false;
    // Only these four reasons also reach the owner as an audio-listen refusal. Every reason still
    // goes through the general refusal notice below.
    if (reason == 2 || reason == 53 || reason == 55 || reason == 98)
        PostToOwner(WM_AUDIO_LISTEN_NACK, static_cast<platform::WPARAM>(reason), 0);
    PostRefusal(A_LISTEN_NACK, reason);
    return true;
}

bool CNetClient::RecvFn_Firmware(const MsgHeader& h)
{
    const int id = MsgId(h);
    std::int32_t reason = 0;
    // Only the three failure replies carry a reason. The others have their payload skipped and
    // post a reason of 0.
    if (id == FW_UPDATE_NACK || id == FW_DATA_RX_FAIL || id == FW_UPDATE_FAIL) {
        if (!ReadReason(h, &reason))
            return false;
    } else if (!SkipPayload(m_sock.get(), MsgPayloadLength(h))) {
        return false;
    }
    unsigned msg = 0;
    switch (id) {
    case FW_UPDATE_ACK: msg = WM_FW_UPDATE_ACK; break;
    case FW_UPDATE_NACK: msg = WM_FW_UPDATE_NACK; break;
    case FW_DATA_RX_DONE: msg = WM_FW_DATA_RX_DONE; break;
    case FW_DATA_RX_FAIL: msg = WM_FW_DATA_RX_FAIL; break;
    case FW_UPDATE_DONE: msg = WM_FW_UPDATE_DONE; break;
    // Only the six firmware ids in the handler table reach this handler, so the default case
    // stands for FW_UPDATE_FAIL.
    default: msg = WM_FW_UPDATE_FAIL; break;
    }
    // The reason goes through uint32 first, so a negative reason becomes its 32-bit pattern and is
    // not sign-extended into WPARAM.
    PostToSlot(SLOT_FIRMWARE, msg, static_cast<platform::WPARAM>(static_cast<std::uint32_t>(reason)), 0);
    return true;
}

// ---- camera record and account rights ----

bool CNetClient::RecvFn_DbChange(const MsgHeader& h)
{
    std::vector<std::uint8_t> body;
    if (!ReadPayload(h, body))
        return false;
    if (body.size() != DB_CHANGE_SIZE)
        return true;
    DbChangeRecord record;
    std::memcpy(&record, body.data(), DB_CHANGE_SIZE);
    // The received bytes are wiped as soon as they are copied, and the local copy is wiped below
    // once the password has been stored.
    explicit_bzero(body.data(), body.size()); // it held the archive password
    // Only the first word is byte-swapped; the rest of the record is used as received.
    record.firstWord = ReadBe32(reinterpret_cast<const std::uint8_t*>(&record.firstWord));

    // The account index is clamped to 0 to 7 because it indexes the 8-column permission and rights
    // tables.
    const int account = std::clamp(m_nAccount.load(), 0, 7);
    bool seesCovert;
    LiveChannelTable permission;
    {
        // The covert right and the permissions are copied under the lock, so the channel loop
        // below runs without holding it.
        std::lock_guard<std::mutex> lock(m_recordLock);
        m_dbChange = record;
        seesCovert = m_rightChange.right[ACCOUNT_RIGHT_COVERT][account] != 0;
        permission = m_livePermission;
        std::memset(m_szArchivePass, 0, sizeof m_szArchivePass);
        std::memcpy(m_szArchivePass, record.archive_pass, strnlen(record.archive_pass, sizeof record.archive_pass));
    }
    explicit_bzero(record.archive_pass, sizeof record.archive_pass);

    // Hidden: not permitted live, or covert for an account that may not see covert channels.
    NetDisplay* display = m_pHost->GetDisplay();
    // At most 16 channels are handled, whatever channel count the recorder reported in its hello.
    const int channels = std::min<int>(m_hello.channel_num, 16);
    int changed = 0;
    for (int c = 0; c < channels; ++c) {
        // Example: a channel not permitted live is hidden whatever its covert flag. A permitted
        // channel with covert 1 is hidden only when the account lacks the covert right.
        const bool hidden = permission.allowed[account][c] == 0 || (!seesCovert && record.covert[c] == 1);
        if (display)
            display->SetChannelHidden(c, hidden);
        // m_hiddenMemory keeps the previous state of each channel, so the repaint below happens
        // only when at least one channel changed.
        if (int(hidden) != m_hiddenMemory[c])
            ++changed;
        m_hiddenMemory[c] = hidden;
    }
    if (changed > 0 && display) {
        // The configured pause comes before the repaint.
        SleepMs(m_timeouts.nRepaintPauseMs);
        display->Repaint();
    }
    if (m_bAudioOn.load()) {
        // An audio channel outside 0 to 15 is only traced, and the host's audio channel is left as
        // it was.
        if (record.audioChannel < 16)
            m_pHost->SetAudioChannel(record.audioChannel);
        else
            DebugTrace("DB_CHANGE... audio channel %d out of range\n", int(record.audioChannel));
    }
    return true;
}

bool CNetClient::RecvFn_RightChange(const MsgHeader& h)
{
    std::vector<std::uint8_t> body;
    if (!ReadPayload(h, body))
        return false;
    AccountBlock rights{};
    // Only a payload of exactly the expected size is parsed. Any other size leaves rights all
    // zero, which clears the stored table, and skips applying rights.
    const bool whole = body.size() == RIGHT_CHANGE_SIZE;
    if (whole)
        AccountBlock::Parse(body.data(), body.size(), rights);
    if (!body.empty()) // an empty body has no buffer to clear
        explicit_bzero(body.data(), body.size()); // it held the account passwords
    {
        std::lock_guard<std::mutex> lock(m_recordLock);
        m_rightChange = rights; // another length clears the table
    }
    if (whole)
        ApplyAccountRights(rights);
    // The local copy held the account passwords as well, so it is wiped before returning.
    explicit_bzero(&rights, sizeof rights);
    return true;
}

void CNetClient::ApplyAccountRights(const AccountBlock& rights)
{
    // 1. The logged-in account: the first whose name equals the user's, case aside.
    const std::string user = LowerField(m_szUser, sizeof m_szUser);
    for (int i = 0; i < 8; ++i) {
        // The first account whose lower-cased name equals the lower-cased user name is taken.
        if (LowerField(rights.name[i], sizeof rights.name[i]) != user)
            continue;
        // A disabled account, or one without the right to stay logged in, ends the session. The
        // return skips every later step, so no other right is applied.
        if (rights.right[ACCOUNT_RIGHT_STAY_LOGGED_IN][i] == 0 || rights.enable[i] == 0) {
            DebugTrace("RIGHT_CHANGE... account %d may not stay logged in\n", i);
            m_bStopRecv = true; // the receive thread ends after this handler
            // Said as the end of the session it is, with its reason.
            PostNotify(NOTIFY_BYE, NOTIFY_BYE_LOGIN_RIGHT);
            return;
        }
        // The stored password is kept lower-cased and at most 8 characters long, as copied from
        // the rights block.
        m_nAccount = i;
        std::lock_guard<std::mutex> lock(m_recordLock);
        std::memset(m_szPassword, 0, sizeof m_szPassword);
        const std::size_t n = strnlen(rights.password[i], 8);
        for (std::size_t k = 0; k < n; ++k)
            m_szPassword[k] = char(std::tolower(static_cast<unsigned char>(rights.password[i][k])));
        break;
    }
    // If no name matched, m_nAccount keeps its previous value, and the rights below are judged for
    // that account.
    const int account = std::clamp(m_nAccount.load(), 0, 7);
    auto has = [&](AccountRight r) { return rights.right[r][account] != 0; };

    // 2. Remote setup.
    if (!has(ACCOUNT_RIGHT_SETUP))
        PostToSlot(SLOT_SETUP, platform::WM_CLOSE);

    // 3. Remote search and backup.
    const bool search = has(ACCOUNT_RIGHT_SEARCH), backup = has(ACCOUNT_RIGHT_BACKUP);
    bool stopTransfer = false;
    {
        std::lock_guard<std::mutex> lock(m_windowLock);
        platform::MessageTarget* target = GetWindowSlot(SLOT_SEARCH);
        auto* window = dynamic_cast<RemoteSearchWindow*>(target);
        // Neither right: the search window closes. No search only: playback stops and the window
        // is told 1. No backup only: the transfer stops and the window is told 2. Both rights: the
        // window is told 0.
        if (!search && !backup) {
            if (m_bFeatureA0.load() && window)
                window->ClosePasswordPrompt();
            if (target)
                target->PostMessage(platform::WM_CLOSE);
            // The password prompt belongs to the search window when feature A0 is set and to the
            // host otherwise, so exactly one of the two is closed.
            if (!m_bFeatureA0.load())
                m_pHost->ClosePasswordPrompt();
            if (m_bRemotePlay.load())
                PostToOwner(WM_STOP_PLAYBACK);
            stopTransfer = m_bTransfer.load();
        } else if (!search) {
            if (m_bRemotePlay.load())
                PostToOwner(WM_STOP_PLAYBACK);
            if (target) {
                if (m_bFeatureA0.load() && window)
                    window->ClosePasswordPrompt();
                target->PostMessage(WM_RIGHTS_CHANGED, 1);
            }
        } else if (!backup) {
            stopTransfer = m_bTransfer.load();
            if (target)
                target->PostMessage(WM_RIGHTS_CHANGED, 2);
        } else if (target) {
            target->PostMessage(WM_RIGHTS_CHANGED, 0);
        }
    }
    // StopTransfer is called only after the window lock has been released.
    if (stopTransfer)
        StopTransfer();

    // 4. Without the search right no search page may reopen from kept answers.
    if (!search) {
        // The kept answers are cleared under the answer lock, the same lock that
        // IsSearchResumeValid and ForgetSearchResume take.
        std::lock_guard<std::mutex> lock(m_answerLock);
        m_searchResume.Clear();
        m_answerCopies.ReleaseResumeCopies();
    }

    // 5. PTZ: the main window's Pan or Zoom command closes the panel and says why.
    if (!has(ACCOUNT_RIGHT_PTZ) && GetWindowSlot(SLOT_PTZ_PANEL))
        m_pHost->ReissuePtzCommand(m_nPtzMode.load());

    // 6. Covert channels. A channel the account may not see live stays hidden
    // as well, so a rights change never shows what the live permissions hide.
    if (!has(ACCOUNT_RIGHT_COVERT)) {
        std::uint8_t covert[16];
        LiveChannelTable permission;
        {
            std::lock_guard<std::mutex> lock(m_recordLock);
            std::memcpy(covert, m_dbChange.covert, sizeof covert);
            permission = m_livePermission;
        }
        NetDisplay* display = m_pHost->GetDisplay();
        if (display)
            for (int c = 0; c < 16; ++c)
                display->SetChannelHidden(c, covert[c] == 1 || permission.allowed[account][c] == 0);
        bool differed;
        {
            std::lock_guard<std::mutex> lock(g_appliedCovertLock);
            // The comparison uses the process-wide copy, so a reconnect that brings the same
            // covert flags does not count as a change.
            differed = std::memcmp(covert, g_appliedCovert, sizeof covert) != 0;
            std::memcpy(g_appliedCovert, covert, sizeof covert);
        }
        if (differed) {
            // The live counter rises only when the covert flags differ from those last applied.
            ++m_nLiveCounter;
            if (display) {
                display->SetActiveChannels(0, true);
                display->Repaint();
            }
        }
    }
}

// ---- what other windows read of the records ----

bool CNetClient::HasAccountRight(int right) const
{
    // Only rights 0 to 7 are looked up; any other value answers false.
    if (right < 0 || right > 7)
        return false;
    const int account = std::clamp(m_nAccount.load(), 0, 7);
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_rightChange.right[right][account] != 0;
}

std::string CNetClient::GetCameraTitle(int channel) const
{
    if (channel < 0 || channel > 15)
        return std::string();
    std::lock_guard<std::mutex> lock(m_recordLock);
    const char* title = m_dbChange.title[channel];
    // strnlen keeps the title within its field even when the recorder sent no terminator.
    return std::string(title, strnlen(title, sizeof m_dbChange.title[channel]));
}

bool CNetClient::IsCovertHidden(int channel) const
{
    if (channel < 0 || channel > 15)
        return false;
    const int account = std::clamp(m_nAccount.load(), 0, 7);
    std::lock_guard<std::mutex> lock(m_recordLock);
    // A channel is hidden here only when it is marked covert and the account lacks the covert
    // right. Live permissions are not considered.
    return m_dbChange.covert[channel] == 1 && m_rightChange.right[ACCOUNT_RIGHT_COVERT][account] == 0;
}

int CNetClient::GetCameraPresence(int channel) const
{
    // Channels outside 0 to 15 report 0.
    return channel >= 0 && channel < 16 ? m_camPresent[channel].load() : 0;
}

DbChangeRecord CNetClient::GetDbChange() const
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_dbChange;
}

AccountBlock CNetClient::GetRightChange() const
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_rightChange;
}

LiveChannelTable CNetClient::GetLivePermissions() const
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_livePermission;
}

std::array<std::uint8_t, SYS_ETC_INFO_SIZE> CNetClient::GetSysEtcInfo() const
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_sysEtcInfo;
}

std::array<std::uint8_t, SYS_ETC_INFO_EX_SIZE> CNetClient::GetSysEtcInfoEx() const
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_sysEtcInfoEx;
}

DstInfoRecord CNetClient::GetDstInfo() const
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_dstInfo;
}

namespace {

// Equal texts, compared over the whole field so the time taken does not tell
// how much of a guess was right.
bool SameSecret(const std::string& typed, const char* field, std::size_t fieldSize)
{
    const std::size_t n = strnlen(field, fieldSize);
    // A length mismatch alone marks the texts as different. The loop still runs over the whole
    // field, so typed "ab" against stored "abc" takes as long as a match.
    unsigned diff = typed.size() == n ? 0u : 1u;
    for (std::size_t i = 0; i < fieldSize; ++i) {
        // Bytes past either text compare as 0. A typed text longer than the field is caught by the
        // length test, not by this loop.
        const unsigned char a = i < typed.size() ? static_cast<unsigned char>(typed[i]) : 0;
        const unsigned char b = i < n ? static_cast<unsigned char>(field[i]) : 0;
        diff |= unsigned(a ^ b);
    }
    return diff == 0;
}

} // namespace

bool CNetClient::CheckPassword(const std::string& typed) const
{
    // CheckPassword and CheckArchivePassword compare under the record lock, because the
    // RIGHT_CHANGE and DB_CHANGE handlers rewrite these fields under the same lock.
    std::lock_guard<std::mutex> lock(m_recordLock);
    return SameSecret(typed, m_szPassword, sizeof m_szPassword);
}

bool CNetClient::CheckArchivePassword(const std::string& typed) const
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    return SameSecret(typed, m_szArchivePass, sizeof m_szArchivePass);
}

// ---- search resume ----

bool CNetClient::IsSearchResumeValid() const
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    return m_searchResume.valid != 0;
}

void CNetClient::ForgetSearchResume()
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    m_searchResume.Clear();
    m_answerCopies.ReleaseAll();
    // The kept log records are freed under the answer lock, and every slot is set to null so that
    // a later fill or free deletes nothing twice.
    for (LogRecord*& record : m_pKeptLogRecords) {
        delete record;
        record = nullptr;
    }
    m_nKeptLogRecords = 0;
}

// ---- requests ----

void CNetClient::InitDvrDb()
{
    MsgHeader h = MakeMsgHeader(DB_INIT_REQ, 0);
    SendPacket(m_sock.get(), &h, nullptr, 0);
    // The configured pause follows the request, then the setup window is closed.
    SleepMs(m_timeouts.nInitDbPauseMs);
    PostToSlot(SLOT_SETUP, platform::WM_CLOSE);
}

void CNetClient::RequestDvrTime()
{
    MsgHeader h = MakeMsgHeader(DVR_TIME_REQ, 0);
    SendPacket(m_sock.get(), &h, nullptr, 0);
}

void CNetClient::RebootDvr()
{
    MsgHeader h = MakeMsgHeader(REBOOT_REQ, 0);
    SendPacket(m_sock.get(), &h, nullptr, 0);
}

void CNetClient::PowerOffDvr()
{
    MsgHeader h = MakeMsgHeader(POWEROFF_REQ, 0);
    SendPacket(m_sock.get(), &h, nullptr, 0);
}

void CNetClient::AudioListen()
{
    // Without an audio device no listen request is sent.
    if (!m_pHost->HasAudioDevice())
        return;
    MsgHeader h = MakeMsgHeader(A_LISTEN_REQ, 0);
    SendPacket(m_sock.get(), &h, nullptr, 0);
}

void CNetClient::SendById(int id, const void* payload, std::int32_t length)
{
    // A length the 16-bit field cannot carry would lose the stream's framing.
    if (id < 0 || id >= MSG_ID_COUNT || length < 0 || length > std::int32_t(MSG_LENGTH_MASK)
        || (length > 0 && !payload)) {
        DebugTrace("SendById... id %d length %d refused\n", id, int(length));
        return;
    }
    MsgHeader h = MakeMsgHeader(id, static_cast<std::uint32_t>(length));
    SendPacket(m_sock.get(), &h, payload, length);
    // Each send by id is followed by the configured pause.
    SleepMs(m_timeouts.nSendByIdPauseMs);
}
