#pragma once
// The seven remote log pages (All, Power, Record, Operation, Client, Event,
// Archive): one class, CLogListPage, whose kind (LogPage) decides which
// records it lists and prints, its buttons and what a selection enables
// (LogList.h holds those rules). The classes of the search window's page
// table (CRemoteLogAllDlg ...) are that page with their kind.
//
// The All page turns the log answer in the window's buffer into the window's
// table of records and the connection's kept copy, or, while a playback
// started from a log page is to be resumed, takes the kept copy; the Event
// page takes the kept copy; the others list the window's table. Rows are the
// newest record first; the record number the detail view's Prev left in the
// window is selected again.
//
// Print prints the listed rows on the default printer without a dialog;
// Details opens the detail (or schedule) view of the selected Operation
// record; Play asks the recorder to play from the selected event and closes
// the window, leaving the resume for the next window.
//
// UI thread only.
#include "search/LogList.h"
#include "search/SearchPage.h"
#include "ui/ImageButton.h"
#include "ui/SkinListCtrl.h"

#include <vector>

class CLogListPage : public CSearchPage {
    Q_OBJECT
public:
    enum { IDC_LIST = 914, IDC_PRINT = 480, IDC_BUTTON_481 = 481, IDC_BUTTON_482 = 482 };

    explicit CLogListPage(LogPage page);

    LogPage Kind() const { return m_page; }
    CSkinListCtrl& List() { return m_list; }
    CTextImageButton& PrintButton() { return m_btnPrint; }
    // Null on the pages without them.
    CTextImageButton* DetailsButton() { return m_pDetails; }
    CTextImageButton* PlayButton() { return m_pPlay; }

    // The record index of each row, and of the selected row (-1: none).
    const std::vector<int>& RowRecords() const { return m_nRowRecord; }
    int SelectedRecord() const { return m_nSelRecord; }
    int DetailSubKind() const { return m_nDetailSubKind; }
    const LogPrintResult& LastPrint() const { return m_lastPrint; }

    void OnPrint();
    void OnDetails();
    void OnPlay();

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    void ParseAnswer();
    void TakeKeptRecords();
    void FillList();
    void SelectAgain();
    void OnSelectionChanged(int row);
    LogViewContext Context() const;
    const LogRecord* Record(int index) const;

    LogPage m_page;
    CSkinListCtrl m_list;
    CTextImageButton m_btnPrint, m_btn481, m_btn482;
    CTextImageButton* m_pDetails = nullptr;
    CTextImageButton* m_pPlay = nullptr;
    std::vector<int> m_nRowRecord;
    int m_nSelRecord = -1;
    int m_nDetailSubKind = -1;
    LogPrintResult m_lastPrint;
};

// The page table's classes: the page of one kind.
class CRemoteLogAllDlg : public CLogListPage {
public:
    explicit CRemoteLogAllDlg(const SearchPageArgs& = SearchPageArgs()) : CLogListPage(LogPage::All) {}
};
class CRemoteLogPowerDlg : public CLogListPage {
public:
    explicit CRemoteLogPowerDlg(const SearchPageArgs& = SearchPageArgs()) : CLogListPage(LogPage::Power) {}
};
class CRemoteLogRecordDlg : public CLogListPage {
public:
    explicit CRemoteLogRecordDlg(const SearchPageArgs& = SearchPageArgs()) : CLogListPage(LogPage::Record) {}
};
class CRemoteLogOperationDlg : public CLogListPage {
public:
    explicit CRemoteLogOperationDlg(const SearchPageArgs& = SearchPageArgs()) : CLogListPage(LogPage::Operation) {}
};
class CRemoteLogClientDlg : public CLogListPage {
public:
    explicit CRemoteLogClientDlg(const SearchPageArgs& = SearchPageArgs()) : CLogListPage(LogPage::Client) {}
};
class CRemoteLogEventDlg : public CLogListPage {
public:
    explicit CRemoteLogEventDlg(const SearchPageArgs& = SearchPageArgs()) : CLogListPage(LogPage::Event) {}
};
class CRemoteLogArchiveDlg : public CLogListPage {
public:
    explicit CRemoteLogArchiveDlg(const SearchPageArgs& = SearchPageArgs()) : CLogListPage(LogPage::Archive) {}
};
