// Every page and side menu of the remote search window as it opens: each
// label and text button shown carries its text, shown whole in its place in
// the program's font (its narrow face allowed), never shortened.
#include "SearchFixture.h"
#include "support/ShownTexts.h"

#include <set>

using namespace searchtest;

// Each page opens in its own fresh rig, so no page or picker left from an earlier case can cover
// or crowd the texts checked for the next one.
TEST(SearchPageTexts, EveryPageAndMenuShowsItsTextsWhole)
{
    struct Case {
        PageSlot slot;
        SearchPageArgs args;
        // The set of controls allowed an empty caption is passed straight to CheckTexts. Every
        // case here passes it empty, so every captioned control on every page must show its text.
        std::set<int> textless; // captions that may be empty
    };
    const std::tm now = Today();
    // The time bar pages take the day before today. The year is tm_year plus 1900, and the month
    // is tm_mon as it stands, zero-based. On 5 March 2024 this gives {2024, 2, 4}.
    const SearchPageArgs day{now.tm_year + 1900, now.tm_mon, now.tm_mday - 1};
    const Case cases[] = {
        {PageSlot::SearchDateTime, {}, {}},
        {PageSlot::SearchEvent, {}, {}},
        {PageSlot::SearchCalendar, {}, {}},
        {PageSlot::SearchTimeBar, day, {}},
        {PageSlot::SearchChannel, {}, {}},
        {PageSlot::EventFilter, {}, {}},
        {PageSlot::BackupDateTime, {}, {}},
        {PageSlot::BackupEvent, {}, {}},
        {PageSlot::BackupChannel, {}, {}},
        {PageSlot::BackupCalendar, {}, {}},
        {PageSlot::BackupTimeBar, day, {}},
        {PageSlot::LogAll, {}, {}},
        {PageSlot::LogPower, {}, {}},
        {PageSlot::LogRecord, {}, {}},
        {PageSlot::LogOperation, {}, {}},
        {PageSlot::LogClient, {}, {}},
        {PageSlot::LogEvent, {}, {}},
        {PageSlot::LogArchive, {}, {}},
        {PageSlot::SystemInfo, {}, {}},
        {PageSlot::StatusInfo, {}, {}},
    };
    for (const Case& c : cases) {
        // The trace labels each failure with the slot's number, since the same checks run for all
        // twenty pages.
        SCOPED_TRACE(int(c.slot));
        SearchRig rig;
        rig.Open();
        CSearchPage* page = rig.W().ShowPage(c.slot, c.args);
        Pump();
        // The pointer comes from ShowPage before Pump. It is checked after Pump, once the page's
        // pending messages have run.
        ASSERT_NE(page, nullptr);
        shown::CheckTexts(*page, c.textless);
    }
    // A tab is pressed the way a button click arrives. The message is WM_COMMAND with the control
    // id IDC_SEARCH_TAB plus the tab in the low word and BN_CLICKED in the high word, so tab 2
    // sends IDC_SEARCH_TAB+2.
    for (int tab = 0; tab < CRemoteSearchDlg::TAB_COUNT; ++tab) {
        SCOPED_TRACE(tab);
        SearchRig rig;
        rig.Open();
        rig.W().SendMessage(platform::WM_COMMAND,
                            platform::MAKELONG(std::uint16_t(CRemoteSearchDlg::IDC_SEARCH_TAB + tab),
                                               platform::BN_CLICKED));
        Pump();
        // The menu slot is found by offset from SearchMenu. This relies on the menu slots
        // following one another in PageSlot in the same order as the tabs.
        CSideMenu* menu = rig.Menu(PageSlot(int(PageSlot::SearchMenu) + tab));
        ASSERT_NE(menu, nullptr);
        shown::CheckTexts(*menu, {});
        // Beyond the menu's own controls, every text the whole window shows after the click must
        // fit.
        for (const shown::Shown& s : shown::ShownTexts(rig.W())) {
            EXPECT_TRUE(s.fits) << shown::Describe(s);
        }
    }
}
