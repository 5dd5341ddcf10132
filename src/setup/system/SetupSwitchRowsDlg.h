#pragma once
// The System pages that switch something On or Off per camera channel:
// de-interlacing (CSetupDeinterlaceDlg, record bytes 4584 + channel) and the
// live view permissions of one account (CSetupLiveChannelDlg, bytes 6616 +
// 16 x account + channel). Both have the per-channel rows of the setup pages
// (tick boxes, All Check, Return All, the ticked-row rule), an On and an Off
// button per row showing the stored value (only 1 is On; any other value
// shows Off and stays until its row is set) and a Prev button.
//
// UI thread only.
#include "setup/system/SystemSetupPage.h"

#include <array>
#include <vector>

// The logic of such a page: the field and who may change it.
class SwitchRowsModel {
public:
    // `offset`: the record byte of channel 0; `editable`: the operator may switch.
    SwitchRowsModel(SetupPageHost& host, int offset, bool editable);

    bool IsOn(int row) const;
    bool Editable() const { return m_bEditable; }
    // Writes the value into each listed row of the recorder's channels; the
    // rows written. Nothing when the page may not be edited.
    std::vector<int> Set(const std::vector<int>& rows, bool on);

private:
    SetupPageHost& m_host;
    int m_nOffset;
    bool m_bEditable;
};

class CSetupSwitchRowsDlg : public CSystemSetupPage {
    Q_OBJECT
public:
    enum { IDC_PREV = 482, IDC_ON0 = 550, IDC_OFF0 = 570 };

    SetupChannelRows& Rows() { return m_rows; }
    CTextImageButton& OnButton(int row) { return m_btnOn[std::size_t(row)]; }
    CTextImageButton& OffButton(int row) { return m_btnOff[std::size_t(row)]; }
    CTextImageButton& PrevButton() { return m_btnPrev; }

    // The template of such a page: the rows, On, Off and Prev.
    static platform::DialogTemplate MakeTemplate(int id);

protected:
    CSetupSwitchRowsDlg(const platform::DialogTemplate* tpl, unsigned background);

    // The field and the permission, once the host exists.
    virtual SwitchRowsModel MakeModel() = 0;
    virtual void OnPrev() = 0;

    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;

private:
    void ShowRowState(int row);

    std::optional<SwitchRowsModel> m_model;
    SetupChannelRows m_rows;
    std::array<CTextImageButton, SetupChannelRows::kRows> m_btnOn;
    std::array<CTextImageButton, SetupChannelRows::kRows> m_btnOff;
    CTextImageButton m_btnPrev;
};

// De-interlacing On or Off per channel; Prev returns to the basic page.
class CSetupDeinterlaceDlg : public CSetupSwitchRowsDlg {
    Q_OBJECT
public:
    enum { IDD = 984 };
    static constexpr int kField = 4584;
    CSetupDeinterlaceDlg();

protected:
    SwitchRowsModel MakeModel() override;
    void OnPrev() override;
};

// Live view of one account per channel. Only the logged-in accounts 0 and 1
// may change it (any account's); for the others On, Off, All Check and Return
// All do nothing. Prev returns to the accounts page on the same account.
class CSetupLiveChannelDlg : public CSetupSwitchRowsDlg {
    Q_OBJECT
public:
    enum { IDD = 1002 };
    static constexpr int kField = 6616;
    CSetupLiveChannelDlg();
    int Account() const;

protected:
    SwitchRowsModel MakeModel() override;
    void OnPrev() override;
    void OnCommand(int id, int code) override;
};
