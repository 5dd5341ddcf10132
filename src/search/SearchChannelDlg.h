#pragma once
// CSearchChannelDlg: the page that chooses the channels a remote playback
// covers, one row per camera channel of the connected recorder (16 without a
// connection). It edits the search window's m_dwChannelMask in place and keeps
// no copy: row i shows bit i (On selected, or Off). Each row has a tick box; On
// or Off on a ticked row changes every ticked row, on an unticked row that row
// alone. All Check and Return All tick and untick the shown rows. The ticks
// are the page's own and start unticked.
//
// CBackupChannelDlg is the same page for the backup side (its own template).
//
// UI thread only.
#include "search/SearchPage.h"
#include "ui/ImageButton.h"
#include "ui/ImageCheckBox.h"
#include "ui/SkinLabel.h"

#include <vector>

class CSearchChannelDlg : public CSearchPage {
    Q_OBJECT
public:
    enum {
        IDD = 981,
        IDC_CHECK_ALL = 480, IDC_UNCHECK_ALL = 481, IDC_TICK0 = 490, IDC_ON0 = 550, IDC_OFF0 = 570, IDC_NAME0 = 790,
    };
    static constexpr int kRows = 16;
    static constexpr int kRowStep = 23;

    explicit CSearchChannelDlg(const SearchPageArgs& args = SearchPageArgs());

    int ChannelCount() const { return m_nChannels; }
    void OnCheckAll();
    void OnUncheckAll();
    // On / Off of row r.
    void SetChannelOn(int row);
    void SetChannelOff(int row);
    bool IsTicked(int row) const;

    CImageCheckBox& TickBox(int row) { return m_chkRow[row]; }
    CTextImageButton& OnButton(int row) { return m_btnOn[row]; }
    CTextImageButton& OffButton(int row) { return m_btnOff[row]; }
    CSkinLabel& NameLabel(int row) { return m_lblName[row]; }

protected:
    CSearchChannelDlg(const platform::DialogTemplate* tpl, PageSlot slot);
    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;

private:
    void SetChannel(int row, bool on);
    void ShowRow(int row, bool on);

    CTextImageButton m_btnCheckAll, m_btnUncheckAll;
    CImageCheckBox m_chkRow[kRows];
    CTextImageButton m_btnOn[kRows], m_btnOff[kRows];
    CSkinLabel m_lblName[kRows];
    int m_nChannels = kRows;
};

class CBackupChannelDlg : public CSearchChannelDlg {
    Q_OBJECT
public:
    enum { IDD = 980 };
    explicit CBackupChannelDlg(const SearchPageArgs& args = SearchPageArgs());
};
