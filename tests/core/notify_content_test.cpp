// What each notice shows: lines, buttons and action for every category and
// code, the size lines and the width factors.
#include "core/NotifyContent.h"
#include "net/NetNotify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Loader that turns each string id into "T" and its number, so id 5079 gives "T5079" and the
// expected lines show which ids were used.
std::string Text(unsigned id) { return "T" + std::to_string(id); }

// Lines as "T5079|T5084"; a fixed-factor line is marked with a leading '!'.
std::string Lines(const NotifyContent& c)
{
    // Lines are joined with '|', so a notice with no lines gives an empty string.
    std::string out;
    for (const NotifyLine& l : c.lines) {
        if (!out.empty())
            out += "|";
        out += (l.fixedFactor ? "!" : "") + l.text;
    }
    return out;
}

// The button modes the notices report, compared as plain integers.
constexpr int OK = 1, CANCEL = 2, BOTH = 0;

} // namespace

TEST(NotifyContent, CategoryTable)
{
    struct Case {
        int category, code;
        bool loggedIn, resume;
        // A null entry means the notice must not be shown, and its other fields go unchecked.
        const char* lines; // nullptr: not shown
        int buttons;
        NotifyAction action;
    };
    using A = NotifyAction;
    // Codes a category does not know give no notice, for example BYE 10, LIVE_REFUSED 3 and
    // SETUP_UPDATE_REFUSED 4. CONNECT_FAILED codes 2 to 4 are fixed-factor literal texts, and any
    // other code such as 111 shows its number. A pending resume adds T5078 to the no-data notice,
    // with both buttons and ReopenSearch. A reboot is shown only when logged in.
    const Case cases[] = {
        {NOTIFY_SOCKET_ERROR, 0, false, false, "T5080", OK, A::None},
        {NOTIFY_SOCKET_ERROR, 1, false, false, nullptr, 0, A::None},
        {NOTIFY_CONNECT_FAILED, 0, false, false, "T5087", OK, A::None},
        {NOTIFY_CONNECT_FAILED, 1, false, false, "T5053", OK, A::None},
        {NOTIFY_CONNECT_FAILED, 2, false, false, "!Cannot assign requested address!", OK, A::None},
        {NOTIFY_CONNECT_FAILED, 3, false, false, "!No route to host!", OK, A::None},
        {NOTIFY_CONNECT_FAILED, 4, false, false, "!No response to hello!", OK, A::None},
        {NOTIFY_CONNECT_FAILED, 111, false, false, "!Connect Error Code = 111", OK, A::None},
        {NOTIFY_DISCONNECTED, 0, false, false, "T5079", OK, A::None},
        {NOTIFY_BYE, 0, false, false, "T5079|T5084", OK, A::None},
        {NOTIFY_BYE, 3, false, false, "T5079|T5071", OK, A::None},
        {NOTIFY_BYE, 7, false, false, "T5079|T5073", OK, A::None},
        // Sessions the recorder ended for lack of a right: the end, then why.
        {NOTIFY_BYE, NOTIFY_BYE_NO_PERMISSION, false, false, "T5079|T40104", OK, A::None},
        {NOTIFY_BYE, NOTIFY_BYE_LOGIN_RIGHT, false, false, "T5079|T40105", OK, A::None},
        {NOTIFY_BYE, 10, false, false, nullptr, 0, A::None},
        {NOTIFY_NO_DATA, 0, true, false, "T5069", OK, A::None},
        {NOTIFY_NO_DATA, 0, true, true, "T5069|T5078", BOTH, A::ReopenSearch},
        {NOTIFY_LIVE_REFUSED, 0, true, false, "T5083", OK, A::None},
        {NOTIFY_LIVE_REFUSED, 2, true, false, "T5065", OK, A::None},
        {NOTIFY_LIVE_REFUSED, 3, true, false, nullptr, 0, A::None},
        {NOTIFY_REQUEST_REFUSED, 0, true, false, "T5083", OK, A::None},
        {NOTIFY_REQUEST_REFUSED, 1, true, false, "T5081", OK, A::None},
        {NOTIFY_REQUEST_REFUSED, 2, true, false, nullptr, 0, A::None},
        {NOTIFY_REQUEST_REFUSED, 3, true, false, "T5054", OK, A::None},
        {NOTIFY_REQUEST_REFUSED, 4, true, false, "T5055", OK, A::None},
        {NOTIFY_REQUEST_REFUSED, 5, true, false, "T5052", OK, A::None},
        {NOTIFY_REQUEST_REFUSED, 6, true, false, "T5092", OK, A::None},
        {NOTIFY_REQUEST_REFUSED, 7, true, false, "T5074", OK, A::None},
        {NOTIFY_SETUP_UPDATE_REFUSED, 0, true, false, "T5075|T5084|T5078", BOTH, A::ResendSetup},
        {NOTIFY_SETUP_UPDATE_REFUSED, 3, true, false, "T5075|T5074|T5078", BOTH, A::ResendSetup},
        {NOTIFY_SETUP_UPDATE_REFUSED, 4, true, false, nullptr, 0, A::None},
        {NOTIFY_FIRMWARE_DONE, 5, true, false, "T5064|T5077", BOTH, A::RebootWithRight},
        {NOTIFY_FIRMWARE_DONE, 0, true, false, nullptr, 0, A::None},
        {NOTIFY_SETUP_CRC_ERROR, 0, true, false, "T5050", OK, A::None},
        {NOTIFY_SETUP_SAVED, 0, true, false, "T5076", OK, A::None},
        {NOTIFY_FIRMWARE_FILES, 0, true, false, "T5067", BOTH, A::RunFirmware},
        {NOTIFY_FIRMWARE_FILES, 1, true, false, "T5068", CANCEL, A::ReleaseFirmware},
        {NOTIFY_AUDIO_REFUSED, 1, true, false, "T5086", OK, A::None},
        {NOTIFY_DISK_SPACE, 0, false, false, "T5061", OK, A::None},
        {NOTIFY_NO_PERMISSION, 0, true, false, "T5093", CANCEL, A::None},
        {NOTIFY_FACTORY_DEFAULT, 0, true, false, "T5821|T5822|T5823", BOTH, A::InitDb},
        {NOTIFY_NO_LOCAL_DATA, 0, false, false, "T5069", OK, A::None},
        {NOTIFY_VERSION, 9, false, false, "!T5410|! 1.1.0.2", OK, A::None},
        {NOTIFY_REBOOT, 0, true, false, "!T5077", BOTH, A::RebootWithPassword},
        {NOTIFY_REBOOT, 0, false, false, nullptr, 0, A::None},
        // A playback the recorder ended: said so, with the reason's text where
        // it adds to that ("refused" does not).
        {NOTIFY_PLAYBACK_ENDED, 3, true, false, "T40001|T5054", OK, A::None},
        {NOTIFY_PLAYBACK_ENDED, 0, true, false, "T40001", OK, A::None},
        {NOTIFY_PLAYBACK_ENDED, NOTIFY_NO_REASON, true, false, "T40001", OK, A::None},
        {14, 0, true, false, nullptr, 0, A::None},
        {18, 0, true, false, nullptr, 0, A::None},
        {21, 0, true, false, nullptr, 0, A::None},
        {NOTIFY_RECORDER_QUIET, 1, true, false, nullptr, 0, A::None},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "category " << k.category << " code " << k.code);
        NotifyContext ctx;
        // One flag sets both connected and logged in, so the table never tests the two apart.
        ctx.connected = k.loggedIn;
        ctx.loggedIn = k.loggedIn;
        ctx.resumePending = k.resume;
        ctx.version = {1, 1, 0, 2};
        const NotifyContent c = BuildNotifyContent(k.category, k.code, ctx, Text);
        EXPECT_EQ(c.shown, k.lines != nullptr);
        if (!k.lines)
            continue;
        EXPECT_EQ(Lines(c), k.lines);
        EXPECT_EQ(c.buttonMode, k.buttons);
        EXPECT_EQ(c.action, k.action);
        // None of these notices shows sizes, so none asks for them to be cleared.
        EXPECT_FALSE(c.clearSizes);
    }
}

TEST(NotifyContent, LogAnswersNotShownAsTheyCameAndTheOpenFirmwareWrite)
{
    // Only ids 40300, 40301 and 40303 carry a %1, so only those lines show a number. A shortened
    // log of 60000 records with 2500 kept reads "T40300 60000|T40301 2500".
    auto load = [](unsigned id) { return "T" + std::to_string(id) + (id == 40300 || id == 40301 || id == 40303 ? " %1" : ""); };
    // Builds the log answer summary each case puts in the context.
    auto summary = [](LogAnswerState state, std::uint64_t records, std::size_t kept, std::uint32_t size) {
        LogAnswerSummary s;
        s.state = state;
        s.records = records;
        s.kept = kept;
        s.recordSize = size;
        return s;
    };
    struct Case {
        int category, code;
        LogAnswerSummary log;
        bool firmwareWriting;
        const char* lines; // nullptr: not shown
    };
    // The answer codes give no lines when the summary state is Whole, even with a code that says
    // shortened. With firmware being written, a lost connection or BYE 4 adds T40310 and T40311.
    const Case cases[] = {
        {NOTIFY_SEARCH_ANSWER, SEARCH_ANSWER_TOO_LONG, {}, false, "T40305|T40306"},
        {NOTIFY_SEARCH_ANSWER, SEARCH_ANSWER_LOG_SHORTENED, summary(LogAnswerState::Shortened, 60000, 2500, 200),
         false, "T40300 60000|T40301 2500"},
        {NOTIFY_SEARCH_ANSWER, SEARCH_ANSWER_LOG_RECORD_SIZE, summary(LogAnswerState::BadRecordSize, 0, 0, 0), false,
         "T40302|T40303 0"},
        {NOTIFY_SEARCH_ANSWER, SEARCH_ANSWER_LOG_SHORT, summary(LogAnswerState::ShortOfARecord, 0, 0, 400), false,
         "T40302|T40304"},
        // The log the notice was about is no longer the last one: nothing to tell.
        {NOTIFY_SEARCH_ANSWER, SEARCH_ANSWER_LOG_SHORTENED, summary(LogAnswerState::Whole, 20, 20, 200), false,
         nullptr},
        {NOTIFY_SEARCH_ANSWER, 9, {}, false, nullptr},
        // A connection lost while the recorder writes an image: the outcome is open.
        {NOTIFY_DISCONNECTED, 0, {}, true, "T5079|T40310|T40311"},
        {NOTIFY_BYE, 4, {}, true, "T5057|T40310|T40311"},
        {NOTIFY_BYE, 10, {}, true, nullptr},
        {NOTIFY_QUIT_REFUSED, 0, {}, true, "T40312|T40313"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "category " << k.category << " code " << k.code);
        NotifyContext ctx;
        // Every case is connected and logged in, so only the log summary and the firmware flag
        // vary.
        ctx.connected = ctx.loggedIn = true;
        ctx.logAnswer = k.log;
        ctx.firmwareWriting = k.firmwareWriting;
        const NotifyContent c = BuildNotifyContent(k.category, k.code, ctx, load);
        EXPECT_EQ(c.shown, k.lines != nullptr);
        if (!k.lines)
            continue;
        EXPECT_EQ(Lines(c), k.lines);
        // Every notice shown here has only an OK button and no action.
        EXPECT_EQ(c.buttonMode, OK);
        EXPECT_EQ(c.action, NotifyAction::None);
    }
}

TEST(NotifyContent, ALostConnectionSaysInOneNoticeThatTheSetupSentMayNotBeStored)
{
    struct Case {
        int category, code;
        bool setupUnconfirmed, firmwareWriting;
        const char* lines;
    };
    // An unconfirmed setup adds T40360 and T40361. BYE 4 then opens with T5057 and BYE 9 with
    // T40105 instead of T5079. With firmware also being written, the firmware lines take those
    // places, so a notice never exceeds three lines.
    const Case cases[] = {
        {NOTIFY_DISCONNECTED, 0, true, false, "T5079|T40360|T40361"},
        {NOTIFY_BYE, 4, true, false, "T5057|T40360|T40361"}, // the reason says the session is over
        {NOTIFY_BYE, 9, true, false, "T40105|T40360|T40361"},
        {NOTIFY_DISCONNECTED, 0, false, false, "T5079"},
        {NOTIFY_BYE, 4, false, false, "T5079|T5057"},
        // Never both: the firmware's lines then, within the notice's three.
        {NOTIFY_DISCONNECTED, 0, true, true, "T5079|T40310|T40311"},
        // Only the connection's end tells it.
        {NOTIFY_SETUP_SAVED, 0, true, false, "T5076"},
        {NOTIFY_RECORDER_QUIET, 0, true, false, "T40102|T40103"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "category " << k.category << " code " << k.code);
        NotifyContext ctx;
        ctx.connected = ctx.loggedIn = true;
        ctx.setupUnconfirmed = k.setupUnconfirmed;
        ctx.firmwareWriting = k.firmwareWriting;
        const NotifyContent c = BuildNotifyContent(k.category, k.code, ctx, Text);
        EXPECT_TRUE(c.shown);
        EXPECT_EQ(Lines(c), k.lines);
        EXPECT_EQ(c.buttonMode, OK);
        EXPECT_EQ(c.action, NotifyAction::None);
    }
}

TEST(NotifyContent, RecorderQuietSaysTheLimitAndWhatEndsTheConnection)
{
    NotifyContext ctx;
    ctx.connected = ctx.loggedIn = true;
    // The quiet seconds fill the first text and the read limit the second.
    ctx.quietSeconds = 12;
    ctx.readLimitSeconds = 180;
    // The second text holds %1 twice. Only the first is replaced, so the output shows the number
    // is put in once and the result is not read again as a format.
    auto load = [](unsigned id) { return id == IDS_RECORDER_QUIET ? "quiet %1 s" : "ends after %1 s (%1)"; };
    const NotifyContent c = BuildNotifyContent(NOTIFY_RECORDER_QUIET, 0, ctx, load);
    EXPECT_EQ(Lines(c), "quiet 12 s|ends after 180 s (%1)"); // the number once, never as a format
    EXPECT_EQ(c.buttonMode, OK);
    EXPECT_EQ(c.action, NotifyAction::None);
}

TEST(NotifyContent, SizeLinesOfARefusedTransferAndOfTheDiskSpace)
{
    NotifyContext ctx;
    ctx.connected = ctx.loggedIn = true;
    // Sizes are in megabytes: 3072 shows as 3 GByte and 1024 as 1 GByte.
    ctx.neededSize = 3072;
    ctx.availableSize = 1024;
    // The disk-space notice's available size is what is free beyond the
    // reserve a backup leaves, and it says how much that reserve is.
    const auto load = [](unsigned id) { return id == 40018 ? std::string("(%1 MByte are kept free)") : Text(id); };
    NotifyContent c = BuildNotifyContent(NOTIFY_REQUEST_REFUSED, 5, ctx, load);
    // The refused transfer shows whole gigabytes with no reserve text; the disk-space notice shows
    // one decimal, right-aligned.
    EXPECT_EQ(Lines(c), "T5052|T5840 : 3 GByte|T5841 : 1 GByte") << "the recorder's sizes: no reserve of ours";
    // Set whenever a notice showed the sizes.
    EXPECT_TRUE(c.clearSizes);
    c = BuildNotifyContent(NOTIFY_DISK_SPACE, 0, ctx, load);
    EXPECT_EQ(Lines(c), "T5061|T5840 :    3.0 GByte|T5841 :    1.0 GByte (100 MByte are kept free)");
    EXPECT_TRUE(c.clearSizes);

    // Nothing available: the refused transfer shows no sizes; the disk-space
    // notice still tells the size needed, below a gigabyte in megabytes.
    ctx.availableSize = 0;
    ctx.searchWindow = true;
    ctx.spareMB = -37;
    // With nothing available, the refused transfer keeps only its first line.
    EXPECT_EQ(Lines(BuildNotifyContent(NOTIFY_REQUEST_REFUSED, 5, ctx, load)), "T5052");
    EXPECT_EQ(Lines(BuildNotifyContent(NOTIFY_DISK_SPACE, 0, ctx, load)),
              "T5061|T5840 :    3.0 GByte|T5841 :      0 MByte (100 MByte are kept free)");
    // A need below 1024 MByte is shown in megabytes, right-aligned like the gigabyte figure it
    // replaces.
    ctx.neededSize = 37;
    EXPECT_EQ(Lines(BuildNotifyContent(NOTIFY_DISK_SPACE, 0, ctx, load)),
              "T5061|T5840 :     37 MByte|T5841 :      0 MByte (100 MByte are kept free)");
    // No size known: the spare megabytes of an open search window while logged in.
    ctx.neededSize = 0;
    // With no needed size, the spare megabytes show alone, keeping their minus sign.
    EXPECT_EQ(Lines(BuildNotifyContent(NOTIFY_DISK_SPACE, 0, ctx, Text)), "T5061|-37 MByte");
    ctx.loggedIn = false;
    // Logged out, the spare line is left out as well.
    EXPECT_EQ(Lines(BuildNotifyContent(NOTIFY_DISK_SPACE, 0, ctx, Text)), "T5061");
    ctx.neededSize = 3072;
    // No connection: sizes it may still hold are not shown.
    ctx.connected = false;
    ctx.availableSize = 1024;
    c = BuildNotifyContent(NOTIFY_DISK_SPACE, 0, ctx, Text);
    EXPECT_EQ(Lines(c), "T5061");
    EXPECT_FALSE(c.clearSizes);
}

TEST(NotifyContent, DiskSpaceOfABackupTellsFreeReserveAndNeedAsNumbers)
{
    // Texts 40384 to 40386 take the free, reserve and needed megabytes as numbers.
    const auto load = [](unsigned id) -> std::string {
        switch (id) {
        case 40384: return "Free: %1 MByte; %2 MByte are kept free.";
        case 40385: return "This backup needs %1 MByte.";
        case 40386: return "This backup needs less than 1 MByte.";
        default: return Text(id);
        }
    };
    struct Case {
        int freeMB;
        std::uint32_t neededMB, availableMB;
        const char* lines;
    };
    // Forty and two megabytes free read apart; so do a backup below a megabyte
    // and a large drive short of a larger backup.
    const Case cases[] = {
        {40, 37, 0, "T5061|Free: 40 MByte; 100 MByte are kept free.|This backup needs 37 MByte."},
        {2, 37, 0, "T5061|Free: 2 MByte; 100 MByte are kept free.|This backup needs 37 MByte."},
        {0, 37, 0, "T5061|Free: 0 MByte; 100 MByte are kept free.|This backup needs 37 MByte."},
        {60, 0, 0, "T5061|Free: 60 MByte; 100 MByte are kept free.|This backup needs less than 1 MByte."},
        {5000, 4950, 4900, "T5061|Free: 5000 MByte; 100 MByte are kept free.|This backup needs 4950 MByte."},
    };
    for (const Case& k : cases) {
        NotifyContext ctx;
        ctx.connected = ctx.loggedIn = ctx.searchWindow = true;
        ctx.diskFreeMB = k.freeMB;
        ctx.neededSize = k.neededMB;
        ctx.availableSize = k.availableMB;
        // Spare is free minus needed, for example 40 - 37 = 3 or 2 - 37 = -35.
        ctx.spareMB = k.freeMB - int(k.neededMB);
        const NotifyContent c = BuildNotifyContent(NOTIFY_DISK_SPACE, 0, ctx, load);
        EXPECT_EQ(Lines(c), k.lines);
        EXPECT_EQ(c.buttonMode, OK);
        EXPECT_TRUE(c.clearSizes) << "told once";
    }
    // Without a connection nothing it held is told.
    NotifyContext ctx;
    ctx.diskFreeMB = 40;
    ctx.neededSize = 37;
    EXPECT_EQ(Lines(BuildNotifyContent(NOTIFY_DISK_SPACE, 0, ctx, load)), "T5061");
}

TEST(NotifyContent, NoRecorderAtTheAddressNamesIt)
{
    NotifyContext ctx;
    ctx.recorderAddress = "192.168.1.20:2000";
    // Code 1 of a failed connection puts the recorder's address into text 40000.
    const auto load = [](unsigned id) { return id == 40000 ? std::string("No recorder answers at %1") : Text(id); };
    EXPECT_EQ(Lines(BuildNotifyContent(NOTIFY_CONNECT_FAILED, 1, ctx, load)),
              "No recorder answers at 192.168.1.20:2000");
    // A text is filled, never used as a format: a '%' in the address stays as it is.
    ctx.recorderAddress = "%s%n:1";
    EXPECT_EQ(Lines(BuildNotifyContent(NOTIFY_CONNECT_FAILED, 1, ctx, load)), "No recorder answers at %s%n:1");
}

TEST(NotifyContent, WidthFactorFollowsTheLanguage)
{
    // The factor depends on the language id: 1041 gives 0.9, 1042 gives 1.0, and 1033 and 2052
    // give 1.2.
    EXPECT_DOUBLE_EQ(NotifyWidthFactor(1041), 0.9);
    EXPECT_DOUBLE_EQ(NotifyWidthFactor(1042), 1.0);
    EXPECT_DOUBLE_EQ(NotifyWidthFactor(1033), 1.2);
    EXPECT_DOUBLE_EQ(NotifyWidthFactor(2052), 1.2);
}
