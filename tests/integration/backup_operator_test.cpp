// A backup as the operator makes one, against the recorder emulator on
// loopback: the main window's Remote Search command, the Backup tab, the
// calendar, a day, a stretch marked on its time bar (or an event of the event
// list), Calculate, Backup with a typed name, and the download under the
// progress window until the recorder's end. The download set is then read
// back by a reader of the file format written here (none of the program's
// writer or reader code) and matched frame by frame to what the emulator
// sent.
#include "BackupRig.h"

#include "EmuArchive.h"
#include "core/NotifyContent.h"
#include "net/Protocol.h"
#include "search/BackupCalendarDlg.h"
#include "search/BackupEventDlg.h"
#include "search/BackupStarter.h"
#include "search/BackupTimeBarDlg.h"
#include "search/RemoteSearchDlg.h"
#include "search/RemoteSearchOpen.h"
#include "search/SearchChannelDlg.h"
#include "search/SideMenus.h"
#include "support/DownloadSetGen.h"
#include "support/ScopedTimeZone.h"
#include "ui/FileNameDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

using namespace viewertest;

namespace {

constexpr std::uint32_t kNow = 1710504000; // 15 March 2024, 12:00 on the recorder's clock

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

Bytes ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return Bytes(all.begin(), all.end());
}

// ---------------------------------------------------------------------------
// The download set's format

constexpr std::size_t kBlock = 64, kRecord = 192;
constexpr std::uint32_t kOpenTag = 0x20070516, kCloseTag = 0x19720505;
constexpr std::uint32_t kSummaryTag = 0xCAFECAFE, kSegmentTag = 0xBC987302;
constexpr std::size_t kSummaryAt = 64, kSegmentsAt = 192, kSegmentSize = 256, kSegmentSlots = 1024;
constexpr std::size_t kEntriesAt = kSegmentsAt + kSegmentSize * kSegmentSlots; // 262,336

struct Segment {
    std::uint32_t start = 0, end = 0, firstEntry = 0, mask = 0, one = 0, mask2 = 0;
    std::uint8_t b48 = 0, b49 = 0, x = 0, b51 = 0, y = 0;
    std::uint16_t m = 0;
    std::uint32_t sums[16] = {};

    bool operator==(const Segment& o) const
    {
        return start == o.start && end == o.end && firstEntry == o.firstEntry && mask == o.mask && one == o.one &&
               mask2 == o.mask2 && b48 == o.b48 && b49 == o.b49 && x == o.x && b51 == o.b51 && y == o.y &&
               m == o.m && std::memcmp(sums, o.sums, sizeof sums) == 0;
    }
};

std::ostream& operator<<(std::ostream& os, const Segment& s)
{
    return os << "{start " << s.start << " end " << s.end << " entry " << s.firstEntry << " mask " << s.mask
              << " X " << int(s.x) << " M " << s.m << " Y " << int(s.y) << " sum0 " << s.sums[0] << "}";
}

// What one set holds, as its three files say.
struct ReadSet {
    std::vector<Bytes> headers;        // the .vih records as stored
    std::vector<Bytes> frames;         // the .vid frames, cut by the records' offsets
    std::vector<std::uint32_t> links;  // field 32 of each record
    std::vector<Segment> segments;     // the segment table's entries in use
    std::vector<std::uint32_t> index;  // the IndexEntry records' .vih offsets
    std::uint32_t count = 0, earliest = 0, latest = 0;
    std::uint32_t idxOpenTime = 0, idxCloseTime = 0;
};

// A 64-byte block: the signature and the tag; its time (32) and offset (36).
::testing::AssertionResult Block(const Bytes& file, std::size_t at, std::uint32_t tag, std::uint32_t* time = nullptr,
                                 std::uint32_t* offset = nullptr)
{
    if (at + kBlock > file.size())
        return ::testing::AssertionFailure() << "no block at " << at;
    const std::uint8_t* b = file.data() + at;
    if (std::memcmp(b, "kelm1040\0\0\0\0\0\0\0\0", 16) != 0)
        return ::testing::AssertionFailure() << "no signature at " << at;
    if (Le32(b + 16) != tag)
        return ::testing::AssertionFailure() << "tag " << std::hex << Le32(b + 16) << " at " << std::dec << at;
    if (time)
        *time = Le32(b + 32);
    if (offset)
        *offset = Le32(b + 36);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ReadDownloadSet(const QString& base, ReadSet* out)
{
    const Bytes idx = ReadAll(base + ".idx"), vih = ReadAll(base + ".vih"), vid = ReadAll(base + ".vid");
    // .vih: opening block, whole records, closing block naming the last record.
    if (vih.size() < 2 * kBlock || (vih.size() - 2 * kBlock) % kRecord != 0)
        return ::testing::AssertionFailure() << ".vih of " << vih.size() << " bytes";
    const std::size_t n = (vih.size() - 2 * kBlock) / kRecord;
    std::uint32_t lastRecord = 0, vidLast = 0;
    if (auto r = Block(vih, 0, kOpenTag); !r)
        return r;
    if (auto r = Block(vih, vih.size() - kBlock, kCloseTag, nullptr, &lastRecord); !r)
        return r;
    if (n > 0 && lastRecord != kBlock + kRecord * (n - 1))
        return ::testing::AssertionFailure() << ".vih names " << lastRecord << " its last record";
    // .vid: opening block, frames, closing block naming the same record.
    if (vid.size() < 2 * kBlock)
        return ::testing::AssertionFailure() << ".vid of " << vid.size() << " bytes";
    if (auto r = Block(vid, 0, kOpenTag); !r)
        return r;
    if (auto r = Block(vid, vid.size() - kBlock, kCloseTag, nullptr, &vidLast); !r)
        return r;
    if (vidLast != lastRecord)
        return ::testing::AssertionFailure() << ".vid names " << vidLast << ", .vih " << lastRecord;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* h = vih.data() + kBlock + kRecord * i;
        out->headers.emplace_back(h, h + kRecord);
        out->links.push_back(Le32(h + 32));
    }
    const std::size_t vidEnd = vid.size() - kBlock;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = Le32(out->headers[i].data() + 44);
        const std::size_t to = i + 1 < n ? Le32(out->headers[i + 1].data() + 44) : vidEnd;
        if (from < kBlock || to < from || to > vidEnd)
            return ::testing::AssertionFailure() << "frame " << i << " at " << from << ".." << to;
        out->frames.emplace_back(vid.begin() + std::ptrdiff_t(from), vid.begin() + std::ptrdiff_t(to));
    }
    if (n > 0 && Le32(out->headers[0].data() + 44) != kBlock)
        return ::testing::AssertionFailure() << "the first frame is not right after the opening block";

    // .idx: opening block, summary, segment table, entries, closing block.
    if (idx.size() < kEntriesAt + kBlock || (idx.size() - kEntriesAt - kBlock) % 8 != 0)
        return ::testing::AssertionFailure() << ".idx of " << idx.size() << " bytes";
    if (auto r = Block(idx, 0, kOpenTag, &out->idxOpenTime); !r)
        return r;
    if (auto r = Block(idx, idx.size() - kBlock, kCloseTag, &out->idxCloseTime); !r)
        return r;
    const std::uint8_t* s = idx.data() + kSummaryAt;
    if (std::memcmp(s, "kelm1040", 9) != 0 || Le32(s + 16) != kSummaryTag)
        return ::testing::AssertionFailure() << "no summary";
    out->earliest = Le32(s + 24);
    out->latest = Le32(s + 28);
    out->count = Le32(s + 32);
    if (out->count > kSegmentSlots)
        return ::testing::AssertionFailure() << out->count << " segments";
    for (std::size_t k = 0; k < out->count; ++k) {
        const std::uint8_t* e = idx.data() + kSegmentsAt + kSegmentSize * k;
        if (std::memcmp(e, "kelm1040", 9) != 0 || Le32(e + 16) != kSegmentTag)
            return ::testing::AssertionFailure() << "segment entry " << k;
        Segment g;
        g.start = Le32(e + 24);
        g.end = Le32(e + 28);
        g.firstEntry = Le32(e + 32);
        g.mask = Le32(e + 36);
        g.one = Le32(e + 40);
        g.mask2 = Le32(e + 44);
        g.b48 = e[48];
        g.b49 = e[49];
        g.x = e[50];
        g.b51 = e[51];
        g.m = Le16(e + 54);
        g.y = e[60];
        for (int c = 0; c < 16; ++c)
            g.sums[c] = Le32(e + 80 + 4 * c);
        out->segments.push_back(g);
    }
    for (std::size_t k = out->count; k < kSegmentSlots; ++k) {
        const std::uint8_t* e = idx.data() + kSegmentsAt + kSegmentSize * k;
        for (std::size_t b = 0; b < kSegmentSize; ++b)
            if (e[b] != 0)
                return ::testing::AssertionFailure() << "unused segment entry " << k << " is not zero";
    }
    for (std::size_t at = kEntriesAt; at + kBlock < idx.size(); at += 8) {
        if (Le32(idx.data() + at + 4) != 0)
            return ::testing::AssertionFailure() << "index entry at " << at;
        out->index.push_back(Le32(idx.data() + at));
    }
    return ::testing::AssertionSuccess();
}

// The set that the frames the recorder sent (record header and frame each)
// must make, by the format's rules.
ReadSet Expected(const std::vector<Bytes>& sent)
{
    ReadSet e;
    std::uint32_t vidAt = kBlock, lastEntryTime = 0;
    std::int64_t key = -1;
    std::uint8_t f = 0, v = 0;
    std::uint32_t d = 0;
    std::uint64_t sums[16] = {};
    Segment seg;
    const Bytes* last = nullptr;
    auto close = [&] {
        seg.end = Le32(last->data() + 24);
        seg.one = 1;
        seg.mask2 = seg.mask;
        seg.b48 = (*last)[48];
        seg.b49 = (*last)[49];
        seg.b51 = (*last)[51];
        if (f != 0) {
            seg.x = f;
            seg.m = std::uint16_t(d);
            seg.y = v;
        } else {
            seg.x = v;
            seg.m = std::uint16_t(seg.mask & ~d);
            seg.y = 0;
        }
        for (int c = 0; c < 16; ++c)
            seg.sums[c] = std::uint32_t(sums[c]);
        e.segments.push_back(seg);
    };
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const Bytes& r = sent[i];
        const std::uint32_t time = Le32(r.data() + 24), recordKey = Le32(r.data() + 40);
        const std::uint32_t vihAt = std::uint32_t(kBlock + kRecord * i);
        bool entry = time != lastEntryTime;
        if (std::int64_t(recordKey) != key) {
            if (key >= 0) {
                close();
                entry = true;
            }
            key = recordKey;
            seg = Segment();
            seg.start = time;
            seg.firstEntry = std::uint32_t(kEntriesAt + 8 * e.index.size());
            f = v = r[50];
            d = 0;
            std::memset(sums, 0, sizeof sums);
        }
        const std::uint8_t* fh = r.data() + kRecord;
        const int channel = fh[8] & 0x0F;
        const std::uint32_t video = Le32(fh + 20) & 0xFFFFF;
        if (video > 0) {
            seg.mask |= 1u << channel;
            if (r[50] != f) {
                v = r[50];
                d |= 1u << channel;
            }
            sums[channel] += r.size() - kRecord;
        }
        Bytes h(r.begin(), r.begin() + kRecord);
        const std::uint32_t link = i == 0 ? std::uint32_t(kBlock) : vihAt - std::uint32_t(kRecord);
        std::memcpy(h.data() + 32, &link, 4); // little-endian machine: the fields as stored
        std::memcpy(h.data() + 44, &vidAt, 4);
        e.headers.push_back(std::move(h));
        e.links.push_back(link);
        e.frames.emplace_back(r.begin() + kRecord, r.end());
        vidAt += std::uint32_t(r.size() - kRecord);
        if (entry) {
            lastEntryTime = time;
            e.index.push_back(vihAt);
        }
        last = &r;
    }
    if (last)
        close();
    e.count = std::uint32_t(e.segments.size());
    for (const Segment& s : e.segments) {
        e.earliest = e.earliest == 0 ? s.start : std::min(e.earliest, s.start);
        e.latest = std::max(e.latest, s.end);
    }
    return e;
}

// The set at `base` holds exactly what the recorder sent.
void ExpectSetHolds(const QString& base, const std::vector<Bytes>& sent)
{
    ReadSet got;
    ASSERT_TRUE(ReadDownloadSet(base, &got));
    const ReadSet want = Expected(sent);
    ASSERT_EQ(got.headers.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(got.headers[i], want.headers[i]) << "record header " << i;
        ASSERT_EQ(got.frames[i], want.frames[i]) << "frame " << i;
    }
    EXPECT_EQ(got.links, want.links);
    EXPECT_EQ(got.index, want.index);
    EXPECT_EQ(got.segments, want.segments);
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.earliest, want.earliest);
    EXPECT_EQ(got.latest, want.latest);
    EXPECT_EQ(got.idxOpenTime, 0u) << "the first set of a backup";
    EXPECT_EQ(got.idxCloseTime, 0u) << "the backup ended in this set";
}

// Every file of the folder, by name, with its bytes.
std::map<QString, QByteArray> FilesIn(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(folder + name);
        files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return files;
}

// A backup of `sets` sets kept in the Download folder `download`, written
// by the program's writer with small sets (four frames each, the last two);
// the number of sets it wrote. Each call's sets get times of their own.
std::size_t WriteKeptBackup(const QString& download, const char* name, int sets)
{
    static std::uint32_t clock = 0x60000000;
    dlgen::Options o;
    o.location = QDir::cleanPath(download + "/..").toStdString();
    o.baseName = name;
    o.setSizeLimit = 1000; // four frames to a set
    o.clock = [] { return clock++; };
    const std::uint32_t from = kNow - 86400;
    return dlgen::GenerateSets(o, dlgen::Frames(from, from + 2 * std::uint32_t(sets) - 2)).size();
}

Bytes RequestBytes(const TimeRangeRequest& r)
{
    const auto b = r.Build();
    return {b.begin(), b.end()};
}

} // namespace

TEST(BackupOperator, CalendarDayTimeBarCalculateBackupAndTheSetReadBack)
{
    ScopedTimeZone utc("UTC"); // the pages and the emulator agree on dates in one time zone
    BackupRig rig(BackupRecorder(kNow));
    ASSERT_TRUE(rig.StartLive());
    const emu::Archive& archive = rig.emulator.GetArchive();
    const std::uint32_t dayStart = emu::WallClockTime(2024, 2, 14); // 14 March 2024, a whole day of recordings

    // A ten-minute boundary that channel 1 recorded five minutes either side
    // of: the frames change segment keys on the way.
    std::uint32_t boundary = 0;
    for (const emu::ArchiveSpan& s : archive.Spans(0x1, dayStart + 3600, dayStart + 82800)) {
        const std::uint32_t t = (std::max(s.start, dayStart + 3600) + 300 + 599) / 600 * 600;
        if (t + 300 <= s.end && t < dayStart + 82800) {
            boundary = t;
            break;
        }
    }
    ASSERT_NE(boundary, 0u);
    const int tod = int(boundary - dayStart);

    bool prompted = false, backedUp = false;
    Bytes sizeRequest;
    QString sizeText;
    rig.RunSearchWindow([&](CRemoteSearchDlg& w) {
        w.OnBackupTab();
        if (!PumpUntil([&] { return !w.IsBusy() && BackupMenu(w); }))
            return false;

        // Channel 4 off on the channel page.
        BackupMenu(w)->OnButton(CBackupMenuDlg::BTN_CHANNEL);
        auto* channels = dynamic_cast<CBackupChannelDlg*>(w.Page(PageSlot::BackupChannel));
        EXPECT_NE(channels, nullptr);
        if (!channels)
            return false;
        channels->SetChannelOff(3);
        EXPECT_EQ(w.m_dwChannelMask, 0x7u);

        // The calendar opens on the archive's last month; 14 March asks for its spans.
        BackupMenu(w)->OnButton(CBackupMenuDlg::BTN_CALENDAR);
        if (!PumpUntil([&] { return w.Page(PageSlot::BackupCalendar) != nullptr; }))
            return false;
        auto* cal = dynamic_cast<CBackupCalendarDlg*>(w.Page(PageSlot::BackupCalendar));
        EXPECT_EQ(cal->Model().Year(), 2024);
        EXPECT_EQ(cal->Model().Month(), 2);
        EXPECT_TRUE(cal->DayButton(13).m_bHasData);
        cal->OnDayButton(13);
        if (!PumpUntil([&] { return w.Page(PageSlot::BackupTimeBar) != nullptr; }))
            return false;
        auto* bar = dynamic_cast<CBackupTimeBarDlg*>(w.Page(PageSlot::BackupTimeBar));
        EXPECT_EQ(rig.LastPayload(TRANS_INFO_DAY_REQ), (Bytes{0x00, 0x00, 0x07, 0xE8, 0x03, 0x0E, 0x00, 0x00}));
        EXPECT_EQ(std::size_t(w.m_nSpanRecords), archive.DayAnswer(2024, 3, 14).size() / 24);
        EXPECT_EQ(bar->DateText(), "2024 - 03 - 14");

        // A drag over the hour around the boundary zooms in; the start cursor
        // goes four minutes before it, the end cursor (its tick box) four after.
        const int from = bar->View().XOf(tod - 1800), to = bar->View().XOf(tod + 1800);
        SendMouse(bar, QEvent::MouseButtonPress, QPoint(from, 200));
        SendMouse(bar, QEvent::MouseMove, QPoint(to, 200), Qt::NoButton, Qt::LeftButton);
        SendMouse(bar, QEvent::MouseButtonRelease, QPoint(to, 200));
        EXPECT_LE(bar->View().ViewEnd() - bar->View().ViewStart(), 3600);
        SendClick(bar, QPoint(bar->View().XOf(tod - 240), 200));
        SendClick(&bar->TickBox(1), QPoint(5, 5));
        SendClick(bar, QPoint(bar->View().XOf(tod + 240), 200));
        const TimeRangeRequest range = bar->Request();
        EXPECT_EQ(range.channelMask, 0x7u);
        EXPECT_LT(range.start, boundary - 200);
        EXPECT_GT(range.end, boundary + 200);
        EXPECT_LT(range.end - range.start, 600u);

        bar->OnCalculate();
        if (!PumpUntil([&] { return bar->BackupButton().IsButtonEnabled(); }))
            return false;
        sizeRequest = RequestBytes(range);
        sizeText = bar->SizeField().GetWindowText();
        WhenPromptOpens(QStringLiteral("evening"), &prompted);
        bar->OnBackup();
        backedUp = true;
        return true;
    });
    ASSERT_TRUE(backedUp);
    EXPECT_TRUE(prompted);
    EXPECT_EQ(rig.Client()->GetWindowSlot(SLOT_SEARCH), nullptr) << "the window closed after Backup";

    // The window closes as the request goes out; the recorder reads it a moment later.
    ASSERT_TRUE(PumpUntil([&] { return rig.emulator.CountReceived(TRANS_DATA_REQ) > 0; }));
    ASSERT_EQ(rig.Payloads(TRANS_ON_REQ), std::vector<Bytes>{sizeRequest});
    ASSERT_EQ(rig.Payloads(TRANS_DATA_REQ), std::vector<Bytes>{sizeRequest}) << "the same stretch, every kind";
    TimeRangeRequest range;
    ASSERT_TRUE(TimeRangeRequest::Parse(sizeRequest.data(), sizeRequest.size(), range));
    EXPECT_EQ(sizeText, QString::fromStdString(
                            MakeBackupSize(rig.emulator.BackupSizeKB(range.channelMask, range.kindBits, range.start,
                                                                     range.end))
                                .Text()));

    ASSERT_TRUE(rig.WaitDownloadEnd());
    const auto sent = rig.emulator.BackupRecordsSent();
    ASSERT_GT(sent.size(), 400u); // three channels at two frames a second, where they recorded
    EXPECT_NE(Le32(sent.front().data() + 40), Le32(sent.back().data() + 40)) << "the segment key changed";
    ExpectSetHolds(rig.DownloadFolder() + "evening", sent);
    ReadSet set;
    ASSERT_TRUE(ReadDownloadSet(rig.DownloadFolder() + "evening", &set));
    EXPECT_GE(set.segments.size(), 2u);
    EXPECT_TRUE(rig.notices.empty()) << rig.notices.front();
}

TEST(BackupOperator, AnEventFromTheEventListBackedUpUnderATimeName)
{
    ScopedTimeZone utc("UTC"); // the pages and the emulator agree on dates in one time zone
    BackupRig rig(BackupRecorder(kNow));
    ASSERT_TRUE(rig.StartLive());

    EventListItem chosen;
    // The shortest event of the kind listed; no name typed: the set is named by the time.
    ASSERT_TRUE(rig.BackUpEvent(QString(), false, &chosen));
    EXPECT_EQ(rig.emulator.CountReceived(EVENT_INFO_REQ), 1);

    TimeRangeRequest sized;
    sized.channelMask = 0xF;
    sized.kindBits = std::uint8_t(1u << chosen.kind);
    sized.start = chosen.start;
    sized.end = chosen.end;
    TimeRangeRequest data = sized;
    data.kindBits = 0;
    ASSERT_TRUE(PumpUntil([&] { return rig.emulator.CountReceived(TRANS_DATA_REQ) > 0; }));
    EXPECT_EQ(rig.Payloads(TRANS_ON_REQ), std::vector<Bytes>{RequestBytes(sized)});
    EXPECT_EQ(rig.Payloads(TRANS_DATA_REQ), std::vector<Bytes>{RequestBytes(data)});

    ASSERT_TRUE(rig.WaitDownloadEnd());
    const auto sent = rig.emulator.BackupRecordsSent();
    ASSERT_FALSE(sent.empty());
    const QStringList sets = QDir(rig.DownloadFolder()).entryList({QStringLiteral("*.idx")}, QDir::Files);
    ASSERT_EQ(sets.size(), 1);
    const QString name = sets.front().chopped(4);
    bool hex = false;
    name.toUInt(&hex, 16);
    EXPECT_TRUE(hex && name == name.toLower()) << name.toStdString();
    ExpectSetHolds(rig.DownloadFolder() + name, sent);
}

TEST(BackupOperator, ANameUsedAgainIsReplacedOnlyAfterYes)
{
    ScopedTimeZone utc("UTC");
    BackupRig rig(BackupRecorder(kNow));
    ASSERT_TRUE(rig.StartLive());
    const QString folder = rig.DownloadFolder();
    const auto setBytes = [&](const QString& base) {
        std::vector<QByteArray> files;
        for (const char* ext : {".idx", ".vih", ".vid"}) {
            QFile f(base + ext);
            files.push_back(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
        return files;
    };
    const std::vector<std::string> question = {"The backup dup already exists.", "Replace it?"};
    EXPECT_EQ(FillText(CViewerDlg::LoadResString(40380u), {"dup"}), "The backup dup already exists. Replace it?");

    // A finished backup named dup.
    EventListItem shortest;
    ASSERT_TRUE(rig.BackUpEvent(QStringLiteral("dup"), false, &shortest));
    ASSERT_TRUE(rig.WaitDownloadEnd());
    const auto first = setBytes(folder + "dup");
    ASSERT_FALSE(first[2].isEmpty());
    ASSERT_TRUE(rig.messages.empty());

    // The name again: the question, and No. The prompt comes back with the
    // name; another name is taken, and every byte of dup stays.
    EventListItem longest;
    {
        PromptAnswers prompts({QStringLiteral("dup"), QStringLiteral("other")});
        rig.answers = {platform::IDCANCEL};
        ASSERT_TRUE(rig.BackUpEventAnswering(true, prompts, &longest));
        EXPECT_EQ(prompts.Offered(), (std::vector<QString>{QString(), QStringLiteral("dup")}));
    }
    ASSERT_NE(longest.end - longest.start, shortest.end - shortest.start) << "two events told apart";
    ASSERT_TRUE(rig.WaitReceived(TRANS_DATA_REQ, 2));
    ASSERT_TRUE(rig.WaitDownloadEnd(2));
    EXPECT_EQ(rig.messages, (std::vector<std::vector<std::string>>{question}));
    EXPECT_EQ(setBytes(folder + "dup"), first) << "No leaves the earlier backup as it was";
    ExpectSetHolds(folder + "other", rig.emulator.BackupRecordsSent());

    // No, and Escape in the prompt that comes back: nothing at all, not a
    // backup named by the time (the request that follows is the next one),
    // and the search window stays with the event chosen.
    const QStringList before = QDir(folder).entryList(QDir::Files);
    {
        PromptAnswers prompts({QStringLiteral("dup"), PromptAnswers::Escape()});
        rig.answers = {platform::IDCANCEL};
        ASSERT_TRUE(rig.BackUpEventAnswering(true, prompts, &longest));
        EXPECT_EQ(prompts.Offered(), (std::vector<QString>{QString(), QStringLiteral("dup")}));
        EXPECT_TRUE(rig.searchStayedOpen);
    }
    EXPECT_EQ(rig.messages, (std::vector<std::vector<std::string>>{question, question}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);

    // Once more, and Yes: the backup of that name is replaced. Files that
    // only carry names like those of its later or partial sets (a byte
    // each, no sets of it) stay, as do the backups of other names.
    const QStringList stems = {"dup_001", "dup_partial", "dup_partial_001", "dup2", "dupe", "dupx_001"};
    for (const QString& stem : stems)
        for (const char* ext : {".idx", ".vih", ".vid"}) {
            QFile f(folder + stem + ext);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
    {
        PromptAnswers prompts({QStringLiteral("dup")});
        rig.answers = {platform::IDOK};
        ASSERT_TRUE(rig.BackUpEventAnswering(true, prompts, &longest));
        EXPECT_EQ(prompts.Offered(), std::vector<QString>{QString()});
    }
    ASSERT_TRUE(rig.WaitReceived(TRANS_DATA_REQ, 3));
    ASSERT_TRUE(rig.WaitDownloadEnd(3));
    EXPECT_EQ(rig.emulator.CountReceived(TRANS_DATA_REQ), 3);
    EXPECT_EQ(rig.messages, (std::vector<std::vector<std::string>>{question, question, question}));
    EXPECT_NE(setBytes(folder + "dup"), first);
    ExpectSetHolds(folder + "dup", rig.emulator.BackupRecordsSent());
    QStringList files = {"dup.idx", "dup.vid", "dup.vih", "other.idx", "other.vid", "other.vih"};
    for (const QString& stem : stems)
        files << stem + ".idx" << stem + ".vid" << stem + ".vih";
    files.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), files);
    for (const QString& stem : stems)
        EXPECT_EQ(setBytes(folder + stem), (std::vector<QByteArray>(3, QByteArray("x")))) << stem.toStdString();
}

// The recorder drops while the Replace question shows: the question closes
// unanswered, the lost connection's notice shows alone, and nothing is
// written or asked of the recorder.
TEST(BackupOperator, AConnectionLostWhileTheQuestionShowsStartsNothing)
{
    ScopedTimeZone utc("UTC");
    BackupRig rig(BackupRecorder(kNow));
    rig.CloseConnectionAtQuestion();
    ASSERT_TRUE(rig.StartLive());
    const QString folder = rig.DownloadFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile kept(folder + "dup.idx");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();

    EventListItem chosen;
    {
        PromptAnswers prompts({QStringLiteral("dup")});
        ASSERT_TRUE(rig.BackUpEventAnswering(false, prompts, &chosen));
    }
    ASSERT_TRUE(PumpUntil([&] { return rig.Client() == nullptr && rig.messages.size() >= 2; }));
    QCoreApplication::sendPostedEvents();
    const std::vector<std::string> question = {"The backup dup already exists.", "Replace it?"};
    EXPECT_EQ(rig.messages,
              (std::vector<std::vector<std::string>>{question, {CViewerDlg::LoadResString(5079u)}}));
    EXPECT_EQ(rig.emulator.CountReceived(TRANS_DATA_REQ), 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"dup.idx"});
}

// Yes, and a file of the earlier backup will not go (a folder under its name
// stops root too): that is told with the file and the reason before any of
// it goes, and nothing is written or asked of the recorder.
TEST(BackupOperator, AnEarlierBackupThatCannotBeRemovedIsToldAndNothingStarts)
{
    ScopedTimeZone utc("UTC");
    BackupRig rig(BackupRecorder(kNow));
    ASSERT_TRUE(rig.StartLive());
    const QString folder = rig.DownloadFolder();
    ASSERT_EQ(WriteKeptBackup(folder, "dup", 2), 2u);
    ASSERT_TRUE(QFile::remove(folder + "dup_001.vid"));
    ASSERT_TRUE(QDir().mkpath(folder + "dup_001.vid"));
    const auto before = FilesIn(folder);

    EventListItem chosen;
    {
        PromptAnswers prompts({QStringLiteral("dup")});
        rig.answers = {platform::IDOK};
        ASSERT_TRUE(rig.BackUpEventAnswering(false, prompts, &chosen));
    }
    ASSERT_TRUE(PumpUntil([&] { return rig.messages.size() >= 2; }));
    EXPECT_EQ(rig.messages.back(),
              (std::vector<std::string>{"Cannot remove the earlier backup at", (folder + "dup_001.vid:").toStdString(),
                                        std::string(std::strerror(EISDIR)) + ". The new backup was not started."}));
    EXPECT_EQ(rig.emulator.CountReceived(TRANS_DATA_REQ), 0);
    EXPECT_TRUE(QFileInfo(folder + "dup_001.vid").isDir());
    EXPECT_EQ(FilesIn(folder), before) << "nothing of it went";
    EXPECT_NE(rig.Client(), nullptr);
}

// Yes replaces the earlier backup alone, told by its sets: dup and the set
// that continues it. Backups the operator named dup_005, dup_100 and
// dup_2019 (with its own later set) stay byte for byte; with dup_2019 alone
// there, the name dup asks nothing.
TEST(BackupOperator, YesReplacesTheEarlierBackupAloneNotTheOnesNamedAfterIt)
{
    ScopedTimeZone utc("UTC");
    BackupRig rig(BackupRecorder(kNow));
    ASSERT_TRUE(rig.StartLive());
    const QString folder = rig.DownloadFolder();
    const std::vector<std::string> question = {"The backup dup already exists.", "Replace it?"};

    // dup_2019 and its later set: dup starts without a question.
    ASSERT_EQ(WriteKeptBackup(folder, "dup_2019", 2), 2u);
    const auto theirs = FilesIn(folder);
    ASSERT_EQ(theirs.size(), 6u);
    EventListItem chosen;
    {
        PromptAnswers prompts({QStringLiteral("dup")});
        ASSERT_TRUE(rig.BackUpEventAnswering(false, prompts, &chosen));
    }
    ASSERT_TRUE(rig.WaitReceived(TRANS_DATA_REQ, 1));
    ASSERT_TRUE(rig.WaitDownloadEnd(1));
    EXPECT_TRUE(rig.messages.empty());
    ExpectSetHolds(folder + "dup", rig.emulator.BackupRecordsSent());
    auto files = FilesIn(folder);
    for (const char* ext : {".idx", ".vih", ".vid"})
        files.erase(QStringLiteral("dup") + ext);
    EXPECT_EQ(files, theirs);

    // dup of two sets now, and dup_005 and dup_100 beside it: Yes.
    for (const char* ext : {".idx", ".vih", ".vid"})
        ASSERT_TRUE(QFile::remove(folder + "dup" + ext));
    ASSERT_EQ(WriteKeptBackup(folder, "dup", 2), 2u);
    ASSERT_EQ(WriteKeptBackup(folder, "dup_005", 1), 1u);
    ASSERT_EQ(WriteKeptBackup(folder, "dup_100", 1), 1u);
    auto others = FilesIn(folder);
    for (const char* stem : {"dup", "dup_001"})
        for (const char* ext : {".idx", ".vih", ".vid"})
            ASSERT_EQ(others.erase(QString(stem) + ext), 1u);
    {
        PromptAnswers prompts({QStringLiteral("dup")});
        rig.answers = {platform::IDOK};
        ASSERT_TRUE(rig.BackUpEventAnswering(true, prompts, &chosen));
    }
    ASSERT_TRUE(rig.WaitReceived(TRANS_DATA_REQ, 2));
    ASSERT_TRUE(rig.WaitDownloadEnd(2));
    EXPECT_EQ(rig.messages, (std::vector<std::vector<std::string>>{question}));
    ExpectSetHolds(folder + "dup", rig.emulator.BackupRecordsSent());
    files = FilesIn(folder);
    for (const char* ext : {".idx", ".vih", ".vid"})
        EXPECT_EQ(files.erase(QStringLiteral("dup") + ext), 1u);
    EXPECT_EQ(files, others) << "dup_001 gone, every other file as it was";
}
