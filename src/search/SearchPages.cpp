// The page table of the remote search window: for every page slot its
// template and the function that makes its page. A page not built yet is a
// stand-in (StandIn<slot, template>); when its own class arrives, its entry
// becomes Page<CItsClass>, a class constructed from the opener's values
// (SearchPageArgs).
#include "search/SearchPages.h"

#include "search/EventTimeFilterDlg.h"
#include "search/SearchCalendarDlg.h"
#include "search/SearchChannelDlg.h"
#include "search/SearchDateTimeDlg.h"
#include "search/SearchEventDlg.h"
#include "search/SearchTimeBarDlg.h"
#include "search/StandInPage.h"

#include <iterator>

namespace {

template <PageSlot S, int Template>
CSearchPage* StandIn(const SearchPageArgs& args)
{
    return new CStandInPage(S, Template, args);
}

template <class T>
CSearchPage* Page(const SearchPageArgs& args)
{
    return new T(args);
}

const SearchPageEntry kPages[] = {
    {PageSlot::SearchDateTime, CSearchDateTimeDlg::IDD, &Page<CSearchDateTimeDlg>},
    {PageSlot::SearchEvent, CSearchEventDlg::IDD, &Page<CSearchEventDlg>},
    {PageSlot::SearchCalendar, CSearchCalendarDlg::IDD, &Page<CSearchCalendarDlg>},
    {PageSlot::SearchTimeBar, CSearchTimeBarDlg::IDD, &Page<CSearchTimeBarDlg>},
    {PageSlot::SearchChannel, CSearchChannelDlg::IDD, &Page<CSearchChannelDlg>},
    {PageSlot::EventFilter, CEventTimeFilterDlg::IDD, &Page<CEventTimeFilterDlg>},
    {PageSlot::BackupDateTime, 228, &StandIn<PageSlot::BackupDateTime, 228>},
    {PageSlot::BackupEvent, 229, &StandIn<PageSlot::BackupEvent, 229>},
    {PageSlot::BackupChannel, CBackupChannelDlg::IDD, &Page<CBackupChannelDlg>},
    {PageSlot::BackupCalendar, 1022, &StandIn<PageSlot::BackupCalendar, 1022>},
    {PageSlot::BackupTimeBar, 1021, &StandIn<PageSlot::BackupTimeBar, 1021>},
    {PageSlot::LogAll, 232, &StandIn<PageSlot::LogAll, 232>},
    {PageSlot::LogPower, 235, &StandIn<PageSlot::LogPower, 235>},
    {PageSlot::LogRecord, 237, &StandIn<PageSlot::LogRecord, 237>},
    {PageSlot::LogOperation, 233, &StandIn<PageSlot::LogOperation, 233>},
    {PageSlot::LogClient, 236, &StandIn<PageSlot::LogClient, 236>},
    {PageSlot::LogEvent, 234, &StandIn<PageSlot::LogEvent, 234>},
    {PageSlot::LogArchive, 238, &StandIn<PageSlot::LogArchive, 238>},
    {PageSlot::LogDetail, 997, &StandIn<PageSlot::LogDetail, 997>},
    {PageSlot::LogSchedule, 1000, &StandIn<PageSlot::LogSchedule, 1000>},
    {PageSlot::LogRegion, 1001, &StandIn<PageSlot::LogRegion, 1001>},
    {PageSlot::SystemInfo, 239, &StandIn<PageSlot::SystemInfo, 239>},
    {PageSlot::StatusInfo, 240, &StandIn<PageSlot::StatusInfo, 240>},
};
static_assert(std::size(kPages) == std::size_t(int(kLastPage) - int(kFirstPage) + 1));

} // namespace

const SearchPageEntry* FindSearchPage(PageSlot slot)
{
    if (!IsPageSlot(slot))
        return nullptr;
    const SearchPageEntry& e = kPages[std::size_t(int(slot) - int(kFirstPage))];
    return e.slot == slot ? &e : nullptr;
}

CSearchPage* MakeSearchPage(PageSlot slot, const SearchPageArgs& args)
{
    const SearchPageEntry* e = FindSearchPage(slot);
    return e ? e->make(args) : nullptr;
}
