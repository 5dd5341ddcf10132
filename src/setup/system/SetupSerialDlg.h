#pragma once
// CSetupSerialDlg: the role of the recorder's RS485 port (record byte 6613:
// 0 takes a PTZ keyboard, 1 drives PTZ cameras) on Sub52 recorders, whose
// System menu shows "Serial Setup" in place of the two PTZ buttons. The value
// label opens a two-entry list; the two buttons open the PTZ camera page
// ("Telemetry Output", 480) and the PTZ controller page ("Keyboard Input",
// 481) whatever role is stored. A stored value other than 0 or 1 shows an
// empty text, opens no list and is kept until a role is chosen.
//
// UI thread only.
#include "setup/system/SystemSetupPage.h"

class CSetupSerialDlg : public CSystemSetupPage {
    Q_OBJECT
public:
    enum { IDD = 10029, IDC_TELEMETRY = 480, IDC_KEYBOARD = 481, IDC_CAPTION = 790, IDC_VALUE = 791 };
    static constexpr unsigned kBackground = 1751;

    CSetupSerialDlg();

    // "Keyboard Input" (0), "Telemetry Output" (1), empty for any other value.
    static QString RoleText(int role);
    void ApplyListChoice(int row, int index) override;

    CSkinLabel& ValueLabel() { return m_lblValue; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void PaintOver(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;

private:
    CSkinLabel m_lblCaption;
    CSkinLabel m_lblValue;
    CTextImageButton m_btnTelemetry;
    CTextImageButton m_btnKeyboard;
    platform::Bitmap m_bmpBar;
};
