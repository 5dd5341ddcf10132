#include "core/NotifyContent.h"

#include "core/DiskSpace.h"
#include "net/NetNotify.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The texts of the reasons of NOTIFY_REQUEST_REFUSED, by code.
const unsigned kRequestTexts[] = {5083, 5081, 0, 5054, 5055, 5052, 5092, 5074};
constexpr unsigned kTextNoRecorderAnswers = 40000;
constexpr unsigned kTextPlaybackEnded = 40001;
constexpr unsigned kTextKeptFree = 40018; // "%1": the reserve in megabytes
constexpr unsigned kTextFreeAndKept = 40384; // "%1": free, "%2": the reserve, in megabytes
constexpr unsigned kTextBackupNeeds = 40385; // "%1": megabytes
constexpr unsigned kTextBackupNeedsLittle = 40386;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[260];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A size of the disk-space notice: whole gigabytes to a tenth, smaller ones
// in megabytes (a tenth of a gigabyte would show a small backup as 0.0).
std::string SizeLine(const std::string& label, std::uint32_t megabytes)
{
    if (megabytes >= 1024)
        return Format("%s : %6.1f GByte", label.c_str(), megabytes * (1.0 / 1024));
    return Format("%s : %6u MByte", label.c_str(), unsigned(megabytes));
}

// The text id of `code` in a list of codes 0, 1, 2, ...; 0 when beyond it.
template <std::size_t N>
unsigned TextOfCode(const unsigned (&ids)[N], int code)
{
    return code >= 0 && code < int(N) ? ids[code] : 0;
}

} // namespace

std::string WithCount(std::string text, int count)
{
    const std::size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(count));
    return text;
}

std::string FillText(const std::string& text, const std::vector<std::string>& values)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '%' && next >= '1' && next <= '9' && std::size_t(next - '1') < values.size()) {
            out += values[std::size_t(next - '1')];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

double NotifyWidthFactor(unsigned languageId)
{
    if (languageId == 1041)
        return 0.9;
    if (languageId == 1042)
        return 1.0;
    return 1.2;
}

NotifyContent BuildNotifyContent(int category, int code, const NotifyContext& ctx, const TextLoader& load)
{
    NotifyContent c;
    auto text = [&](unsigned id) { c.lines.push_back({load(id), false}); };
    auto fixed = [&](std::string s) { c.lines.push_back({std::move(s), true}); };
    auto show = [&](int buttons) {
        c.shown = true;
        c.buttonMode = buttons;
    };
    const bool sizes = ctx.connected && ctx.neededSize > 0 && ctx.availableSize > 0;
    auto counted = [&](unsigned id, std::uint64_t n) {
        c.lines.push_back({FillText(load(id), {std::to_string(n)}), false});
    };
    // What a lost connection leaves open, told in the same notice: whether
    // the recorder wrote the firmware image it was given, else whether it
    // stored the setup record sent (the firmware command waits for the
    // record's answer, so both are never open at once).
    const bool outcomeOpen = ctx.firmwareWriting || ctx.setupUnconfirmed;
    auto tellOutcome = [&] {
        if (ctx.firmwareWriting) {
            text(IDS_FIRMWARE_MAY_NOT_BE_DONE);
            text(IDS_FIRMWARE_CHECK_VERSION);
        } else if (ctx.setupUnconfirmed) {
            text(IDS_SETUP_MAY_NOT_BE_STORED);
            text(IDS_SETUP_CHECK_AFTER_RECONNECT);
        }
    };

    switch (category) {
    case NOTIFY_SOCKET_ERROR:
        if (code == 0) {
            text(5080);
            show(1);
        }
        break;
    case NOTIFY_CONNECT_FAILED:
        if (code == 0)
            text(5087);
        else if (code == 1 && !ctx.recorderAddress.empty())
            c.lines.push_back({FillText(load(kTextNoRecorderAnswers), {ctx.recorderAddress}), false});
        else if (code == 1)
            text(5053);
        else if (code == 2)
            fixed("Cannot assign requested address!");
        else if (code == 3)
            fixed("No route to host!");
        else if (code == 4)
            fixed("No response to hello!");
        else
            fixed(Format("Connect Error Code = %d", code));
        show(1);
        break;
    case NOTIFY_DISCONNECTED:
        if (code == 0) {
            text(5079);
            tellOutcome();
            show(1);
        }
        break;
    case NOTIFY_BYE: {
        // Codes 8 and 9: NOTIFY_BYE_NO_PERMISSION and NOTIFY_BYE_LOGIN_RIGHT.
        static const unsigned kReasons[] = {5084, 5082, 5066, 5071, 5057, 5060, 5062, 5073,
                                            IDS_BYE_NO_PERMISSION, IDS_BYE_LOGIN_RIGHT};
        if (const unsigned id = TextOfCode(kReasons, code)) {
            // With an outcome left open the reason and what to do fill the
            // lines: each of them says the session is over.
            if (!outcomeOpen)
                text(5079);
            text(id);
            tellOutcome();
            show(1);
        }
        break;
    }
    case NOTIFY_NO_DATA:
        if (code != 0)
            break;
        text(5069);
        if (ctx.resumePending) {
            text(5078);
            show(0);
            c.action = NotifyAction::ReopenSearch;
        } else {
            show(1);
        }
        break;
    case NOTIFY_LIVE_REFUSED: {
        static const unsigned kTexts[] = {5083, 5070, 5065};
        if (const unsigned id = TextOfCode(kTexts, code)) {
            text(id);
            show(1);
        }
        break;
    }
    case NOTIFY_REQUEST_REFUSED: {
        const unsigned id = TextOfCode(kRequestTexts, code);
        if (id == 0)
            break;
        text(id);
        if (code == 5 && sizes) {
            c.lines.push_back({Format("%s : %d GByte", load(5840).c_str(), int(ctx.neededSize / 1024)), false});
            c.lines.push_back({Format("%s : %d GByte", load(5841).c_str(), int(ctx.availableSize / 1024)), false});
            c.clearSizes = true;
        }
        show(1);
        break;
    }
    case NOTIFY_SETUP_UPDATE_REFUSED: {
        static const unsigned kReasons[] = {5084, 5051, 5056, 5074};
        if (const unsigned id = TextOfCode(kReasons, code)) {
            text(5075);
            text(id);
            text(5078);
            show(0);
            c.action = NotifyAction::ResendSetup;
        }
        break;
    }
    case NOTIFY_FIRMWARE_DONE:
        if (code == 5) {
            text(5064);
            text(5077);
            show(0);
            c.action = NotifyAction::RebootWithRight;
        }
        break;
    case NOTIFY_SETUP_CRC_ERROR:
        if (code == 0) {
            text(5050);
            show(1);
        }
        break;
    case NOTIFY_SETUP_SAVED:
        if (code == 0) {
            text(5076);
            show(1);
        }
        break;
    case NOTIFY_FIRMWARE_FILES:
        if (code == 0) {
            text(5067);
            show(0);
            c.action = NotifyAction::RunFirmware;
        } else if (code == 1) {
            text(5068);
            show(2);
            c.action = NotifyAction::ReleaseFirmware;
        }
        break;
    case NOTIFY_AUDIO_REFUSED: {
        static const unsigned kTexts[] = {5085, 5086};
        if (const unsigned id = TextOfCode(kTexts, code)) {
            text(id);
            show(1);
        }
        break;
    }
    case NOTIFY_DISK_SPACE:
        if (code != 0)
            break;
        text(5061);
        // A backup's own shortage: what is free, what is kept free and what
        // the backup needs, each as a number, so that the operator sees how
        // much room to make.
        if (ctx.connected && ctx.diskFreeMB >= 0) {
            c.lines.push_back({FillText(load(kTextFreeAndKept),
                                        {std::to_string(ctx.diskFreeMB), std::to_string(kBackupReserveMB)}),
                               false});
            if (ctx.neededSize > 0)
                c.lines.push_back({FillText(load(kTextBackupNeeds), {std::to_string(ctx.neededSize)}), false});
            else
                text(kTextBackupNeedsLittle);
            c.clearSizes = true;
        } else if (ctx.connected && ctx.neededSize > 0) {
            // The needed size is told whenever it is known, also when nothing
            // at all is available; the available size is the free space less
            // the reserve that a backup leaves, and says so.
            c.lines.push_back({SizeLine(load(5840), ctx.neededSize), false});
            c.lines.push_back({SizeLine(load(5841), ctx.availableSize) + " "
                                   + FillText(load(kTextKeptFree), {std::to_string(kBackupReserveMB)}),
                               false});
            c.clearSizes = true;
        } else if (ctx.loggedIn && ctx.searchWindow) {
            c.lines.push_back({Format("%d MByte", ctx.spareMB), false});
        }
        show(1);
        break;
    case NOTIFY_NO_PERMISSION:
        if (code == 0) {
            text(5093);
            show(2);
        }
        break;
    case NOTIFY_FACTORY_DEFAULT:
        if (code == 0) {
            text(5821);
            text(5822);
            text(5823);
            show(0);
            c.action = NotifyAction::InitDb;
        }
        break;
    case NOTIFY_NO_LOCAL_DATA:
        if (code == 0) {
            text(5069);
            show(1);
        }
        break;
    case NOTIFY_VERSION:
        c.lines.push_back({load(5410), true});
        fixed(Format(" %d.%d.%d.%d", ctx.version[0], ctx.version[1], ctx.version[2], ctx.version[3]));
        show(1);
        break;
    case NOTIFY_RECORDER_QUIET:
        if (code == 0) {
            c.lines.push_back({WithCount(load(IDS_RECORDER_QUIET), ctx.quietSeconds), false});
            c.lines.push_back({WithCount(load(IDS_RECORDER_QUIET_WAIT), ctx.readLimitSeconds), false});
            show(1);
        }
        break;
    case NOTIFY_REBOOT:
        if (ctx.loggedIn) {
            fixed(load(5077));
            show(0);
            c.action = NotifyAction::RebootWithPassword;
        }
        break;
    case NOTIFY_SEARCH_ANSWER: {
        const LogAnswerSummary& log = ctx.logAnswer;
        if (code == SEARCH_ANSWER_TOO_LONG) {
            text(IDS_ANSWER_TOO_LONG);
            text(IDS_ANSWER_NOT_SHOWN);
        } else if (code == SEARCH_ANSWER_LOG_SHORTENED && log.state == LogAnswerState::Shortened) {
            counted(IDS_LOG_HOLDS, log.records);
            counted(IDS_LOG_NEWEST_LISTED, log.kept);
        } else if (code == SEARCH_ANSWER_LOG_RECORD_SIZE && log.state == LogAnswerState::BadRecordSize) {
            text(IDS_LOG_UNREADABLE);
            counted(IDS_LOG_RECORD_SIZE, log.recordSize);
        } else if (code == SEARCH_ANSWER_LOG_SHORT && log.state == LogAnswerState::ShortOfARecord) {
            text(IDS_LOG_UNREADABLE);
            text(IDS_LOG_SHORT);
        } else {
            break; // the log it was about is no longer the last one
        }
        show(1);
        break;
    }
    case NOTIFY_QUIT_REFUSED:
        if (code == 0) {
            text(IDS_QUIT_REFUSED_UPGRADING);
            text(IDS_QUIT_AFTER_UPGRADE);
            show(1);
        }
        break;
    case NOTIFY_PLAYBACK_ENDED:
        text(kTextPlaybackEnded);
        // "Refused" adds nothing to a playback the recorder ended.
        if (const unsigned id = code > 0 ? TextOfCode(kRequestTexts, code) : 0)
            text(id);
        show(1);
        break;
    default:
        break;
    }
    if (!c.shown) {
        c.lines.clear();
        c.clearSizes = false;
        c.action = NotifyAction::None;
    }
    return c;
}
