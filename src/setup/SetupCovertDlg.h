#pragma once
// CSetupCovertDlg: the covert page of the remote setup window. One row per
// camera channel switches the channel between covert (record byte 72 + i is
// 1) and not covert (0); a covert channel is hidden in live view from
// accounts that may not see covert channels. The row's On or Off button that
// matches the record is shown selected; any value but 1 shows as Off and is
// kept until the row is set. The ticked-row rule of the per-channel pages
// applies (SetupPage.h).
//
// UI thread only.
#include "setup/SetupPage.h"

#include <array>

class CSetupCovertDlg : public CSetupPage {
    Q_OBJECT
public:
    enum { IDD = 156, IDC_ON0 = 550, IDC_OFF0 = 570 };
    static constexpr unsigned kBackground = 1721;

    CSetupCovertDlg();

    // The template of a page of these rows (`idd`), for the pages built like this one.
    static platform::DialogTemplate MakeTemplate(int idd);

    SetupChannelRows& Rows() { return m_rows; }
    CTextImageButton& OnButton(int row) { return m_btnOn[std::size_t(row)]; }
    CTextImageButton& OffButton(int row) { return m_btnOff[std::size_t(row)]; }

protected:
    // A page of the same rows over another field of the record (one byte per
    // channel, only 1 is On).
    CSetupCovertDlg(const platform::DialogTemplate* tpl, unsigned background, setupdb::Bytes field);

    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;

private:
    // Writes `covert` into row `row` and the rows that follow it, and shows them.
    void SetCovert(int row, bool covert);
    void ShowRowState(int row);

    const setupdb::Bytes m_field;
    SetupChannelRows m_rows;
    std::array<CTextImageButton, SetupChannelRows::kRows> m_btnOn;
    std::array<CTextImageButton, SetupChannelRows::kRows> m_btnOff;
};
