#pragma once
// The message catalogue's fixture: fakes of the windows the connection feeds
// (remote search, remote setup with its daylight-saving page, firmware window),
// each recording what was posted to it, and a logged-in rig that holds them.
#include "NetFixture.h"
#include "net/NetWindows.h"

#include <functional>

namespace nettest {

// A message target that keeps what it was sent.
class FakeTarget : public FakeOwner {
public:
    int Count(unsigned msg) const
    {
        std::lock_guard<std::mutex> lock(m);
        return int(std::count_if(posted.begin(), posted.end(), [&](const Posted& p) { return p.msg == msg; }));
    }
    bool Wait(unsigned msg, int count = 1) const
    {
        return WaitUntil([&] { return Count(msg) >= count; });
    }
    // First parameter of the last such message (-1 when none came).
    std::int64_t LastW(unsigned msg) const
    {
        std::lock_guard<std::mutex> lock(m);
        for (auto it = posted.rbegin(); it != posted.rend(); ++it)
            if (it->msg == msg)
                return std::int64_t(it->w);
        return -1;
    }
};

constexpr unsigned kWmClose = 0x0010;

class FakeSearchWindow : public FakeTarget, public RemoteSearchWindow {
public:
    platform::MessageTarget* SearchTarget() override { return this; }
    bool ShowBackupSize(std::uint32_t sizeKB) override
    {
        backupSize = sizeKB;
        return true;
    }
    void ClosePasswordPrompt() override { ++promptsClosed; }
    // As the window does before each request.
    void BeginRequest()
    {
        RemoteSearchWindow::BeginRequest();
        m_bBusy = true;
    }
    // The bytes of the finished answer the window holds (0 while one is awaited).
    std::size_t AnswerLength() const
    {
        return ReadAnswer([](const std::uint8_t*, std::size_t length) { return length; });
    }
    std::atomic<std::int64_t> backupSize{-1};
    std::atomic<int> promptsClosed{0};
};

class FakeSetupWindow : public FakeTarget, public RemoteSetupWindow {
public:
    platform::MessageTarget* GetDstPage() override { return dstOpen ? &dstPage : nullptr; }
    FakeTarget dstPage;
    bool dstOpen = true;
};

// Round trips through the emulator's serving thread: everything the client
// sent before, and every answer to it, has been handled when this returns.
// Two of them: what the client sends while it handles a message that came
// before the first trip's answer (TRANS_OFF_REQ when a rights change stops a
// transfer) may leave after the first trip's request, so only the second
// trip's answer comes after the emulator has taken it.
inline bool Sync(Rig& rig)
{
    auto count = [&] {
        int n = 0;
        for (const Posted& p : rig.owner.All())
            n += p.msg == WM_AUDIO_LISTEN_ACK;
        return n;
    };
    for (int trip = 0; trip < 2; ++trip) {
        const int before = count();
        rig.client->AudioListen();
        if (!WaitUntil([&] { return count() > before; }))
            return false;
    }
    return true;
}

// A rig logged in, with fake windows in the search, setup and firmware slots.
struct CatalogueRig : Rig {
    explicit CatalogueRig(emu::EmulatorConfig config = NoMedia()) : Rig(config)
    {
        ok = started && ConnectAndLogin();
        client->SetWindowSlot(SLOT_SEARCH, &search);
        client->SetWindowSlot(SLOT_SETUP, &setup);
        client->SetWindowSlot(SLOT_FIRMWARE, &firmware);
    }
    ~CatalogueRig()
    {
        if (client) {
            client->SetWindowSlot(SLOT_SEARCH, nullptr);
            client->SetWindowSlot(SLOT_SETUP, nullptr);
            client->SetWindowSlot(SLOT_FIRMWARE, nullptr);
        }
    }
    void Send(int id, std::vector<std::uint8_t> payload = {})
    {
        client->SendById(id, payload.data(), std::int32_t(payload.size()));
    }
    FakeSearchWindow search;
    FakeSetupWindow setup;
    FakeTarget firmware;
    bool ok = false;
};

inline std::vector<std::uint8_t> Be32(std::initializer_list<std::uint32_t> words)
{
    std::vector<std::uint8_t> out(4 * words.size());
    std::size_t at = 0;
    for (std::uint32_t w : words) {
        WriteBe32(out.data() + at, w);
        at += 4;
    }
    return out;
}

} // namespace nettest
