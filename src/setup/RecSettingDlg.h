#pragma once
// CRecSettingDlg: the first page of the Rec menu, the record-wide settings:
// record resolution and frame rate (older firmware), two switches, pre- and
// post-event durations, a three-way option, the audio channel, the event
// mode and the three non-event frame rates. Which rows show depends on the
// firmware (4.2 or older), feature B0 and the sub-product (5 or 6); see
// Layout(). Values are picked from the window's list pop-up (the frame rate
// from a four-column list) and the post-event duration from its slider
// (10 to 240 seconds). A stored value no list holds shows a neutral text and
// is kept until the user picks one.
//
// On sub-product 6 changing the event mode from 0 to 1 re-splits the mode-2
// rates evenly for channel 1's mode-2 resolution (the motion record page's
// rule, applied to the record alone).
//
// Region opens the region editor; on sub-product 6 with more than four
// channels a second button opens the audio input map.
//
// UI thread only.
#include "setup/SetupPage.h"

#include <array>
#include <vector>

class CRecSettingDlg : public CSetupPage {
    Q_OBJECT
public:
    enum {
        IDD = 162,
        IDC_ROW_LABEL0 = 790, // 790-796: first switch, second switch, resolution, rate, pre, post, option
        IDC_RESOLUTION = 797,
        IDC_FRAME_RATE = 798,
        IDC_PRE_EVENT = 799,
        IDC_POST_EVENT = 800,
        IDC_OPTION = 801,
        IDC_UNIT0 = 802, // 802-804: rate, pre, post
        IDC_EVENT_LABEL = 805,
        IDC_EVENT_MODE = 806,
        IDC_AUDIO_LABEL = 807,
        IDC_AUDIO_CHANNEL = 808,
        IDC_BLOCK_HEADING = 812,
        IDC_BLOCK_SUB0 = 813,
        IDC_BLOCK_VALUE0 = 816,
        IDC_BLOCK_UNIT0 = 819,
        IDC_ON1 = 550,
        IDC_ON2 = 551,
        IDC_OFF1 = 570,
        IDC_OFF2 = 571,
        IDC_REGION = 482,
        IDC_AUDIO_CONFIG = 483,
    };
    // The pop-up rows ApplyListChoice takes.
    enum Row { ROW_RESOLUTION = 0, ROW_FRAME_RATE = 1, ROW_PRE_EVENT = 2, ROW_OPTION = 4, ROW_EVENT_MODE = 5,
               ROW_AUDIO = 6, ROW_NON_EVENT0 = 8, ROW_POST_EVENT = 10 };
    enum Layout { L1 = 1, L2, L3, L4, L5, L6, L7 };
    static constexpr unsigned kBackground = 1751;

    CRecSettingDlg();

    // Largest frame rate by video standard, resolution (outside 0-2: as 4CIF) and channel count.
    static int GetMaxRate(bool pal, int res, int channels);
    int CurrentLayout() const { return m_nLayout; }

    void ApplyListChoice(int row, int index) override;
    void ApplySliderValue(int row, int first, int second, int third) override;

    CSkinLabel& Label(int id);
    CTextImageButton& Button(int id);

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    void PaintOver(platform::Dc& dc) override;

private:
    void BuildChoiceTables();
    void ShowValues();
    void LayoutRows();
    void OpenList(int labelId);
    void SetSecondSwitch(int value);
    void ShowSwitch(int which);

    QStringList m_resolutions, m_preEvents, m_options, m_eventModes, m_channelNames, m_digits;
    int m_nLayout = L1;
    std::vector<int> m_rowsShown;  // rows with both row backgrounds
    std::vector<int> m_rowsRightOnly;
    std::array<CSkinLabel, 32> m_labels;     // ids 790..821
    std::array<CTextImageButton, 6> m_buttons; // 550, 551, 570, 571, 482, 483
};
