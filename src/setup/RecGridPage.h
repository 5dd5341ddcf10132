#pragma once
// CRecGridPage: what the record-mode pages (modes 0, 1, 2, 3 and 5) share, a
// view over one mode's arrays (RateGrid.h). Sixteen rows, one per channel
// (the first ChannelCount() in use), and tab buttons that switch the grid
// between the mode's resolution, each channel's frame rate, the audio
// switches and, on some pages, a fourth column of their own. Every edit is
// written into the record at once; every tab reads the record when shown,
// and a tab change unticks every row.
//
//   Resolution tab: row 1's 4CIF / 2CIF / CIF choice stands for the whole
//     mode; choosing one sets every channel and, with 4, 8 or 16 channels,
//     splits the budget evenly over them.
//   Rate tab: a slider per channel, held to the frame budget; a rate of 0
//     switches the channel's audio off. On sub-product 6 absent cameras
//     record at 0; on minor-0 recorders at CIF rows move in groups of four
//     and the tick boxes are hidden.
//   Audio tab: one switch for the mode (row 1), or one per channel on
//     sub-product 6 where the channel records and has an audio input.
//
// Controls by id: tabs 470-473, tick boxes 490 + i and channel labels 790 + i
// (SetupChannelRows), rate sliders 510 + i, rate labels 806 + i, choices
// 920 / 940 / 960 + i, On / Off 550 / 570 + i, a page button 482, the alarm
// page's profile Prev / Next 484 / 485 and profile label 822.
//
// UI thread only.
#include "setup/RateGrid.h"
#include "setup/SetupPage.h"
#include "ui/ImageSlider.h"

#include <array>
#include <vector>

class CRecGridPage : public CSetupPage {
    Q_OBJECT
public:
    enum {
        IDC_TAB0 = 470,
        IDC_PAGE_BUTTON = 482,
        IDC_PREV_PROFILE = 484,
        IDC_NEXT_PROFILE = 485,
        IDC_SLIDER0 = 510,
        IDC_ON0 = 550,
        IDC_OFF0 = 570,
        IDC_RATE_LABEL0 = 806,
        IDC_PROFILE_LABEL = 822,
        IDC_4CIF0 = 920,
        IDC_2CIF0 = 940,
        IDC_CIF0 = 960,
    };
    enum Tab { TAB_RESOLUTION = 0, TAB_RATE = 1, TAB_AUDIO = 2, TAB_FOURTH = 3 };
    static constexpr int kRows = SetupChannelRows::kRows;
    static constexpr unsigned kBackground = 1720;
    static constexpr unsigned kRateUnitText = 5643;

    // Every control a member of the family may use (ids above, all 16 rows).
    static platform::DialogTemplate MakeTemplate(int idd);

    // The tab now shown.
    int CurrentTab() const { return m_nTab; }
    void ShowTab(int tab);
    // A resolution for every channel of the mode (0 4CIF, 1 2CIF, 2 CIF); `row` is not used.
    virtual void SetModeResolution(int res, int row);

    SetupChannelRows& Rows() { return m_rows; }
    CTextImageButton& TabButton(int tab) { return m_btnTab[std::size_t(tab)]; }
    CImageSlider& Slider(int row) { return m_slider[std::size_t(row)]; }
    CSkinLabel& RateLabel(int row) { return m_lblRate[std::size_t(row)]; }
    CTextImageButton& Choice(int row, int res) { return m_btnChoice[std::size_t(res)][std::size_t(row)]; }
    CTextImageButton& OnButton(int row) { return m_btnOn[std::size_t(row)]; }
    CTextImageButton& OffButton(int row) { return m_btnOff[std::size_t(row)]; }
    CTextImageButton& PageButton() { return m_btnPage; }

protected:
    explicit CRecGridPage(const platform::DialogTemplate* tpl, unsigned background = kBackground);

    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

    // The arrays the page edits now.
    virtual RateArrays Arrays() const = 0;
    RateGrid Grid() const;

    // ---- layout: tabs, then the page's own controls, then the first tab
    virtual void SetupTabs();
    virtual void SetupExtras() {}
    virtual int FirstTab() const { return TAB_RESOLUTION; }
    // The three-tab and four-tab rows (captions by text id; 0: none).
    void ThreeTabs(unsigned rateText);
    void FourTabs(const std::array<unsigned, 4>& texts);
    void LayTab(int tab, int x, int width, unsigned bitmap, unsigned text);
    // A text button under the grid (the page button and its kin).
    void LayPageButton(CTextImageButton& button, int x, unsigned text);

    // ---- tabs (ShowTab calls the one of the index)
    // Tab buttons, current tab, tick boxes and sliders of the recorder's rows enabled.
    void BeginTab(int tab);
    virtual void ShowResolutionTab();
    virtual void ShowRateTab();
    virtual void ShowAudioTab();
    virtual void ShowFourthTab() {}
    // Hides every row control of every row (tick boxes and labels included).
    void HideRowControls();
    // The rate the rate tab shows for a channel (a page may show another set).
    virtual int ShownRate(int ch) const { return Grid().Rate(ch); }
    // The sub-product-6 alarm page hides All Check / Return All on its rate
    // tab and keeps tick boxes of silent rows on its audio tab.
    virtual bool RateTabShowsRowButtons() const { return true; }
    virtual bool AudioTabKeepsSilentTicks() const { return false; }

    // ---- edits
    // A rate slider moved (the page reads the slider's own position).
    virtual void OnRateSliderMoved(int row);
    // Shows the result of a rate edit on the rows it wrote.
    void ShowRateChange(const RateGrid::Change& change);
    virtual void OnSwitch(int row, bool on);
    // The rows a switch of `row` writes (the row, and ticked rows when it is ticked).
    virtual std::vector<int> SwitchRows(int row) const;
    // The byte a switch writes on the current tab.
    virtual void WriteSwitch(int row, int value);
    virtual void OnAllCheck();
    // Whether All Check ticks a row on the current tab.
    virtual bool AllCheckTicks(int row) const;

    // ---- helpers
    void ShowSwitchState(int row, bool on);
    void EnableSwitches(int row, bool enable);
    void ShowSwitches(int row, bool show);
    void ShowChoiceState(int row, int res);
    void SetRateText(int row, int rate);
    std::vector<bool> Ticks() const;
    bool SubProduct6() const;
    // The channel's cam_present byte is not 0 (a 2 still counts as present)...
    bool CamPresent(int ch) const;
    // ... and All Check ticks only rows whose byte says 1.
    bool CamMarkedPresent(int ch) const;

    int m_nTab = TAB_RESOLUTION;
    SetupChannelRows m_rows{30};
    std::array<CTextImageButton, 4> m_btnTab;
    std::array<bool, 4> m_bTabShown{};
    std::array<CImageSlider, kRows> m_slider;
    std::array<CSkinLabel, kRows> m_lblRate;
    std::array<std::array<CTextImageButton, kRows>, 3> m_btnChoice;
    std::array<CTextImageButton, kRows> m_btnOn;
    std::array<CTextImageButton, kRows> m_btnOff;
    CTextImageButton m_btnPage;
    CImageButton m_btnPrevProfile;
    CImageButton m_btnNextProfile;
    CSkinLabel m_lblProfile;
};

// The mode-0 page: the grid over record mode 0 and nothing more.
class CRecMode0Dlg : public CRecGridPage {
    Q_OBJECT
public:
    enum { IDD = 163 };
    CRecMode0Dlg();

protected:
    RateArrays Arrays() const override { return RateArrays::Mode(0); }
};

// The schedule record page (mode 3): the grid, and Set opens the weekly schedule.
class CRecScheduleDlg : public CRecGridPage {
    Q_OBJECT
public:
    enum { IDD = 166 };
    static constexpr unsigned kSetText = 5686;
    CRecScheduleDlg();

protected:
    RateArrays Arrays() const override { return RateArrays::Mode(3); }
    void SetupExtras() override;
    void OnCommand(int id, int code) override;
};
