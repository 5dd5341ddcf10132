#pragma once
// CSetupOsdDlg: the on-screen display page of the remote setup window. Two
// On / Off switches (record bytes 637 and 638; only 1 is On, Off writes 0)
// with tick boxes and the ticked-row rule between them, and option lists
// picked from the list pop-up: row 0 (byte 636) and row 1 (byte 639) always,
// rows 2 to 4 (bytes 6536 to 6538) only with firmware above 4.3, where row 1
// moves below them. A byte its list has no entry for shows a neutral text and
// stays until a choice is made; nothing is read outside a list.
//
// UI thread only.
#include "setup/SetupPage.h"

#include <array>

class CSetupOsdDlg : public CSetupPage {
    Q_OBJECT
public:
    enum {
        IDD = 160, IDC_ON0 = 550, IDC_OFF0 = 570,
        IDC_CAPTION_LIST0 = 790, IDC_CAPTION_SWITCH0 = 791, IDC_CAPTION_SWITCH1 = 792,
        IDC_VALUE_LIST0 = 793, IDC_CAPTION_LIST1 = 794, IDC_VALUE_LIST1 = 795,
        IDC_CAPTION_LIST2 = 796, IDC_VALUE_LIST2 = 799,
    };
    static constexpr unsigned kBackgroundShort = 1658, kBackgroundLong = 1659;
    static constexpr int kLists = 5;
    static constexpr int kSwitches = 2;

    CSetupOsdDlg();

    bool HasMoreRows() const { return m_bMore; }
    // The items of list row r (0..4), its record offset, its value label.
    const QStringList& ListItems(int row) const { return m_lists[std::size_t(row)]; }
    static int ListOffset(int row);
    CSkinLabel& ValueLabel(int row);
    CSkinLabel& Label(int id) { return m_lbl[std::size_t(id - IDC_CAPTION_LIST0)]; }
    CTextImageButton& OnButton(int row) { return m_btnOn[std::size_t(row)]; }
    CTextImageButton& OffButton(int row) { return m_btnOff[std::size_t(row)]; }
    SetupChannelRows& Rows() { return m_rows; }

    void ApplyListChoice(int row, int index) override;

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;

private:
    void SetSwitch(int row, bool on);
    void ShowSwitch(int row);

    bool m_bMore = false;
    SetupChannelRows m_rows{30, 0};
    std::array<QStringList, kLists> m_lists;
    std::array<CSkinLabel, 12> m_lbl; // 790..801
    std::array<CTextImageButton, kSwitches> m_btnOn;
    std::array<CTextImageButton, kSwitches> m_btnOff;
};
