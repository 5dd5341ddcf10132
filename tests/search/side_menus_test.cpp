// The side menus: the page a remote playback was started from reopened from
// the kept answers without a request, the menus that drop a resume that is not
// theirs, the archive check and the Log menu's Archive button.
#include "SearchFixture.h"

#include <ctime>

using namespace searchtest;

namespace {

// Kept answer copies of a playback started from the time bar or event list.
void KeepAnswers(FakeClient& c, int years, int spans)
{
    // Builds one year record per year from 2023 upward and default span records. It sets them as
    // the last answer under the client's lock, then keeps them as resume copies.
    std::vector<MonthInfoRecord> y(static_cast<std::size_t>(years));
    for (int i = 0; i < years; ++i)
        y[std::size_t(i)].SetYear(std::uint32_t(2023 + i));
    std::vector<DaySpanRecord> s(static_cast<std::size_t>(spans));
    std::lock_guard<std::mutex> lock(c.m_answerLock);
    c.m_answerCopies.ReplaceLastYearRecords(y.data(), years);
    c.m_answerCopies.ReplaceLastSpanRecords(s.data(), spans);
    c.m_answerCopies.KeepResumeCopies();
}

int KeptResumeSpans(FakeClient& c)
{
    std::lock_guard<std::mutex> lock(c.m_answerLock);
    return c.m_answerCopies.m_nResumeSpanRecords;
}

// Fills the client's kept-log array with n new records under the same lock, so n must fit that
// array.
void KeepLogs(FakeClient& c, int n)
{
    std::lock_guard<std::mutex> lock(c.m_answerLock);
    for (int i = 0; i < n; ++i)
        c.m_pKeptLogRecords[i] = new LogRecord();
    c.m_nKeptLogRecords = n;
}

int KeptLogs(FakeClient& c)
{
    std::lock_guard<std::mutex> lock(c.m_answerLock);
    return c.m_nKeptLogRecords;
}

// 29 February 2024, 13:05:09 universal time.
constexpr std::uint32_t kPlayStart = 1709211909;

} // namespace

TEST(SideMenus, AResumeReopensItsPageFromTheKeptAnswers)
{
    struct Case {
        const char* name;
        SearchResumeState resume;
        PageSlot menu;
        int button;
        PageSlot page;
        int spans, years; // the window's records after opening (-1: not looked at)
    };
    // Each resume must reopen its page and highlight its menu button without a request. The
    // date-and-time page loads no records, so its counts are 0. The time bar keeps two years and
    // three spans.
    const Case cases[] = {
        {"event list", ResumeFrom(0, SEARCH_PAGE_EVENTS), PageSlot::SearchMenu, CSearchMenuDlg::BTN_EVENT,
         PageSlot::SearchEvent, 3, 0},
        {"time bar", ResumeFrom(0, SEARCH_PAGE_TIMEBAR, kPlayStart), PageSlot::SearchMenu,
         CSearchMenuDlg::BTN_CALENDAR, PageSlot::SearchTimeBar, 3, 2},
        {"date and time", ResumeFrom(0, SEARCH_PAGE_DATETIME), PageSlot::SearchMenu, CSearchMenuDlg::BTN_DATETIME,
         PageSlot::SearchDateTime, 0, 0},
        {"All log", ResumeFrom(1, 0), PageSlot::LogMenu, CLogMenuDlg::BTN_ALL, PageSlot::LogAll, -1, -1},
        {"Event log", ResumeFrom(1, 1), PageSlot::LogMenu, CLogMenuDlg::BTN_EVENT, PageSlot::LogEvent, -1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SearchRig rig;
        KeepAnswers(rig.client, 2, 3);
        KeepLogs(rig.client, 2);
        rig.client.SetResume(k.resume);
        rig.Open();
        CSideMenu* menu = rig.Menu(k.menu);
        ASSERT_NE(menu, nullptr);
        for (int b = 0; b < menu->ButtonCount(); ++b)
            EXPECT_EQ(menu->Button(b).GetState(), b == k.button ? 1 : 0) << "button " << b;
        EXPECT_TRUE(rig.Shows(k.page));
        EXPECT_TRUE(rig.sent.empty()); // nothing asked of the recorder
        EXPECT_FALSE(rig.W().IsBusy());
        if (k.spans >= 0) {
            EXPECT_EQ(rig.W().m_nSpanRecords, k.spans);
            EXPECT_EQ(rig.W().m_nYearRecords, k.years);
        }
        if (k.page == PageSlot::SearchTimeBar) { // the playback's day, read as universal time
            int day[3] = {};
            // TimeBarDay gives a zero-based month and day, so 29 February 2024 reads as 2024, 1,
            // 28.
            ASSERT_TRUE(TimeBarDay(rig.OnlyPage(), &day[0], &day[1], &day[2]));
            EXPECT_EQ(day[0], 2024);
            EXPECT_EQ(day[1], 1);
            EXPECT_EQ(day[2], 28);
        }
        // A resume that was used stays until the window's Close.
        EXPECT_EQ(rig.client.Resume().valid, 1);
        EXPECT_EQ(KeptResumeSpans(rig.client), 3);
        EXPECT_EQ(KeptLogs(rig.client), 2);
    }
}

TEST(SideMenus, MenusDropAResumeThatIsNotTheirs)
{
    struct Case {
        const char* name;
        SearchResumeState resume;
        int tab; // pressed after opening
        bool copiesDropped, logsDropped;
        int request; // sent by the menu's first page, 0: none
    };
    // Backup and Info only drop the resume. Log also drops the kept logs and asks for fresh ones.
    // Search also drops the kept answer copies.
    const Case cases[] = {
        {"Backup drops a search resume", ResumeFrom(0, SEARCH_PAGE_EVENTS), CRemoteSearchDlg::TAB_BACKUP, false, false, 0},
        {"Info drops a log resume", ResumeFrom(1, 1), CRemoteSearchDlg::TAB_INFO, false, false, 0},
        {"Log drops a search resume and the kept log", ResumeFrom(0, SEARCH_PAGE_TIMEBAR),
         CRemoteSearchDlg::TAB_LOG, false, true, LOG_INFO_REQ},
        {"Search drops a log resume and the kept answers", ResumeFrom(1, 0), CRemoteSearchDlg::TAB_SEARCH, true, false,
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SearchRig rig;
        KeepAnswers(rig.client, 1, 3);
        KeepLogs(rig.client, 4);
        rig.client.SetResume(k.resume);
        rig.Open();
        // The list is cleared so that only the tab's own request is counted.
        rig.sent.clear();
        switch (k.tab) {
        case CRemoteSearchDlg::TAB_SEARCH: rig.W().OnSearchTab(); break;
        case CRemoteSearchDlg::TAB_BACKUP: rig.W().OnBackupTab(); break;
        case CRemoteSearchDlg::TAB_LOG: rig.W().OnLogTab(); break;
        default: rig.W().OnInfoTab(); break;
        }
        EXPECT_EQ(rig.client.Resume().valid, 0);
        EXPECT_EQ(KeptResumeSpans(rig.client), k.copiesDropped ? 0 : 3);
        EXPECT_EQ(KeptLogs(rig.client), k.logsDropped ? 0 : 4);
        EXPECT_EQ(rig.sent, k.request ? std::vector<int>{k.request} : std::vector<int>{});
    }
}

TEST(SideMenus, AButtonOfAnotherPageForgetsTheResumeAndAsks)
{
    SearchRig rig;
    KeepAnswers(rig.client, 1, 3);
    rig.client.SetResume(ResumeFrom(0, SEARCH_PAGE_TIMEBAR, kPlayStart));
    rig.Open();
    ASSERT_TRUE(rig.Shows(PageSlot::SearchTimeBar));
    // Pressing Event while the time bar's resume is shown drops the resume and its kept spans. It
    // then asks for event info and waits busy.
    rig.Menu(PageSlot::SearchMenu)->OnButton(CSearchMenuDlg::BTN_EVENT);
    EXPECT_EQ(rig.client.Resume().valid, 0);
    EXPECT_EQ(KeptResumeSpans(rig.client), 0);
    EXPECT_EQ(rig.sent, std::vector<int>{EVENT_INFO_REQ});
    EXPECT_TRUE(rig.W().IsBusy());
}

TEST(SideMenus, WithoutAConnectionARequestButtonStaysBusy)
{
    SearchRig rig;
    // Without a connection no menu opens at first. The Search tab creates the menu but no page.
    rig.connected = false;
    rig.Open();
    EXPECT_EQ(rig.Menu(PageSlot::SearchMenu), nullptr); // no first menu without a connection
    rig.W().OnSearchTab();
    CSideMenu* menu = rig.Menu(PageSlot::SearchMenu);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(rig.OnlyPage(), nullptr);
    // The press still marks the window busy and keeps the button pressed, but nothing is sent.
    menu->OnButton(CSearchMenuDlg::BTN_EVENT);
    EXPECT_TRUE(rig.W().IsBusy());
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_EQ(menu->Button(CSearchMenuDlg::BTN_EVENT).GetState(), 1);
}

TEST(SideMenus, ArchiveLogAsksTheFirstAccountForTheArchivePassword)
{
    struct Case {
        const char* name;
        int account;
        bool featureA0;
        QString typed;
        int result;
        bool loseSearchRight; // while the prompt is open
        bool loseBothRights;
        int prompts;
        bool opens;
        bool closes;
    };
    // Only account 0 is prompted, and only the exact text "arch1ve" opens the archive; a longer
    // text is refused. Cancel, or losing the search right while the prompt is open, leaves the
    // page as it was. Losing both rights closes the window. Other accounts open without a prompt,
    // and without feature A0 the button is hidden and does nothing.
    const Case cases[] = {
        {"first account, right password", 0, true, QStringLiteral("arch1ve"), platform::IDOK, false, false, 1, true, false},
        {"first account, wrong password", 0, true, QStringLiteral("archive"), platform::IDOK, false, false, 1, false, false},
        {"first account, longer text", 0, true, QStringLiteral("arch1ve!x"), platform::IDOK, false, false, 1, false,
         false},
        {"first account, Cancel", 0, true, QStringLiteral("arch1ve"), platform::IDCANCEL, false, false, 1, false,
         false},
        {"first account, search right lost", 0, true, QStringLiteral("arch1ve"), platform::IDOK, true, false, 1, false,
         false},
        {"first account, every right lost", 0, true, QStringLiteral("arch1ve"), platform::IDOK, false, true, 1, false,
         true},
        {"another account", 3, true, QString(), platform::IDOK, false, false, 0, true, false},
        {"no archive log", 0, false, QStringLiteral("arch1ve"), platform::IDOK, false, false, 0, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SearchRig rig;
        rig.client.SetRights(true, true, k.account);
        rig.client.m_bFeatureA0 = k.featureA0;
        rig.client.SetArchivePassword("arch1ve");
        rig.client.SetResume(ResumeFrom(1, 1)); // opens on the Event log, without a request
        rig.typed = k.typed;
        rig.promptResult = k.result;
        // The callback runs while the prompt is open and takes away the search right, and also the
        // second right when loseBothRights is set.
        if (k.loseSearchRight || k.loseBothRights)
            rig.duringPrompt = [&rig, &k] { rig.client.SetRights(false, !k.loseBothRights, k.account); };
        rig.Open();
        CSideMenu* log = rig.Menu(PageSlot::LogMenu);
        ASSERT_NE(log, nullptr);
        ASSERT_TRUE(rig.Shows(PageSlot::LogEvent));
        EXPECT_EQ(log->Button(CLogMenuDlg::BTN_ARCHIVE).isVisibleTo(log), k.featureA0);
        log->OnButton(CLogMenuDlg::BTN_ARCHIVE);
        Pump();
        EXPECT_EQ(rig.prompts, k.prompts);
        EXPECT_EQ(rig.Shows(PageSlot::LogArchive), k.opens);
        EXPECT_EQ(log->Button(CLogMenuDlg::BTN_ARCHIVE).GetState(), k.opens ? 1 : 0);
        if (!k.opens && !k.closes) {
            EXPECT_TRUE(rig.Shows(PageSlot::LogEvent)); // the page stays as it was
        }
        EXPECT_EQ(!rig.W().isVisible(), k.closes);
        // The prompt is removed once the button's handling is over, whatever the outcome.
        EXPECT_EQ(rig.W().ArchivePrompt(), nullptr);
    }
}
