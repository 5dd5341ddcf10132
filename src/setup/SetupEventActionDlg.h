#pragma once
// The three event action pages of the remote setup window: one design, three
// members. For action n each event kind has a Yes / No pair (record byte 1 or
// 0; any other value shows as No and stays until the row is set):
//
//   row 0..3  kinds 1-4        bytes 4028 + 4 (n - 1) + k
//   row 4     kind 5           byte 6530 + n        firmware above 4.6
//   row 6     kind 6           byte 6612            action 3, sub-product 6, or sub-product 5 from firmware 5
//
// Actions 2 and 3 last a number of seconds (32 bits at 4460 and 4464): up to
// firmware 4.6 a value label that opens a list of ten durations; above it
// row 5, whose Yes stands for 0 and whose No opens a slider of 1 to 999
// seconds and shows the value. Action 1 has no duration; from firmware 5 its
// Attach Image button opens the attached-image channel page.
//
// The firmware and product tests are taken once, when the page opens.
//
// UI thread only.
#include "setup/SetupPage.h"

#include <array>

class CSetupEventActionDlg : public CSetupPage {
    Q_OBJECT
public:
    enum {
        IDC_YES0 = 550, IDC_NO0 = 570, IDC_CAPTION0 = 790,
        IDC_DURATION_CAPTION = 794, IDC_DURATION_VALUE = 795, IDC_DURATION_UNIT = 796,
        IDC_KIND5_CAPTION = 797, IDC_KIND6_CAPTION = 798, IDC_ATTACH = 482,
    };
    static constexpr unsigned kBackground = 1751;
    static constexpr int kRows = 7;
    static constexpr int kDurationRow = 5;
    static constexpr int kKind5Row = 4, kKind6Row = 6;
    static constexpr int kMinDuration = 1, kMaxDuration = 999;
    // The list of durations up to firmware 4.6, in seconds.
    static constexpr std::array<int, 10> kDurations = {5, 10, 30, 60, 90, 120, 150, 180, 210, 240};

    // The template of action `action` (1..3), with every control the member can show.
    static platform::DialogTemplate MakeTemplate(int action);

    int Action() const { return m_nAction; }
    bool HasKind5() const { return m_bKind5; }
    bool HasDurationRow() const { return m_bDurationButtons; }
    bool HasKind6() const { return m_bKind6; }
    // The row's event byte in the record (rows 0-4 and 6), or -1.
    int RowOffset(int row) const;
    // Whether a row is shown (with its caption).
    bool RowShown(int row) const;

    CTextImageButton& YesButton(int row) { return m_btnYes[std::size_t(row)]; }
    CTextImageButton& NoButton(int row) { return m_btnNo[std::size_t(row)]; }
    CSkinLabel& Caption(int id) { return m_lbl[std::size_t(id - IDC_CAPTION0)]; }
    CTextImageButton& AttachButton() { return m_btnAttach; }
    std::uint32_t Duration() const;

    void ApplyListChoice(int row, int index) override;
    void ApplySliderValue(int row, int first, int second, int third) override;

protected:
    CSetupEventActionDlg(int action, const platform::DialogTemplate* tpl);

    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    void PaintOver(platform::Dc& dc) override;

private:
    void OnYes(int row);
    void OnNo(int row);
    void SetDuration(std::uint32_t seconds);
    void ShowDurationRow();
    bool HasDuration() const { return m_nAction != 1; }

    const int m_nAction;
    bool m_bKind5 = false;
    bool m_bDurationButtons = false;
    bool m_bKind6 = false;
    std::array<CTextImageButton, kRows> m_btnYes;
    std::array<CTextImageButton, kRows> m_btnNo;
    std::array<CSkinLabel, 9> m_lbl; // 790..798
    CTextImageButton m_btnAttach;
    platform::Bitmap m_bmpStripe;
};

class CSetupEventAction1Dlg : public CSetupEventActionDlg {
    Q_OBJECT
public:
    enum { IDD = 186 };
    CSetupEventAction1Dlg();
};

class CSetupEventAction2Dlg : public CSetupEventActionDlg {
    Q_OBJECT
public:
    enum { IDD = 187 };
    CSetupEventAction2Dlg();
};

class CSetupEventAction3Dlg : public CSetupEventActionDlg {
    Q_OBJECT
public:
    enum { IDD = 188 };
    CSetupEventAction3Dlg();
};
