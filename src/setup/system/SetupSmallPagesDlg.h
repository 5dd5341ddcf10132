#pragma once
// Two small System pages: auto delete (CSetupAutoDeleteDlg, a 0-99 day
// slider) and the miscellaneous options (CSetupEtcDlg, up to four rows of
// one-byte options). Their logic is in SetupSmallPagesModel.h.
//
// UI thread only.
#include "setup/system/SetupSmallPagesModel.h"
#include "setup/system/SystemSetupPage.h"
#include "ui/ImageSlider.h"

#include <array>
#include <optional>

class CSetupAutoDeleteDlg : public CSystemSetupPage {
    Q_OBJECT
public:
    enum { IDD = 178, IDC_SLIDER = 510, IDC_VALUE = 790 };
    static constexpr unsigned kBackground = 1723;
    CSetupAutoDeleteDlg();

    CImageSlider& Slider() { return m_slider; }
    CSkinLabel& Value() { return m_value; }
    // What a slider move does: show the position's text and store it.
    void OnSliderChange();

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    std::optional<AutoDeleteModel> m_model;
    CImageSlider m_slider;
    CSkinLabel m_value;
};

class CSetupEtcDlg : public CSystemSetupPage {
    Q_OBJECT
public:
    enum { IDD = 184, IDC_NAME0 = 790, IDC_VALUE0 = 791 }; // row r: name 790 + 2r, value 791 + 2r
    static constexpr unsigned kBackground = 1751, kRowBitmap = 2261;
    CSetupEtcDlg();

    CSkinLabel& Name(int row) { return m_name[std::size_t(row)]; }
    CSkinLabel& Value(int row) { return m_value[std::size_t(row)]; }
    EtcOptionsModel& Model() { return *m_model; }

    void ApplyListChoice(int row, int index) override;

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void PaintOver(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;

private:
    std::optional<EtcOptionsModel> m_model;
    std::array<CSkinLabel, EtcOptionsModel::kRows> m_name;
    std::array<CSkinLabel, EtcOptionsModel::kRows> m_value;
    platform::Bitmap m_bmpRow;
};
