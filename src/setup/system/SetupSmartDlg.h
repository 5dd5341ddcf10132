#pragma once
// CSetupSmartDlg: the recorder's three smart options (record bytes 6528-6530),
// offered by the System menu on firmware above 4.6. The first and third rows
// are On/Off pairs (1 On; any other value shows Off and is kept until a
// button of the row is pressed); the second row is a slider 0-99 with its
// value ("%02d" and the unit text, or text 5243 for 0). No pop-ups, no links.
//
// UI thread only.
#include "setup/system/SystemSetupPage.h"
#include "ui/ImageSlider.h"

class CSetupSmartDlg : public CSystemSetupPage {
    Q_OBJECT
public:
    enum {
        IDD = 999,
        IDC_ON_FIRST = 550, IDC_ON_THIRD = 551, IDC_OFF_FIRST = 570, IDC_OFF_THIRD = 571,
        IDC_SLIDER = 510, IDC_CAPTION0 = 790, IDC_VALUE = 793,
    };
    static constexpr unsigned kBackground = 1751;

    CSetupSmartDlg();

    // The second row's text for a value.
    static QString ValueText(int value);

    CTextImageButton& OnButton(int third) { return third ? m_btnOn[1] : m_btnOn[0]; }
    CTextImageButton& OffButton(int third) { return third ? m_btnOff[1] : m_btnOff[0]; }
    CImageSlider& Slider() { return m_slider; }
    CSkinLabel& ValueLabel() { return m_lblValue; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void PaintOver(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    void ShowSwitch(int pair);

    CSkinLabel m_lblCaption[3];
    CTextImageButton m_btnOn[2];
    CTextImageButton m_btnOff[2];
    CImageSlider m_slider;
    CSkinLabel m_lblValue;
    platform::Bitmap m_bmpBar;
};
