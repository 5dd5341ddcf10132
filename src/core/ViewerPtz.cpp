// CViewerDlg and the PTZ windows: the Pan and Zoom commands, the panel's and
// keypad's reports turned into the connection's PTZ requests, and the windows
// the connection asks the main window to make (panel, keypad, dome menu).
//
// The connection may call the hooks from its receive thread (PTZ_CHANNEL_ACK,
// a live view stopped by a playback): those only queue their work to the UI
// thread, which then acts only on a window that still stands.
#include "core/ViewerDlg.h"

#include "net/NetClient.h"
#include "net/SetupDbRecord.h"
#include "tools/DomeMenuDlg.h"
#include "tools/PtzKeypadDlg.h"
#include "tools/PtzPanelDlg.h"
#include "video/DisplayDlg.h"

#include <QThread>

namespace {

// Where the connection places its windows, from the main window's client area.
constexpr int kPanelX = 730, kPanelY = 550;
// The keypad's top-left corner sits at the client area's left edge, this many pixels above its
// bottom; for a client area 768 high it lands at (0, 507).
constexpr int kKeypadAboveBottom = 261;
// The dome menu's top-left corner is offset from the bottom-right corner of the client area; for
// 1024 by 768 it lands at (823, 568).
constexpr int kDomeLeftOfRight = 201, kDomeAboveBottom = 200;

} // namespace

// ---------------------------------------------------------------------------
// Commands

void CViewerDlg::OnPan() { OnPtzCommand(PTZ_MODE_PAN); }
void CViewerDlg::OnZoom() { OnPtzCommand(PTZ_MODE_ZOOM); }

// Pan and Zoom share this path. With no live connection it does nothing. If a live panel exists
// and shows the requested mode, the PTZ windows close; if it shows another mode, it switches to
// the requested one.
void CViewerDlg::OnPtzCommand(int mode)
{
    CNetClient* client = m_pNetClient;
    if (!client || !client->m_bLive)
        return;
    // Without the PTZ right, every PTZ window the connection holds is closed before the
    // no-permission notice is posted back to this window.
    if (!client->HasAccountRight(ACCOUNT_RIGHT_PTZ)) {
        client->CloseKeypad();
        client->CloseDomeMenu();
        client->ClosePtzPanel();
        PostMessage(WM_VIEWER_NOTIFY, reinterpret_cast<platform::WPARAM>(static_cast<platform::MessageTarget*>(this)),
                    MakeNotify(NOTIFY_NO_PERMISSION, 0));
        return;
    }
    // A slot that still names a destroyed window yields null here, so it counts as no panel and a
    // new one is asked for.
    auto* panel = dynamic_cast<CPtzPanelDlg*>(LivePtzWindow(client->GetWindowSlot(SLOT_PTZ_PANEL)));
    if (!panel) {
        client->ShowPtzPanel(mode);
        // The slot is read again because ShowPtzPanel may have just made the panel. Only a panel
        // made by this command gets its direction buttons enabled here.
        if (auto* made = dynamic_cast<CPtzPanelDlg*>(LivePtzWindow(client->GetWindowSlot(SLOT_PTZ_PANEL))))
            made->EnableDirectionButtons(true);
    } else if (panel->GetMode() == mode) {
        // The button of the mode shown toggles the PTZ windows off.
        client->CloseKeypad();
        client->CloseDomeMenu();
        client->ClosePtzPanel();
    } else {
        client->ShowPtzPanel(mode);
    }
}

// A nonzero pressRelease passes on as released = 1. Directions from up to right move the camera,
// preset and above centre it, and any other value is ignored.
void CViewerDlg::OnPtzDirection(platform::WPARAM pressRelease, platform::LPARAM direction)
{
    CNetClient* client = m_pNetClient;
    // Only checks that the slot is set, not that its window still stands.
    if (!client || !client->m_bLive || !client->GetWindowSlot(SLOT_PTZ_PANEL))
        return;
    const int released = pressRelease != 0 ? 1 : 0;
    if (direction >= PTZ_DIR_UP && direction <= PTZ_DIR_RIGHT)
        client->PtzMove(released, int(direction));
    else if (direction >= PTZ_DIR_PRESET)
        client->OnPtzCentre(released);
}

// Hands the keypad's action and number on without checking whether the connection is live.
void CViewerDlg::OnPtzKeypad(platform::WPARAM action, platform::LPARAM number)
{
    if (CNetClient* client = m_pNetClient)
        client->PtzPreset(int(action), int(number));
}

bool CViewerDlg::IsPtzDomeMenuOpen()
{
    CNetClient* client = m_pNetClient;
    auto* panel = client ? dynamic_cast<CPtzPanelDlg*>(LivePtzWindow(client->GetWindowSlot(SLOT_PTZ_PANEL)))
                         : nullptr;
    // False whenever there is no live panel, even if a dome menu window is open.
    return panel && panel->IsDomeMenu();
}

// ---------------------------------------------------------------------------
// The windows the connection asks for

platform::Window* CViewerDlg::LivePtzWindow(const platform::MessageTarget* target) const
{
    if (!target)
        return nullptr;
    // A QPointer clears itself when its window is destroyed, so a stale target matches nothing and
    // only a window that still exists is returned.
    for (const QPointer<platform::Window>& w : {m_ptzPanel, m_ptzKeypad, m_domeMenu})
        if (w && static_cast<const platform::MessageTarget*>(w.data()) == target)
            return w.data();
    return nullptr;
}

void CViewerDlg::InstallDisplayArea()
{
    // The area is read each time the provider is called, and nothing is returned while there is no
    // display window.
    SetDisplayAreaProvider([this]() -> std::optional<platform::Rect> {
        if (!m_pDisplayDlg)
            return std::nullopt;
        return m_pDisplayDlg->GetWindowRect();
    });
}

platform::MessageTarget* CViewerDlg::CreatePtzPanel(int mode)
{
    // Off the UI thread no window is made and the caller gets null.
    if (QThread::currentThread() != thread())
        return nullptr; // windows are made on the UI thread only
    auto* panel = new CPtzPanelDlg(this, m_settings.Opacity[OPACITY_BOOKMARK_PTZ], this);
    panel->SetAutoDelete(true);
    panel->Create(this);
    panel->SetMode(mode);
    // Fixed client point (730, 550), mapped to screen coordinates.
    const QPoint at = ClientToScreen(QPoint(kPanelX, kPanelY));
    panel->MoveWindow(at.x(), at.y(), CPtzPanelDlg::kWidth, CPtzPanelDlg::kHeight);
    panel->ShowWindow(platform::SW_SHOW);
    // Recorded so that LivePtzWindow will recognise this panel in later requests.
    m_ptzPanel = panel;
    return panel;
}

void CViewerDlg::SetPtzPanelMode(platform::MessageTarget* panel, int mode)
{
    // May be called from the receive thread. The raw pointer is only compared against live windows
    // on the UI thread and is never used unless it matches one.
    RunOnUiThread([this, panel, mode] {
        if (auto* p = dynamic_cast<CPtzPanelDlg*>(LivePtzWindow(panel))) {
            p->ShowWindow(platform::SW_SHOW);
            p->SetMode(mode);
            p->raise();
            p->SetFocus();
        }
    });
}

void CViewerDlg::SetPtzPanelButtons(platform::MessageTarget* panel, bool enable)
{
    RunOnUiThread([this, panel, enable] {
        if (auto* p = dynamic_cast<CPtzPanelDlg*>(LivePtzWindow(panel)))
            p->SetCameraHasPtz(enable);
    });
}

void CViewerDlg::SetPtzPresetButtons(platform::MessageTarget* panel, int state)
{
    RunOnUiThread([this, panel, state] {
        if (auto* p = dynamic_cast<CPtzPanelDlg*>(LivePtzWindow(panel)))
            p->SetPresetState(state);
    });
}

platform::MessageTarget* CViewerDlg::CreatePtzKeypad(int mode)
{
    CNetClient* client = m_pNetClient;
    // Both a UI-thread caller and a connection are required, because the keypad is handed the
    // connection's socket.
    if (QThread::currentThread() != thread() || !client)
        return nullptr;
    auto* keypad = new CPtzKeypadDlg(this, m_settings.Opacity[OPACITY_BOOKMARK_PTZ], this);
    keypad->SetAutoDelete(true);
    keypad->SetSocket(client->GetSocketPtr());
    keypad->Create(this);
    keypad->SetMode(mode);
    const QPoint at = ClientToScreen(QPoint(0, height() - kKeypadAboveBottom));
    keypad->MoveWindow(at.x(), at.y(), CPtzKeypadDlg::kWidth, CPtzKeypadDlg::kHeight);
    keypad->ShowWindow(platform::SW_SHOW);
    m_ptzKeypad = keypad;
    return keypad;
}

void CViewerDlg::SetPtzKeypadMode(platform::MessageTarget* keypad, int mode)
{
    RunOnUiThread([this, keypad, mode] {
        if (auto* k = dynamic_cast<CPtzKeypadDlg*>(LivePtzWindow(keypad))) {
            k->ShowWindow(platform::SW_SHOW);
            k->SetMode(mode);
        }
    });
}

// A keypad that is already gone, or a stale pointer, is ignored.
void CViewerDlg::DeletePtzKeypad(platform::MessageTarget* keypad)
{
    RunOnUiThread([this, keypad] {
        if (auto* k = dynamic_cast<CPtzKeypadDlg*>(LivePtzWindow(keypad)))
            k->DestroyWindow();
    });
}

platform::MessageTarget* CViewerDlg::CreateDomeMenu()
{
    CNetClient* client = m_pNetClient;
    if (QThread::currentThread() != thread() || !client)
        return nullptr;
    auto* menu = new CDomeMenuDlg(this, m_settings.Opacity[OPACITY_BOOKMARK_PTZ], this);
    menu->SetAutoDelete(true);
    menu->SetSocket(client->GetSocketPtr());
    menu->Create(this);
    // Measured from the right and bottom edges, so the dome menu follows the current size of the
    // main window.
    const QPoint at = ClientToScreen(QPoint(width() - kDomeLeftOfRight, height() - kDomeAboveBottom));
    menu->MoveWindow(at.x(), at.y(), CDomeMenuDlg::kWidth, CDomeMenuDlg::kHeight);
    menu->ShowWindow(platform::SW_SHOW);
    m_domeMenu = menu;
    return menu;
}

// Works for any of the three PTZ windows: it shows, raises, focuses and repaints whichever one is
// still live.
void CViewerDlg::FocusPtzWindow(platform::MessageTarget* window)
{
    RunOnUiThread([this, window] {
        if (platform::Window* w = LivePtzWindow(window)) {
            w->ShowWindow(platform::SW_SHOW);
            w->raise();
            w->SetFocus();
            w->Invalidate(true);
        }
    });
}
