#pragma once
// CDomeMenuDlg: steps through the on-screen menu of a dome camera. Sel and
// Prev send the menu keys (PTZ_MOVE_REQ 14 and 15) on the connection's socket
// themselves; the panel's direction buttons move inside the menu (in pan
// mode); X closes the menu on the camera (16) and the window.
//
// It sits beside the PTZ panel: a drag that ends near the panel lands flush
// against it, then it stays inside the video area like the other pop-ups.
//
// The connection creates it through the main window (slot 24) from the
// keypad's Dome button. WM_CLOSE destroys it; it then clears its slot and
// deletes itself. UI thread only.
#include "net/NetSocket.h"
#include "tools/PtzWindow.h"
#include "ui/ImageButton.h"

#include <optional>

// Places a proposed dome-menu position beside the PTZ panel (screen rectangle
// `panel`, empty without one), then keeps it inside the video area (screen
// rectangle; nothing while the main window has no display window).
void SnapDomeMenu(platform::WindowPos& pos, const platform::Rect& panel, const std::optional<platform::Rect>& area);

class CDomeMenuDlg : public CPtzWindow {
    Q_OBJECT
public:
    enum { IDD = 994, IDC_SEL = 357, IDC_PREV = 358, IDC_CLOSE = 359 };
    static constexpr int kWidth = 54;
    static constexpr int kHeight = 171;

    CDomeMenuDlg(PtzOwner* owner, unsigned char opacity, QWidget* parent = nullptr);

    void SetSocket(NetSocketPtr socket) { m_socket = std::move(socket); }
    CImageButton& Button(int id);

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    // Beside the PTZ panel (SnapDomeMenu).
    void OnWindowPosChanging(platform::WindowPos& pos) override;

private:
    CImageButton m_btnSel, m_btnPrev, m_btnClose;
    NetSocketPtr m_socket;
};
