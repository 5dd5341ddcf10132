// The logic of the System pages over a record and the connection's facts:
// basic settings, daylight saving, accounts, per-channel switches, misc
// options and the time server page.
#include "setup/system/SetupAccountModel.h"
#include "setup/system/SetupBasicModel.h"
#include "setup/system/SetupCalendar.h"
#include "setup/system/SetupDstModel.h"
#include "setup/system/SetupNtpModel.h"
#include "setup/system/SetupSmallPagesModel.h"
#include "setup/system/SetupSwitchRowsDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The text source returns "T" plus the id, so expectations can name the caption chosen without any
// translation.
QString T(unsigned id)
{
    return QStringLiteral("T%1").arg(id);
}

// Each Make builds a new host over the same record and facts, so facts changed between calls reach
// only models made afterwards.
struct Fixture {
    SetupDbRecord db;
    SetupConnectionFacts facts;
    std::unique_ptr<SetupPageHost> host;
    // Firmware major and minor go into bytes 0 and 1 before the host reads them.
    SetupPageHost& Make(int major = 5, int minor = 0)
    {
        db.Data()[0] = std::uint8_t(major);
        db.Data()[1] = std::uint8_t(minor);
        host = std::make_unique<SetupPageHost>(db, facts, &T);
        return *host;
    }
    std::uint8_t At(int offset) const { return db.Data()[offset]; }
};

// A fixed zone for the local-time parts, restored afterwards.
class FixedZone {
public:
    // setenv followed by tzset makes the C library's local-time calls use the given zone.
    explicit FixedZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // With no earlier TZ saved, the variable is unset rather than left at the test's zone.
    ~FixedZone()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
};

} // namespace

// ---------------------------------------------------------------------------
// Basic settings

TEST(BasicPageModel, StandardChangeSplitsTheRatesOfTheRecorder)
{
    // A change of standard splits the record rate over the channels, with the remainder going to
    // the lowest channels. Standard 0 sums to 30 and standard 1 to 25. For example, 25 over 4
    // channels is 6 each, remainder 1, giving 7, 6, 6, 6.
    struct Case {
        int channels, standard, resolution;
        int recordRate;
        std::vector<int> rates; // channel 1 first
    } cases[] = {
        {4, 0, 0, 7, {8, 8, 7, 7}},   {4, 1, 1, 12, {7, 6, 6, 6}},
        {4, 0, 2, 30, {8, 8, 7, 7}},  {8, 1, 1, 6, {4, 3, 3, 3, 3, 3, 3, 3}},
        {8, 0, 9, 15, {4, 4, 4, 4, 4, 4, 3, 3}},
        {16, 0, 0, 1, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1}},
        {16, 1, 2, 6, {2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.facts.connected = true;
        f.facts.channels = c.channels;
        // Filling with 0x55 makes any byte the change does not write stand out.
        std::memset(f.db.Data() + 600, 0x55, 7000);
        // Byte 2 starts at the other standard, so the choice is a real change.
        f.db.Data()[2] = std::uint8_t(1 - c.standard);
        f.db.Data()[644] = std::uint8_t(c.resolution);
        BasicPageModel m(f.Make());
        // Resolution byte 644 decides 647's value; the cases pair each resolution with its
        // expected rate.
        m.ApplyListChoice(BasicPageModel::ROW_STANDARD, c.standard);
        const std::string what = std::to_string(c.channels) + " channels, standard " + std::to_string(c.standard);
        EXPECT_EQ(f.At(2), c.standard) << what;
        EXPECT_EQ(f.At(647), c.recordRate) << what;
        for (int ch = 0; ch < 16; ++ch) {
            const bool mine = ch < c.channels;
            // Five rate tables take the same split, and channels past the count keep 0x55.
            for (int base : {656, 688, 720, 2352, 2552})
                EXPECT_EQ(f.At(base + ch), mine ? c.rates[std::size_t(ch)] : 0x55) << what << " rate " << base;
            // All six mode tables at 4044 are cleared for the recorder's channels.
            for (int m6 = 0; m6 < 6; ++m6)
                EXPECT_EQ(f.At(4044 + 16 * m6 + ch), mine ? 0 : 0x55) << what << " mode " << m6;
            EXPECT_EQ(f.At(2616 + ch), 0x55) << "mode 5's switches stay";
            EXPECT_EQ(f.At(6796 + ch), 0x55) << "profiles stay";
        }
    }
}

// Sub-product 6 leaves 688 and the table at 4060 unchanged. Instead it clears the four tables at
// 6796 and writes the rates into the four at 6860.
TEST(BasicPageModel, SubProductSixRewritesTheProfilesInsteadOfModeOne)
{
    Fixture f;
    f.facts.connected = true;
    f.facts.channels = 4;
    f.facts.subProduct6 = true;
    std::memset(f.db.Data() + 600, 0x55, 7000);
    f.db.Data()[2] = 0;
    BasicPageModel m(f.Make());
    m.ApplyListChoice(BasicPageModel::ROW_STANDARD, 1);
    // Table 656 still gets the split on sub-product 6.
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(f.At(688 + ch), 0x55);
        EXPECT_EQ(f.At(4060 + ch), 0x55);
        EXPECT_EQ(f.At(656 + ch), (std::vector<int>{7, 6, 6, 6})[std::size_t(ch)]);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(f.At(6796 + 16 * p + ch), 0);
            EXPECT_EQ(f.At(6860 + 16 * p + ch), (std::vector<int>{7, 6, 6, 6})[std::size_t(ch)]);
        }
    }
    // The standard already set changes nothing.
    std::memset(f.db.Data() + 656, 0x55, 16);
    // The standard is already 1, so 656's refilled 0x55 stays.
    m.ApplyListChoice(BasicPageModel::ROW_STANDARD, 1);
    EXPECT_EQ(f.At(656), 0x55);
}

// etcInfo maps a slot to an entry of the client's list, and byte 2660 stores the slot. Slots with
// no valid entry are skipped in the pop-up but keep their numbers.
TEST(BasicPageModel, LanguagesBySlotWithGapsAndTheRecordersNames)
{
    Fixture f;
    f.facts.connected = true;
    // The client's own list: slot 0 English, slot 2 French, slot 5 a position past the list.
    f.facts.etcInfo[0] = 1;
    // Value 14 points past the client's list, so slot 5 offers nothing.
    f.facts.etcInfo[2] = 3;
    f.facts.etcInfo[5] = 14;
    f.db.Data()[2660] = 2;
    BasicPageModel own(f.Make());
    EXPECT_EQ(own.LanguageText(), "French");
    auto list = own.PopupFor(BasicPageModel::ROW_LANGUAGE);
    ASSERT_TRUE(list);
    // The two valid slots give two rows, in slot order.
    EXPECT_EQ(list->items, (QStringList{"English", "French"}));
    EXPECT_EQ(list->width, 160);
    // Choice 1 is the second row, French, and writes slot 2.
    own.ApplyListChoice(BasicPageModel::ROW_LANGUAGE, 1);
    EXPECT_EQ(f.At(2660), 2) << "the slot behind the entry, not its position";
    // A stored slot with no entry shows an empty label and opens no pop-up.
    f.db.Data()[2660] = 5;
    EXPECT_EQ(own.LanguageText(), "");
    EXPECT_FALSE(own.PopupFor(BasicPageModel::ROW_LANGUAGE)) << "an empty label opens nothing";

    // The recorder's own names: translated when known, as they stand otherwise.
    f.facts.hasEtcInfoEx = true;
    // Names are 16 bytes per slot. A name with a known caption shows as its text id, and any other
    // name shows as written.
    std::memcpy(f.facts.etcInfoEx.data() + 16 * 1, "KOREAN", 6);
    std::memcpy(f.facts.etcInfoEx.data() + 16 * 3, "Klingon", 7);
    for (int slot = 10; slot < 50; ++slot)
        std::memcpy(f.facts.etcInfoEx.data() + 16 * slot, "english", 7);
    f.db.Data()[2660] = 1;
    BasicPageModel named(f.Make());
    EXPECT_EQ(named.LanguageText(), "T5222");
    EXPECT_EQ(named.LanguageName(3), "Klingon");
    EXPECT_EQ(named.LanguageName(2), "");
    list = named.PopupFor(BasicPageModel::ROW_LANGUAGE);
    ASSERT_TRUE(list);
    // Slots 1, 3 and 10 to 49 all have names, but the pop-up keeps 31 rows, the list pop-up's
    // shown limit.
    EXPECT_EQ(list->items.size(), 31) << "the list pop-up's rows";
    EXPECT_EQ(list->items[0], "T5222");
    EXPECT_EQ(list->items[1], "Klingon");
    // Choice 2 is the third row, the first name at slot 10.
    named.ApplyListChoice(BasicPageModel::ROW_LANGUAGE, 2);
    EXPECT_EQ(f.At(2660), 10);
    // Index 31 has no row, so 2660 stays at 10.
    named.ApplyListChoice(BasicPageModel::ROW_LANGUAGE, 31);
    EXPECT_EQ(f.At(2660), 10) << "no entry, no change";
}

// The identifier is byte 3, shown with two digits. Without a connection there is no pop-up, and
// the caption differs by product.
TEST(BasicPageModel, IdentifierBySubProduct)
{
    Fixture f;
    f.db.Data()[3] = 7;
    BasicPageModel none(f.Make());
    // 7 shows as "07".
    EXPECT_EQ(none.IdText(), "07");
    EXPECT_FALSE(none.PopupFor(BasicPageModel::ROW_ID_LIST)) << "no connection, no list";
    EXPECT_EQ(none.IdCaption(), 5482u);

    f.facts.connected = true;
    f.facts.subMajor = 2;
    BasicPageModel two(f.Make());
    // subMajor 2 answers the list row with a slider on its own row.
    auto slider = two.PopupFor(BasicPageModel::ROW_ID_LIST);
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->kind, SetupPopupRequest::Kind::Slider);
    EXPECT_EQ(slider->row, BasicPageModel::ROW_ID_SLIDER);
    // Position 7, minimum 0, maximum 99, in the slider pop-up's value order.
    EXPECT_EQ(slider->values, (std::array<int, 3>{7, 0, 99}));
    two.ApplySliderValue(BasicPageModel::ROW_ID_SLIDER, 42);
    EXPECT_EQ(f.At(3), 42);

    f.facts.subMajor = 6;
    BasicPageModel six(f.Make());
    auto list = six.PopupFor(BasicPageModel::ROW_ID_LIST);
    ASSERT_TRUE(list);
    // subMajor 6 gives a list of 16 choices, 0 to 15.
    EXPECT_EQ(list->items.size(), 16);
    EXPECT_EQ(list->items[15], "15");
    EXPECT_EQ(six.IdCaption(), 6130u);
}

// ---------------------------------------------------------------------------
// Daylight saving

namespace {

// The lambdas read now and tick through this, so changing the fields after Clock moves the model's
// clock too. The FakeClock must outlive the model.
struct FakeClock {
    std::time_t now = 0;
    std::uint32_t tick = 0;
    // offset becomes the clock's UTC offset in seconds.
    DstPageModel::Clock Clock(std::int32_t offset = 0)
    {
        DstPageModel::Clock c;
        c.now = [this] { return now; };
        c.tickMs = [this] { return tick; };
        c.utcOffsetSeconds = offset;
        return c;
    }
};

} // namespace

// Byte 3205 = 1 selects a date rule. The start is month 2, day 30 zero-based (31 March), and the
// end is 31 October.
TEST(DstPageModel, ChoicesEditAndKeepTheDerivedBytesInStep)
{
    FixedZone zone("UTC0");
    Fixture f;
    FakeClock clock;
    clock.now = 1717243200; // 2024-06-01 12:00 UTC
    // Mode 1 by date: 31 March to 31 October.
    const std::pair<int, int> bytes[] = {{3204, 1}, {3205, 1}, {3206, 2}, {3209, 30}, {3212, 9}, {3215, 30}};
    // Byte 3207 is the week and 3208 the weekday; Open derives both from the date.
    for (auto [o, v] : bytes)
        f.db.Data()[o] = std::uint8_t(v);
    DstPageModel m(f.Make(), clock.Clock());
    // Deriving on Open does not count as an edit.
    m.Open();
    EXPECT_FALSE(m.Edited());
    EXPECT_FALSE(m.WeekRule());
    // 31 is within March's last seven days, so the week is 4.
    EXPECT_EQ(f.At(3207), 4) << "the 31st is in the last week";
    EXPECT_EQ(f.At(3208), 0) << "31 March 2024 was a Sunday";

    // The rule buttons are no edits.
    m.SetWeekRule();
    m.SetDateRule();
    EXPECT_FALSE(m.Edited());

    // April has 30 days: the 31st becomes the 30th.
    m.ApplyListChoice(1, 3);
    // April has 30 days, so the stored day 30 drops to 29.
    EXPECT_TRUE(m.Edited());
    EXPECT_EQ(f.At(3206), 3);
    EXPECT_EQ(f.At(3209), 29);
    EXPECT_EQ(m.ValueText(2), "30");
    EXPECT_EQ(f.At(3207), 4);

    // By week: the second Sunday of March 2024 is the 10th.
    m.SetWeekRule();
    // With the week rule, month March, week 1 and Sunday give the 10th, stored zero-based as 9.
    m.ApplyListChoice(1, 2);
    m.ApplyListChoice(2, 1);
    m.ApplyListChoice(3, 0);
    EXPECT_EQ(f.At(3209), 9);
    EXPECT_EQ(m.ValueText(2), "T5306");

    // Row 9's slider writes hours to 3218 and minutes to 3219.
    m.ApplySliderValue(9, 1, 30);
    EXPECT_EQ(f.At(3218), 1);
    EXPECT_EQ(f.At(3219), 30);
    EXPECT_EQ(m.ValueText(9), "01 : 30");

    // The mode list stops at the first empty name; mode 0 hides the rule.
    auto modes = m.PopupFor(0);
    // The mode list stops at its first empty name, here after 30, and it uses four columns.
    ASSERT_TRUE(modes);
    EXPECT_EQ(modes->items.size(), 30);
    EXPECT_TRUE(modes->fourColumns);
    // Mode 0 hides the rule rows and their pop-ups.
    m.ApplyListChoice(0, 0);
    EXPECT_EQ(f.At(3204), 0);
    EXPECT_FALSE(m.ValueShown(1));
    EXPECT_FALSE(m.PopupFor(1));
}

// Month 12, week 9 and weekday 8 are out of range, so Open writes no day. The rule rows show blank
// and offer no list.
TEST(DstPageModel, FieldsOutOfRangeShowNothingAndDeriveNothing)
{
    FixedZone zone("UTC0");
    Fixture f;
    FakeClock clock;
    clock.now = 1717243200;
    // Byte 3209's 77 is left as received.
    const std::pair<int, int> bytes[] = {{3204, 1}, {3205, 0}, {3206, 12}, {3207, 9}, {3208, 8}, {3209, 77}};
    for (auto [o, v] : bytes)
        f.db.Data()[o] = std::uint8_t(v);
    DstPageModel m(f.Make(), clock.Clock());
    m.Open();
    EXPECT_EQ(f.At(3209), 77) << "no day from an invalid week rule";
    for (int row : {1, 2, 3}) {
        EXPECT_EQ(m.ValueText(row), "") << row;
        EXPECT_FALSE(m.PopupFor(row)) << row;
    }
    // Mode 31 lies past the 30-name list and shows as empty.
    f.db.Data()[3204] = 31;
    EXPECT_EQ(m.ValueText(0), "");
}

// Before any answer, the recorder's time is the clock's now. An answer is kept within a range and
// then advances by the tick's milliseconds.
TEST(DstPageModel, RecorderClockIsClampedAndRunsOnTheTick)
{
    FixedZone zone("UTC0");
    Fixture f;
    FakeClock clock;
    clock.now = 1000000;
    // The offset is 3600 seconds.
    DstPageModel m(f.Make(), clock.Clock(3600));
    m.Open();
    EXPECT_EQ(m.RecorderNow(), 1000000);
    struct Case {
        std::uint32_t value;
        std::time_t taken;
    } cases[] = {{100, 3600},          {0x80000000u, 3600}, {0xFFFFFFFFu, 3600},
                 {2147483647u, 2114380800}, {2114380800u, 2114380800}, {1700000000u, 1700000000}};
    // In these cases, values land between 3600 and 2114380800: 100 and the top-bit values give
    // 3600, and 2147483647 gives 2114380800.
    for (const Case& c : cases) {
        m.OnDvrTime(c.value);
        EXPECT_EQ(m.RecorderNow(), c.taken) << c.value;
    }
    // An answer of 0 leaves the previous time in place.
    m.OnDvrTime(0);
    EXPECT_EQ(m.RecorderNow(), 1700000000) << "0 is no answer";
    // The tick wraps between the answer and now.
    clock.tick = 0xFFFFF000u;
    // The tick is unsigned, so from 0xFFFFF000 to 0x1000 it wraps to a 0x2000 ms gap: 8192 ms, or
    // 8 whole seconds.
    m.OnDvrTime(1700000000u);
    clock.tick = 0x00001000u;
    EXPECT_EQ(m.RecorderNow(), 1700000000 + 8);
}

// IsNearDstEnd is true from 60 minutes before the end up to the end itself. ShouldAsk also needs a
// choice made since Open, and uses the recorder's running time.
TEST(DstPageModel, AsksOnlyNearTheEndAfterAChoice)
{
    FixedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    Fixture f;
    FakeClock clock;
    // End: 27 October 03:00 local, offset 01:00.
    const std::pair<int, int> bytes[] = {{3204, 1}, {3205, 1}, {3206, 2}, {3209, 30}, {3210, 2},
                                         {3212, 9}, {3215, 26}, {3216, 3}, {3217, 0}, {3218, 1}};
    for (auto [o, v] : bytes)
        f.db.Data()[o] = std::uint8_t(v);
    // October is month 9. The end day 3215 = 26 is zero-based, so this is the 27th at 03:00 local.
    const std::time_t end = setupcal::LocalToTime(2024, 9, 27, 3, 0, 0);
    // 40 minutes before the end is inside the window.
    clock.now = end - 40 * 60;
    DstPageModel m(f.Make(), clock.Clock());
    m.Open();
    // Both edges are inclusive: end - 60 minutes counts, but end - 61 minutes and end + 1 do not.
    EXPECT_TRUE(m.IsNearDstEnd(end - 40 * 60));
    EXPECT_TRUE(m.IsNearDstEnd(end));
    EXPECT_FALSE(m.IsNearDstEnd(end - 61 * 60));
    EXPECT_FALSE(m.IsNearDstEnd(end + 1));
    EXPECT_FALSE(m.ShouldAsk()) << "nothing chosen yet";
    // A slider choice counts as the choice ShouldAsk waits for.
    m.ApplySliderValue(4, 2, 0);
    EXPECT_TRUE(m.ShouldAsk());
    // 41 more minutes puts the recorder one minute past the end.
    clock.tick += 41 * 60 * 1000;
    EXPECT_FALSE(m.ShouldAsk()) << "the recorder's clock ran past the end";
    // A yes answer stores 1 in byte 3220.
    m.StoreAnswer(true);
    EXPECT_EQ(f.At(3220), 1);
}

// ---------------------------------------------------------------------------
// Accounts

TEST(AccountPageModel, PermissionsByLoginAccountFirmwareAndRow)
{
    // Rows: choose account, name, enable, rights, auto log-out, archive tab.
    struct Case {
        // login is the logged-in account and shown the account on screen. The allowed bits run in
        // the order of the rows listed above.
        int login, shown, minor; // firmware 4.minor
        const char* allowed;
    } cases[] = {
        {0, 0, 7, "100100"}, {0, 1, 7, "111100"}, {0, 3, 7, "111100"}, {1, 1, 7, "111100"}, {1, 2, 7, "111100"},
        {2, 2, 7, "000000"}, {0, 0, 8, "110111"}, {0, 1, 8, "111111"}, {1, 1, 8, "100000"}, {1, 2, 8, "111110"},
        {2, 2, 8, "000000"}, {5, 5, 8, "000000"}, {6, 6, 8, "000000"}, {7, 7, 7, "000000"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.facts.connected = true;
        f.facts.account = c.login;
        // The last argument lists refused passwords; it is empty here.
        AccountPageModel m(f.Make(4, c.minor), 1, c.shown, {});
        // The six flags become a digit string so one comparison covers every row.
        const std::string got = {char('0' + m.CanChooseAccount()), char('0' + m.CanEditName()),
                                 char('0' + m.CanEditEnable()), char('0' + m.CanEditRights()),
                                 char('0' + m.CanEditAutoLogout()), char('0' + m.ArchiveTabEnabled())};
        EXPECT_EQ(got, c.allowed) << "L" << c.login << " account " << c.shown << " firmware 4." << c.minor;
    }
}

// The shown account is the list index plus one. Rights are bytes at 5624 + 8 * right + account.
TEST(AccountPageModel, ListsRightsAndTheFirstAccountsSetupRight)
{
    Fixture f;
    f.facts.connected = true;
    f.facts.account = 1;
    AccountPageModel m(f.Make(4, 7), 0, 0, {});
    // Shown counts from 1 even when passed 0.
    EXPECT_EQ(m.Shown(), 1);
    auto list = m.PopupFor(AccountPageModel::ROW_ACCOUNT, false);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->items, (QStringList{"T5851", "T54851", "T54852", "T54853", "T54854"}));
    // Choice 2 shows account 3.
    m.ApplyListChoice(AccountPageModel::ROW_ACCOUNT, 2);
    EXPECT_EQ(m.Shown(), 3);
    // Box 494 is the search right (2) of account 3.
    EXPECT_TRUE(m.OnRightBox(4, true));
    EXPECT_EQ(f.At(5624 + 8 * 2 + 3), 1);

    // Account 0's remote-setup box never clears, whoever asks.
    Fixture g;
    g.facts.connected = true;
    g.db.Data()[5624 + 8 * 1 + 0] = 1;
    AccountPageModel admin(g.Make(4, 8), 0, 0, {});
    // Account 0's right 1 stays set even though the call reports true.
    EXPECT_TRUE(admin.OnRightBox(2, false));
    EXPECT_EQ(g.At(5624 + 8 + 0), 1);
    // Right 0 of account 0 can be cleared, but the call returns false.
    EXPECT_FALSE(admin.OnRightBox(0, false));
    EXPECT_EQ(g.At(5624 + 0), 0);

    // Without the right to change, a box snaps back to the record.
    Fixture h;
    h.facts.connected = true;
    h.facts.account = 2;
    AccountPageModel user(h.Make(4, 8), 0, 0, {});
    // Login 2 cannot change rights, so the box returns false and the record keeps 0.
    EXPECT_FALSE(user.OnRightBox(0, true));
    EXPECT_EQ(h.At(5624 + 2), 0);
    EXPECT_FALSE(user.PopupFor(AccountPageModel::ROW_ACCOUNT, false));
}

// Names are at 5696 and passwords at 5952, 32 bytes per account. Enable flags are at 5688 and
// rights at 5624, one byte per account.
TEST(AccountPageModel, AddRefusesDuplicatesAndRefusedPasswords)
{
    Fixture f;
    f.facts.connected = true;
    // Account 2's name and password make the duplicates checked below.
    std::memcpy(f.db.Data() + 5696 + 32 * 2, "BOB", 3);
    std::memcpy(f.db.Data() + 5952 + 32 * 2, "1234", 4);
    f.db.Data()[5688 + 3] = 1;
    f.db.Data()[5624 + 3] = 1;
    // The model refuses 7093 and 8416 unless the A6 feature is on.
    AccountPageModel m(f.Make(4, 7), 1, 3, {"7093", "8416"});
    using R = AccountPageModel::AddResult;
    // Add needs a non-empty name, matching entries, and a password not on the refused list.
    EXPECT_FALSE(m.AddEnabled("ANN", "7093", "7093"));
    EXPECT_FALSE(m.AddEnabled("ANN", "5555", "5556"));
    EXPECT_FALSE(m.AddEnabled("", "5555", "5555"));
    EXPECT_TRUE(m.AddEnabled("ANN", "5555", "5555"));
    // Names are compared without letter case, so "bob" matches "BOB".
    EXPECT_EQ(m.Add("bob", "5555", "5555"), R::DuplicateName) << "letter case does not count";
    EXPECT_EQ(m.Add("ANN", "1234", "1234"), R::DuplicatePassword);
    EXPECT_EQ(m.Add("ANN", "7093", "7093"), R::Refused);
    EXPECT_EQ(m.StoredName(3), "");
    // The first three refusals wrote nothing, so account 3 is still free.
    EXPECT_EQ(m.Add("ANN", "5555", "5555"), R::Added);
    EXPECT_EQ(m.StoredName(3), "ANN");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.db.Data() + 5952 + 32 * 3)), "5555");

    // Deleting the name keeps password, enable flag and rights.
    auto names = m.PopupFor(AccountPageModel::ROW_NAME, false);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->items, (QStringList{"T5241", "T5242"}));
    // Choice 1 clears only the name bytes.
    EXPECT_EQ(m.ApplyListChoice(AccountPageModel::ROW_NAME, 1), AccountPageModel::NameAction::Deleted);
    EXPECT_EQ(m.StoredName(3), "");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.db.Data() + 5952 + 32 * 3)), "5555");
    EXPECT_EQ(f.At(5688 + 3), 1);
    EXPECT_EQ(f.At(5624 + 3), 1);

    // The recorder that takes any password (A6).
    f.facts.featureA6 = true;
    // With A6, both a refused password and another account's password are taken.
    AccountPageModel any(f.Make(4, 7), 1, 4, {"7093", "8416"});
    EXPECT_TRUE(any.AddEnabled("CAT", "7093", "7093"));
    EXPECT_EQ(any.Add("CAT", "1234", "1234"), R::Added);
}

// A0 offers Auto Log-out and A1 offers Archive Log. The archive tab moves right to 268 only when
// both extra tabs are offered.
TEST(AccountPageModel, TabsByFeatureFlagsAndTheArchivePassword)
{
    struct Case {
        bool a0, a1;
        const char* offered; // Account, Auto Log-out, Archive Log
        int archiveLeft;
    } cases[] = {{true, true, "111", 268}, {true, false, "101", 202}, {false, true, "110", 202}, {false, false, "100", 202}};
    for (const Case& c : cases) {
        Fixture f;
        f.facts.connected = true;
        f.facts.featureA0 = c.a0;
        f.facts.featureA1 = c.a1;
        // The Account tab is offered in every case.
        AccountPageModel m(f.Make(4, 8), 0, 0, {});
        const std::string got = {char('0' + m.TabOffered(0)), char('0' + m.TabOffered(1)), char('0' + m.TabOffered(2))};
        EXPECT_EQ(got, c.offered);
        // In the first case the archive tab sits at 268; in every other case it sits at 202.
        EXPECT_EQ(m.TabLeft(2), c.archiveLeft);
    }
    Fixture f;
    f.facts.connected = true;
    AccountPageModel m(f.Make(4, 8), 0, 0, {});
    // ChangeEnabled needs both entries to be equal.
    EXPECT_FALSE(AccountPageModel::ChangeEnabled("12", "13"));
    EXPECT_TRUE(AccountPageModel::ChangeEnabled("12", "12"));
    // The password is written as text at 6540 and read back up to its end.
    m.ChangeArchivePassword("98765432");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.db.Data() + 6540)), "98765432");
    // 5m instead of 15m on a recorder other than sub-products 5 and 6.
    EXPECT_EQ(m.AutoLogoutTexts()[1], "5m");
}

// ---------------------------------------------------------------------------
// Per-channel switches, misc options

TEST(SwitchRowsModel, WritesTheRecordersChannelsAndOnlyWhenAllowed)
{
    // Only a stored 1 reads as On. Set writes only channels below the recorder's count and returns
    // the ones it wrote.
    Fixture f;
    f.facts.connected = true;
    f.facts.channels = 4;
    f.db.Data()[4584 + 3] = 7;
    // The last argument allows writing.
    SwitchRowsModel m(f.Make(), 4584, true);
    EXPECT_FALSE(m.IsOn(3)) << "any value but 1 shows Off";
    // Channel 5 is past the 4 channels, so it is dropped and 4589 stays 0.
    EXPECT_EQ(m.Set({1, 3, 5}, true), (std::vector<int>{1, 3}));
    EXPECT_EQ(f.At(4584 + 5), 0);
    // Created without the right to write, the model writes nothing and returns an empty list.
    SwitchRowsModel locked(*f.host, 6616 + 16 * 2, false);
    EXPECT_TRUE(locked.Set({0}, true).empty());
    EXPECT_EQ(f.At(6616 + 32), 0);
}

TEST(EtcOptionsModel, RowsByProductFirmwareAndFlags)
{
    struct Case {
        bool connected;
        int subMajor, subMinor, major, minor;
        bool b1;
        const char* shown;  // rows 0-3
        int row3Place, bars;
    } cases[] = {
        {true, 5, 0, 5, 0, false, "1110", 3, 3},  {true, 5, 2, 5, 0, false, "1100", 3, 2},
        {true, 5, 0, 4, 9, false, "1100", 3, 2},  {true, 1, 0, 4, 6, true, "1100", 2, 2},
        {true, 1, 0, 4, 7, true, "1101", 2, 3},   {true, 1, 0, 5, 0, false, "1100", 2, 2},
        {true, 5, 0, 5, 0, true, "1111", 3, 4},   {false, 5, 0, 5, 0, true, "1100", 2, 2},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.facts.connected = c.connected;
        f.facts.subMajor = c.subMajor;
        f.facts.subMinor = c.subMinor;
        f.facts.sub52 = c.subMajor == 5 && c.subMinor == 2;
        f.facts.featureB1 = c.b1;
        // Rows 0 and 1 always show. Row 2 needs sub-product 5.0 with firmware 5.0. Row 3 needs a
        // connection and B1, and on sub-product 1 also firmware 4.7 or later.
        EtcOptionsModel m(f.Make(c.major, c.minor));
        const std::string got = {char('0' + m.RowShown(0)), char('0' + m.RowShown(1)), char('0' + m.RowShown(2)),
                                 char('0' + m.RowShown(3))};
        const std::string what = std::to_string(c.subMajor) + "." + std::to_string(c.subMinor) + " firmware "
                                 + std::to_string(c.major) + "." + std::to_string(c.minor);
        // The bar count equals the number of shown rows.
        EXPECT_EQ(got, c.shown) << what;
        // Row 3's place counts the shown rows before it: 2 when row 2 is hidden, 3 otherwise.
        if (m.RowShown(3)) {
            EXPECT_EQ(m.Place(3), c.row3Place) << what;
        }
        EXPECT_EQ(m.BarCount(), c.bars) << what;
    }
    Fixture f;
    // Byte 4519 is row 1's value, and 3 is past that row's choices.
    f.db.Data()[4519] = 3;
    EtcOptionsModel m(f.Make());
    EXPECT_EQ(m.Text(1), "") << "a value past the list";
    EXPECT_FALSE(m.PopupFor(1));
    // Choose returns false and writes nothing when the value is already stored.
    EXPECT_FALSE(m.Choose(0, 0)) << "the value already stored";
    EXPECT_TRUE(m.Choose(0, 1));
    EXPECT_EQ(f.At(4518), 1);
    // Row 2's second value joins two captions with a space.
    EXPECT_EQ(m.Values(2).value(1), "T5860 T5009");
}

// ---------------------------------------------------------------------------
// Time server

TEST(NtpPageModel, CityListOrderAndStripsByFirmware)
{
    // From firmware 4.2, 25 cities are offered, with city 24 placed at list position 11 so that
    // later entries move down one.
    Fixture f;
    NtpPageModel more(f.Make(4, 2));
    EXPECT_EQ(more.CityList().size(), 25);
    EXPECT_EQ(more.CityList()[11], "T5803");
    EXPECT_EQ(more.CityList()[12], "T5790");
    // List position 11 stores city 24.
    EXPECT_TRUE(more.ApplyListChoice(NtpPageModel::ROW_CITY, 11));
    EXPECT_EQ(f.At(4140), 24);
    // Position 12 stores city 11.
    EXPECT_TRUE(more.ApplyListChoice(NtpPageModel::ROW_CITY, 12));
    EXPECT_EQ(f.At(4140), 11);
    // A city's strip gives its bitmap id and left edge.
    EXPECT_EQ(more.StripOf(24)->bitmap, 1806u);
    EXPECT_EQ(more.StripOf(24)->left, 171);
    EXPECT_EQ(more.StripOf(11)->bitmap, 1807u);
    EXPECT_EQ(more.StripOf(5)->bitmap, 1787u);
    // City 0 has no strip, and position 25 is past the list.
    EXPECT_FALSE(more.StripOf(0));
    EXPECT_FALSE(more.ApplyListChoice(NtpPageModel::ROW_CITY, 25));

    Fixture g;
    // Firmware 4.1 has 24 cities in plain order, so position 11 stores 11 and its strip differs.
    NtpPageModel fewer(g.Make(4, 1));
    EXPECT_EQ(fewer.CityList().size(), 24);
    EXPECT_TRUE(fewer.ApplyListChoice(NtpPageModel::ROW_CITY, 11));
    EXPECT_EQ(g.At(4140), 11);
    EXPECT_EQ(fewer.StripOf(11)->bitmap, 1793u);
    // City 24 is missing on this firmware, so it has no name, no strip and no pop-up.
    EXPECT_EQ(fewer.CityName(24), "");
    EXPECT_FALSE(fewer.StripOf(24));
    g.db.Data()[4140] = 24;
    EXPECT_FALSE(fewer.PopupFor(NtpPageModel::ROW_CITY)) << "a city the firmware has not shows nothing";
}

// With byte 4144 at 1, the host name goes into 4184..4215. It is zero-terminated when shorter than
// 32, fills the field when exactly 32, and never reaches 4216.
TEST(NtpPageModel, HostNameFillsItsFieldAndNoMore)
{
    Fixture f;
    f.db.Data()[4144] = 1;
    f.db.Data()[4216] = 0xAB;
    NtpPageModel m(f.Make());
    // 32 characters fill the field without a terminator.
    const QString name32 = QString(32, QLatin1Char('h'));
    // HostName reads back all 32 bytes.
    m.SetHostName(name32);
    EXPECT_EQ(std::memcmp(f.db.Data() + 4184, name32.toLatin1().constData(), 32), 0);
    EXPECT_EQ(f.At(4216), 0xAB);
    EXPECT_EQ(m.HostName(), name32);
    // A 40-character name leaves 4216 untouched.
    m.SetHostName(QString(40, QLatin1Char('x')));
    EXPECT_EQ(f.At(4216), 0xAB);
    // The shorter name gets its terminator at 4184 + 7.
    m.SetHostName("ntp.lan");
    EXPECT_EQ(m.HostName(), "ntp.lan");
    EXPECT_EQ(f.At(4184 + 7), 0);

    // The built-in server's name is shown, never written.
    f.db.Data()[4144] = 0;
    // With 4144 at 0, SetHostName writes nothing and the stored name still shows.
    m.SetHostName("other");
    EXPECT_EQ(m.HostName(), "ntp.lan");
    // The address goes to 4180..4183 even while 4144 is 0.
    m.SetAddress({192, 168, 0, 9});
    EXPECT_EQ(f.At(4180), 192);
    EXPECT_EQ(f.At(4183), 9);
}
