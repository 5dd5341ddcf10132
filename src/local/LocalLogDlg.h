#pragma once
// The Log and Info pages of the local search window.
// - CLocalLogDlg: the PC's own event log (read by the window's Log menu)
//   turned into records once when the page opens, listed newest first, and
//   printed on the default printer without a dialog (none: nothing happens),
//   33 rows a page.
// - CLocalInfoDlg: one row with the program's own file version.
//
// UI thread only.
#include "local/LocalSearchPage.h"
#include "ui/LogTablePrint.h"

class CLocalLogDlg : public CLocalSearchPage {
    Q_OBJECT
public:
    enum { IDD = 141, IDC_LIST = 914, IDC_PRINT = 480 };

    CLocalLogDlg();

    CSkinListCtrl& List() { return m_list; }
    CTextImageButton& PrintButton() { return m_btnPrint; }
    void OnPrint();
    // The printout's layout and its n-th row (newest record first).
    LogPrintLayout PrintLayout() const;
    std::array<QString, 5> RowTexts(int slot) const;
    const LogPrintResult& LastPrint() const { return m_lastPrint; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;

private:
    void LoadRecords();
    void FillList();

    CSkinListCtrl m_list;
    CTextImageButton m_btnPrint;
    LogPrintResult m_lastPrint;
};

class CLocalInfoDlg : public CLocalSearchPage {
    Q_OBJECT
public:
    enum { IDD = 142, IDC_LIST = 915 };

    CLocalInfoDlg();
    CSkinListCtrl& List() { return m_list; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;

private:
    CSkinListCtrl m_list;
};
