#pragma once
// CRemoteLogDetailDlg: the detail view of one Operation log record (rows from
// LogDetailRows.h), opened by the Details button of the All, Operation and
// Archive log pages in their place. Prev returns to that page with the record
// selected again; Region, shown for a camera's record-mode 2 change whose
// motion cells differ, opens the region view.
//
// UI thread only.
#include "search/LogDetailRows.h"
#include "search/SearchPage.h"
#include "ui/ImageButton.h"
#include "ui/SkinListCtrl.h"

class CRemoteLogDetailDlg : public CSearchPage {
    Q_OBJECT
public:
    enum { IDD = 997, IDC_LIST = 914, IDC_REGION = 480, IDC_PREV = 482 };

    // args: origin (LogOrigin), record index, sub-kind.
    explicit CRemoteLogDetailDlg(const SearchPageArgs& args = SearchPageArgs());

    int Origin() const { return m_nOrigin; }
    int RecordIndex() const { return m_nRecord; }
    int SubKind() const { return m_nSubKind; }
    CSkinListCtrl& List() { return m_list; }
    CTextImageButton& RegionButton() { return m_btnRegion; }
    CTextImageButton& PrevButton() { return m_btnPrev; }

    void OnPrev();
    void OnRegion();

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;

private:
    int m_nOrigin;
    int m_nRecord;
    int m_nSubKind;
    CSkinListCtrl m_list;
    CTextImageButton m_btnRegion, m_btnPrev;
};

// The record `index` of the window's table, or null.
const LogRecord* WindowLogRecord(const CRemoteSearchDlg* window, int index);
// The list page of an origin reopened (All, Operation or Archive).
void OpenLogOrigin(CRemoteSearchDlg* window, int origin);
