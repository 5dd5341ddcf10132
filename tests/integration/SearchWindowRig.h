#pragma once
// A real remote search window (opened and closed at will) over a real
// connection logged in to the recorder emulator.
#include "NetFixture.h"

#include "search/RemoteSearchDlg.h"

#include <QCoreApplication>

#include <memory>

namespace nettest {

struct SearchWindowRig : Rig {
    explicit SearchWindowRig(emu::EmulatorConfig config = NoMedia()) : Rig(config) { ok = started && ConnectAndLogin(); }
    ~SearchWindowRig() { CloseWindow(); }

    // The window in the connection's search slot, created and shown.
    void OpenWindow()
    {
        RemoteSearchEnv env;
        env.client = [this] { return client.get(); };
        window = std::make_unique<CRemoteSearchDlg>(nullptr, std::move(env), 255);
        client->SetWindowSlot(SLOT_SEARCH, window.get());
        window->Create(nullptr);
        window->ShowWindow(platform::SW_SHOW);
    }
    // The window destroyed (it leaves the connection's slot itself) and freed.
    void CloseWindow()
    {
        if (!window)
            return;
        if (window->IsCreated())
            window->DestroyWindow();
        // A window that was never created never left the slot.
        if (client->GetWindowSlot(SLOT_SEARCH) == static_cast<platform::MessageTarget*>(window.get()))
            client->SetWindowSlot(SLOT_SEARCH, nullptr);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<CRemoteSearchDlg> window;
    bool ok = false;
};

} // namespace nettest
