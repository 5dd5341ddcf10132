// Seeds of the net_handlers target (see fuzz_net_handlers.cpp for the input's
// shape): the recorder emulator's own login records, search, log and status
// answers and configuration record, every refusal with each reason the
// connection knows, the records that change rights while windows are open,
// and media of live view, remote playback and backup.
#include "RecorderEmulator.h"
#include "media/MediaRecord.h"
#include "net/Protocol.h"
#include "net/SearchRecords.h"
#include "net/SetupDbRecord.h"
#include "platform/Socket.h"
#include "video/Crc32.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The target's steps (fuzz_net_handlers.cpp).
enum : std::uint8_t {
    kRawHeader = 0xE0,
    kRequestSetupDb = 0xF0,
    kSendSetupDb,
    kStartLive,
    kStopLive,
    kBeginSearch,
    kToggleSearch,
    kToggleSetup,
    kToggleFirmware,
    kStartTransfer,
    kStopTransfer,
    kAudioOn,
    kAudioOff,
    kTogglePlayback,
    kShowPtzPanel,
    kClosePtzPanel,
    kForgetResume,
};
// Starting state bits.
enum : std::uint8_t {
    kSearchOpen = 0x01,
    kSetupOpen = 0x02,
    kFirmwareOpen = 0x04,
    kLocalPlay = 0x08,
    kLoggedIn = 0x10,
    kFourChannels = 0x20,
};

void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

Bytes Be32(std::uint32_t v)
{
    Bytes b(4);
    WriteBe32(b.data(), v);
    return b;
}

// One message of the recorder as a step: its header as on the wire, then its payload.
Bytes Step(int id, const Bytes& payload, std::uint32_t word1Flags = 0, bool audio = false, std::uint32_t word3 = 0)
{
    MsgHeader h = MakeMsgHeader(id, std::uint32_t(payload.size()), audio);
    h.nLength |= word1Flags;
    h.nTime = word3;
    Bytes out{kRawHeader};
    out.resize(1 + MSG_HEADER_SIZE);
    EncodeMsgHeader(h, out.data() + 1);
    Append(out, payload);
    return out;
}

// A payload cut into fragments of one id, the last flagged.
Bytes Fragments(int id, const Bytes& whole, std::size_t step, bool audio = false)
{
    Bytes out;
    for (std::size_t off = 0; off < whole.size() || off == 0; off += step) {
        const std::size_t n = std::min(step, whole.size() - off);
        const bool last = off + n >= whole.size();
        Append(out, Step(id, Bytes(whole.begin() + std::ptrdiff_t(off), whole.begin() + std::ptrdiff_t(off + n)),
                         last ? MSG_LAST_FRAGMENT : 0, audio, 1700000000u));
        if (whole.empty())
            break;
    }
    return out;
}

// A session with the emulator over a socket: requests out, the recorder's
// messages back as steps, until `done` says the last wanted one came.
class Session {
public:
    explicit Session(emu::RecorderEmulator& emulator)
    {
        m_ok = m_sock.Create() && m_sock.Connect("127.0.0.1", emulator.Port(), 5000, nullptr) == 0;
    }
    bool Ok() const { return m_ok; }
    // Sends a request and returns the recorder's messages up to and including
    // the one `done` accepts (or what came within the time limit).
    Bytes Ask(int id, const Bytes& payload, const std::function<bool(const MsgHeader&)>& done,
              bool keep = true)
    {
        MsgHeader h = MakeMsgHeader(id, std::uint32_t(payload.size()));
        Bytes block(MSG_HEADER_SIZE);
        EncodeMsgHeader(h, block.data());
        Append(block, payload);
        m_sock.SendAll(block.data(), block.size(), 5000);
        Bytes steps;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            std::uint8_t head[MSG_HEADER_SIZE];
            if (!ReadExact(head, sizeof head, deadline))
                break;
            const MsgHeader got = DecodeMsgHeader(head);
            Bytes body(MsgPayloadLength(got));
            if (!ReadExact(body.data(), body.size(), deadline))
                break;
            if (keep && MsgId(got) != ALIVE_REQ) {
                steps.push_back(kRawHeader);
                steps.insert(steps.end(), head, head + sizeof head);
                Append(steps, body);
            }
            if (done(got))
                break;
        }
        return steps;
    }

private:
    bool ReadExact(std::uint8_t* p, std::size_t n, std::chrono::steady_clock::time_point deadline)
    {
        while (n > 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            const long got = m_sock.RecvSome(p, n);
            if (got > 0) {
                p += got;
                n -= std::size_t(got);
            } else if (got == 0) {
                return false;
            } else {
                m_sock.WaitReadable(100);
            }
        }
        return true;
    }
    platform::Socket m_sock;
    bool m_ok = false;
};

auto IdIs(std::initializer_list<int> ids)
{
    std::vector<int> wanted(ids);
    return [wanted](const MsgHeader& h) {
        return std::find(wanted.begin(), wanted.end(), MsgId(h)) != wanted.end();
    };
}

Bytes Login()
{
    Bytes hello(HELLO_PAYLOAD_SIZE, 0);
    std::memcpy(hello.data(), "admin", 5);
    std::memcpy(hello.data() + 16, "admin", 5);
    return hello;
}

emu::EmulatorConfig Quiet()
{
    emu::EmulatorConfig c;
    c.port = 0;
    c.media = false;
    c.channels = 4;
    c.fragmentSize = 1000;
    c.archiveDays = 2;
    return c;
}

} // namespace

void NetHandlerSeeds(void (*seed)(const char* target, const char* name, const Bytes& bytes))
{
    const char* target = "net_handlers";

    // The login reply and the records that follow it, and live view's channel list.
    {
        emu::RecorderEmulator emulator(Quiet());
        if (emulator.Start()) {
            Session s(emulator);
            Bytes in{kSearchOpen | kSetupOpen | kFirmwareOpen};
            if (s.Ok()) {
                Append(in, s.Ask(HELLO, Login(), IdIs({CAM_INFO_CHANGE})));
                Append(in, s.Ask(LIVE_REQ, Be32(0xFFFF), IdIs({LIVE_CHANNEL_INFO})));
                Append(in, s.Ask(REC_OFF_REQ, {}, IdIs({REC_OFF_ACK, REC_OFF_NACK})));
                Append(in, s.Ask(PTZ_CHANNEL_REQ, {1, 0, 0, 0}, IdIs({PTZ_CHANNEL_ACK})));
                Append(in, s.Ask(DVR_TIME_REQ, {}, IdIs({DVR_TIME_ACK})));
                seed(target, "emulator-login-records", in);
            }
        }
    }

    // The search window's requests, each answered in fragments.
    {
        emu::RecorderEmulator emulator(Quiet());
        if (emulator.Start()) {
            Session s(emulator);
            if (s.Ok()) {
                s.Ask(HELLO, Login(), IdIs({CAM_INFO_CHANGE}), false);
                const std::time_t now = std::time(nullptr);
                std::tm today{};
                localtime_r(&now, &today);
                DayRequest day;
                day.year = std::uint32_t(today.tm_year + 1900);
                day.month = std::uint8_t(today.tm_mon + 1);
                day.day = std::uint8_t(today.tm_mday);
                const auto dayBytes = day.Build();
                const Bytes dayPayload(dayBytes.begin(), dayBytes.end());
                struct Ask {
                    const char* name;
                    int request;
                    Bytes payload;
                    int answer, refusal;
                };
                const Ask asks[] = {
                    {"emulator-month", PLAY_INFO_MONTH_REQ, {}, PLAY_INFO_MONTH_ACK, PLAY_INFO_MONTH_NACK},
                    {"emulator-day", PLAY_INFO_DAY_REQ, dayPayload, PLAY_INFO_DAY_ACK, PLAY_INFO_DAY_NACK},
                    {"emulator-events", EVENT_INFO_REQ, {}, EVENT_INFO_ACK, EVENT_INFO_NACK},
                    {"emulator-backup-days", TRANS_INFO_DAY_REQ, dayPayload, TRANS_INFO_DAY_ACK, TRANS_INFO_DAY_NACK},
                    {"emulator-log-status", LOG_INFO_REQ, {}, LOG_INFO_DATA, LOG_INFO_NACK},
                };
                for (const Ask& a : asks) {
                    Bytes in{kSearchOpen | kLoggedIn};
                    in.push_back(kBeginSearch);
                    const int answer = a.answer, refusal = a.refusal;
                    Append(in, s.Ask(a.request, a.payload, [answer, refusal](const MsgHeader& h) {
                        return (MsgId(h) == answer && MsgIsLastFragment(h)) || MsgId(h) == refusal;
                    }));
                    if (a.request == LOG_INFO_REQ) {
                        in.push_back(kBeginSearch);
                        Append(in, s.Ask(STATUS_INFO_REQ, {}, [](const MsgHeader& h) {
                            return (MsgId(h) == STATUS_INFO_ACK && MsgIsLastFragment(h)) || MsgId(h) == STATUS_INFO_NACK;
                        }));
                        in.push_back(kToggleSearch); // an answer for a closed window is read and dropped
                        Append(in, Fragments(SYSTEM_INFO_ACK, Bytes(1500, 'S'), 1000));
                    }
                    seed(target, a.name, in);
                }
            }
        }
    }

    // The configuration record: asked, received with its CRC, sent back
    // edited, saved; asked again and received damaged; an update refused.
    {
        emu::RecorderEmulator emulator(Quiet());
        const Bytes record = emulator.SetupRecord();
        Bytes answer = Be32(CalcCrc32(0, record.data(), record.size()));
        Append(answer, record);
        Bytes in{kSetupOpen | kLoggedIn};
        in.push_back(kRequestSetupDb);
        Append(in, Fragments(DB_INFO_ACK, answer, 3000));
        in.push_back(kSendSetupDb);
        Append(in, Step(DB_UPDATE_ACK, {}));
        in.push_back(kSendSetupDb);
        Append(in, Step(DB_UPDATE_NACK, Be32(81)));
        Bytes damaged = answer;
        damaged[100] ^= 0x55;
        in.push_back(kRequestSetupDb);
        Append(in, Fragments(DB_INFO_ACK, damaged, 5000));
        Append(in, Fragments(DB_INFO_ACK, answer, 5000)); // not asked for: dropped
        in.push_back(kRequestSetupDb);
        Append(in, Step(DB48_INFO_NACK, Be32(86)));
        seed(target, "setup-record", in);
    }

    // Every refusal with each reason the connection knows, and some it does not.
    {
        Bytes in{kSearchOpen | kFirmwareOpen | kLoggedIn};
        const int refusals[] = {LIVE_STOP_NACK, REC_ON_NACK, REC_OFF_NACK, PLAY_OFF_NACK, TRANS_ON_NACK,
                                TRANS_OFF_NACK, DB48_INFO_NACK, DB_UPDATE_NACK, PLAY_INFO_MONTH_NACK,
                                PLAY_INFO_DAY_NACK, A_LISTEN_NACK, TRANS_INFO_MONTH_NACK, TRANS_INFO_DAY_NACK,
                                TRANS_ON_FAIL, FW_UPDATE_NACK, FW_DATA_RX_FAIL, FW_UPDATE_FAIL, LOG_INFO_NACK,
                                SYSTEM_INFO_NACK, STATUS_INFO_NACK, EVENT_INFO_NACK, DB_INIT_NACK,
                                SEND_TEST_MAIL_NACK, REBOOT_NACK, POWEROFF_NACK, PLAY_ON_NACK, PLAY_ON_FAIL};
        const std::uint32_t reasons[] = {1, 2, 51, 53, 54, 55, 65, 66, 81, 83, 86, 97, 98, 0xFFFFFFFEu, 12345};
        for (int id : refusals) {
            in.push_back(kBeginSearch);
            for (std::uint32_t r : reasons)
                Append(in, Step(id, Be32(r)));
        }
        Bytes space = Be32(87);
        Append(space, Be32(5000000));
        Append(space, Be32(3000000));
        Append(in, Step(TRANS_ON_NACK, space));
        Append(in, Step(TRANS_ON_NACK, {0, 0})); // shorter than its reason
        Append(in, Step(LIVE_NACK, Be32(1)));   // last: it logs the client out
        seed(target, "refusals", in);
    }

    // Regression: a refusal whose reason word is -99, the value that also
    // stands for a failed read, once ended the connection.
    {
        Bytes in{kSearchOpen | kLoggedIn};
        for (int id : {DB_UPDATE_NACK, REC_ON_NACK, TRANS_ON_NACK, FW_UPDATE_FAIL, A_LISTEN_NACK, BYE48})
            Append(in, Step(id, Be32(0xFFFFFF9Du)));
        Append(in, Step(ALARM_NOTICE, Bytes(12, 0)));
        seed(target, "regress-reason-minus-99", in);
    }

    // Records that change what the account may do while its windows are open,
    // the recorder's clock for the daylight-saving page, firmware replies.
    {
        emu::RecorderEmulator emulator(Quiet());
        Bytes in{kSearchOpen | kSetupOpen | kFirmwareOpen | kLoggedIn | kFourChannels};
        in.push_back(kStartLive);
        Append(in, Step(LIVE_CHANNEL_INFO, Be32(0x0002000F)));
        in.push_back(kShowPtzPanel);
        in.push_back(0);
        in.push_back(kStartTransfer);
        emulator.SetCovert(0x0005);
        emulator.SetCameraTitle(1, "Door");
        emulator.SetArchivePassword("secret1");
        Append(in, Step(DB_CHANGE, emulator.BuildRecord(DB_CHANGE)));
        Append(in, Step(NETLIVE_CH_CHANGE, emulator.BuildRecord(NETLIVE_CH_CHANGE)));
        for (std::uint8_t rights : {0xFF, 0xCB /* no search, no PTZ */, 0xC7 /* no backup */, 0xC1, 0x00}) {
            emulator.SetAccount(0, "ADMIN", "admin", rights);
            Append(in, Step(RIGHT_CHANGE, emulator.BuildRecord(RIGHT_CHANGE)));
        }
        for (int id : {SYS_ETC_INFO, SYS_ETC_INFO_EX, DST_INFO, REC_STATUS, ALARM_NOTICE, CAM_INFO_CHANGE})
            Append(in, Step(id, emulator.BuildRecord(id)));
        Append(in, Step(DVR_TIME_ACK, Be32(1700000000u)));
        for (int id : {FW_UPDATE_ACK, FW_DATA_RX_DONE, FW_UPDATE_DONE, A_LISTEN_ACK, PLAY_OFF_ACK, DB_INIT_ACK})
            Append(in, Step(id, {}));
        seed(target, "rights-records-replies", in);
    }

    // Media: live frames with sound, a remote playback's frames, a backup.
    {
        emu::EmulatorConfig config = Quiet();
        emu::RecorderEmulator emulator(config);
        Bytes in{kLoggedIn | kFourChannels};
        in.push_back(kStartLive);
        Append(in, Step(LIVE_CHANNEL_INFO, Be32(0x00000001)));
        in.push_back(kAudioOn);
        Bytes video(900);
        for (std::size_t i = 0; i < video.size(); ++i)
            video[i] = std::uint8_t(i * 13);
        Append(in, Fragments(LIVE_DATA, emulator.BuildLiveFrame(0, video, true, true, 1700000000u, 5), 700, true));
        Append(in, Fragments(LIVE_DATA, emulator.BuildLiveFrame(0, {}, false, true, 1700000000u, 70), 5000, true));
        Append(in, Fragments(LIVE_DATA, emulator.BuildLiveFrame(2, video, false, false, 1700000001u, 0), 400));
        in.push_back(kAudioOff);
        in.push_back(kStopLive);
        in.push_back(kTogglePlayback);
        Append(in, Fragments(PLAY_DATA, emulator.BuildLiveFrame(1, video, true, false, 1700000002u, 0), 600));
        in.push_back(kTogglePlayback);
        in.push_back(kStartTransfer);
        Bytes backup(RECORD_HEADER_SIZE, 0);
        std::memcpy(backup.data(), RECORD_SIGNATURE, sizeof RECORD_SIGNATURE);
        Append(backup, emulator.BuildLiveFrame(3, video, true, true, 1700000003u, 0));
        Append(in, Fragments(TRANS_ON_DATA, backup, 1000));
        Append(in, Step(TRANS_ON_DONE, {}));
        in.push_back(kStopTransfer);
        seed(target, "media", in);
    }
}
