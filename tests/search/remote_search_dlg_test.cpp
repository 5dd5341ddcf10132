// The remote search window over a fake connection: rights and transfers at
// opening, tabs and busy, the event request by recorder version, closing and
// the resume, the play mask, log kinds, ready handlers, rights changes and
// what closing frees.
#include "SearchFixture.h"

#include "search/BackupDateTimeDlg.h"

#include "platform/ListView.h"
#include "search/LogDetailDlg.h"
#include "search/SearchPages.h"

using namespace searchtest;
using platform::IDCANCEL;

namespace {

// The state of a disabled tab button. In the cases below, the selected tab reads 1 and an enabled,
// unselected tab reads 0.
constexpr int kTabDisabled = 3;

// Maps a tab index from 0 to 3 onto its menu slot, in the order Search, Backup, Log, Info. There
// is no range check, so callers pass only 0 to 3.
PageSlot MenuOfTab(int tab)
{
    const PageSlot menus[] = {PageSlot::SearchMenu, PageSlot::BackupMenu, PageSlot::LogMenu, PageSlot::InfoMenu};
    return menus[tab];
}

} // namespace

TEST(RemoteSearchDlg, RightsAndTransferChooseTabsAndFirstMenu)
{
    struct Case {
        const char* name;
        bool search, backup, transfer, resumeFromLog;
        int tabStates[4];  // Search, Backup, Log, Info
        int menuTab;       // -1: none, the window closes
        PageSlot firstPage;
    };
    // A resume from a log selects the Log tab and opens the All list. Backup rights alone disable
    // Search, Log and Info. A running transfer disables Backup, and with backup the only right, no
    // tab is left and the window closes as it opens.
    const Case cases[] = {
        {"both rights", true, true, false, false, {1, 0, 0, 0}, 0, PageSlot::SearchDateTime},
        {"both, after a playback from a log", true, true, false, true, {0, 0, 1, 0}, 2, PageSlot::LogAll},
        {"search only", true, false, false, false, {1, kTabDisabled, 0, 0}, 0, PageSlot::SearchDateTime},
        {"both while a backup runs", true, true, true, false, {1, kTabDisabled, 0, 0}, 0, PageSlot::SearchDateTime},
        {"backup only", false, true, false, false, {kTabDisabled, 1, kTabDisabled, kTabDisabled}, 1,
         PageSlot::BackupDateTime},
        {"backup only while a backup runs", false, true, true, false, {kTabDisabled, 0, kTabDisabled, kTabDisabled},
         -1, PageSlot::Count},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SearchRig rig;
        // Rights, the transfer flag and the resume are set on the client before Open, because
        // opening reads them to choose the tabs.
        rig.client.SetRights(k.search, k.backup);
        rig.client.m_bTransfer = k.transfer;
        if (k.resumeFromLog)
            rig.client.SetResume(ResumeFrom(1, 0));
        rig.Open();
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(rig.W().TabButton(t).GetState(), k.tabStates[t]) << "tab " << t;
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(rig.Menu(MenuOfTab(t)) != nullptr, t == k.menuTab) << "menu " << t;
        if (k.menuTab < 0) {
            EXPECT_FALSE(rig.W().isVisible()); // closed at once
            EXPECT_EQ(rig.OnlyPage(), nullptr);
        } else {
            EXPECT_TRUE(rig.W().isVisible());
            EXPECT_TRUE(rig.Shows(k.firstPage));
        }
        if (k.firstPage == PageSlot::LogAll) {
            // With a log resume, no LOG_INFO_REQ is sent; the All list uses the log the connection
            // kept.
            EXPECT_EQ(rig.Count(LOG_INFO_REQ), 0); // the log the connection kept
        }
    }
}

TEST(RemoteSearchDlg, BusyBlocksTabsAndRequestButtonsOnly)
{
    SearchRig rig;
    rig.Open();
    CSideMenu* search = rig.Menu(PageSlot::SearchMenu);
    ASSERT_NE(search, nullptr);
    // The calendar button sends PLAY_INFO_MONTH_REQ and stays busy until WM_PLAY_MONTH_READY
    // arrives.
    search->OnButton(CSearchMenuDlg::BTN_CALENDAR); // asks for the months
    ASSERT_TRUE(rig.W().IsBusy());
    EXPECT_EQ(rig.Count(PLAY_INFO_MONTH_REQ), 1);
    // While busy, pressing every Search button and calling both tab handlers sends nothing more,
    // opens no menu or page and leaves the Search tab selected.
    for (int k = 0; k < search->ButtonCount(); ++k)
        search->OnButton(k);
    rig.W().OnLogTab();
    rig.W().OnBackupTab();
    EXPECT_EQ(rig.Count(PLAY_INFO_MONTH_REQ), 1);
    EXPECT_EQ(rig.Count(EVENT_INFO_REQ), 0);
    EXPECT_EQ(rig.Menu(PageSlot::LogMenu), nullptr);
    EXPECT_EQ(rig.W().TabButton(0).GetState(), 1);
    EXPECT_EQ(rig.OnlyPage(), nullptr); // nothing opened meanwhile

    // The answer ends it: the calendar opens and the tabs work again.
    rig.Post(WM_PLAY_MONTH_READY);
    // Posting the month answer clears busy and opens the calendar that was asked for.
    EXPECT_FALSE(rig.W().IsBusy());
    EXPECT_TRUE(rig.Shows(PageSlot::SearchCalendar));

    // The Log menu's lists and the Info menu do not wait for an answer.
    rig.W().OnLogTab();
    // Opening the Log tab sends LOG_INFO_REQ and goes busy, yet the Power list still opens below,
    // because the Log buttons are not blocked while busy.
    ASSERT_TRUE(rig.W().IsBusy()); // the All list asked for the log
    CSideMenu* log = rig.Menu(PageSlot::LogMenu);
    log->OnButton(CLogMenuDlg::BTN_POWER);
    EXPECT_TRUE(rig.Shows(PageSlot::LogPower));
    log->OnButton(CLogMenuDlg::BTN_ALL);
    // Pressing All again under the outstanding request does not send a second LOG_INFO_REQ.
    EXPECT_EQ(rig.Count(LOG_INFO_REQ), 1);
    rig.Post(WM_LOG_READY);
    EXPECT_TRUE(rig.Shows(PageSlot::LogAll));
    rig.W().OnInfoTab();
    CSideMenu* info = rig.Menu(PageSlot::InfoMenu);
    info->OnButton(CInfoMenuDlg::BTN_STATUS);
    // The status request sets busy, but System still opens, and a second Status press sends no
    // second request.
    ASSERT_TRUE(rig.W().IsBusy()); // the status answer lands in the buffer too
    info->OnButton(CInfoMenuDlg::BTN_SYSTEM);
    EXPECT_TRUE(rig.Shows(PageSlot::SystemInfo));
    info->OnButton(CInfoMenuDlg::BTN_STATUS);
    EXPECT_EQ(rig.Count(STATUS_INFO_REQ), 1); // not a second request under the first answer
    rig.Post(WM_STATUS_INFO_READY);
    EXPECT_FALSE(rig.W().IsBusy());
    EXPECT_TRUE(rig.Shows(PageSlot::StatusInfo));
}

TEST(RemoteSearchDlg, EventButtonAsksOlderRecordersAndFiltersOnNewer)
{
    struct Case {
        std::uint8_t major, minor;
        bool filter;
    };
    // Versions 1.2 and 1.4 send EVENT_INFO_REQ and go busy. Versions 1.5, 2.0 and 2.9 open the
    // filter page instead, so 2.0 counts as newer despite its minor number of 0: the major number
    // decides first.
    const Case cases[] = {{1, 4, false}, {1, 2, false}, {1, 5, true}, {2, 0, true}, {2, 9, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.major) << "." << int(k.minor));
        // Both menus are checked. The Backup menu is reached through OnBackupTab before its event
        // button is pressed.
        for (PageSlot menuSlot : {PageSlot::SearchMenu, PageSlot::BackupMenu}) {
            SearchRig rig;
            rig.client.m_hello.product_major_ver = k.major;
            rig.client.m_hello.product_minor_ver = k.minor;
            rig.Open();
            if (menuSlot == PageSlot::BackupMenu)
                rig.W().OnBackupTab();
            rig.Menu(menuSlot)->OnButton(CSearchMenuDlg::BTN_EVENT);
            EXPECT_EQ(rig.Count(EVENT_INFO_REQ), k.filter ? 0 : 1);
            EXPECT_EQ(rig.W().IsBusy(), !k.filter);
            EXPECT_EQ(rig.Shows(PageSlot::EventFilter), k.filter);
            // Whatever asked, the answer opens the event list of the open menu.
            rig.Post(WM_EVENT_LIST_READY);
            // Even newer recorders, which sent no request, get the event list of the open menu
            // when the answer arrives.
            EXPECT_TRUE(rig.Shows(menuSlot == PageSlot::SearchMenu ? PageSlot::SearchEvent : PageSlot::BackupEvent));
            EXPECT_FALSE(rig.W().IsBusy());
            // Pressed again, the list is shown without a request.
            rig.Menu(menuSlot)->OnButton(CSearchMenuDlg::BTN_EVENT);
            // The count stays where it was, because the kept list is shown again without asking.
            EXPECT_EQ(rig.Count(EVENT_INFO_REQ), k.filter ? 0 : 1);
            EXPECT_FALSE(rig.W().IsBusy());
        }
    }
}

TEST(RemoteSearchDlg, CloseKeepsTheResumeOnlyWhileARemotePlaybackRuns)
{
    struct Case {
        const char* name;
        bool cancel, postedClose;
        int displayMode;
        bool resumeKept;
    };
    // Close and Cancel keep the resume only in display mode 2, while a posted WM_CLOSE keeps it
    // even in mode 1. Only Cancel sends CAPA_CAL_CANCEL, once.
    const Case cases[] = {
        {"Close, idle", false, false, 0, false},
        {"Close, live view", false, false, 1, false},
        {"Close, remote playback", false, false, 2, true},
        {"Close, local playback", false, false, 3, false},
        {"Cancel, live view", true, false, 1, false},
        {"Cancel, remote playback", true, false, 2, true},
        {"WM_CLOSE, live view", false, true, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SearchRig rig;
        rig.displayMode = k.displayMode;
        // Each case starts with a valid resume, so Resume().valid reads 0 only where closing
        // dropped it.
        rig.client.SetResume(ResumeFrom(0, SEARCH_PAGE_DATETIME));
        rig.Open();
        if (k.postedClose)
            rig.Post(platform::WM_CLOSE);
        else if (k.cancel)
            rig.W().OnCancelButton();
        else
            rig.W().OnCloseButton();
        EXPECT_FALSE(rig.W().isVisible());
        EXPECT_EQ(rig.client.Resume().valid, k.resumeKept ? 1 : 0);
        EXPECT_EQ(rig.Count(CAPA_CAL_CANCEL), k.cancel ? 1 : 0);
    }
}

TEST(RemoteSearchDlg, ClosingHandsOnTheChannelMaskAndFreesWhatItHeld)
{
    SearchRig rig;
    rig.client.m_hello.channel_num = 8;
    rig.Open();
    // With 8 channels, the mask starts with the low 8 bits set: 0xFF.
    EXPECT_EQ(rig.W().m_dwChannelMask, 0xFFu); // every channel of the recorder
    rig.W().m_dwChannelMask = 0x24;
    for (int i = 0; i < 3; ++i)
        rig.W().m_pLogRecords[i * 1000] = new LogRecord();
    rig.W().m_nLogRecords = 3;
    rig.W().SetSpanRecords(std::vector<DaySpanRecord>(4));
    ASSERT_EQ(rig.client.GetWindowSlot(SLOT_SEARCH), rig.window.get());

    rig.W().DestroyWindow();
    // Destroying copies the window's channel mask into the client's play mask.
    EXPECT_EQ(rig.client.m_dwPlayChannelMask.load(), 0x24u);
    EXPECT_EQ(rig.client.GetWindowSlot(SLOT_SEARCH), nullptr); // left the connection first
    for (LogRecord* r : rig.W().m_pLogRecords)
        EXPECT_EQ(r, nullptr);
    EXPECT_EQ(rig.W().m_nLogRecords, 0);
    EXPECT_EQ(rig.W().m_nSpanRecords, 0);
    // Slot windows are checked only after Pump, so their closing may still be queued when
    // DestroyWindow returns.
    Pump();
    for (int s = 0; s < kPageSlotCount; ++s)
        EXPECT_EQ(rig.W().SlotWindow(PageSlot(s)), nullptr);
}

TEST(RemoteSearchDlg, ChannelMaskStartsFromTheResumeOrEveryChannel)
{
    SearchRig rig;
    rig.client.m_hello.channel_num = 4;
    // The resume carries the channel mask 0x6, which wins over 0xF, the mask for every channel of
    // a 4-channel recorder.
    rig.client.SetResume(ResumeFrom(0, SEARCH_PAGE_DATETIME, 0, 0x6));
    rig.Open();
    EXPECT_EQ(rig.W().m_dwChannelMask, 0x6u);
    rig.W().OnBackupTab(); // a backup covers every channel (and forgets the resume)
    // Opening Backup resets the mask to every channel, 0xF, and drops the resume, so a later
    // Search menu cannot take 0x6 back.
    EXPECT_EQ(rig.W().m_dwChannelMask, 0xFu);
    rig.W().m_dwChannelMask = 0x1;
    rig.W().OnLogTab(); // the Log and Info tabs leave it
    rig.Post(WM_LOG_READY);
    rig.W().OnInfoTab();
    EXPECT_EQ(rig.W().m_dwChannelMask, 0x1u);
    rig.W().OnSearchTab(); // a new Search menu: every channel now the resume is gone
    EXPECT_EQ(rig.W().m_dwChannelMask, 0xFu);
}

TEST(RemoteSearchDlg, AnotherLogKindForgetsTheSelectedRow)
{
    SearchRig rig;
    rig.Open(); // the Search menu
    rig.W().OnLogTab();
    rig.Post(WM_LOG_READY);
    // The kinds are 0 for the All list, 4 for the Client list and 6 for the Archive list. A new
    // kind resets the selection to -1, while the same kind keeps it.
    EXPECT_EQ(rig.W().m_nLogKind, 0);
    rig.W().m_nLogSelection = 7;
    rig.W().OpenLogAllPage(); // the same kind: the row stays
    EXPECT_EQ(rig.W().m_nLogSelection, 7);
    rig.W().OpenLogClientPage();
    EXPECT_EQ(rig.W().m_nLogKind, 4);
    EXPECT_EQ(rig.W().m_nLogSelection, -1);
    rig.W().m_nLogSelection = 3;
    // The arguments are the origin, the record index and the sub-kind, read back below from the
    // detail page.
    rig.W().OpenLogDetailPage(4, 3, 9); // detail pages leave the bookkeeping alone
    EXPECT_EQ(rig.W().m_nLogKind, 4);
    EXPECT_EQ(rig.W().m_nLogSelection, 3);
    auto* detail = dynamic_cast<CRemoteLogDetailDlg*>(rig.OnlyPage());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Origin(), 4);
    EXPECT_EQ(detail->RecordIndex(), 3);
    EXPECT_EQ(detail->SubKind(), 9);
    rig.W().OpenLogArchivePage();
    EXPECT_EQ(rig.W().m_nLogKind, 6);
    EXPECT_EQ(rig.W().m_nLogSelection, -1);
    // Only the Log tab's first request was sent: switching between kinds reuses the log already
    // received.
    EXPECT_EQ(rig.Count(LOG_INFO_REQ), 1);
}

TEST(RemoteSearchDlg, DayAnswersOpenTheTimeBarOfTheCalendarsDay)
{
    SearchRig rig;
    rig.Open();
    MonthInfoRecord year{};
    year.SetYear(2024);
    // A single 2024 year record gives the calendar a month to pick a selected day from.
    rig.W().SetYearRecords({year});
    for (bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "backup" : "search");
        if (backup)
            rig.W().OnBackupTab();
        const PageSlot calendar = backup ? PageSlot::BackupCalendar : PageSlot::SearchCalendar;
        const PageSlot timeBar = backup ? PageSlot::BackupTimeBar : PageSlot::SearchTimeBar;
        rig.Menu(backup ? PageSlot::BackupMenu : PageSlot::SearchMenu)->OnButton(CSearchMenuDlg::BTN_CALENDAR);
        rig.Post(backup ? WM_TRANS_MONTH_READY : WM_PLAY_MONTH_READY);
        ASSERT_TRUE(rig.Shows(calendar));
        int year = 0, month = 0, day = 0;
        ASSERT_TRUE(rig.W().Page(calendar)->GetSelectedDay(&year, &month, &day));
        // No day request is sent here, so SetBusy(true) sets the busy state such a request would
        // leave before its answer is posted.
        rig.W().SetBusy(true); // the calendar's day request
        rig.Post(backup ? WM_TRANS_DAY_READY : WM_PLAY_DAY_READY);
        EXPECT_FALSE(rig.W().IsBusy());
        ASSERT_TRUE(rig.Shows(timeBar));
        int shown[3] = {};
        // The time bar must open on the calendar's selected day, not on today.
        ASSERT_TRUE(TimeBarDay(rig.OnlyPage(), &shown[0], &shown[1], &shown[2]));
        EXPECT_EQ(shown[0], year); // the calendar's day
        EXPECT_EQ(shown[1], month);
        EXPECT_EQ(shown[2], day);
        // Without its calendar a day answer opens nothing and ends the request.
        rig.W().SetBusy(true);
        rig.Post(backup ? WM_TRANS_DAY_READY : WM_PLAY_DAY_READY);
        EXPECT_FALSE(rig.W().IsBusy());
    }
}

TEST(RemoteSearchDlg, RightsChangesMoveTabsAndMenus)
{
    struct Case {
        const char* name;
        // The WPARAM of WM_RIGHTS_CHANGED, per the case names: 0 is both rights, 1 is backup only,
        // 2 is search only.
        int which;
        bool transfer;
        bool startOnBackup;
        int tabStates[4];
        int menuTab; // -1: the window closes
    };
    const Case cases[] = {
        {"both again", 0, false, false, {1, 0, 0, 0}, 0},
        {"backup only", 1, false, false, {kTabDisabled, 1, kTabDisabled, kTabDisabled}, 1},
        {"backup only while a backup runs", 1, true, false, {kTabDisabled, 0, kTabDisabled, kTabDisabled}, -1},
        {"search only, from the Search menu", 2, false, false, {1, kTabDisabled, 0, 0}, 0},
        {"search only, from the Backup menu", 2, false, true, {1, kTabDisabled, 0, 0}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SearchRig rig;
        rig.Open();
        if (k.startOnBackup)
            rig.W().OnBackupTab();
        // The transfer flag is set after Open, so it affects only how the rights change is
        // handled.
        rig.client.m_bTransfer = k.transfer;
        rig.Post(WM_RIGHTS_CHANGED, platform::WPARAM(k.which));
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(rig.W().TabButton(t).GetState(), k.tabStates[t]) << "tab " << t;
        EXPECT_EQ(rig.W().isVisible(), k.menuTab >= 0);
        if (k.menuTab >= 0) {
            EXPECT_NE(rig.Menu(MenuOfTab(k.menuTab)), nullptr);
        }
    }
    // Without a connection a rights change does nothing.
    SearchRig rig;
    rig.Open();
    // With the rig marked as not connected, the posted rights change is ignored: Search stays
    // selected and the window stays open.
    rig.connected = false;
    rig.Post(WM_RIGHTS_CHANGED, 1);
    EXPECT_EQ(rig.W().TabButton(0).GetState(), 1);
    EXPECT_TRUE(rig.W().isVisible());
}

TEST(RemoteSearchDlg, BackupSizeReachesTheOpenBackupPage)
{
    SearchRig rig;
    rig.Open();
    rig.W().OnBackupTab();
    ASSERT_TRUE(rig.Shows(PageSlot::BackupDateTime));
    // ShowBackupSize returns true and delivers through Pump. 2048 shows as "2 MByte", so the value
    // is divided by 1024 before display.
    EXPECT_TRUE(rig.W().ShowBackupSize(2048)); // as the receive thread calls it
    Pump();
    auto* page = dynamic_cast<CBackupDateTimeDlg*>(rig.OnlyPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SizeField().GetWindowText(), QStringLiteral("2 MByte"));
    // The channel page takes no size, yet the call still returns true and the channel page stays
    // shown.
    rig.W().OpenBackupChannelPage(); // no backup page open: nobody takes it
    EXPECT_TRUE(rig.W().ShowBackupSize(1024));
    Pump();
    EXPECT_TRUE(rig.Shows(PageSlot::BackupChannel));
}

TEST(RemoteSearchDlg, EveryPageSlotHasItsPage)
{
    SearchRig rig;
    rig.Open();
    // The expected template ids, in slot order from kFirstPage, are the ones each page table entry
    // must carry.
    const int expected[] = {224, 225, 226, 227, 981, 1005, 228, 229, 980, 1022, 1021, 232, 235, 237,
                            233, 236, 234, 238, 997, 1000, 1001, 239, 240};
    for (int s = int(kFirstPage); s <= int(kLastPage); ++s) {
        const PageSlot slot = PageSlot(s);
        const SearchPageEntry* e = FindSearchPage(slot);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->templateId, expected[s - int(kFirstPage)]);
        CSearchPage* page = rig.W().ShowPage(slot, SearchPageArgs{1, 2, 3});
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Slot(), slot);
        EXPECT_EQ(page->Template()->id, e->templateId);
        // Every page fills the same area, at 197,83 and 403 by 417.
        EXPECT_EQ(page->geometry(), QRect(197, 83, 403, 417));
        EXPECT_EQ(rig.OnlyPage(), page);
        // A page closed by its own WM_CLOSE must clear its slot after Pump, so the next slot
        // starts with an empty area.
        page->PostMessage(platform::WM_CLOSE); // a page that goes clears its own slot
        Pump();
        EXPECT_EQ(rig.W().Page(slot), nullptr);
    }
    // Menus and pickers have slots but no entries in the page table.
    EXPECT_EQ(FindSearchPage(PageSlot::LogMenu), nullptr);
    EXPECT_EQ(FindSearchPage(PageSlot::TimePicker), nullptr);
}

TEST(RemoteSearchDlg, ListViewsOfLogAndInfoPages)
{
    // A page whose first control is a list view, as the log and information pages have.
    static const platform::DialogTemplate tpl{232, 403, 417, platform::WS_CHILD, "",
                                              {{914, platform::ControlKind::ListView, 5, 5, 390, 380, 0, ""}}};
    // A CSearchPage built from the one-control template lets the list setup run on a list view
    // without a real log page.
    class ListPage : public CSearchPage {
    public:
        ListPage() : CSearchPage(&tpl, PageSlot::LogAll, 0) {}
    };
    SearchRig rig;
    rig.Open();
    auto* page = new ListPage();
    page->Create(rig.window.get());
    auto* list = qobject_cast<platform::ListView*>(page->GetDlgItems().front());
    ASSERT_NE(list, nullptr);
    // Seven columns are asked for but five are made. The widths apply in order, so column 3 gets
    // 100.
    rig.W().SetupLogListView(page, 7, 40, 60, 80, 100, 120); // at most five columns
    EXPECT_EQ(list->GetColumnCount(), 5);
    EXPECT_EQ(list->GetColumnWidth(3), 100);
    EXPECT_EQ(list->GetTextColor(), 0x783C3Cu);
    const unsigned styles = platform::LVS_EX_FLATSB | platform::LVS_EX_FULLROWSELECT | platform::LVS_EX_GRIDLINES;
    EXPECT_EQ(list->GetExtendedStyle() & styles, styles);

    // A cell for column 1 before any row exists adds nothing. Column 0 starts a row, and later
    // columns fill the last row.
    rig.W().AddLogListItem(page, 1, "no row yet"); // nothing to fill
    EXPECT_EQ(list->GetItemCount(), 0);
    rig.W().AddLogListItem(page, 0, "first");
    rig.W().AddLogListItem(page, 2, "cell");
    const std::string longText(300, 'x');
    // An info cell in column 0 starts the second row, and its 300-character text is cut to 127. A
    // null text in column 4 leaves the row count at 2.
    rig.W().AddInfoListItem(page, 0, longText.c_str());
    rig.W().AddInfoListItem(page, 4, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("first"));
    EXPECT_EQ(list->GetItemText(0, 2), QStringLiteral("cell"));
    EXPECT_EQ(list->GetItemText(1, 0).size(), 127); // a cell holds at most 127 characters
    page->DestroyWindow();
}

TEST(RemoteSearchDlg, BusyTextShowsInThePageAreaWhileARequestIsOutstanding)
{
    SearchRig rig;
    rig.Open();
    rig.W().CloseOtherPages(nullptr); // bare page area
    // Counts the pixels inside kPageArea that exactly match (0, 0xD7, 0xD7), the colour the busy
    // text is drawn in.
    auto busyPixels = [&] {
        const QImage shot = rig.W().grab().toImage();
        int n = 0;
        for (int y = CRemoteSearchDlg::kPageArea.top; y < CRemoteSearchDlg::kPageArea.bottom; ++y)
            for (int x = CRemoteSearchDlg::kPageArea.left; x < CRemoteSearchDlg::kPageArea.right; ++x)
                n += shot.pixelColor(x, y) == QColor(0, 0xD7, 0xD7);
        return n;
    };
    EXPECT_EQ(busyPixels(), 0);
    rig.W().SetBusy(true);
    EXPECT_GT(busyPixels(), 20);
    // Clearing m_bBusy directly, without SetBusy, still removes the text from the next grab, so
    // painting reads the flag each time.
    rig.W().m_bBusy = false; // as the receive thread clears it
    EXPECT_EQ(busyPixels(), 0);
}
