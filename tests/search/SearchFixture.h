#pragma once
// The remote search window over a fake connection: a connection object that
// never connects, whose login reply, rights, resume state and kept answers a
// test sets, and a window whose requests are recorded instead of sent. The
// window runs modeless, so a test drives it directly and pumps the events it
// posts to itself.
#include "net/NetClient.h"
#include "platform/Message.h"
#include "search/LogPageHost.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPage.h"
#include "search/SideMenus.h"
#include "search/StandInPage.h"
#include "search/TimeBarPage.h"
#include "ui/FileNameDlg.h"
#include "ui/PasswordDlg.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace searchtest {

class NullTarget : public platform::MessageTarget {
public:
    void PostMessage(unsigned, platform::WPARAM, platform::LPARAM) override {}
    platform::LRESULT SendMessage(unsigned, platform::WPARAM, platform::LPARAM) override { return 0; }
};

class FakeClient : public CNetClient {
public:
    FakeClient() : CNetClient(&m_owner, nullptr)
    {
        m_hello.channel_num = 16;
        m_hello.product_major_ver = 1;
        m_hello.product_minor_ver = 2;
        m_bLoggedIn = true;
        SetRights(true, true);
    }
    // Ended while the target of its notices still exists.
    ~FakeClient() override { DestroyWindow(); }
    void SetRights(bool search, bool backup, int account = 0)
    {
        std::lock_guard<std::mutex> lock(m_recordLock);
        std::memset(&m_rightChange, 0, sizeof m_rightChange);
        m_rightChange.right[ACCOUNT_RIGHT_SEARCH][account] = search;
        m_rightChange.right[ACCOUNT_RIGHT_BACKUP][account] = backup;
        m_nAccount = account;
    }
    void SetArchivePassword(const char* text)
    {
        std::lock_guard<std::mutex> lock(m_recordLock);
        std::memset(m_szArchivePass, 0, sizeof m_szArchivePass);
        std::strncpy(m_szArchivePass, text, 8);
    }
    void SetResume(const SearchResumeState& state)
    {
        std::lock_guard<std::mutex> lock(m_answerLock);
        m_searchResume = state;
    }
    SearchResumeState Resume()
    {
        std::lock_guard<std::mutex> lock(m_answerLock);
        return m_searchResume;
    }

private:
    NullTarget m_owner;
};

// A backup writer that takes every frame and keeps none.
class NullWriter : public MediaConsumer {
public:
    bool Feed(std::unique_ptr<MediaRecord>) override { return true; }
    int GetQueueCount() const override { return WorkQueue::kFixedEntries; }
    bool IsDiscarding() const override { return false; }
    void SetDiscard(bool) override {}
    void StopAndWait() override {}
};

// The PC's date today, local time.
inline std::tm Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

// Handles what is posted, and what handling it posts in turn.
inline void Pump()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline SearchResumeState ResumeFrom(std::uint8_t fromLog, std::uint8_t page, std::uint32_t start = 0,
                                    std::uint32_t mask = 0x5)
{
    SearchResumeState s{};
    s.valid = 1;
    s.fromLog = fromLog;
    if (fromLog)
        s.logPage = page;
    else
        s.searchPage = page;
    s.startTime = start;
    s.channelMask = mask;
    return s;
}

// The day a time-bar page shows (year, month 0-11, day 0-30), whether it is
// the page itself or a stand-in opened with the day's values.
inline bool TimeBarDay(CSearchPage* page, int* year, int* month, int* day)
{
    if (auto* bar = dynamic_cast<CTimeBarPage*>(page)) {
        *year = bar->Year();
        *month = bar->Month();
        *day = bar->Day();
        return true;
    }
    if (auto* standIn = dynamic_cast<CStandInPage*>(page)) {
        *year = standIn->Args().a;
        *month = standIn->Args().b;
        *day = standIn->Args().c;
        return true;
    }
    return false;
}

// One window over one fake connection.
struct SearchRig {
    SearchRig() = default;
    ~SearchRig() { Close(); }

    void Open()
    {
        RemoteSearchEnv env;
        env.client = [this] { return connected ? &client : nullptr; };
        env.displayMode = [this] { return displayMode; };
        env.send = [this](int id, const void* payload, int length) {
            sent.push_back(id);
            const auto* p = static_cast<const std::uint8_t*>(payload);
            payloads.emplace_back(p, p + (payload ? length : 0));
            return true;
        };
        env.logHost = logHost;
        env.diskSpace = [this](int* freeMB, int* totalMB) {
            if (diskFreeMB < 0)
                return false;
            *freeMB = diskFreeMB;
            *totalMB = diskFreeMB * 2;
            return true;
        };
        env.runFileNamePrompt = [this](CFileNameDlg& prompt) {
            ++fileNamePrompts;
            prompt.m_strFileName = fileName;
            if (duringPrompt)
                duringPrompt();
            return platform::IDOK;
        };
        env.makeBackupWriter = [this](std::int32_t totalKB, const std::string& baseName) {
            writers.push_back({totalKB, baseName});
            return std::shared_ptr<MediaConsumer>(std::make_shared<NullWriter>());
        };
        env.runPrompt = [this](CPasswordDlg& prompt) {
            ++prompts;
            prompt.m_strPassword = typed;
            if (duringPrompt)
                duringPrompt();
            return promptResult;
        };
        window = std::make_unique<CRemoteSearchDlg>(nullptr, std::move(env), 255);
        if (connected)
            client.SetWindowSlot(SLOT_SEARCH, window.get());
        window->Create(nullptr);
        window->ShowWindow(platform::SW_SHOW);
        Pump();
    }
    void Close()
    {
        if (window && window->IsCreated())
            window->DestroyWindow();
        Pump();
        client.SetWindowSlot(SLOT_SEARCH, nullptr);
        window.reset();
    }
    CRemoteSearchDlg& W() { return *window; }
    // The side menu that is open, if any.
    CSideMenu* Menu(PageSlot slot) { return static_cast<CSideMenu*>(window->SlotWindow(slot)); }
    // The one page that is open (null when none or more than one).
    CSearchPage* OnlyPage()
    {
        CSearchPage* found = nullptr;
        for (int s = int(kFirstPage); s <= int(kLastPage); ++s)
            if (CSearchPage* p = window->Page(PageSlot(s))) {
                if (found)
                    return nullptr;
                found = p;
            }
        return found;
    }
    bool Shows(PageSlot slot)
    {
        CSearchPage* p = OnlyPage();
        return p && p->Slot() == slot && p->isVisible();
    }
    int Count(int id) const { return int(std::count(sent.begin(), sent.end(), id)); }
    // Puts an answer into the window's buffer as the connection does (for the
    // request the window made, or for one it is given here).
    void Answer(const std::uint8_t* bytes, std::size_t n)
    {
        if (!window->IsAnswerAwaited())
            window->BeginRequest();
        window->AppendAnswer(bytes, n);
        window->EndAnswer(true);
    }
    void Answer(const std::vector<std::uint8_t>& bytes) { Answer(bytes.data(), bytes.size()); }
    // The bytes of the answer the window holds.
    std::size_t AnswerLength() const
    {
        return window->ReadAnswer([](const std::uint8_t*, std::size_t length) { return length; });
    }
    // Posts a message to the window as the connection does, and handles it.
    void Post(unsigned msg, platform::WPARAM w = 0)
    {
        window->PostMessage(msg, w);
        Pump();
    }

    FakeClient client;
    bool connected = true;
    int displayMode = 1;
    std::vector<int> sent;
    std::vector<std::vector<std::uint8_t>> payloads;
    QString typed;
    int promptResult = platform::IDOK;
    int prompts = 0;
    // The backup pages: the download drive's free megabytes (-1: it cannot be
    // asked), the name typed into the file-name prompt, and the writers made.
    int diskFreeMB = 100000;
    QString fileName;
    int fileNamePrompts = 0;
    struct Writer {
        std::int32_t totalKB;
        std::string baseName;
    };
    std::vector<Writer> writers;
    std::function<void()> duringPrompt; // what happens while the prompt is open
    std::shared_ptr<LogPageHost> logHost; // what the log pages take from the main window
    std::unique_ptr<CRemoteSearchDlg> window;
};

// The page shown in `slot`, when it is a `Page`.
template <class Page>
Page* Shown(SearchRig& rig, PageSlot slot)
{
    return dynamic_cast<Page*>(rig.W().Page(slot));
}

} // namespace searchtest
