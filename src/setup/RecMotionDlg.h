#pragma once
// CRecMotionDlg: the record page of mode 2 (motion recording). The record
// grid over the mode-2 arrays, with a fourth tab of motion sensitivity per
// channel (three levels; the record keeps 3 - the slider position, so the
// slider's right end is the most sensitive) and a Region button that opens
// the motion-area editor.
//
// Sub-product 4 recorders also record at mode-4 rates: there Region on the
// Rate tab switches the sliders between the mode-2 and the mode-4 rate set
// (and names the set it switches to), and the budget counts every other
// channel with the larger of its two rates. Every other tab, and every
// return to Rate from another tab, shows the mode-2 set. Sub-products 5 and
// 6 in event mode 0 record at the rate set, the budget aside.
//
// The general record settings page resets the mode-2 rates through
// SplitMode2Rates, the record-only half of SetModeResolution.
//
// UI thread only.
#include "setup/RecGridPage.h"

class CRecMotionDlg : public CRecGridPage {
    Q_OBJECT
public:
    enum { IDD = 165 };
    static constexpr unsigned kSensitivityText = 5684, kRegionText = 5685;
    static constexpr unsigned kMotionText = 5131, kNormalText = 6050, kRateText = 5683;

    CRecMotionDlg();

    void SetModeResolution(int res, int row) override;
    // One mode-2 resolution for every channel and the mode-2 rates split
    // evenly for it (the mode-4 rates too when `mode4Too`); no control changes.
    static void SplitMode2Rates(SetupDbRecord& db, const RateGridContext& ctx, int res, bool mode4Too);
    bool SubProduct4() const { return m_bSubProduct4 == 1; }
    bool ShowsMode4Rates() const { return m_bSubProduct4 == 1 && m_bMode4Rates; }
    // The level text of a sensitivity slider position (1 high .. 3 low texts; others none).
    static QString LevelText(int position);

protected:
    RateArrays Arrays() const override;
    void SetupTabs() override;
    void SetupExtras() override;
    void ShowResolutionTab() override;
    void ShowRateTab() override;
    void ShowAudioTab() override;
    void ShowFourthTab() override;
    void OnRateSliderMoved(int row) override;
    void OnCommand(int id, int code) override;

private:
    // Tab captions while the mode-2 rates are shown (every tab but Rate on sub-product 4).
    void PlainCaptions();
    void OnRegion();
    void OnSensitivityMoved(int row);
    void SetLevel(int row, int position);

    unsigned char m_bSubProduct4 = 0;
    bool m_bMode4Rates = false;
};
