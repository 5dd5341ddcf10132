// Answers the connection hands on, against the emulator: search, log and
// status answers into the search window, the backup transfer, the
// configuration record, the firmware replies, the recorder's clock and the
// small requests.
#include "CatalogueFixture.h"

#include "EmuLog.h"
#include "EmuWire.h"
#include "video/BackupFileWriter.h"
#include "video/Crc32.h"

#include <cstring>

using namespace nettest;
using namespace std::chrono_literals;

TEST(Answers, MonthAnswerInThreeFragments)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    // The buffer is 376 * 32 + 100 = 12132 bytes, filled with i * 13. Neighbouring bytes differ by
    // 13, so a fragment joined out of place shows in the comparison.
    std::vector<std::uint8_t> answer(376 * 32 + 100);
    for (std::size_t i = 0; i < answer.size(); ++i)
        answer[i] = std::uint8_t(i * 13);
    rig.search.BeginRequest();
    // Cut points at 10 and 20 records give fragments of 3760, 3760 and 4612 bytes. Only the third
    // carries kLastFragment, so the window's ready message must wait for it.
    const std::size_t a = 376 * 10, b = 376 * 20;
    ASSERT_TRUE(rig.emulator.SendMessage(PLAY_INFO_MONTH_ACK, {answer.begin(), answer.begin() + a}));
    ASSERT_TRUE(rig.emulator.SendMessage(PLAY_INFO_MONTH_ACK, {answer.begin() + a, answer.begin() + b}));
    ASSERT_TRUE(rig.emulator.SendMessage(PLAY_INFO_MONTH_ACK, {answer.begin() + b, answer.end()}, emu::kLastFragment));
    ASSERT_TRUE(rig.search.Wait(WM_PLAY_MONTH_READY));
    const std::vector<MonthInfoRecord> records = rig.search.YearRecords();
    ASSERT_EQ(records.size(), 32u);
    EXPECT_EQ(0, std::memcmp(records.data(), answer.data(), 376 * 32)); // joined in order, 100 bytes left over
    // Once the records are taken out, no raw answer bytes stay behind for the window.
    EXPECT_EQ(rig.search.AnswerLength(), 0u);
    // The receive thread writes the connection's answer copies, so they are read under its answer
    // lock.
    std::lock_guard<std::mutex> lock(rig.client->m_answerLock);
    EXPECT_EQ(rig.client->m_answerCopies.m_nLastYearRecords, 32);
}

TEST(Answers, EachSearchAnswerReachesTheWindow)
{
    emu::EmulatorConfig config = NoMedia();
    config.archiveNow = emu::WallClockTime(2024, 2, 1, 12); // 1 March 2024, noon: 29 February is in the archive
    CatalogueRig rig(config);
    ASSERT_TRUE(rig.ok);
    const emu::Archive& archive = rig.emulator.GetArchive();
    const std::vector<std::uint8_t> day = {0, 0, 0x07, 0xE8, 2, 29, 0, 0};
    std::vector<std::uint8_t> range(24);
    range[3] = 0xFF; // channels 1 to 8, every kind, no start and no end
    range[4] = 0x07;
    // Expected counts come from the emulator's own archive, divided into 24-byte records, so the
    // test follows whatever the archive holds.
    const int daySpans = int(archive.DayAnswer(2024, 2, 29).size() / 24);
    const int events = int(archive.EventAnswer(0xFFFF, 7, 0, 0).size() / 24);
    const int rangeEvents = int(archive.EventAnswer(0xFF, 7, 0, 0).size() / 24);
    ASSERT_GT(daySpans, 0);
    ASSERT_GT(rangeEvents, 0);
    // This is the log answer's full size. The window parses the log itself, so all of it must
    // still be in the buffer.
    const std::size_t logBytes = emu::BuildLogAnswer(archive, config.user, config.channels).size();
    ASSERT_GT(logBytes, 0u);
    struct Case {
        const char* name;
        int request;
        std::vector<std::uint8_t> payload;
        unsigned ready;
        int yearRecords, spanRecords; // -1: not looked at
        bool keptInConnection;        // the last answer copy is replaced
        std::size_t bytesLeft;        // in the buffer for the window to parse
    };
    const Case cases[] = {
        {"play month", PLAY_INFO_MONTH_REQ, {}, WM_PLAY_MONTH_READY, 1, -1, true, 0},
        {"backup month", TRANS_INFO_MONTH_REQ, {}, WM_TRANS_MONTH_READY, 1, -1, false, 0},
        {"play day", PLAY_INFO_DAY_REQ, day, WM_PLAY_DAY_READY, -1, daySpans, true, 0},
        {"backup day", TRANS_INFO_DAY_REQ, day, WM_TRANS_DAY_READY, -1, daySpans, false, 0},
        {"events", EVENT_INFO_REQ, {}, WM_EVENT_LIST_READY, -1, events, true, 0},
        {"events in a time range", EVENT_TIME_REQ, range, WM_EVENT_LIST_READY, -1, rangeEvents, true, 0},
        {"log", LOG_INFO_REQ, {}, WM_LOG_READY, -1, -1, false, logBytes},
        {"status", STATUS_INFO_REQ, {}, WM_STATUS_INFO_READY, -1, -1, false, 28},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Events appear twice in the table, so each wait is for one ready message more than
        // already seen, not for the first one.
        const int readyBefore = rig.search.Count(k.ready);
        {
            std::lock_guard<std::mutex> lock(rig.client->m_answerLock);
            // Copies left from the previous case are released first, so keptInConnection judges
            // only this case's answer.
            rig.client->m_answerCopies.ReleaseAll();
        }
        // The fake sets m_bBusy here the way the real window does before it sends a request.
        rig.search.BeginRequest();
        rig.Send(k.request, k.payload);
        ASSERT_TRUE(rig.search.Wait(k.ready, readyBefore + 1));
        if (k.yearRecords >= 0) {
            EXPECT_EQ(rig.search.m_nYearRecords, k.yearRecords);
        }
        if (k.spanRecords >= 0) {
            EXPECT_EQ(rig.search.m_nSpanRecords, k.spanRecords);
        }
        // Parsed answers leave nothing behind. The log and status answers stay whole for the
        // window, and the status answer is 28 bytes.
        EXPECT_EQ(rig.search.AnswerLength(), k.bytesLeft);
        if (k.request == PLAY_INFO_DAY_REQ) { // every span touches the day asked for (29 February 2024)
            // This is the day start in emulator time. Each span must overlap the day from dayStart
            // to dayStart + 86400, starting before the next midnight and ending after this one.
            const std::uint32_t dayStart = emu::WallClockTime(2024, 1, 29);
            for (const DaySpanRecord& r : rig.search.SpanRecords()) {
                EXPECT_LT(r.Start(), dayStart + 86400);
                EXPECT_GT(r.End(), dayStart);
            }
        }
        std::lock_guard<std::mutex> lock(rig.client->m_answerLock);
        EXPECT_EQ(rig.client->m_answerCopies.m_nLastYearRecords + rig.client->m_answerCopies.m_nLastSpanRecords > 0,
                  k.keptInConnection);
    }
    // The recorder's system answer, which the client never asks for, and a
    // log out of turn are read and dropped: the status answer the window has
    // not read yet stays as it came.
    ASSERT_TRUE(rig.emulator.SendRecord(SYSTEM_INFO_ACK));
    // One log record's worth of bytes, flagged last, arrives while no log request is outstanding.
    ASSERT_TRUE(rig.emulator.SendMessage(LOG_INFO_DATA, std::vector<std::uint8_t>(LogRecord::kSize, 1),
                                         emu::kLastFragment));
    // The round trips make sure both unrequested messages were read before the checks below.
    ASSERT_TRUE(Sync(rig));
    EXPECT_TRUE(rig.client->IsReceiving());
    EXPECT_EQ(rig.search.Count(WM_SYSTEM_INFO_READY), 0);
    // These are still the 28 bytes from the status case.
    EXPECT_EQ(rig.search.AnswerLength(), 28u);
}

TEST(Answers, AnswersWithoutAWholeRecordStillEndTheRequest)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    // A month answer first, so there are year records the empty one must leave alone.
    rig.search.BeginRequest();
    rig.Send(PLAY_INFO_MONTH_REQ);
    ASSERT_TRUE(rig.search.Wait(WM_PLAY_MONTH_READY));
    const int years = rig.search.m_nYearRecords;
    ASSERT_GT(years, 0);

    // Each canned answer is shorter than one record of its kind: 100 bytes against 376 for a
    // month, 10 against 24 for a day, and nothing at all for events.
    rig.emulator.SetAnswer(PLAY_INFO_MONTH_REQ, std::vector<std::uint8_t>(100));
    rig.emulator.SetAnswer(PLAY_INFO_DAY_REQ, std::vector<std::uint8_t>(10));
    rig.emulator.SetAnswer(EVENT_INFO_REQ, {});
    struct Case {
        const char* name;
        int request;
        std::vector<std::uint8_t> payload;
        unsigned ready;
    };
    const Case cases[] = {
        {"month of 100 bytes", PLAY_INFO_MONTH_REQ, {}, WM_PLAY_MONTH_READY},
        {"day of 10 bytes", PLAY_INFO_DAY_REQ, std::vector<std::uint8_t>(8), WM_PLAY_DAY_READY},
        {"events of no bytes", EVENT_INFO_REQ, {}, WM_EVENT_LIST_READY},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Two spans are placed first, to show whether each answer clears them or keeps them.
        rig.search.SetSpanRecords(std::vector<DaySpanRecord>(2));
        const int readyBefore = rig.search.Count(k.ready);
        rig.search.BeginRequest();
        rig.Send(k.request, k.payload);
        ASSERT_TRUE(rig.search.Wait(k.ready, readyBefore + 1));
        // The request ends even though nothing whole arrived: the busy flag drops and the ready
        // message still comes.
        EXPECT_FALSE(rig.search.m_bBusy);
        EXPECT_EQ(rig.search.AnswerLength(), 0u);
        EXPECT_EQ(rig.search.m_nYearRecords, years);
        // Events: none, as after a refusal; other answers leave the spans as they were.
        EXPECT_EQ(rig.search.m_nSpanRecords, k.request == EVENT_INFO_REQ ? 0 : 2);
    }
    // The round trips come before counting, so any NOTIFY_NO_DATA for the play answers would have
    // arrived by now.
    ASSERT_TRUE(Sync(rig));
    EXPECT_EQ(rig.owner.CountNotify(NOTIFY_NO_DATA, 0), 0);

    // A backup day without a whole span: the window is free again and the
    // operator told there is nothing, and no time bar is asked for.
    rig.emulator.SetAnswer(TRANS_INFO_DAY_REQ, std::vector<std::uint8_t>(23));
    rig.search.BeginRequest();
    rig.Send(TRANS_INFO_DAY_REQ, std::vector<std::uint8_t>(8));
    ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_NO_DATA, 0));
    EXPECT_FALSE(rig.search.m_bBusy);
    EXPECT_EQ(rig.search.AnswerLength(), 0u);
    EXPECT_EQ(rig.search.Count(WM_TRANS_DAY_READY), 0);
}

TEST(Answers, OversizeAnswerIsDroppedAndTheStreamGoesOn)
{
    emu::EmulatorConfig config = NoMedia();
    config.fragmentSize = 65535;
    CatalogueRig rig(config);
    ASSERT_TRUE(rig.ok);
    // The answer is one 24-byte record longer than the search buffer can hold.
    std::vector<std::uint8_t> huge(kSearchAnswerBufferSize + 24, 0x5A);
    rig.emulator.SetAnswer(EVENT_INFO_REQ, huge);
    rig.search.BeginRequest();
    rig.Send(EVENT_INFO_REQ);
    // Told as too long, not as a refusal: the recorder refused nothing.
    ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_SEARCH_ANSWER, SEARCH_ANSWER_TOO_LONG));
    EXPECT_EQ(rig.owner.CountNotify(NOTIFY_REQUEST_REFUSED, 0), 0);
    EXPECT_FALSE(rig.search.m_bBusy);
    // Nothing of the dropped answer stays in the buffer.
    EXPECT_EQ(rig.search.AnswerLength(), 0u);
    EXPECT_EQ(rig.search.Count(WM_EVENT_LIST_READY), 0);

    // The next answer that fits is delivered whole.
    huge.resize(kSearchAnswerBufferSize);
    rig.emulator.SetAnswer(EVENT_INFO_REQ, huge);
    rig.search.BeginRequest();
    rig.Send(EVENT_INFO_REQ);
    ASSERT_TRUE(rig.search.Wait(WM_EVENT_LIST_READY));
    EXPECT_EQ(rig.search.m_nSpanRecords, int(kSearchAnswerBufferSize / 24));
}

TEST(Answers, AnswerWithoutWindowIsDropped)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    // The slot is emptied after login, so the log answer finds no window.
    rig.client->SetWindowSlot(SLOT_SEARCH, nullptr);
    rig.Send(LOG_INFO_REQ);
    // Without a window there is no message to wait for, so the round trips are what show the
    // answer has been read.
    ASSERT_TRUE(Sync(rig));
    EXPECT_TRUE(rig.client->IsReceiving());
    EXPECT_EQ(rig.search.Count(WM_LOG_READY), 0);
    EXPECT_EQ(rig.search.AnswerLength(), 0u);
}

TEST(Answers, BackupSizeTransferAndItsEnd)
{
    emu::EmulatorConfig config = NoMedia();
    config.backupSizeKB = 123456;
    config.backupFrames = 4;
    CatalogueRig rig(config);
    ASSERT_TRUE(rig.ok);
    CNetClient& c = *rig.client;
    rig.search.BeginRequest();
    // The emulator answers with its configured backup size, which reaches ShowBackupSize, and the
    // same answer frees the window.
    rig.Send(TRANS_ON_REQ, std::vector<std::uint8_t>(24));
    ASSERT_TRUE(WaitUntil([&] { return rig.search.backupSize.load() == 123456; }));
    EXPECT_FALSE(rig.search.m_bBusy);

    // A FakeConsumer in the backup slot counts the frames that are written.
    auto writer = std::make_shared<FakeConsumer>(-1);
    c.SetMediaSlot(SLOT_BACKUP, writer);
    c.m_bTransfer = true;
    // A stretch the archive recorded: more frames than the four sent.
    const std::vector<emu::ArchiveSpan> spans = rig.emulator.GetArchive().Spans(0xFFFF, 0, 0);
    ASSERT_FALSE(spans.empty());
    TimeRangeRequest stretch;
    stretch.channelMask = 0xFFFF;
    stretch.kindBits = 0x3F;
    stretch.start = spans[0].start;
    stretch.end = spans[0].end;
    const auto bytes = stretch.Build();
    rig.Send(TRANS_DATA_REQ, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // TRANS_ON_DONE ends it: TRANS_OFF_REQ (sent with id 102), the writer
    // stopped after taking every frame, the main window told.
    ASSERT_TRUE(rig.emulator.WaitForReceived(TRANS_OFF_REQ, 1, 5s));
    EXPECT_TRUE(WaitUntil([&] { return !c.m_bTransfer.load(); }));
    // Four frames arrive, the configured backupFrames, even though the span holds more.
    EXPECT_EQ(writer->Count(), 4u);
    EXPECT_EQ(c.GetMediaSlot(SLOT_BACKUP), nullptr);
    EXPECT_TRUE(WaitUntil([&] {
        for (const Posted& p : rig.owner.All())
            if (p.msg == WM_TRANSFER_END)
                return true;
        return false;
    }));
    // Every TRANS_OFF_REQ the recorder received is a bare 16-byte header with exactly these bytes.
    for (const auto& m : rig.emulator.Received())
        if (m.Id() == TRANS_OFF_REQ) {
            const std::uint8_t off[16] = {0, 0, 0x33, 0x00};
            ASSERT_EQ(m.raw.size(), 16u);
            EXPECT_EQ(0, std::memcmp(m.raw.data(), off, 16));
        }
}

namespace {

std::vector<std::uint8_t> Record(std::size_t n)
{
    // Bytes follow i * 31 + 7 modulo 256: 7, 38, 69 and so on, with r[9] = 286 - 256 = 30. An edit
    // or a shift at any offset therefore shows.
    std::vector<std::uint8_t> r(n);
    for (std::size_t i = 0; i < n; ++i)
        r[i] = std::uint8_t(i * 31 + 7);
    return r;
}

} // namespace

TEST(Answers, ConfigurationRecordFetchCheckAndUpdate)
{
    emu::EmulatorConfig config = NoMedia();
    config.setupRecordLength = 8996; // 9000 bytes with the CRC
    CatalogueRig rig(config);
    ASSERT_TRUE(rig.ok);
    CNetClient& c = *rig.client;
    const std::vector<std::uint8_t> original = Record(8996);
    rig.emulator.SetSetupRecord(original);

    c.RequestSetupDb();
    // The busy flag is set at once, before any answer has come.
    EXPECT_TRUE(c.m_bDbBusy);
    c.RequestSetupDb(); // outstanding: nothing more is asked
    ASSERT_TRUE(WaitUntil([&] { return rig.host.setupDbStores.load() == 1; }));
    // The record was stored once, and DB_INFO_REQ was sent only once.
    EXPECT_EQ(rig.emulator.CountReceived(DB_INFO_REQ), 1);
    EXPECT_TRUE(WaitUntil([&] {
        for (const Posted& p : rig.owner.All())
            if (p.msg == WM_SETUP_DB_READY)
                return true;
        return false;
    }));
    EXPECT_TRUE(c.m_bDbBusy); // while the setup window is open
    {
        std::lock_guard<std::mutex> lock(rig.host.m);
        // The host gets 8176 bytes, the leading part of the 8996-byte record.
        ASSERT_EQ(rig.host.setupDb.size(), 8176u);
        EXPECT_TRUE(std::equal(rig.host.setupDb.begin(), rig.host.setupDb.end(), original.begin()));
        rig.host.setupDb[0] ^= 0xFF; // the operator's edit
        rig.host.setupDb[8175] ^= 0xFF;
    }
    // A DB_INFO_ACK nobody asked for changes nothing.
    ASSERT_TRUE(rig.emulator.SendMessage(DB_INFO_ACK, std::vector<std::uint8_t>(100), emu::kLastFragment));

    // SendSetupDb reads the host's edited copy back and sends the whole record, then the test
    // waits for NOTIFY_SETUP_SAVED.
    c.SendSetupDb();
    ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_SETUP_SAVED, 0));
    EXPECT_FALSE(c.m_bDbBusy);
    // There is still only one store: the unrequested DB_INFO_ACK was not stored.
    EXPECT_EQ(rig.host.setupDbStores.load(), 1);
    const std::vector<std::uint8_t> stored = rig.emulator.SetupRecord();
    ASSERT_EQ(stored.size(), 8996u);
    std::vector<std::uint8_t> expected = original;
    expected[0] ^= 0xFF;
    expected[8175] ^= 0xFF;
    EXPECT_EQ(stored, expected); // the last 820 bytes unchanged
    for (const auto& m : rig.emulator.Received())
        if (m.Id() == DB_UPDATE_REQ) {
            // The 9000-byte payload is a 4-byte big-endian CRC followed by the 8996-byte record it
            // covers, with the CRC computed from seed 0.
            ASSERT_EQ(m.PayloadSize(), 9000u);
            EXPECT_EQ(ReadBe32(m.Payload()), CalcCrc32(0, m.Payload() + 4, 8996));
        }
}

TEST(Answers, ConfigurationRecordWithBadCrcIsDropped)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    // Only the CRC of the next record the emulator sends is spoiled.
    rig.emulator.CorruptNextSetupCrc();
    rig.client->RequestSetupDb();
    ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_SETUP_CRC_ERROR, 0));
    // The failed fetch clears the busy flag, so another request can go out.
    EXPECT_FALSE(rig.client->m_bDbBusy);
    EXPECT_EQ(rig.host.setupDbStores.load(), 0);

    // Too short to hold its CRC: the same.
    rig.emulator.SetSetupRecord({});
    rig.emulator.CorruptNextSetupCrc();
    rig.client->RequestSetupDb();
    // The second notice brings the count to 2, and still nothing has been stored.
    EXPECT_TRUE(WaitUntil([&] { return rig.owner.CountNotify(NOTIFY_SETUP_CRC_ERROR, 0) == 2; }));
    EXPECT_EQ(rig.host.setupDbStores.load(), 0);
}

TEST(Answers, ConfigurationRecordTooLongForOneUpdateIsRefused)
{
    emu::EmulatorConfig config = NoMedia();
    config.setupRecordLength = 70000;
    CatalogueRig rig(config);
    ASSERT_TRUE(rig.ok);
    rig.client->RequestSetupDb();
    // The long record is still fetched and stored; only sending it back is refused.
    ASSERT_TRUE(WaitUntil([&] { return rig.host.setupDbStores.load() == 1; }));
    rig.client->SendSetupDb();
    // The refusal is given without sending anything, and the busy flag is released.
    ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_REQUEST_REFUSED, 0));
    EXPECT_FALSE(rig.client->m_bDbBusy);
    // The round trips come first, so a DB_UPDATE_REQ already on the wire would have been counted.
    ASSERT_TRUE(Sync(rig));
    EXPECT_EQ(rig.emulator.CountReceived(DB_UPDATE_REQ), 0);
}

TEST(Answers, FirmwareRepliesGoToTheFirmwareWindow)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    // The update request is 56 zero bytes, and its answer is posted to the firmware slot.
    rig.Send(FW_UPDATE_REQ, std::vector<std::uint8_t>(56));
    ASSERT_TRUE(rig.firmware.Wait(WM_FW_UPDATE_ACK));
    // The image's last chunk (bit 30) makes the recorder answer twice.
    std::vector<std::uint8_t> chunk(8000, 1);
    // The header is built by hand and written on the client's socket, bypassing the client's own
    // send calls.
    MsgHeader h = MakeMsgHeader(FW_DATA, 8000);
    h.nLength |= MSG_LAST_FRAGMENT;
    SendPacket(rig.client->GetSocket(), &h, chunk.data(), 8000);
    EXPECT_TRUE(rig.firmware.Wait(WM_FW_DATA_RX_DONE));
    EXPECT_TRUE(rig.firmware.Wait(WM_FW_UPDATE_DONE));
    ASSERT_TRUE(rig.emulator.SendMessage(FW_UPDATE_FAIL, Be32({9})));
    ASSERT_TRUE(rig.firmware.Wait(WM_FW_UPDATE_FAIL));
    // The failure's first word, 9, arrives as the WPARAM.
    EXPECT_EQ(rig.firmware.LastW(WM_FW_UPDATE_FAIL), 9);
    // A firmware failure is not reported as a refused request.
    EXPECT_EQ(rig.owner.CountNotify(NOTIFY_REQUEST_REFUSED, 0), 0);
}

TEST(Answers, SmallRequestsAndTheRecordersClock)
{
    emu::EmulatorConfig config = NoMedia();
    config.dvrTime = 1700000000;
    CatalogueRig rig(config);
    ASSERT_TRUE(rig.ok);
    CNetClient& c = *rig.client;

    rig.Send(DVR_TIME_REQ);
    // The clock value reaches the daylight-saving page as the WPARAM.
    ASSERT_TRUE(rig.setup.dstPage.Wait(WM_DVR_TIME));
    EXPECT_EQ(rig.setup.dstPage.LastW(WM_DVR_TIME), 1700000000);
    rig.setup.dstOpen = false; // no daylight-saving page: the clock is dropped
    rig.Send(DVR_TIME_REQ);
    // The round trips come before counting, so a second clock message would already have been
    // posted.
    ASSERT_TRUE(Sync(rig));
    EXPECT_EQ(rig.setup.dstPage.Count(WM_DVR_TIME), 1);

    c.InitDvrDb();
    // Initializing the recorder's record posts kWmClose to the setup window.
    EXPECT_TRUE(rig.setup.Wait(kWmClose));
    c.RebootDvr();
    c.PowerOffDvr();
    ASSERT_TRUE(Sync(rig));
    // The A_LISTEN_REQ entries come from Sync's own round trips.
    for (int id : {DB_INIT_REQ, REBOOT_REQ, POWEROFF_REQ, A_LISTEN_REQ}) {
        SCOPED_TRACE(id);
        bool seen = false;
        for (const auto& m : rig.emulator.Received())
            if (m.Id() == id) {
                seen = true;
                EXPECT_EQ(m.raw.size(), 16u); // header alone, words 1 to 3 zero
                EXPECT_EQ(m.words[0], MsgCode(id));
                EXPECT_EQ(m.words[1] | m.words[2] | m.words[3], 0u);
            }
        EXPECT_TRUE(seen);
    }
    EXPECT_TRUE(c.IsReceiving()); // the acknowledgements change nothing

    // SendById: any id with its payload; a length the header cannot state is not sent.
    const std::uint8_t view[4] = {0, 0, 0, 0x0F};
    // The 4-byte payload goes out under the id it was given.
    c.SendById(PLAY_VIEW_CH, view, 4);
    std::vector<std::uint8_t> big(70000);
    c.SendById(PLAY_VIEW_CH, big.data(), std::int32_t(big.size()));
    ASSERT_TRUE(Sync(rig));
    // Exactly one arrives: the oversize call sent nothing at all, not even part of a message.
    ASSERT_EQ(rig.emulator.CountReceived(PLAY_VIEW_CH), 1);
    for (const auto& m : rig.emulator.Received())
        if (m.Id() == PLAY_VIEW_CH) {
            EXPECT_EQ(m.words[0], 0x2800u);
            // Word 1 carries the payload length, which is 4.
            EXPECT_EQ(m.words[1], 4u);
            EXPECT_EQ(0, std::memcmp(m.Payload(), view, 4));
        }
}

TEST(Answers, EveryIncomingMessageKeepsTheStreamInStep)
{
    // Each message the recorder may send, with a payload of an odd length,
    // followed by a round trip: the connection reads each whole and stays.
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    rig.client->SetWindowSlot(SLOT_SEARCH, nullptr); // no window: answers are read and dropped
    const int incoming[] = {LIVE_NACK, LIVE_STOP_ACK, LIVE_STOP_NACK, SYS_ETC_INFO_EX, REC_ON_NACK, REC_OFF_NACK,
                            PLAY_OFF_ACK, PLAY_OFF_NACK, TRANS_ON_ACK, TRANS_ON_NACK, TRANS_OFF_ACK, TRANS_OFF_NACK,
                            DB_INFO_ACK, DB48_INFO_NACK, DB_UPDATE_ACK, DB_UPDATE_NACK, DST_INFO, DVR_TIME_ACK,
                            FW_UPDATE_ACK, NETLIVE_CH_CHANGE, ALARM_NOTICE, DB_CHANGE, SYS_ETC_INFO,
                            PLAY_INFO_MONTH_ACK, PLAY_INFO_MONTH_NACK, PLAY_INFO_DAY_ACK, PLAY_INFO_DAY_NACK,
                            RIGHT_CHANGE, A_LISTEN_ACK, A_LISTEN_NACK, A_LISTEN_STOP_ACK, TRANS_INFO_MONTH_ACK,
                            TRANS_INFO_MONTH_NACK, TRANS_INFO_DAY_ACK, TRANS_INFO_DAY_NACK, TRANS_ON_DONE,
                            TRANS_ON_FAIL, FW_UPDATE_NACK, FW_DATA_RX_DONE, FW_DATA_RX_FAIL, FW_UPDATE_DONE,
                            FW_UPDATE_FAIL, LOG_INFO_DATA, LOG_INFO_NACK, SYSTEM_INFO_ACK, SYSTEM_INFO_NACK,
                            STATUS_INFO_ACK, STATUS_INFO_NACK, EVENT_INFO_ACK, EVENT_INFO_NACK, DB_INIT_ACK,
                            DB_INIT_NACK, SEND_TEST_MAIL_ACK, SEND_TEST_MAIL_NACK, REBOOT_ACK, REBOOT_NACK,
                            POWEROFF_ACK, POWEROFF_NACK};
    for (int id : incoming) {
        SCOPED_TRACE(id);
        // Each message is seven bytes of 0x41, flagged last, so its handler must consume exactly
        // the stated length.
        ASSERT_TRUE(rig.emulator.SendMessage(id, std::vector<std::uint8_t>(7, 0x41), emu::kLastFragment));
        // If the stream fell out of step, Sync's acknowledgements would not be counted and the
        // test would stop here, under this id's trace.
        ASSERT_TRUE(Sync(rig));
        ASSERT_TRUE(rig.client->IsReceiving());
    }
}
