#pragma once
// Two members of the record grid family with columns of their own:
//
//   CRecAlarmDlg (mode 1, alarm recording): a fourth tab of sensor links
//     (sensor 1 to each channel), or on sub-product 6 four alarm profiles,
//     each a whole set of resolution, rate and audio arrays that replaces
//     the mode-1 arrays, picked with Prev / Next and switched On / Off on the
//     profile tab. Preset (firmware above 4.0) opens the alarm preset page.
//   CRecMode5Dlg (mode 5): a record switch per channel in place of a frame
//     rate (no budget), and a days value for the whole mode (5, 10, 20 ...
//     90). On minor-0 recorders at CIF the switches go by groups of four.
//
// UI thread only.
#include "setup/RecGridPage.h"

class CRecAlarmDlg : public CRecGridPage {
    Q_OBJECT
public:
    enum { IDD = 164 };
    static constexpr unsigned kPresetText = 5760, kSensorText = 5489, kProfileText = 5686;
    CRecAlarmDlg();

    int Profile() const { return m_nProfile; }
    CImageButton& PrevProfileButton() { return m_btnPrevProfile; }
    CSkinLabel& ProfileLabel() { return m_lblProfile; }

protected:
    RateArrays Arrays() const override;
    void SetupTabs() override;
    void SetupExtras() override;
    int FirstTab() const override;
    void ShowFourthTab() override;
    bool RateTabShowsRowButtons() const override { return !SubProduct6(); }
    bool AudioTabKeepsSilentTicks() const override { return true; }
    void WriteSwitch(int row, int value) override;
    void OnCommand(int id, int code) override;

private:
    void StepProfile(int step);
    void ShowProfileLabel();
    int m_nProfile = 0;
};

class CRecMode5Dlg : public CRecGridPage {
    Q_OBJECT
public:
    enum { IDD = 168 };
    static constexpr unsigned kDaysBackground = 1722;
    static constexpr unsigned kRecordText = 5687, kDaysText = 5342;
    CRecMode5Dlg();

    void SetModeResolution(int res, int row) override;
    // The days value a slider position stores: 5, 10, then the nearest ten.
    static int RoundDays(int position);

protected:
    RateArrays Arrays() const override { return RateArrays::Mode(5); }
    void SetupTabs() override;
    void SetupExtras() override;
    void ShowResolutionTab() override;
    void ShowRateTab() override;
    void ShowAudioTab() override;
    void ShowFourthTab() override;
    void OnRateSliderMoved(int row) override;
    std::vector<int> SwitchRows(int row) const override;
    void WriteSwitch(int row, int value) override;
    void PaintOver(platform::Dc& dc) override;

private:
    bool GroupedSwitches() const;
    void SetDaysText(int days);
    platform::Bitmap m_bmpDays;
};
