// The page table of the remote search window: for every page slot its
// template and the function that makes its page. A page not built yet is a
// stand-in (StandIn<slot, template>); when its own class arrives, its entry
// becomes Page<CItsClass>, a class constructed from the opener's values
// (SearchPageArgs).
#include "search/SearchPages.h"

#include "search/BackupCalendarDlg.h"
#include "search/BackupDateTimeDlg.h"
#include "search/BackupEventDlg.h"
#include "search/BackupTimeBarDlg.h"
#include "search/EventTimeFilterDlg.h"
#include "search/LogDetailDlg.h"
#include "search/LogGridViews.h"
#include "search/LogListPage.h"
#include "search/RecorderInfoDlg.h"
#include "search/SearchCalendarDlg.h"
#include "search/SearchChannelDlg.h"
#include "search/SearchDateTimeDlg.h"
#include "search/SearchEventDlg.h"
#include "search/SearchTimeBarDlg.h"
#include "search/StandInPage.h"

#include <iterator>

namespace {

// Makes a CStandInPage that carries its slot and template id, with the opener's values.
template <PageSlot S, int Template>
CSearchPage* StandIn(const SearchPageArgs& args)
{
    return new CStandInPage(S, Template, args);
}

// Constructs T from the opener's values, so every page class in the table needs a constructor
// taking SearchPageArgs.
template <class T>
CSearchPage* Page(const SearchPageArgs& args)
{
    return new T(args);
}

// One entry per page slot, from kFirstPage to kLastPage in PageSlot order, because FindSearchPage
// looks an entry up by the slot's offset. The log list pages give their template ids as plain
// numbers rather than an IDD.
const SearchPageEntry kPages[] = {
    {PageSlot::SearchDateTime, CSearchDateTimeDlg::IDD, &Page<CSearchDateTimeDlg>},
    {PageSlot::SearchEvent, CSearchEventDlg::IDD, &Page<CSearchEventDlg>},
    {PageSlot::SearchCalendar, CSearchCalendarDlg::IDD, &Page<CSearchCalendarDlg>},
    {PageSlot::SearchTimeBar, CSearchTimeBarDlg::IDD, &Page<CSearchTimeBarDlg>},
    {PageSlot::SearchChannel, CSearchChannelDlg::IDD, &Page<CSearchChannelDlg>},
    {PageSlot::EventFilter, CEventTimeFilterDlg::IDD, &Page<CEventTimeFilterDlg>},
    {PageSlot::BackupDateTime, CBackupDateTimeDlg::IDD, &Page<CBackupDateTimeDlg>},
    {PageSlot::BackupEvent, CBackupEventDlg::IDD, &Page<CBackupEventDlg>},
    {PageSlot::BackupChannel, CBackupChannelDlg::IDD, &Page<CBackupChannelDlg>},
    {PageSlot::BackupCalendar, CBackupCalendarDlg::IDD, &Page<CBackupCalendarDlg>},
    {PageSlot::BackupTimeBar, CBackupTimeBarDlg::IDD, &Page<CBackupTimeBarDlg>},
    {PageSlot::LogAll, 232, &Page<CRemoteLogAllDlg>},
    {PageSlot::LogPower, 235, &Page<CRemoteLogPowerDlg>},
    {PageSlot::LogRecord, 237, &Page<CRemoteLogRecordDlg>},
    {PageSlot::LogOperation, 233, &Page<CRemoteLogOperationDlg>},
    {PageSlot::LogClient, 236, &Page<CRemoteLogClientDlg>},
    {PageSlot::LogEvent, 234, &Page<CRemoteLogEventDlg>},
    {PageSlot::LogArchive, 238, &Page<CRemoteLogArchiveDlg>},
    {PageSlot::LogDetail, CRemoteLogDetailDlg::IDD, &Page<CRemoteLogDetailDlg>},
    {PageSlot::LogSchedule, CRemoteLogScheduleDlg::IDD, &Page<CRemoteLogScheduleDlg>},
    {PageSlot::LogRegion, CRemoteLogRegionDlg::IDD, &Page<CRemoteLogRegionDlg>},
    {PageSlot::SystemInfo, CRemoteSystemInfoDlg::IDD, &Page<CRemoteSystemInfoDlg>},
    {PageSlot::StatusInfo, CRemoteStatusInfoDlg::IDD, &Page<CRemoteStatusInfoDlg>},
};
// The build fails when the entry count differs from the page-slot range. SearchDateTime (4) to
// StatusInfo (26) gives 26 - 4 + 1 = 23 entries. Only the count is checked, not the order.
static_assert(std::size(kPages) == std::size_t(int(kLastPage) - int(kFirstPage) + 1));

} // namespace

const SearchPageEntry* FindSearchPage(PageSlot slot)
{
    // Menu slots, picker slots and Count fall outside the page range and give null.
    if (!IsPageSlot(slot))
        return nullptr;
    // Example: SearchChannel (8) minus SearchDateTime (4) gives index 4, the fifth entry.
    const SearchPageEntry& e = kPages[std::size_t(int(slot) - int(kFirstPage))];
    // Comparing the stored slot catches an entry out of order: a mismatch yields null rather than
    // the wrong page.
    return e.slot == slot ? &e : nullptr;
}

CSearchPage* MakeSearchPage(PageSlot slot, const SearchPageArgs& args)
{
    const SearchPageEntry* e = FindSearchPage(slot);
    // The page returned is a new object without a window; the caller must still create it.
    return e ? e->make(args) : nullptr;
}
