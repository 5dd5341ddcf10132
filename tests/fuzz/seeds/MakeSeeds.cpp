// Writes the committed seed inputs of the fuzz targets:
//   kelm-fuzz-seeds <folder> [target...]
// (the folder is tests/fuzz of the source tree; named targets: only theirs).
// Each seed is a real input: what the recorder emulator sends a client, files
// written by the program's own writers, and a few hand-made replies and files
// where no writer exists. Seeds that a fuzzer found (named crash-*) are not
// touched. Run it again only when an input format changes.
#include "RecorderEmulator.h"
#include "media/EventLog.h"
#include "core/LocalSettings.h"
#include "h264dec/StreamMaker.h"
#include "media/MediaRecord.h"
#include "net/Protocol.h"
#include "platform/SettingsStore.h"
#include "net/SearchRecords.h"
#include "net/SetupDbRecord.h"
#include "tools/ConnectHistory.h"
#include "video/BackupFileWriter.h"
#include "video/Crc32.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The net_handlers target's seeds (HandlerSeeds.cpp), and the smaller readers' (ReaderSeeds.cpp).
void NetHandlerSeeds(void (*seed)(const char* target, const char* name, const std::vector<std::uint8_t>& bytes));
// ReaderSeeds gets the same Seed callback as NetHandlerSeeds, so its seeds pass the same target
// filter and count. It also gets the scratch folder, so any file it writes to read back lands in
// the temporary directory that main creates.
void ReaderSeeds(void (*seed)(const char* target, const char* name, const std::vector<std::uint8_t>& bytes),
                 const std::filesystem::path& scratch);

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Set from the first argument. Each seed goes to g_root/<target>/<name>, the same folder layout
// the replay test walks through SeedRoot() / target.
fs::path g_root;
// Counts only the seeds that pass the g_only filter and are written. main prints it at the end.
int g_written = 0;
// Filled from argv[2] onward and matched against target names by exact string comparison.
std::vector<std::string> g_only; // empty: every target

// Overwrites a file of the same name and leaves every other file in the folder as it is, so seeds
// named crash-* survive a rerun.
void Seed(const char* target, const char* name, const Bytes& bytes)
{
    // A target that is not listed is skipped silently: nothing is written, printed or counted.
    if (!g_only.empty() && std::find(g_only.begin(), g_only.end(), target) == g_only.end())
        return;
    const fs::path dir = g_root / target;
    // Succeeds when the folder already exists. This overload throws std::filesystem_error if the
    // folder cannot be made.
    fs::create_directories(dir);
    // trunc replaces an older seed of the same name whole, so a shorter seed leaves no stale tail
    // behind.
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The widths 16 and 28 line up the listing as columns. %zu matches the size_t that size()
    // returns.
    std::printf("%-16s %-28s %7zu bytes\n", target, name, bytes.size());
    ++g_written;
}

// Reads the whole file in binary. A missing file gives an empty vector, because the failed stream
// yields end-of-input at once.
Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// Writes the low 16 bits, high byte first. Larger values lose their upper bits: 70000 (0x11170) is
// written as 0x11, 0x70, which reads back as 4464. Every length prefix below goes through here.
void PutU16(Bytes& to, std::size_t v)
{
    to.push_back(std::uint8_t(v >> 8));
    to.push_back(std::uint8_t(v));
}

// One message as the recorder frames it.
Bytes Message(int id, const Bytes& payload, std::uint32_t word1Flags = 0, bool audio = false, std::uint32_t word3 = 0)
{
    // Unlike the step builder of the handler seeds, this writes no leading step byte: the
    // net_stream target reads the recorder's messages as they come off the wire.
    MsgHeader h = MakeMsgHeader(id, std::uint32_t(payload.size()), audio);
    // The bits ORed in here share the length word with the payload length that MakeMsgHeader set,
    // as the media header seeds do with MSG_LAST_FRAGMENT, a speed field or a bare number.
    h.nLength |= word1Flags;
    h.nTime = word3;
    Bytes out(MSG_HEADER_SIZE);
    EncodeMsgHeader(h, out.data());
    Append(out, payload);
    return out;
}

// Gives the four bytes WriteBe32 writes for v. These are used as reason words, channel masks and
// times in the message payloads.
Bytes Be32(std::uint32_t v)
{
    Bytes b(4);
    WriteBe32(b.data(), v);
    return b;
}

// The body is HELLO_INFO_SIZE zero bytes with a few set: product at index 2, channel count at 6,
// featureB at 17, six names in 32-byte slots from 48, and six words from 688. The last word ends
// at byte 712, so HELLO_INFO_SIZE must be at least that.
Bytes HelloAck(std::uint8_t product, std::uint8_t channels, std::uint8_t featureB = 0)
{
    Bytes p(HELLO_INFO_SIZE, 0);
    p[0] = 1;
    p[2] = product;
    p[3] = 1;
    p[4] = 2;
    p[6] = channels;
    p[14] = 1;
    p[16] = 0x41;
    p[17] = featureB;
    const char* names[6] = {"MAIN", "BOOT", "KERNEL", "FPGA", "FRONT", "WEB"};
    for (int i = 0; i < 6; ++i) {
        // snprintf keeps each name to at most 31 bytes plus its terminator inside its slot, and
        // the rest of the slot stays zero.
        std::snprintf(reinterpret_cast<char*>(p.data() + 48 + 32 * i), 32, "%s", names[i]);
        // The words run from 1600000000 to 1600000005, one per name slot.
        WriteBe32(p.data() + 688 + 4 * i, 1600000000u + std::uint32_t(i));
    }
    return Message(HELLO48_ACK, p);
}

// A frame as the recorder packs it: frame header, video, four audio blocks.
Bytes Frame(int channel, std::size_t video, bool audio, std::uint32_t audioMask, bool multi, bool key)
{
    // Audio, when present, is always four whole blocks, and its size is counted into the length
    // word below. For example, video 120 with audio gives FRAME_HEADER_SIZE + 120 + 4 *
    // AUDIO_BLOCK_SIZE.
    const std::size_t audioBytes = audio ? 4 * AUDIO_BLOCK_SIZE : 0;
    FrameHeader h;
    const std::uint32_t length = std::uint32_t(FRAME_HEADER_SIZE + video + audioBytes);
    h.SetWord(0, FRAME_SIGNATURE);
    // The channel sits in bits 0 to 3 and again in bits 4 to 7, which keeps the two copies apart
    // only for channels up to 15, and the total length starts at bit 12. Channel 3 gives 0x33 in
    // the low byte.
    h.SetWord(2, std::uint32_t(channel) | (std::uint32_t(channel) << 4) | (length << 12));
    h.SetWord(3, 1700000000u);
    // The video size fills the low 20 bits and the audio byte count starts at bit 20.
    h.SetWord(5, std::uint32_t(video) | (std::uint32_t(audioBytes) << 20));
    h.SetWord(6, audioMask | (250u << 16));
    // A key frame sets bit 0. A frame carrying several channels' audio sets bit 18.
    h.SetWord(7, (key ? 1u : 0u) | (multi ? 1u << 18 : 0u));
    Bytes f(h.bytes, h.bytes + FRAME_HEADER_SIZE);
    for (std::size_t i = 0; i < video; ++i)
        f.push_back(std::uint8_t(i * 7));
    for (std::size_t k = 0; k < audioBytes; ++k)
        f.push_back(std::uint8_t(0x80 + (k / AUDIO_BLOCK_SIZE)));
    return f;
}

// A frame cut into fragments of one message id, the last one flagged.
Bytes Fragments(int id, const Bytes& frame, std::size_t step, bool audio = false)
{
    Bytes out;
    // An empty frame produces no message at all. Example: 2100 bytes in steps of 1000 give
    // messages of 1000, 1000 and 100 bytes, and only the third carries MSG_LAST_FRAGMENT.
    for (std::size_t off = 0; off < frame.size(); off += step) {
        const std::size_t n = std::min(step, frame.size() - off);
        const bool last = off + n >= frame.size();
        Append(out, Message(id, Bytes(frame.begin() + std::ptrdiff_t(off), frame.begin() + std::ptrdiff_t(off + n)),
                            last ? MSG_LAST_FRAGMENT : 0, audio, 1700000000u));
    }
    return out;
}

// ---- net_stream: what the recorder sends --------------------------------------

// What the emulator sends a client that logs in, asks for live view and audio:
// the login reply, the records sent after login, the channel list and the
// first live frames of four channels, cut after a few whole frames.
Bytes CaptureEmulator()
{
    // Returns an empty stream when the emulator does not start or the connection fails, and Seed
    // then writes an empty emulator-login-live file.
    emu::EmulatorConfig config;
    config.channels = 4;
    config.fps = 25;
    config.clipFrames = 4;
    config.fragmentSize = 2048;
    emu::RecorderEmulator emulator(config);
    if (!emulator.Start())
        return {};
    platform::Socket sock;
    if (!sock.Create() || sock.Connect("127.0.0.1", emulator.Port(), 5000, nullptr) != 0)
        return {};
    // The login payload holds the name at offset 0 and the password at offset 16, both as five
    // bytes with no terminator inside the zeroed buffer.
    Bytes hello(HELLO_PAYLOAD_SIZE, 0);
    std::memcpy(hello.data(), "admin", 5);
    std::memcpy(hello.data() + 16, "admin", 5);
    Bytes requests = Message(HELLO, hello);
    Append(requests, Message(AUDIO_ONOFF_REQ, {}, 0, true));
    Append(requests, Message(LIVE_REQ, Be32(0xF)));
    // All three requests go out as one block before any reply is read.
    sock.SendAll(requests.data(), requests.size(), 5000);

    Bytes stream;
    int frames = 0;
    // One deadline covers the whole capture: a stalled emulator ends the loop with whatever
    // complete messages had arrived.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // RecvSome returning a positive count advances the buffer. Zero means the peer closed and
    // gives false. A negative result waits up to 100 ms for data and tries again.
    auto readExact = [&](std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            const long got = sock.RecvSome(p, n);
            if (got > 0) {
                p += got;
                n -= std::size_t(got);
            } else if (got == 0) {
                return false;
            } else {
                sock.WaitReadable(100);
            }
        }
        return true;
    };
    // Six last fragments of LIVE_DATA means six whole frames across the four channels, however
    // many fragments each one took.
    while (frames < 6) {
        std::uint8_t head[MSG_HEADER_SIZE];
        if (!readExact(head, sizeof head))
            break;
        const MsgHeader h = DecodeMsgHeader(head);
        // A zero-length payload needs no read: readExact returns true at once when n is 0.
        Bytes payload(MsgPayloadLength(h));
        if (!readExact(payload.data(), payload.size()))
            break;
        // The opening records are long and all alike; keep the stream small.
        if (MsgId(h) == SYS_ETC_INFO_EX || MsgId(h) == DST_INFO)
            continue;
        // Only complete messages are kept, because a failed read of the header or payload breaks
        // out before anything is appended.
        stream.insert(stream.end(), head, head + sizeof head);
        Append(stream, payload);
        if (MsgId(h) == LIVE_DATA && MsgIsLastFragment(h))
            ++frames;
    }
    emulator.Stop();
    return stream;
}

void NetStreamSeeds()
{
    Seed("net_stream", "emulator-login-live", CaptureEmulator());

    // A backup: login, then frames with their record header, in fragments.
    Bytes backup = HelloAck(4, 8);
    // Each record is RECORD_HEADER_SIZE bytes (signature, time 1700000000 + i, segment key 7, kind
    // byte 2) followed by a frame on channel i. Frame i has 300 + 50i video bytes, audio on frames
    // 0 and 2, and a key only on frame 0. Each record is cut into 1000-byte TRANS_ON_DATA
    // fragments.
    for (int i = 0; i < 3; ++i) {
        Bytes frame(RECORD_HEADER_SIZE, 0);
        std::memcpy(frame.data(), RECORD_SIGNATURE, sizeof RECORD_SIGNATURE);
        // The record header's words are written with WriteLe32 at the RecordHeader offsets, while
        // the message words elsewhere go through WriteBe32.
        WriteLe32(frame.data() + RecordHeader::kTime, 1700000000u + std::uint32_t(i));
        WriteLe32(frame.data() + RecordHeader::kSegmentKey, 7);
        frame[RecordHeader::kKind] = 2;
        Append(frame, Frame(i, 300 + 50 * std::size_t(i), i != 1, 1u << i, false, i == 0));
        Append(backup, Fragments(TRANS_ON_DATA, frame, 1000));
    }
    Seed("net_stream", "backup-frames", backup);

    // Multi-channel audio while live view runs, with the audio flag in the header.
    Bytes audio = HelloAck(4, 4);
    Append(audio, Message(LIVE_CHANNEL_INFO, Be32(0x0000000Au), 0, true));
    // The multi-channel frame is cut at 700 bytes, so it spans several messages. The next frame is
    // under 5000 bytes and fits in one.
    Append(audio, Fragments(LIVE_DATA, Frame(3, 120, true, 0x000A, true, true), 700, true));
    Append(audio, Fragments(LIVE_DATA, Frame(1, 80, true, 0x0002, false, false), 5000, true));
    // From here on, the channel list and the frame go without the audio flag in the message
    // header.
    Append(audio, Message(LIVE_CHANNEL_INFO, Be32(0x00010003u)));
    Append(audio, Fragments(LIVE_DATA, Frame(1, 60, false, 0, false, true), 5000));
    Seed("net_stream", "live-audio", audio);

    // A recorder of the wrong product, then the replies and records the
    // connection reads on its own, a farewell and messages it does not know.
    Bytes replies = HelloAck(2, 16);
    Append(replies, HelloAck(4, 5, 0x00));
    Append(replies, Message(REC_ON_ACK, Be32(51)));
    Append(replies, Message(REC_OFF_ACK, Be32(52)));
    // The status body is zero except for the word at offset 4, set to 3.
    Bytes status(REC_STATUS_SIZE, 0);
    WriteBe32(status.data() + 4, 3);
    Append(replies, Message(REC_STATUS, status));
    Append(replies, Message(CAM_INFO_CHANGE, Bytes(CAM_INFO_CHANGE_SIZE, 1)));
    Append(replies, Message(PTZ_CHANNEL_ACK, {1, 0, 0, 0}));
    // Id 400 with 33 bytes of 0xEE, and then ALIVE_REQ, come before the farewell, so the reader
    // passes them before BYE48.
    Append(replies, Message(400, Bytes(33, 0xEE)));
    Append(replies, Message(ALIVE_REQ, {}));
    Append(replies, Message(BYE48, {0, 0, 0, 37, 1, 2, 3, 4, 5, 6, 7, 8}));
    Seed("net_stream", "replies-and-farewell", replies);

    // Regression: records that arrive with an empty body (read as all zero).
    Bytes empty = HelloAck(4, 4);
    // Each of these records comes with a zero-length payload.
    for (int id : {LIVE_CHANNEL_INFO, REC_ON_ACK, REC_OFF_ACK, REC_STATUS, CAM_INFO_CHANGE, PTZ_CHANNEL_ACK,
                   RIGHT_CHANGE, NETLIVE_CH_CHANGE, DB_CHANGE, SYS_ETC_INFO, SYS_ETC_INFO_EX, DST_INFO})
        Append(empty, Message(id, {}));
    Seed("net_stream", "regress-empty-records", empty);

    // A login reply with no body, then a farewell whose reason is cut short.
    Bytes shortHello = Message(HELLO48_ACK, {});
    Append(shortHello, Message(BYE48, {0xFF, 0xFF}));
    Seed("net_stream", "empty-hello-short-bye", shortHello);
}

// ---- media_headers --------------------------------------------------------------

void MediaHeaderSeeds()
{
    // The message header claims a payload it does not carry. The resize below then drops the four
    // audio blocks that Frame appended, so the frame header's length word counts bytes that are
    // not in the seed.
    Bytes live = Message(LIVE_DATA, {}, MSG_LAST_FRAGMENT | 1234, true, 1700000000u);
    Append(live, Frame(5, 0, true, 0x0020, false, true));
    live.resize(MSG_HEADER_SIZE + FRAME_HEADER_SIZE);
    Seed("media_headers", "live-fragment", live);

    // 0x2A is shifted to MSG_SPEED_SHIFT and ORed into the length word beside the last-fragment
    // flag.
    Bytes multi = Message(PLAY_DATA, {}, MSG_LAST_FRAGMENT | (0x2Au << MSG_SPEED_SHIFT));
    Append(multi, Frame(9, 0, true, 0xF00F, true, false));
    multi.resize(MSG_HEADER_SIZE + FRAME_HEADER_SIZE);
    Seed("media_headers", "play-multi-audio", multi);

    Bytes record(RECORD_HEADER_SIZE, 0);
    std::memcpy(record.data(), RECORD_SIGNATURE, sizeof RECORD_SIGNATURE);
    // The title is filled with 'T' for its full kTitleSize, so it holds no terminator.
    std::memset(record.data() + RecordHeader::kTitle, 'T', RecordHeader::kTitleSize);
    Seed("media_headers", "record-header", record);
}

// ---- h264dec --------------------------------------------------------------------

Bytes DecoderInput(std::uint8_t setup, const std::vector<teststreams::Record>& units, int w = 0, int h = 0)
{
    // Layout: the setup byte; then, when bit 2 is set, width and height as 16-bit values; then
    // each unit with a 16-bit length in front. A setup of 2 | 4 = 6 carries the size, while 0 and
    // 1 do not.
    Bytes out{setup};
    if (setup & 2) {
        PutU16(out, std::size_t(w));
        PutU16(out, std::size_t(h));
    }
    for (const teststreams::Record& r : units) {
        PutU16(out, r.bytes.size());
        Append(out, r.bytes);
    }
    return out;
}

void DecoderSeeds()
{
    // Without libx264 no h264dec seed is written, and the existing files in that folder stay
    // untouched.
    if (!teststreams::HaveX264()) {
        std::printf("h264dec seeds skipped: no libx264\n");
        return;
    }
    std::vector<teststreams::Picture> cif;
    for (int i = 0; i < 5; ++i)
        cif.push_back(teststreams::MakePicture(352, 240, i));
    Seed("h264dec", "cif-rgb", DecoderInput(1, teststreams::EncodeX264(cif, 4, false, 40)));

    std::vector<teststreams::Picture> tall;
    for (int i = 0; i < 3; ++i)
        tall.push_back(teststreams::MakePicture(64, 480, i, true));
    Seed("h264dec", "interlaced-480-yuv", DecoderInput(0, teststreams::EncodeX264(tall, 2, true, 40)));

    std::vector<teststreams::Picture> fields = {teststreams::MakePicture(16, 480, 0, true),
                                                teststreams::MakePicture(16, 480, 1, true)};
    Seed("h264dec", "field-pictures-announced",
         DecoderInput(2 | 4, teststreams::EncodeFieldPictures(fields, teststreams::FieldShape::OneFieldPerRecord, 2),
                      16, 480));
}

// ---- setup_record ---------------------------------------------------------------

void SetupRecordSeeds()
{
    SetupDbRecord record;
    record.Set(setupdb::kVersionMajor, 2);
    record.Set(setupdb::kVideoStandard, 1);
    record.Set(setupdb::kDvrTime, 0, 1700000000u);
    for (int ch = 0; ch < 16; ++ch) {
        record.Set(setupdb::kCamName, ch, "CAMERA" + std::to_string(ch + 1));
        record.Set(setupdb::kPtzPanLow, ch, std::uint16_t(100 + ch));
    }
    record.Set(setupdb::kPreEventDuration, 0, 5);
    record.Set(setupdb::kEmailStrings, 0, "mail.example");
    AccountBlock accounts = record.GetAccounts();
    // The block is zeroed after being read, so account 0 ends up as the only enabled account, and
    // its eight right entries are the only ones set.
    std::memset(&accounts, 0, sizeof accounts);
    accounts.enable[0] = 1;
    std::snprintf(accounts.name[0], sizeof accounts.name[0], "admin");
    for (int r = 0; r < 8; ++r)
        accounts.right[r][0] = 1;
    record.SetAccounts(accounts);
    const auto wire = record.NetworkBytes();

    // The answer is a 4-byte CRC slot, the record, and then `extra` bytes counting 0, 1, 2 and so
    // on. The CRC covers everything after the slot, extra bytes included, so answer(300) still
    // carries a matching CRC.
    auto answer = [&](std::size_t extra) {
        Bytes p(4);
        p.insert(p.end(), wire.begin(), wire.end());
        for (std::size_t i = 0; i < extra; ++i)
            p.push_back(std::uint8_t(i));
        WriteBe32(p.data(), CalcCrc32(0, p.data() + 4, p.size() - 4));
        return p;
    };
    // A leading byte comes before each answer: 0 here and 1 for the short answer.
    Bytes whole{0};
    Append(whole, answer(0));
    Seed("setup_record", "answer-with-crc", whole);
    Bytes longer{0};
    Append(longer, answer(300));
    Seed("setup_record", "answer-beyond-record", longer);
    Bytes damaged = whole;
    // Offset 100 of the seed is byte 99 of the answer, which lies past the 4-byte CRC slot, so the
    // stored CRC no longer matches the record.
    damaged[100] ^= 0x40;
    Seed("setup_record", "answer-bad-crc", damaged);
    Bytes shortOne{1};
    const Bytes full = answer(0);
    // Keeps the CRC slot and the first 696 record bytes. The CRC was computed over the whole
    // record.
    Append(shortOne, Bytes(full.begin(), full.begin() + 700));
    Seed("setup_record", "short-answer-fixed-crc", shortOne);
}

// ---- search_records -------------------------------------------------------------

void Fragment(Bytes& to, std::uint8_t flags, const Bytes& payload)
{
    // Layout: one flags byte, a 16-bit length, and then the payload.
    to.push_back(flags);
    PutU16(to, payload.size());
    Append(to, payload);
}

void SearchSeeds()
{
    MonthInfoRecord years[2];
    std::memset(years, 0, sizeof years);
    years[0].SetYear(2015);
    years[0].SetDayFlag(2, 4, 1);
    years[0].SetDayFlag(11, 30, 3);
    years[1].SetYear(2016);
    years[1].SetDayFlag(1, 28, 1);
    Bytes yearBytes(reinterpret_cast<const std::uint8_t*>(years), reinterpret_cast<const std::uint8_t*>(years) + sizeof years);
    // Eight bytes are added after the two whole records, too few to make a third.
    Append(yearBytes, Bytes(8, 0x77)); // a trailing partial record

    Bytes spans;
    // The mask is shifted by i % 3 and the kind is 1 << (i % 6), giving kinds 1, 2, 4, 8 and 16
    // for i = 0 to 4. Spans start an hour apart from 1425513600 and each lasts 600 seconds.
    for (int i = 0; i < 5; ++i) {
        DaySpanRecord s;
        std::memset(&s, 0, sizeof s);
        s.SetChannelMask(0x00010003u << (i % 3));
        s.SetKind(std::uint8_t(1u << (i % 6)));
        s.SetStart(1425513600u + std::uint32_t(i) * 3600u);
        s.SetEnd(1425513600u + std::uint32_t(i) * 3600u + 600u);
        Append(spans, Bytes(s.bytes, s.bytes + DaySpanRecord::kSize));
    }
    Bytes events = spans;
    for (std::size_t i = 0; i < 5; ++i)
        events[i * DaySpanRecord::kSize + 4] = std::uint8_t(i % 2 ? 2 : 4);

    Bytes play{0};
    // The year bytes are split at 300, so sizeof years + 8 must reach 300. The second half carries
    // the low flag bit, which the first half lacks.
    Fragment(play, 0, Bytes(yearBytes.begin(), yearBytes.begin() + 300));
    Fragment(play, 1 | (0 << 1), Bytes(yearBytes.begin() + 300, yearBytes.end()));
    Fragment(play, 1 | (2 << 1), spans);
    Fragment(play, 1 | (3 << 1) | 8, events);
    DayRequest day{2015, 3, 5};
    const auto dayBytes = day.Build();
    Fragment(play, 16, Bytes(dayBytes.begin(), dayBytes.end()));
    TimeRangeRequest range{0xFFFF, 0x3F, 1425513600u, 0};
    const auto rangeBytes = range.Build();
    Fragment(play, 1 | (1 << 1), Bytes(rangeBytes.begin(), rangeBytes.end()));
    Seed("search_records", "play-answers", play);

    // A buffer far smaller than the answer: the answer is cut at its end.
    Bytes cut{3};
    Fragment(cut, 0, spans);
    Fragment(cut, 1 | (3 << 1) | 8, events);
    Seed("search_records", "answer-beyond-buffer", cut);
}

// ---- connect_history ------------------------------------------------------------

ConnectInfoRecord Entry(const std::string& address, std::uint32_t port, std::uint32_t lastUse,
                        const std::string& description)
{
    ConnectInfoRecord r;
    r.SetAddress(address);
    r.nPort = port;
    r.SetID("admin");
    r.SetDescription(description);
    r.nLastUse = lastUse;
    return r;
}

Bytes HistoryInput(std::uint8_t mode, const std::string& address, std::uint16_t port, const Bytes& file)
{
    // Layout: a mode byte, a one-byte address length, the address, a 16-bit port, and the file. An
    // address over 255 bytes would have its length stored modulo 256.
    Bytes out{mode, std::uint8_t(address.size())};
    out.insert(out.end(), address.begin(), address.end());
    PutU16(out, port);
    Append(out, file);
    return out;
}

Bytes OldRecord(const std::string& address, std::uint32_t port, std::uint32_t lastUse, const std::string& desc)
{
    // Strings are copied without terminators and rely on the zero fill. Address at 0, port at 260,
    // last use at 264, description at 272: the address must stay under 260 bytes and the
    // description must fit the record.
    Bytes r(CONNECT_INFO_RECORD100_SIZE, 0);
    std::memcpy(r.data(), address.data(), address.size());
    WriteLe32(r.data() + 260, port);
    WriteLe32(r.data() + 264, lastUse);
    std::memcpy(r.data() + 272, desc.data(), desc.size());
    return r;
}

void HistorySeeds(const fs::path& scratch)
{
    ConnectHistoryBook book;
    // The entries go through the program's own writer, and the saved file is read back as the
    // input file.
    book.Append(Entry("192.168.001.010", 2000, 300, "front door"));
    book.Append(Entry("Recorder.Example", 2001, 200, "yard"));
    book.Append(Entry("10.0.0.7", 2000, 100, ""));
    const fs::path file = scratch / "history.log";
    book.SaveHistory(file);
    const Bytes history = ReadAll(file);

    Bytes torn = history;
    // Cuts the last 100 bytes, so the final entry ends partway through.
    torn.resize(torn.size() - 100);
    Seed("connect_history", "load-torn", HistoryInput(0, "", 0, torn));
    // The address differs only in letter case from the saved "Recorder.Example", with the same
    // port.
    Seed("connect_history", "import-history-duplicate", HistoryInput(1 | 4, "recorder.example", 2001, history));
    // Eight zero bytes come before the records.
    Bytes old(8, 0);
    Append(old, OldRecord("10.0.0.7", 2000, 900, "old list"));
    Append(old, OldRecord("", 0, 0, "empty slot"));
    Append(old, OldRecord("cam", 80, 50, "older"));
    Seed("connect_history", "import-100", HistoryInput(2 | 8, "10.0.0.7", 2000, old));
    Seed("connect_history", "record-refresh", HistoryInput(3, "192.168.1.10", 2000, history));
}

// ---- settings_file, customisation, event_log ------------------------------------

void SettingsSeeds(const fs::path& scratch)
{
    const fs::path file = scratch / "settings.reg";
    {
        // The store lives only inside this block, which ends before the file is read back.
        platform::SettingsStore store(QString::fromStdString(file.string()));
        LocalSettings s;
        s.DrawMode = 1;
        s.DateFormat = 2;
        s.Location = "/home/op/H264";
        s.Opacity[2] = 180;
        s.AudioBuf[1] = 16;
        s.Deinterlace[3] = 1;
        s.CameraName[0] = "Door";
        // A camera name of 259 characters.
        s.CameraName[15] = std::string(259, 'n');
        SaveLocalSettings(store, s);
        SaveServerSetting(store, "192.168.1.10", 2000, "admin", "front \"door\"\tcamera");
    }
    Seed("settings_file", "written-by-the-program", ReadAll(file));

    // A hand-edited file: CRLF lines, a comment line, a lowercase key with forward slashes and a
    // trailing doubled backslash, a literal \x00 escape inside a value, a one-byte hex value, a
    // seven-digit dword, an unterminated string followed by a duplicate value, an empty section
    // name with a value under it, and an all-ones port.
    const std::string edited =
        "; edited by hand\r\n"
        "[Software\\Varn\\KELM1000\\LocalSetup\\DrawMode]\r\n"
        "\"DrawMode\"=hex:01,00,00,00\r\n"
        "[software/varn/kelm1000/localsetup/Location\\\\]\r\n"
        "\"Location\"=\"/tmp/\\x00hidden\"\r\n"
        "[Software\\Varn\\KELM1000\\LocalSetup\\Opacity\\01]\r\n"
        "\"01\"=hex:05\r\n"
        "\"02\"=dword:0000001\r\n"
        "[Software\\Varn\\KELM1000\\LocalSetup\\CameraName\\02]\r\n"
        "\"02\"=\"unterminated\r\n"
        "\"02\"=\"ok\\\"quoted\\\\\"\r\n"
        "[]\r\n"
        "\"orphan\"=dword:00000001\r\n"
        "[Software\\Varn\\KELM1000\\IPSetup\\ServerIP]\r\n"
        "\"Port\"=dword:ffffffff\r\n";
    Seed("settings_file", "edited-by-hand", Bytes(edited.begin(), edited.end()));
}

void CustomisationSeeds()
{
    const std::string plain = "My Recorder\r\nArchive\r\nx\r\nRGB\r\npass_save=no\r\n";
    Seed("customisation", "five-lines", Bytes(plain.begin(), plain.end()));
    // Appending the literal "\r\0\r" adds only its first \r, because appending a char pointer
    // stops at the NUL.
    std::string odd = "Title\nwith\nfeeds\r\r" + std::string(300, 'f') + "\r\0\r" + "rgb\r\n\npass_save=no";
    // size() - 20 lands on the last 'f': the tail after it is \r, rgb, \r\n\n and the 12
    // characters of pass_save=no, 19 in all. So the NUL replaces that 'f'.
    odd[odd.size() - 20] = '\0';
    Seed("customisation", "feeds-long-and-empty", Bytes(odd.begin(), odd.end()));
}

Bytes EventLogInput(const Bytes& file, const std::string& user, const std::string& address)
{
    Bytes out;
    // Layout: a 16-bit file length, the file, then the user and the address, each with a one-byte
    // length in front.
    PutU16(out, file.size());
    Append(out, file);
    out.push_back(std::uint8_t(user.size()));
    out.insert(out.end(), user.begin(), user.end());
    out.push_back(std::uint8_t(address.size()));
    out.insert(out.end(), address.begin(), address.end());
    return out;
}

void EventLogSeeds(const fs::path& scratch)
{
    const std::string location = (scratch / "save").string();
    // Three records are written by the program's own AppendEventLog, and the file it produced is
    // read back.
    AppendEventLog(location, EVENTLOG_PROGRAM, 1, nullptr, nullptr, 1000);
    AppendEventLog(location, EVENTLOG_CONNECTION, 1, "admin", "192.168.1.10", 1001);
    AppendEventLog(location, EVENTLOG_CONNECTION, 4, "admin", "192.168.1.10", 1002);
    const Bytes log = ReadAll(EventLogPath(location));
    Seed("event_log", "three-records", EventLogInput(log, "operator", "10.0.0.7"));

    Bytes wrap(kEventLogHeaderSize, 0);
    // A file that is only a header: first word 1, second word kEventLogRecordCount - 1. The user
    // is 40 bytes and the address 200.
    WriteLe32(wrap.data(), 1);
    WriteLe32(wrap.data() + 4, kEventLogRecordCount - 1);
    Seed("event_log", "last-slot-wraps", EventLogInput(wrap, std::string(40, 'u'), std::string(200, 'a')));

    Bytes damaged = log;
    // Sets the second header word to 99999 and cuts the last 30 bytes off the file.
    WriteLe32(damaged.data() + 4, 99999);
    damaged.resize(damaged.size() - 30);
    Seed("event_log", "damaged-header", EventLogInput(damaged, "", ""));

    // The local log page reads the same file.
    Seed("local_log", "three-records", log);
    Bytes wrapped = log;
    WriteLe32(wrapped.data(), 1);
    WriteLe32(wrapped.data() + 4, 1);
    Seed("local_log", "wrapped-ring-cut", wrapped);
    Bytes foreign = log;
    // The word at offset 4 of the first record, just past the header, becomes 200.
    WriteLe32(foreign.data() + kEventLogHeaderSize + 4, 200);
    Seed("local_log", "wrong-record-size", foreign);
}

// ---- download_set ---------------------------------------------------------------

class QuietOwner : public platform::MessageTarget {
public:
    // Posted messages are dropped and sent ones return 0, so the writer runs with no window behind
    // it.
    void PostMessage(unsigned, platform::WPARAM, platform::LPARAM) override {}
    platform::LRESULT SendMessage(unsigned, platform::WPARAM, platform::LPARAM) override { return 0; }
};

// Backs up frames with the program's own writer; a small set limit makes it
// continue in a second set.
void WriteBackup(const std::string& location, std::uint64_t setLimit)
{
    QuietOwner owner;
    CBackupFileWriter::Options options;
    options.setSizeLimit = setLimit;
    // A fixed clock makes the written files the same on every run.
    options.clock = [] { return 1700000100u; };
    CBackupFileWriter writer(&owner, 100, "bk", location, options);
    for (int i = 0; i < 6; ++i) {
        auto r = std::make_unique<MediaRecord>();
        // Channels alternate 0 and 1. Video runs from 150 to 200 bytes, audio comes only on frame
        // 2, and key frames are 0 and 3.
        const Bytes frame = Frame(i % 2, 150 + 10 * std::size_t(i), i == 2, i == 2 ? 1u : 0u, false, i % 3 == 0);
        FrameHeader h;
        std::memcpy(h.bytes, frame.data(), FRAME_HEADER_SIZE);
        FrameFields fields;
        // The frame header is parsed back to fill r->info, so the record's info matches its bytes.
        ParseFrameHeader(&h, &fields);
        BuildFrameInfo(fields, &r->info);
        RecordHeader record;
        std::memcpy(record.bytes, RECORD_SIGNATURE, sizeof RECORD_SIGNATURE);
        // Time advances every second frame (0, 0, 1, 1, 2, 2). Segment key 1 covers the first
        // three frames and 2 the rest. Odd frames get check kind 3.
        record.SetWord(RecordHeader::kTime, 1700000000u + std::uint32_t(i / 2));
        record.SetWord(RecordHeader::kSegmentKey, i < 3 ? 1 : 2);
        record.bytes[RecordHeader::kKind] = 2;
        record.bytes[RecordHeader::kCheckKind] = std::uint8_t(i % 2 ? 3 : 0);
        r->data.assign(record.bytes, record.bytes + RECORD_HEADER_SIZE);
        Append(r->data, frame);
        writer.AppendRecord(std::move(r));
    }
    // Waits at most about 5000 rounds of 1 ms for the queue to drain to kFixedEntries, then ends
    // the stream, stops the writer, and waits in the same way for its thread.
    for (int i = 0; i < 5000 && writer.GetQueueCount() > WorkQueue::kFixedEntries; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    writer.SetStreamEnd(StreamEnd::Whole);
    writer.SetStop();
    for (int i = 0; i < 5000 && writer.IsThreadRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    writer.DestroyWindow();
}

// One set as the download_set target takes it: the `.idx` up to its used
// segment entries, its index entries and closing block, the `.vih`, the `.vid`.
void AppendSet(Bytes& to, const std::string& base, std::size_t segments)
{
    const Bytes idx = ReadAll(base + ".idx");
    // The head stops after `segments` segment entries, or at the end of the file if that comes
    // first.
    const std::size_t head = std::min(idx.size(), backupfile::kSegmentTableOffset + segments * backupfile::kSegmentEntrySize);
    PutU16(to, head);
    to.insert(to.end(), idx.begin(), idx.begin() + std::ptrdiff_t(head));
    // The tail is everything from kIndexEntriesOffset on, or nothing when the file is shorter than
    // that.
    const std::size_t tail = idx.size() > backupfile::kIndexEntriesOffset ? idx.size() - backupfile::kIndexEntriesOffset : 0;
    PutU16(to, tail);
    to.insert(to.end(), idx.end() - std::ptrdiff_t(tail), idx.end());
    for (const char* ext : {".vih", ".vid"}) {
        const Bytes b = ReadAll(base + ext);
        // Each part gets a 16-bit length, so a file over 65535 bytes keeps only the low bits of
        // its size.
        PutU16(to, b.size());
        Append(to, b);
    }
}

Bytes DownloadInput(std::uint8_t flags, std::uint32_t start, std::uint32_t end)
{
    // Layout: a flags byte, then the start and end as four bytes each from Be32.
    Bytes out{flags};
    Append(out, Be32(start));
    Append(out, Be32(end));
    return out;
}

void DownloadSeeds(const fs::path& scratch)
{
    const std::string one = (scratch / "one").string();
    // The default limit keeps all six frames in one set.
    WriteBackup(one, backupfile::kSetSizeLimit);
    Bytes single = DownloadInput(2, 1700000000u, 1700000002u);
    AppendSet(single, one + "/Download/bk", 2);
    Seed("download_set", "one-set-range", single);

    const std::string two = (scratch / "two").string();
    // A 1200-byte limit makes the writer continue in a second set, bk_001. End 0 goes with flags 1
    // here.
    WriteBackup(two, 1200);
    Bytes chained = DownloadInput(1, 1700000001u, 0);
    AppendSet(chained, two + "/Download/bk", 2);
    AppendSet(chained, two + "/Download/bk_001", 2);
    Seed("download_set", "two-sets-from-time", chained);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <tests/fuzz folder> [target...]\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    // Targets named after the folder fill g_only. With none named, it stays empty and every target
    // is written.
    g_only.assign(argv + 2, argv + argc);
    // Line buffering prints each seed's line as it is written, even when the output is piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The scratch folder is removed when scratch is destroyed at the end of main, by
    // QTemporaryDir's default.
    QTemporaryDir scratch;
    const fs::path tmp = scratch.path().toStdString();

    NetStreamSeeds();
    NetHandlerSeeds(&Seed);
    MediaHeaderSeeds();
    DecoderSeeds();
    SetupRecordSeeds();
    SearchSeeds();
    HistorySeeds(tmp);
    SettingsSeeds(tmp);
    CustomisationSeeds();
    EventLogSeeds(tmp);
    DownloadSeeds(tmp);
    ReaderSeeds(&Seed, tmp);
    // Exits with 0 even when no seed matched the named targets.
    std::printf("%d seeds written\n", g_written);
    return 0;
}
