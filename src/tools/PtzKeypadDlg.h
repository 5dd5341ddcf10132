#pragma once
// CPtzKeypadDlg: the PTZ keypad. The operator types a preset, learn or tour
// number and sends the chosen operation: the keypad reports it to the main
// window as WM_PTZ_KEYPAD (action code, number), which has the connection
// send PTZ_MOVE_REQ. Its Dome button opens the dome camera's on-screen menu
// (PTZ_MOVE_REQ 13, sent by the keypad itself on the connection's socket) and
// the dome-menu panel.
//
// Modes: preset (actions Call, Set, Tour) and learn (Call, Set); it starts in
// preset mode with Call. Learn + Set stores the number in the connection and
// starts learning that preset; the panel's centre button ends it.
//
// The connection creates it through the main window (slot 23). WM_CLOSE
// destroys it; it then clears its slot and deletes itself. UI thread only.
#include "net/NetSocket.h"
#include "tools/PtzWindow.h"
#include "ui/ImageButton.h"

enum PtzKeypadMode : int { KEYPAD_PRESET = 0, KEYPAD_LEARN = 1 };
enum PtzKeypadAction : int { KEYPAD_SET = 0, KEYPAD_CALL = 1, KEYPAD_TOUR = 2 };

// The codes of WM_PTZ_KEYPAD; PTZ_MOVE_REQ carries code + 8.
enum PtzKeypadCode : int {
    KEYCODE_PRESET_SET = 0,
    KEYCODE_PRESET_CALL = 1,
    KEYCODE_LEARN_SET = 2,
    KEYCODE_LEARN_END = 3, // from the connection only
    KEYCODE_LEARN_CALL = 4,
    KEYCODE_TOUR = 9,
};

// The typed number after the digit d (0 to 9) in this mode and action:
// learn mode keeps one digit (0 clears it); a tour takes 1 to 4 only (any
// other digit clears it); presets append and keep the last three digits, and
// a leading 0 gives nothing.
int KeypadNumberAfterDigit(int number, int mode, int action, int digit);
// The code Submit reports for the mode and action, or -1 for none.
int KeypadActionCode(int mode, int action);

class CPtzKeypadDlg : public CPtzWindow {
    Q_OBJECT
public:
    enum {
        IDD = 991,
        IDC_PRESET = 550,
        IDC_LEARN = 551,
        IDC_DOME = 552,
        IDC_SET = 553,
        IDC_CALL = 554,
        IDC_OK = 555,
        IDC_CLOSE = 556,
        IDC_DIGIT1 = 570, // 570..578 the digits 1 to 9
        IDC_DIGIT0 = 579,
        IDC_TOUR = 580,
    };
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    // Where the typed number is shown.
    static constexpr platform::Rect kNumberRect{110, 173, 160, 193};

    CPtzKeypadDlg(PtzOwner* owner, unsigned char opacity, QWidget* parent = nullptr);

    // The connection's socket, for the Dome command.
    void SetSocket(NetSocketPtr socket) { m_socket = std::move(socket); }
    // Preset or learn mode, as the Preset or Learn button gives it.
    void SetMode(int mode);

    void AddDigit(int digit);
    void Submit();

    int GetMode() const { return m_nLearn; }
    int GetAction() const { return m_nAction; }
    int GetNumber() const { return m_nNumber; }
    CImageButton& Button(int id);

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    // The skin and the typed number.
    bool OnEraseBkgnd(platform::Dc& dc) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnCommand(int id, int code) override;

private:
    void OnPreset();
    void OnLearn();
    void OnSet();
    void OnCall();
    void OnTour();
    void OnDome();
    void Leave(); // hides the keypad and asks it to close
    void ClearNumber();
    bool MaySet() const;

    CTextImageButton m_btnPreset, m_btnLearn, m_btnDome, m_btnSet, m_btnCall, m_btnOK;
    CImageButton m_btnClose, m_btnDigit[9], m_btnDigit0, m_btnTour;
    NetSocketPtr m_socket;
    int m_nLearn = KEYPAD_PRESET;
    int m_nAction = KEYPAD_CALL;
    int m_nNumber = 0;
    platform::Font m_fontNumber;
};
