/*
 * The backup calendar page: the shared search calendar built from a template carrying this page's
 * id, whose model keeps only each year's first record and whose chosen days are requested with
 * TRANS_INFO_DAY_REQ.
 */
#include "search/BackupCalendarDlg.h"

#include "net/Protocol.h"
#include "search/BackupCalendarModel.h"

namespace {

constexpr unsigned kBackground = 1752;

const platform::DialogTemplate kTemplate = CSearchCalendarDlg::MakeTemplate(CBackupCalendarDlg::IDD);

} // namespace

CBackupCalendarDlg::CBackupCalendarDlg(const SearchPageArgs&)
    : CSearchCalendarDlg(&kTemplate, PageSlot::BackupCalendar, kBackground)
{
}

SearchCalendarModel CBackupCalendarDlg::MakeModel(const std::vector<MonthInfoRecord>& records) const
{
    return MakeBackupCalendarModel(records.data(), int(records.size()));
}

void CBackupCalendarDlg::RequestDay(const DayRequest& request) { SendDayRequest(request, TRANS_INFO_DAY_REQ); }
