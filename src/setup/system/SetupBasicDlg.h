#pragma once
// CSetupBasicDlg: the first page of the System menu (BasicPageModel is its
// logic): language, date format, video standard and identifier rows, the
// Initialize button (the main window asks before the recorder's whole
// configuration goes back to its defaults) and the Deinterlace button.
//
// UI thread only.
#include "setup/system/SetupBasicModel.h"
#include "setup/system/SystemSetupPage.h"

#include <array>
#include <optional>

class CSetupBasicDlg : public CSystemSetupPage {
    Q_OBJECT
public:
    enum { IDD = 172, IDC_NAME0 = 790, IDC_VALUE0 = 795, IDC_INITIALIZE = 482, IDC_DEINTERLACE = 483 };
    static constexpr unsigned kBackground = 1751, kRowBitmap = 1691, kButtonBitmap = 2259;

    CSetupBasicDlg();

    CSkinLabel& Value(int row) { return m_value[std::size_t(row)]; }
    CSkinLabel& Name(int row) { return m_name[std::size_t(row)]; }
    BasicPageModel& Model() { return *m_model; }

    void ApplyListChoice(int row, int index) override;
    void ApplySliderValue(int row, int first, int second, int third) override;

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void PaintOver(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;

private:
    void ShowValues();

    std::optional<BasicPageModel> m_model;
    std::array<CSkinLabel, 5> m_name;
    std::array<CSkinLabel, 5> m_value;
    CTextImageButton m_btnInitialize;
    CTextImageButton m_btnDeinterlace;
    platform::Bitmap m_bmpRow;
};
