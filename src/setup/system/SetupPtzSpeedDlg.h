#pragma once
// CSetupPtzSpeedDlg: the pan and tilt speeds of the PTZ camera on every
// channel, reached by Next on the PTZ camera page. Four tabs (470 Pan Low,
// 471 Pan High, 472 Tilt Low, 473 Tilt High) each show one speed word per
// channel as a slider 1-10 with its number; a slider dragged to 0 snaps back
// to 1. The ticked-row rule of the per-channel pages applies (SetupPage.h);
// every tab switch unticks the rows. Prev (482) goes back to the PTZ camera
// page, Up (483, Sub52 recorders only) to the serial page. No pop-ups.
//
// UI thread only.
#include "setup/system/PtzSetupModel.h"
#include "setup/system/SystemSetupPage.h"
#include "ui/ImageSlider.h"

#include <array>
#include <optional>

class CSetupPtzSpeedDlg : public CSystemSetupPage {
    Q_OBJECT
public:
    enum { IDD = 182, IDC_TAB0 = 470, IDC_PREV = 482, IDC_UP = 483, IDC_SLIDER0 = 510, IDC_VALUE0 = 806 };
    static constexpr unsigned kBackground = 1720;
    static constexpr int kTabs = ptzsetup::PtzSpeedModel::kTabs;

    CSetupPtzSpeedDlg();

    int Tab() const { return m_nTab; }
    void ShowTab(int tab);

    SetupChannelRows& Rows() { return m_rows; }
    CTextImageButton& TabButton(int tab) { return m_btnTab[std::size_t(tab)]; }
    CImageSlider& Slider(int row) { return m_slider[std::size_t(row)]; }
    CSkinLabel& ValueLabel(int row) { return m_lblValue[std::size_t(row)]; }
    CTextImageButton& UpButton() { return m_btnUp; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    void OnSliderChange(int row);
    void ShowPos(int row, int pos);

    int m_nTab = 0;
    std::optional<ptzsetup::PtzSpeedModel> m_model;
    SetupChannelRows m_rows{30};
    std::array<CTextImageButton, kTabs> m_btnTab;
    std::array<CImageSlider, SetupChannelRows::kRows> m_slider;
    std::array<CSkinLabel, SetupChannelRows::kRows> m_lblValue;
    CTextImageButton m_btnPrev;
    CTextImageButton m_btnUp;
};
