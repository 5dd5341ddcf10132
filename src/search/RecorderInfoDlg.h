#pragma once
// The Info menu's two pages of the remote search window, three-column lists:
// - CRemoteSystemInfoDlg: the connection (address, port, description) and the
//   recorder's MAC address and firmware parts, from the connection alone;
// - CRemoteStatusInfoDlg: the recorder's disk sizes, record mode per channel
//   and storage devices, from the status answer in the window's buffer when
//   the page is made (the answer is consumed).
//
// UI thread only.
#include "search/RecorderInfo.h"
#include "search/SearchPage.h"
#include "ui/SkinListCtrl.h"

class CRemoteSystemInfoDlg : public CSearchPage {
    Q_OBJECT
public:
    enum { IDD = 239, IDC_LIST = 915 };
    explicit CRemoteSystemInfoDlg(const SearchPageArgs& args = SearchPageArgs());
    CSkinListCtrl& List() { return m_list; }

protected:
    void DoDataExchange() override;
    void SetupPage() override;

private:
    CSkinListCtrl m_list;
};

class CRemoteStatusInfoDlg : public CSearchPage {
    Q_OBJECT
public:
    enum { IDD = 240, IDC_LIST = 915 };
    explicit CRemoteStatusInfoDlg(const SearchPageArgs& args = SearchPageArgs());
    CSkinListCtrl& List() { return m_list; }
    const StatusInfoRecord& Status() const { return m_status; }

protected:
    void DoDataExchange() override;
    void SetupPage() override;

private:
    CSkinListCtrl m_list;
    StatusInfoRecord m_status;
};
