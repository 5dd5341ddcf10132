// kelm-recorder-emu: a recorder emulator to try the client without a recorder.
#include "EmuLog.h"
#include "EmuOptions.h"
#include "RecorderEmulator.h"
#include "TestVideo.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Set by OnSignal on SIGINT or SIGTERM and polled every 100 ms by main's idle loop and by
// RunFaults; volatile sig_atomic_t is the type a handler may write.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

void Usage()
{
    // Writes to stdout; called for --help and after an unknown option.
    std::printf(
        "usage: kelm-recorder-emu [options]\n"
        "  --port N          TCP port (default 2000; 0 picks a free one)\n"
        "  --bind ADDR       address to listen on (default 127.0.0.1)\n"
        "  --channels N      4, 8 or 16 camera channels (default 16)\n"
        "  --user NAME       login user (default admin)\n"
        "  --password PASS   login password (default admin)\n"
        "  --verbose         the video encoder's notes and statistics on stderr (by default\n"
        "                    it says only what goes wrong)\n"
        "  --archive-password PASS  the password the Archive log asks for (default archive,\n"
        "                    at most 8 characters)\n"
        "  --product N       product number in the login reply (default 4)\n"
        "  --version X.Y     product version in the login reply (default 1.2)\n"
        "  --d1              704x480 pictures instead of 352x240\n"
        "  --fps N[,N2,...]  live frames per second per channel (default 15); a list gives the\n"
        "                    channels their rates in turn (30,15,7,2: channel 1 30, channel 2 15,\n"
        "                    ..., channel 5 30 again), as a recorder's frame budget shares them\n"
        "                    out; playback and backup run at the first\n"
        "  --fps-step T:RATES  T seconds after a channel's live start its rate becomes the one\n"
        "                    RATES gives it, read as --fps is (--fps 30 --fps-step 8:2: 30\n"
        "                    pictures a second, 2 from 8 s on); repeatable. T whole or decimal\n"
        "                    (8, 2.5; 0 to 86400, to the millisecond). A channel's live start is\n"
        "                    the live request that started its sending: a new request starts it\n"
        "                    again, at the --fps rates\n"
        "  --jitter MS       each live picture is sent up to MS milliseconds late, at random,\n"
        "                    each channel's frames staying in order (a network's jitter)\n"
        "  --fragment N      bytes per media fragment (default 8192)\n"
        "  --media-slice US  the live media thread asks for a time slice of US microseconds\n"
        "  --media-realtime  the live media thread runs real-time where the system allows it\n"
        "  --schedule-fd FD  the live media thread writes how it kept its schedule to descriptor FD\n"
        "                    (one record per picture time: when due, started, sent; for benchmarks)\n"
        "  --media-stall MS[:EVERY]  the live media thread stops for MS milliseconds every EVERY\n"
        "                    (default 3000), then sends the picture times it missed at once\n"
        "  --no-audio        frames without audio\n"
        "  --camera          pictures with a camera's sensor noise (about 1.5 Mbit/s per D1 channel\n"
        "                    at 30 pictures a second; a slower channel keeps the bits a picture)\n"
        "  --video-loss MASK channels (hex mask) that report video loss\n"
        "  --quiet-channels MASK  channels (hex mask) that send no pictures, though live\n"
        "  --rights MASK     the login ID's rights (hex, bit r = right r; default ff: all)\n"
        "  --live-channels MASK   channels (hex mask) the login ID may watch live (default ffff)\n"
        "  --ptz-channels MASK    channels (hex mask) whose camera has PTZ (default ffff); the\n"
        "                    PTZ panel on another channel says that its camera has none\n"
        "  --live-answer K   what the answer to a live request names: asked (the channels\n"
        "                    asked for, the default) or all (every channel); either way only\n"
        "                    the channels asked for are streamed\n"
        "  --archive-days N  days with recordings up to today (default 7, at most 1000)\n"
        "  --no-archive      no recordings: searches find nothing\n"
        "  --status-short    the 16-byte status answer, without storage devices\n"
        "  --log-records N   a log of N records (200 bytes each, at most 200000; default:\n"
        "                    the seeded history of the archive's days, about 4 a day), e.g.\n"
        "                    60000 for a log far longer than the client keeps\n"
        "  --refuse ID:REASON  refuse every request of message id ID with REASON\n"
        "                    (e.g. 16:1 refuses live view, 112:86 the setup record,\n"
        "                    115:81 its update)\n"
        "  --setup-length N  a configuration record of N bytes (default 8176; more carries\n"
        "                    a tail the client must send back unchanged)\n"
        "  --setup-firmware X.Y  the firmware version the configuration record gives (default 4.7)\n"
        "  --firmware NAME=VERSION  the version (seconds since 1970) the login reply\n"
        "                    reports for component NAME (added when new)\n"
        "  --firmware-write-ms MS   time the recorder takes to write an image (default 2000)\n"
        "  --firmware-fail REASON   writing the first image received fails with REASON\n"
        "  --firmware-cut C  writing the first image received is cut off halfway with the\n"
        "                    connection: kill (the recorder drops it, as when it restarts)\n"
        "                    or bye:REASON (it says goodbye and closes); the image is not\n"
        "                    written\n"
        "  --make-image NAME=FILE   writes an image for component NAME, one day newer than\n"
        "                    the emulator's, to FILE and exits (put it into the Upgrade folder)\n"
        "  --login-refusal R answer every login with BYE48 of reason R\n"
        "  --hello-length N  a login reply of N bytes (0 to 65535) instead of 768\n"
        "  --size-class N    the picture-size class live frames declare (0 to 15)\n"
        "  --fault F         some seconds into every session the recorder fails: kill (it\n"
        "                    dies), bye:REASON (says goodbye and closes), cut (closes halfway\n"
        "                    through a message), stall (goes silent, connection open) or\n"
        "                    quiet (sends no pictures, but answers and keeps the connection)\n"
        "  --fault-after S   seconds from the client's connect to the fault (default 5)\n"
        "  --fault-for S     a stall or quiet spell ends after S seconds and the recorder goes\n"
        "                    on as before (default: it lasts)\n"
        "  --backup-fail N[:REASON|:kill]  a backup fails after N frames: TRANS_ON_FAIL\n"
        "                    with REASON (default 86), or the connection closed\n"
        "  --backup-pace MS  waits MS milliseconds after each backup frame (a backup slow\n"
        "                    enough to watch, or to do something to while it runs)\n"
        "  --sub-product X.Y sub-product number major.minor in the login reply (default 1.0)\n"
        "  --sub52           sub-product 5.2: the serial port page instead of the PTZ menu buttons\n"
        "  --camera-protocols SLOT:BAUDS,...   the camera protocol map of SYS_ETC_INFO: protocol k\n"
        "                    stands for the client's name SLOT (1-64, 0 none) with BAUDS rates\n"
        "  --keyboard-protocols SLOT:BAUDS,... the same for keyboards\n"
        "  --camera-protocol-names NAME:BAUDS,...   the camera protocols of SYS_ETC_INFO_EX by\n"
        "                    name (an empty NAME leaves a gap)\n"
        "  --keyboard-protocol-names NAME:BAUDS,... the same for keyboards\n"
        "  --no-etc-info-ex  send no SYS_ETC_INFO_EX: the client names protocols itself\n"
        "  --dst-rule M,W,D,H,MI,M,W,D,H,MI   a preset daylight-saving rule of DST_INFO (start\n"
        "                    month 0-11, week 0-4, weekday, hour, minute, then the end); the\n"
        "                    first one given replaces the default rule\n");
}

// An image file for a component, as the client's firmware dialog reads it: the
// boot loader (the first component) as a boot image with its build date, any
// other with a 64-byte header at its start.
bool MakeImage(const std::vector<emu::FirmwareComponent>& firmware, const std::string& name, const std::string& file)
{
    // Finds the component by exact name; the first match wins.
    std::size_t entry = 0;
    while (entry < firmware.size() && firmware[entry].name != name)
        ++entry;
    if (entry == firmware.size()) {
        std::fprintf(stderr, "no component named %s\n", name.c_str());
        return false;
    }
    // One day (86400 seconds) newer than the version the emulator was configured to report for
    // that component.
    const std::uint32_t version = firmware[entry].version + 86400;
    std::vector<std::uint8_t> image(20000);
    // The filler depends only on position, so two images for the same component differ only in
    // their headers.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>((i * 31 + 7) & 0xFF);
    // The first component is the boot loader: its 96-byte head holds "V" and the name from offset
    // 3 and a parenthesised build date from offset 32, zero elsewhere.
    if (entry == 0) {
        static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const std::time_t t = static_cast<std::time_t>(version);
        std::tm tm{};
        // gmtime_r gives the date in UTC, so it does not depend on the host's time zone.
        gmtime_r(&t, &tm);
        char head[96] = {};
        // snprintf truncates a long name at 92 characters plus its terminator.
        std::snprintf(head + 3, sizeof head - 3, "V%s", name.c_str());
        char date[40];
        std::snprintf(date, sizeof date, "(%s %2d %04d - %02d:%02d:%02d)", kMonths[tm.tm_mon], tm.tm_mday,
                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
        // Only the date characters are copied; the zeroed head supplies the terminator, as the
        // text is far shorter than the 64 bytes after offset 32.
        std::memcpy(head + 32, date, std::strlen(date));
        std::memcpy(image.data(), head, sizeof head);
    } else {
        // Other components get a 64-byte header, zero except the version as four big-endian bytes
        // at offset 8 (0x01020304 gives 01 02 03 04) and the name at offset 32.
        std::memset(image.data(), 0, 64);
        for (int i = 0; i < 4; ++i)
            image[8 + std::size_t(i)] = static_cast<std::uint8_t>(version >> (24 - 8 * i));
        // strncpy pads a shorter name with zeros; a 32-character name fills the field with no
        // terminator, ending exactly at the header's end.
        std::strncpy(reinterpret_cast<char*>(image.data() + 32), name.c_str(), 32);
    }
    std::FILE* f = std::fopen(file.c_str(), "wb");
    // ok only if the file opened and all 20000 bytes were written; the file is closed either way.
    const bool ok = f && std::fwrite(image.data(), 1, image.size(), f) == image.size();
    if (f)
        std::fclose(f);
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return ok;
}

// "A:B,C:D,...": (slot, bauds) pairs, or with names (name, bauds) pairs.
bool ParseProtocols(const std::string& text, bool named, std::vector<emu::PtzProtocolEntry>* out)
{
    // The table is cleared first, so repeating an option replaces its table rather than extending
    // it.
    out->clear();
    std::size_t start = 0;
    // The loop ends after an item that reached the end of text, leaving start one past it; an
    // empty text or a trailing comma yields an empty item, which has no colon and is rejected.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        // The last colon splits, so a name may itself hold colons.
        const std::size_t colon = item.rfind(':');
        // A 65th item is refused before it is parsed.
        if (colon == std::string::npos || out->size() >= 64)
            return false;
        char* end = nullptr;
        const unsigned long bauds = std::strtoul(item.c_str() + colon + 1, &end, 10);
        // Bauds must be a nonempty decimal number from 0 to 255 with nothing after it.
        if (*end != '\0' || bauds > 255 || colon == item.size() - 1)
            return false;
        emu::PtzProtocolEntry entry;
        entry.bauds = static_cast<std::uint8_t>(bauds);
        if (named) {
            // Names take at most 16 characters; an empty name is allowed.
            if (colon > 16)
                return false;
            entry.name = item.substr(0, colon);
        } else {
            const unsigned long slot = std::strtoul(item.c_str(), &end, 10);
            // The slot must be digits up to the colon, 0 to 255; "3:4,7:2" gives slots 3 and 7
            // with bauds 4 and 2.
            if (end != item.c_str() + colon || slot > 255 || colon == 0)
                return false;
            entry.slot = static_cast<std::uint8_t>(slot);
        }
        out->push_back(entry);
        start = comma + 1;
    }
    return true;
}

bool ParseDstRule(const std::string& text, std::array<std::uint8_t, 10>* rule)
{
    unsigned v[10];
    char tail = 0;
    // The trailing %c makes sscanf return 11 when anything follows the tenth number, so such text
    // is refused, as is text with fewer than ten numbers.
    if (std::sscanf(text.c_str(), "%u,%u,%u,%u,%u,%u,%u,%u,%u,%u%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &v[6], &v[7], &v[8], &v[9], &tail) != 10)
        return false;
    for (int i = 0; i < 10; ++i) {
        // On a value over 255 the rule may already hold earlier values; the caller exits then.
        if (v[i] > 255)
            return false;
        (*rule)[std::size_t(i)] = static_cast<std::uint8_t>(v[i]);
    }
    return true;
}

// Shared by --fault and --firmware-cut; None means no fault was given.
enum class Fault { None, Kill, Bye, Cut, Stall, Quiet };

// Unknown text returns false and leaves both outputs as they were; reason is written only for bye.
bool ParseFault(const std::string& text, Fault* fault, std::int32_t* reason)
{
    if (text == "kill") *fault = Fault::Kill;
    else if (text == "cut") *fault = Fault::Cut;
    else if (text == "stall") *fault = Fault::Stall;
    else if (text == "quiet") *fault = Fault::Quiet;
    else if (text.rfind("bye:", 0) == 0 && text.size() > 4) {
        *fault = Fault::Bye;
        *reason = static_cast<std::int32_t>(std::strtol(text.c_str() + 4, nullptr, 10));
    } else
        return false;
    return true;
}

// Waits for each client and makes the recorder fail `afterMs` into its
// session; a stall or quiet spell ends `forMs` later (never when negative).
void RunFaults(emu::RecorderEmulator& emulator, Fault fault, std::int32_t reason, int afterMs, int forMs)
{
    // Taken once, when the thread starts after main has set the command line's mask, and restored
    // after every spell and session.
    const std::uint16_t quietBefore = emulator.QuietChannels();
    using namespace std::chrono;
    while (!g_stop) {
        // Polls in 100 ms steps so g_stop is seen soon even with no client.
        if (!emulator.WaitForClient(true, milliseconds(100)))
            continue;
        const auto at = steady_clock::now() + milliseconds(afterMs);
        // Sleeps in 100 ms steps until afterMs past the client's arrival, stopping early if it
        // leaves, so the fault lands within about 100 ms of its time.
        while (!g_stop && steady_clock::now() < at && emulator.WaitForClient(true, milliseconds(0)))
            std::this_thread::sleep_for(milliseconds(100));
        // A client that left before its time gets no fault; the loop waits for the next one.
        if (g_stop || !emulator.WaitForClient(true, milliseconds(0)))
            continue;
        switch (fault) {
        case Fault::Kill: emulator.KillClient(); break;
        case Fault::Bye: emulator.SayGoodbye(reason); break;
        case Fault::Cut: emulator.CloseMidFrame(); break;
        case Fault::Stall: emulator.SetStalled(true); break;
        case Fault::Quiet: emulator.SetQuietChannels(0xFFFF); break;
        case Fault::None: break;
        }
        // Printed and flushed so a script reading stdout sees the moment.
        std::printf("kelm-recorder-emu: fault made\n");
        std::fflush(stdout);
        // Used only by a spell whose forMs is not negative.
        const auto until = steady_clock::now() + milliseconds(forMs);
        // Kill, bye and cut end the session themselves; only stall and quiet are spells that can
        // end while the client stays.
        bool spell = fault == Fault::Stall || fault == Fault::Quiet;
        // Waits for the client to leave; meanwhile a spell is ended once, when forMs has passed.
        while (!g_stop && !emulator.WaitForClient(false, milliseconds(100))) {
            if (spell && forMs >= 0 && steady_clock::now() >= until) {
                emulator.SetStalled(false);
                emulator.SetQuietChannels(quietBefore);
                spell = false;
                std::printf("kelm-recorder-emu: fault over\n");
                std::fflush(stdout);
            }
        }
        // Reset after every session, so the next client starts unstalled with the command line's
        // quiet mask even when the spell never ended.
        emulator.SetStalled(false);
        emulator.SetQuietChannels(quietBefore);
    }
}

} // namespace

// Exit status: 0 after a signal, --help or a written image; 1 when the image cannot be written or
// Start fails; 2 for any bad option.
int main(int argc, char** argv)
{
    // Other settings start from EmulatorConfig's defaults; only the port default is set here.
    emu::EmulatorConfig config;
    config.port = 2000;
    // 0 means no firmware write failure; any other value is passed on as the reason.
    std::uint32_t firmwareFail = 0;
    Fault firmwareCut = Fault::None;
    std::int32_t firmwareCutReason = 0;
    std::string makeImage;
    Fault fault = Fault::None;
    std::int32_t faultReason = 0;
    int faultAfterMs = 5000;
    // Negative: a stall or quiet spell lasts until the client leaves.
    int faultForMs = -1;
    std::uint16_t quietChannels = 0;
    // Defaults: all eight rights and all sixteen channels viewable live.
    unsigned long rights = 0xFF, liveChannels = 0xFFFF;
    // Counts --dst-rule options so the first one clears the default rules and the 101st is
    // refused.
    int dstRulesGiven = 0;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument as this option's value; a missing one exits with status 2.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "missing value for %s\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // atoi gives 0 for text that isn't a number; port 0 lets the system choose, and the
        // startup line prints the port actually used.
        if (a == "--port") config.port = std::atoi(next());
        else if (a == "--bind") config.bindAddress = next();
        else if (a == "--channels") config.channels = std::atoi(next());
        else if (a == "--user") config.user = next();
        else if (a == "--password") config.password = next();
        else if (a == "--verbose") verbose = true;
        else if (a == "--archive-password") {
            config.archivePassword = next();
            if (config.archivePassword.size() > 8) {
                std::fprintf(stderr, "bad --archive-password: at most 8 characters (the client types no more)\n");
                return 2;
            }
        }
        else if (a == "--product") config.product = static_cast<std::uint8_t>(std::atoi(next()));
        else if (a == "--version") {
            unsigned major = 1, minor = 2;
            // Only the major number is required: "3" gives 3.2, keeping the default minor.
            if (std::sscanf(next(), "%u.%u", &major, &minor) < 1) {
                std::fprintf(stderr, "bad --version\n");
                return 2;
            }
            config.versionMajor = static_cast<std::uint8_t>(major);
            config.versionMinor = static_cast<std::uint8_t>(minor);
        } else if (a == "--d1") { config.videoWidth = 704; config.videoHeight = 480; }
        else if (a == "--fps") {
            // One rate, or one per channel in turn: "30,15,7,2".
            const std::string list = next();
            if (!emu::ParseLiveRates(list, ",", &config.liveFps)) {
                std::fprintf(stderr, "bad --fps %s: rates of 1 to 60, joined by ','\n", list.c_str());
                return 2;
            }
            // The first rate is the base rate that playback and backup use; with a single rate the
            // per-channel list is emptied, leaving config.fps alone to carry it.
            config.fps = config.liveFps.front();
            if (config.liveFps.size() == 1)
                config.liveFps.clear();
        }
        else if (a == "--fps-step") {
            const std::string text = next();
            emu::LiveRateStep step;
            if (!emu::ParseLiveRateStep(text, &step)) {
                std::fprintf(stderr,
                             "bad --fps-step %s: T:RATES, T seconds from 0 to 86400 (at most three decimals), "
                             "RATES as --fps takes them\n",
                             text.c_str());
                return 2;
            }
            // Each --fps-step adds one step; steps accumulate in command-line order.
            config.liveSteps.push_back(std::move(step));
        }
        else if (a == "--jitter") {
            if (!emu::ParseLiveJitterMs(next(), &config.liveJitterMs)) {
                std::fprintf(stderr, "bad --jitter: 0 to 10000 milliseconds\n");
                return 2;
            }
        }
        else if (a == "--fragment") config.fragmentSize = std::atoi(next());
        else if (a == "--media-slice") config.mediaSliceUs = std::max(0, std::atoi(next()));
        else if (a == "--media-realtime") config.mediaRealTime = true;
        else if (a == "--media-stall") {
            const std::string v = next();
            // "200:1000" stalls 200 ms every 1000 ms; atoi stops at the colon, EVERY when given is
            // at least 1, and without it the configured default stays.
            config.mediaStallMs = std::max(0, std::atoi(v.c_str()));
            const std::size_t colon = v.find(':');
            if (colon != std::string::npos)
                config.mediaStallEveryMs = std::max(1, std::atoi(v.c_str() + colon + 1));
        }
        else if (a == "--schedule-fd") {
            config.scheduleFd = std::atoi(next());
            // Written without waiting: a full pipe loses records, never the schedule.
            const int flags = config.scheduleFd >= 0 ? fcntl(config.scheduleFd, F_GETFL) : -1;
            if (flags < 0 || fcntl(config.scheduleFd, F_SETFL, flags | O_NONBLOCK) != 0)
                config.scheduleFd = -1;
        }
        else if (a == "--no-audio") config.audio = false;
        else if (a == "--camera") config.texture = emu::ClipTexture::Camera;
        else if (a == "--video-loss") config.videoLossMask = static_cast<std::uint16_t>(std::strtoul(next(), nullptr, 16));
        else if (a == "--quiet-channels") quietChannels = static_cast<std::uint16_t>(std::strtoul(next(), nullptr, 16));
        else if (a == "--rights") rights = std::strtoul(next(), nullptr, 16) & 0xFF;
        else if (a == "--live-channels") liveChannels = std::strtoul(next(), nullptr, 16) & 0xFFFF;
        else if (a == "--ptz-channels") config.ptzMask = static_cast<std::uint16_t>(std::strtoul(next(), nullptr, 16));
        else if (a == "--live-answer") {
            const std::string kind = next();
            if (kind == "asked") config.liveAnswer = emu::LiveAnswer::AskedChannels;
            else if (kind == "all") config.liveAnswer = emu::LiveAnswer::AllChannels;
            else {
                std::fprintf(stderr, "bad --live-answer: asked or all\n");
                return 2;
            }
        }
        else if (a == "--archive-days") config.archiveDays = std::atoi(next());
        else if (a == "--no-archive") config.archive = false;
        else if (a == "--status-short") config.statusLong = false;
        else if (a == "--log-records") {
            config.logRecords = std::atoi(next());
            // Any count from 0 to kLongestLog is taken as given.
            if (config.logRecords < 0 || config.logRecords > emu::kLongestLog) {
                std::fprintf(stderr, "--log-records must be 0..%d\n", emu::kLongestLog);
                return 2;
            }
        }
        else if (a == "--setup-length") config.setupRecordLength = std::atoi(next());
        else if (a == "--setup-firmware") {
            unsigned major = 4, minor = 7;
            // Both numbers are required here, each at most 255, unlike --version.
            if (std::sscanf(next(), "%u.%u", &major, &minor) != 2 || major > 255 || minor > 255) {
                std::fprintf(stderr, "bad --setup-firmware: X.Y\n");
                return 2;
            }
            config.setupFirmwareMajor = static_cast<std::uint8_t>(major);
            config.setupFirmwareMinor = static_cast<std::uint8_t>(minor);
        }
        else if (a == "--refuse") {
            emu::RefusalRule rule;
            unsigned id = 0, reason = 0;
            // Only ids for which RefusalIdFor gives nonzero are accepted; the reason is taken as
            // given.
            if (std::sscanf(next(), "%u:%u", &id, &reason) != 2 || emu::RecorderEmulator::RefusalIdFor(int(id)) == 0) {
                std::fprintf(stderr, "bad --refuse: ID:REASON with ID a request the recorder can refuse\n");
                return 2;
            }
            rule.requestId = int(id);
            rule.reason = reason;
            config.refusals.push_back(rule);
        }
        else if (a == "--firmware") {
            const std::string v = next();
            const std::size_t eq = v.find('=');
            // NAME takes 1 to 31 characters before the '='.
            if (eq == std::string::npos || eq == 0 || eq > 31) {
                std::fprintf(stderr, "bad --firmware: NAME=VERSION\n");
                return 2;
            }
            const std::string name = v.substr(0, eq);
            // VERSION is decimal seconds; text without digits gives 0.
            const auto version = static_cast<std::uint32_t>(std::strtoul(v.c_str() + eq + 1, nullptr, 10));
            bool found = false;
            // Every component with that name is updated.
            for (emu::FirmwareComponent& c : config.firmware)
                if (c.name == name) {
                    c.version = version;
                    found = true;
                }
            // A new name is added only while fewer than 20 components exist; past that the option
            // is ignored without a message.
            if (!found && config.firmware.size() < 20)
                config.firmware.push_back({name, version});
        }
        else if (a == "--firmware-write-ms") config.firmwareWriteMs = std::atoi(next());
        else if (a == "--firmware-fail") firmwareFail = static_cast<std::uint32_t>(std::strtoul(next(), nullptr, 10));
        else if (a == "--firmware-cut") {
            Fault kind = Fault::None;
            // Only kill and bye are taken for a firmware cut; cut, stall and quiet are refused
            // here though ParseFault accepts them.
            if (!ParseFault(next(), &kind, &firmwareCutReason) || (kind != Fault::Kill && kind != Fault::Bye)) {
                std::fprintf(stderr, "bad --firmware-cut: kill or bye:REASON\n");
                return 2;
            }
            firmwareCut = kind;
        }
        else if (a == "--make-image") makeImage = next();
        else if (a == "--hello-length") config.helloLength = std::atoi(next());
        else if (a == "--login-refusal") config.byeReasonForHello = std::atoi(next());
        else if (a == "--size-class") config.sizeClass = std::atoi(next()) & 0xF;
        else if (a == "--fault") {
            if (!ParseFault(next(), &fault, &faultReason)) {
                std::fprintf(stderr, "bad --fault: kill, bye:REASON, cut, stall or quiet\n");
                return 2;
            }
        }
        else if (a == "--backup-fail") {
            const std::string v = next();
            const std::size_t colon = v.find(':');
            // atoi reads N up to the colon; ":kill" closes the connection, any other suffix sets
            // the reason, and no suffix keeps the default reason.
            config.backupFailAfter = std::atoi(v.c_str());
            if (colon != std::string::npos && v.substr(colon + 1) == "kill")
                config.backupFailKills = true;
            else if (colon != std::string::npos)
                config.backupFailReason = static_cast<std::uint32_t>(std::strtoul(v.c_str() + colon + 1, nullptr, 10));
        }
        else if (a == "--backup-pace") config.backupFrameGapMs = std::max(0, std::atoi(next()));
        else if (a == "--fault-after") faultAfterMs = static_cast<int>(std::atof(next()) * 1000);
        else if (a == "--fault-for") faultForMs = static_cast<int>(std::atof(next()) * 1000);
        else if (a == "--sub-product") {
            unsigned major = 0, minor = 0;
            if (std::sscanf(next(), "%u.%u", &major, &minor) != 2 || major > 255 || minor > 255) {
                std::fprintf(stderr, "bad --sub-product: MAJOR.MINOR\n");
                return 2;
            }
            config.subMajor = static_cast<std::uint8_t>(major);
            config.subMinor = static_cast<std::uint8_t>(minor);
        }
        else if (a == "--sub52") { config.subMajor = 5; config.subMinor = 2; }
        else if (a == "--camera-protocols" || a == "--keyboard-protocols" || a == "--camera-protocol-names"
                 || a == "--keyboard-protocol-names") {
            // The two options ending in "names" take names, the other two take slots.
            const bool named = a.find("names") != std::string::npos;
            auto* table = a == "--camera-protocols"        ? &config.cameraProtocols
                          : a == "--keyboard-protocols"    ? &config.keyboardProtocols
                          : a == "--camera-protocol-names" ? &config.cameraProtocolNames
                                                           : &config.keyboardProtocolNames;
            if (!ParseProtocols(next(), named, table)) {
                std::fprintf(stderr, "bad %s: at most 64 %s:BAUDS pairs, comma-separated\n", a.c_str(),
                             named ? "NAME" : "SLOT");
                return 2;
            }
        }
        else if (a == "--no-etc-info-ex") config.etcInfoEx = false;
        else if (a == "--dst-rule") {
            std::array<std::uint8_t, 10> rule{};
            // A bad rule or a 101st rule exits with status 2.
            if (!ParseDstRule(next(), &rule) || dstRulesGiven >= 100) {
                std::fprintf(stderr, "bad --dst-rule: ten numbers M,W,D,H,MI,M,W,D,H,MI (at most 100 rules)\n");
                return 2;
            }
            // The first rule given clears the default rules; later ones are appended.
            if (dstRulesGiven++ == 0)
                config.dstRules.clear();
            config.dstRules.push_back(rule);
        }
        else if (a == "--help" || a == "-h") { Usage(); return 0; }
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    // Handled after every option is read, so --firmware anywhere on the line affects the image;
    // the emulator is not started.
    if (!makeImage.empty()) {
        // Split at the first '=': the name cannot contain one, the file name can.
        const std::size_t eq = makeImage.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "bad --make-image: NAME=FILE\n");
            return 2;
        }
        return MakeImage(config.firmware, makeImage.substr(0, eq), makeImage.substr(eq + 1)) ? 0 : 1;
    }
    // Checked after parsing, so the order of options doesn't matter.
    if (config.archiveDays < 0 || config.archiveDays > emu::Archive::kMaxDays) {
        std::fprintf(stderr, "--archive-days must be 0..%d\n", emu::Archive::kMaxDays);
        return 2;
    }
    // Covers the default rate as well as one given by --fps.
    if (config.fps < 1 || config.fps > 60) {
        std::fprintf(stderr, "--fps must be 1..60\n");
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Ignoring SIGPIPE makes a write to a closed connection return an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // Applied before the emulator is constructed and started.
    emu::SetEncoderVerbose(verbose);
    emu::RecorderEmulator emulator(config);
    // Firmware failures, the quiet mask, the account and live permission are all set before Start.
    if (firmwareFail != 0)
        emulator.FailFirmwareWrite(firmwareFail);
    if (firmwareCut != Fault::None)
        emulator.CutFirmwareWrite(firmwareCut == Fault::Kill ? emu::RecorderEmulator::FirmwareCut::Kill
                                                             : emu::RecorderEmulator::FirmwareCut::Bye,
                                  firmwareCutReason);
    emulator.SetQuietChannels(quietChannels);
    // Account 0 is the login from --user, --password and --rights.
    emulator.SetAccount(0, config.user, config.password, static_cast<std::uint8_t>(rights));
    emulator.SetLivePermission(0, static_cast<std::uint16_t>(liveChannels));
    // A failed Start exits with status 1, apart from the option errors' 2.
    if (!emulator.Start()) {
        std::fprintf(stderr, "kelm-recorder-emu: cannot listen on %s:%d or encode video\n",
                     config.bindAddress.c_str(), config.port);
        return 1;
    }
    // The one line a start prints: where to connect and how to log in.
    std::printf("kelm-recorder-emu: listening on %s:%d (%d channels), user %s, password %s\n",
                config.bindAddress.c_str(), emulator.Port(), config.channels, config.user.c_str(),
                config.password.c_str());
    std::fflush(stdout);
    // The fault thread runs only with --fault; it captures main's locals by reference, which stay
    // alive because it is joined before main returns.
    std::thread faults;
    if (fault != Fault::None)
        faults = std::thread([&] { RunFaults(emulator, fault, faultReason, faultAfterMs, faultForMs); });
    // The main thread only waits for a signal.
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Joined before Stop, so RunFaults, which sees g_stop within about 100 ms, no longer calls the
    // emulator once it stops.
    if (faults.joinable())
        faults.join();
    emulator.Stop();
    return 0;
}
