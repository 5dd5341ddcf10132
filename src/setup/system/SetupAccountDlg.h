#pragma once
// CSetupAccountDlg: the accounts page (AccountPageModel is its logic). Up to
// firmware 4.7 one sheet; above it up to three tabs (Account, Auto Log-out,
// Archive Log) as the recorder's feature flags offer them; a tab not offered
// is hidden. Live CH leads to the live channel permissions of the shown
// account.
//
// UI thread only.
#include "setup/system/SetupAccountModel.h"
#include "setup/system/SystemSetupPage.h"
#include "ui/DigitEdit.h"
#include "ui/IdEdit.h"

#include <array>
#include <optional>

class CSetupAccountDlg : public CSystemSetupPage {
    Q_OBJECT
public:
    enum {
        IDD = 175,
        IDC_TAB0 = 470, // 470-472
        IDC_LIVE_CH = 480,
        IDC_ADD = 482,
        IDC_CHANGE = 483,
        IDC_BOX0 = 490, // 490-497
        IDC_NAME_EDIT = 530,
        IDC_PASSWORD = 531,
        IDC_CONFIRM = 532,
        IDC_ARCHIVE_PASSWORD = 533,
        IDC_ARCHIVE_CONFIRM = 534,
        IDC_LABEL0 = 790, // 790-813
        IDC_ACCOUNT_VALUE = 797,
        IDC_NAME_VALUE = 798,
        IDC_ENABLE_VALUE = 799,
        IDC_LOGOUT1_VALUE = 810,
        IDC_LOGOUT2_VALUE = 811,
    };
    static constexpr int kLabels = 24;

    CSetupAccountDlg();

    AccountPageModel& Model() { return *m_model; }
    CSkinLabel& Label(int id) { return m_label[std::size_t(id - IDC_LABEL0)]; }
    CImageCheckBox& Box(int i) { return m_box[std::size_t(i)]; }
    platform::Edit& EditField(int id);
    CTextImageButton& Tab(int i) { return m_tab[std::size_t(i)]; }
    CTextImageButton& AddButton() { return m_btnAdd; }
    CTextImageButton& ChangeButton() { return m_btnChange; }
    CTextImageButton& LiveChannelButton() { return m_btnLive; }
    int CurrentTab() const { return m_nTab; }

    void ApplyListChoice(int row, int index) override;

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;

private:
    void Layout();
    void ShowAccount();
    void ClearNewName();
    void SelectTab(int tab);
    void OnEditChange(int id);

    std::optional<AccountPageModel> m_model;
    int m_nTab = 0;
    std::array<CSkinLabel, kLabels> m_label;
    std::array<CImageCheckBox, AccountPageModel::kBoxes> m_box;
    std::array<CTextImageButton, 3> m_tab;
    CTextImageButton m_btnLive, m_btnAdd, m_btnChange;
    CIdEdit m_editName;
    CDigitEdit m_editPassword, m_editConfirm, m_editArchive, m_editArchiveConfirm;
    platform::Bitmap m_bmpTabs[3];
};
