#pragma once
// CSetupCamColorDlg: the camera colour page of the remote setup window. Four
// tabs choose the attribute shown (hue, saturation, contrast, brightness:
// record bytes 8 + 16 x a + i, 0 to 100); each camera channel's row holds a
// slider with its read-out. Moving a slider writes the record at every change
// of the drag, on its row and, when that row is ticked, on every other
// ticked row; Reset puts the ticked rows at 50. A received value beyond 100
// shows as 100 and is kept until its row is set. Choosing a tab unticks
// every row; the page opens on hue.
//
// UI thread only.
#include "setup/SetupPage.h"

#include <array>

class CSetupCamColorDlg : public CSetupPage {
    Q_OBJECT
public:
    enum { IDD = 155, IDC_TAB0 = 470, IDC_RESET = 482, IDC_SLIDER0 = 510, IDC_VALUE0 = 806 };
    static constexpr unsigned kBackground = 1720;
    static constexpr int kAttributes = 4;
    static constexpr int kResetValue = 50;

    CSetupCamColorDlg();

    // The attribute shown (0 hue .. 3 brightness), as its tab does.
    void SelectAttribute(int attribute);
    int Attribute() const { return m_nAttribute; }

    SetupChannelRows& Rows() { return m_rows; }
    CTextImageButton& Tab(int attribute) { return m_btnTab[std::size_t(attribute)]; }
    CImageSlider& Slider(int row) { return m_slider[std::size_t(row)]; }
    CSkinLabel& ReadOut(int row) { return m_lblValue[std::size_t(row)]; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    void OnSliderChange(int row);
    void OnReset();
    // Row `row` shows `value` (slider and read-out) and the record takes it.
    void SetRow(int row, int value);

    SetupChannelRows m_rows{30};
    std::array<CTextImageButton, kAttributes> m_btnTab;
    std::array<CImageSlider, SetupChannelRows::kRows> m_slider;
    std::array<CSkinLabel, SetupChannelRows::kRows> m_lblValue;
    CTextImageButton m_btnReset;
    int m_nAttribute = 0;
};
