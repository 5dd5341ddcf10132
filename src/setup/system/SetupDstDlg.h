#pragma once
// CSetupDstDlg: the daylight-saving page (DstPageModel is its logic). It asks
// the recorder for its clock when it opens (DVR_TIME_REQ through the
// connection) and takes the answer as WM_DVR_TIME, which the frame passes on.
// Before the frame replaces it or takes OK, the page may ask the operator
// whether daylight saving should end now (ConfirmOnLeave): only in mode 1,
// after a choice made on the page, with the recorder's clock within one
// offset before this year's end. The answer goes into record byte 3220.
//
// UI thread only.
#include "setup/system/SetupDstModel.h"
#include "setup/system/SystemSetupPage.h"

#include <array>
#include <functional>
#include <optional>

class CSetupDstDlg : public CSystemSetupPage {
    Q_OBJECT
public:
    enum { IDD = 183, IDC_NAME0 = 790, IDC_VALUE0 = 795, IDC_WEEK_RULE = 550, IDC_DATE_RULE = 570 };
    static constexpr unsigned kBackground = 1688;

    CSetupDstDlg();

    // Tests set the clock before the page opens; the PC's by default.
    static void SetClockForTests(std::function<DstPageModel::Clock()> make);

    DstPageModel& Model() { return *m_model; }
    CSkinLabel& Value(int row) { return m_value[std::size_t(row)]; }
    CTextImageButton& WeekRuleButton() { return m_btnWeek; }
    CTextImageButton& DateRuleButton() { return m_btnDate; }

    void ApplyListChoice(int row, int index) override;
    void ApplySliderValue(int row, int first, int second, int third) override;
    void ConfirmOnLeave() override;

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    void ShowState();

    std::optional<DstPageModel> m_model;
    std::array<CSkinLabel, 5> m_name;
    std::array<CSkinLabel, DstPageModel::kValues> m_value;
    CTextImageButton m_btnWeek;
    CTextImageButton m_btnDate;
};
