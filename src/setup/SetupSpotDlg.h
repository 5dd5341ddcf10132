#pragma once
// CSetupSpotDlg: the spot monitor page of the remote setup window, three
// views over one area:
//
// - Mode: the spot mode (record byte 600), one On / Off row per mode offered
//   (0 one camera, 1 groups of four, 2 groups of eight, 3 all sixteen, 5
//   motion; 4 and 6 are not offered and a received 4 or 6 stays until a mode
//   is chosen). Choosing group mode 1 or 2 makes every channel's dwell equal
//   to its group's first channel's.
// - Duration: the dwell of each channel (bytes 604 + i, seconds in steps of
//   5, slider 0..48), by channel in mode 0, or one slider per group of four or
//   eight in modes 1 and 2 (a group's slider writes every channel of the
//   group). It offers nothing in the other modes, nor for groups the recorder
//   does not have. A received dwell shows at the nearest step below (beyond
//   240 at 240) and stays until its slider moves.
// - Event On/Off (in place of Duration in modes 4 to 6): which channels take
//   part in the event modes (bytes 620 + i; only 1 is On, Off writes 0).
//
// The per-channel rows follow the ticked-row rule; in the group modes ticking
// a group's box ticks the whole group.
//
// UI thread only.
#include "setup/SetupPage.h"

#include <array>

class CSetupSpotDlg : public CSetupPage {
    Q_OBJECT
public:
    enum {
        IDD = 159, IDC_TAB_MODE = 470, IDC_TAB_DURATION = 471, IDC_TAB_EVENT = 472,
        IDC_SLIDER0 = 510, IDC_MODE_CAPTION0 = 790, IDC_CHANNEL0 = 793, IDC_READOUT0 = 809,
        IDC_GROUP4_READOUT0 = 825, IDC_GROUP8_READOUT0 = 829,
        IDC_MODE_ON0 = 590, IDC_MODE_OFF0 = 597, IDC_EVENT_ON0 = 550, IDC_EVENT_OFF0 = 570,
    };
    enum class View { Mode, Duration, Event };
    static constexpr int kModes = 7;
    static constexpr int kSteps = 48;    // slider positions 0..48
    static constexpr int kStepSeconds = 5;
    static constexpr unsigned kBackgrounds[4] = {1729, 1720, 1727, 1728};

    CSetupSpotDlg();

    View CurrentView() const { return m_view; }
    int BackgroundIndex() const { return m_nBack; }
    SetupChannelRows& Rows() { return m_rows; }
    CTextImageButton& Tab(int i) { return m_btnTab[std::size_t(i)]; }
    CTextImageButton& ModeOn(int m) { return m_btnModeOn[std::size_t(m)]; }
    CTextImageButton& ModeOff(int m) { return m_btnModeOff[std::size_t(m)]; }
    CTextImageButton& EventOn(int i) { return m_btnEventOn[std::size_t(i)]; }
    CTextImageButton& EventOff(int i) { return m_btnEventOff[std::size_t(i)]; }
    CImageSlider& Slider(int i) { return m_slider[std::size_t(i)]; }
    // Labels 790..830 by id.
    CSkinLabel& Label(int id) { return m_lbl[std::size_t(id - IDC_MODE_CAPTION0)]; }
    // "%d %s" of the seconds and the seconds text.
    static QString SecondsText(int seconds);

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    bool OnEraseBkgnd(platform::Dc& dc) override;

private:
    int Mode() const;
    void SetBackground(int index);
    void ShowModeView();
    void ShowDurationView();
    void ShowEventView();
    void ShowModeStates();
    void ShowEventTab();
    void ChooseMode(int mode);
    void OnSlider(int row);
    void OnGroupTick(int row);
    void SetEvent(int row, bool on);
    void ShowEventState(int row);
    // Hides every per-row control and label 793..830 (the views show their own).
    void HideRowControls();
    // The read-out a row's dwell shows in, by mode.
    CSkinLabel* ReadOutOf(int row, int mode);

    View m_view = View::Mode;
    int m_nBack = 0;
    std::array<platform::Bitmap, 4> m_bmp;
    SetupChannelRows m_rows{30, IDC_CHANNEL0};
    std::array<CTextImageButton, 3> m_btnTab;
    std::array<CImageSlider, SetupChannelRows::kRows> m_slider;
    std::array<CSkinLabel, 41> m_lbl; // 790..830
    std::array<CTextImageButton, kModes> m_btnModeOn;
    std::array<CTextImageButton, kModes> m_btnModeOff;
    std::array<CTextImageButton, SetupChannelRows::kRows> m_btnEventOn;
    std::array<CTextImageButton, SetupChannelRows::kRows> m_btnEventOff;
};
