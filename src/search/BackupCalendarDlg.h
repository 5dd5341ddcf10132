#pragma once
// CBackupCalendarDlg: the backup calendar page, the search calendar on the
// backup side: the days of the backup month answer (each year read from its
// first record only), and a day with recordings asks for its spans with
// TRANS_INFO_DAY_REQ; the window then opens the backup time bar for that day.
//
// UI thread only.
#include "search/SearchCalendarDlg.h"

class CBackupCalendarDlg : public CSearchCalendarDlg {
    Q_OBJECT
public:
    enum { IDD = 1022 };

    explicit CBackupCalendarDlg(const SearchPageArgs& args = SearchPageArgs());

protected:
    SearchCalendarModel MakeModel(const std::vector<MonthInfoRecord>& records) const override;
    void RequestDay(const DayRequest& request) override;
};
