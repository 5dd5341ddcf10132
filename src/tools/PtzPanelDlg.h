#pragma once
// CPtzPanelDlg: the PTZ panel, a small modeless skinned window that steers the
// camera of the selected channel during live view. Four direction buttons act
// while held: every press and release goes to the main window as
// WM_PTZ_DIRECTION, which has the connection send PTZ_MOVE_REQ / PTZ_MOVE_STOP.
// The centre (preset) button reports the same way (direction 4). Pan, Zoom and
// X run the main window's Pan and Zoom commands.
//
// The connection creates it through the main window (slot 22), sets its mode
// and enables its buttons by the recorder's PTZ_CHANNEL_ACK; while the
// selected camera has no PTZ a line under the buttons says so, so greyed
// arrows are never left unexplained. WM_CLOSE destroys it; it then clears its
// slot and deletes itself. UI thread only.
#include "tools/PtzWindow.h"
#include "ui/ImageButton.h"
#include "ui/SkinLabel.h"

class CPtzPanelDlg : public CPtzWindow {
    Q_OBJECT
public:
    enum {
        IDD = 111,
        IDC_UP = 440,
        IDC_DOWN = 441,
        IDC_LEFT = 442,
        IDC_RIGHT = 443,
        IDC_PAN = 444,
        IDC_ZOOM = 445,
        IDC_CLOSE = 446,
        IDC_PRESET_PAN = 447,
        IDC_PRESET_ZOOM = 448,
        IDC_NO_PTZ = 449,
    };
    // "This camera has no PTZ."
    static constexpr unsigned IDS_NO_PTZ = 40370;
    static constexpr int kWidth = 147;
    static constexpr int kHeight = 171;

    CPtzPanelDlg(PtzOwner* owner, unsigned char opacity, QWidget* parent = nullptr);

    // Pan or zoom: the Pan and Zoom buttons' states and which preset button shows.
    void SetMode(int mode);
    int GetMode() const { return m_nMode; }
    // Up, Down, Left and Right.
    void EnableDirectionButtons(bool enable);
    // The four directions and both preset buttons.
    void EnablePtzButtons(bool enable);
    // What the recorder answered for the selected camera: the PTZ buttons
    // enabled when it has PTZ, else disabled under the line that says why.
    void SetCameraHasPtz(bool has);
    // Both preset buttons (4: learning a preset, 0: normal).
    void SetPresetState(int state);
    // While the dome camera's on-screen menu is open the main window and the
    // display window refuse layout, channel and tile actions.
    void SetDomeMenu(bool open) { m_bDomeMenu = open ? 1 : 0; }
    bool IsDomeMenu() const { return m_bDomeMenu != 0; }

    CImageButton& Button(int id);
    CSkinLabel& NoPtzLine() { return m_lblNoPtz; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnCommand(int id, int code) override;

private:
    // The direction of a press-reporting button, or -1.
    int DirectionOf(platform::WPARAM handle) const;
    void RunOwnerCommand(int id);
    void ShowPresetButton();

    CImageButton m_btnPan, m_btnZoom, m_btnClose, m_btnUp, m_btnRight, m_btnLeft, m_btnDown, m_btnPresetPan,
        m_btnPresetZoom;
    CSkinLabel m_lblNoPtz;
    int m_nMode = PTZ_MODE_PAN;
    unsigned char m_bDomeMenu = 0;
};
