// What the remote search window does for its pages besides opening them: the
// two pickers with the routing of their results, and the list views of the
// log and information pages.
#include "search/RemoteSearchDlg.h"

#include "platform/ListView.h"
#include "search/ListPickerDlg.h"
#include "search/SearchPage.h"
#include "search/TimePickerDlg.h"

#include <cstring>

using namespace platform;

namespace {

// Text colour that SetupListView gives every list view of the log and information pages.
constexpr COLORREF kListTextColour = 0x783C3C;
constexpr int kListTextSize = 128; // a cell's text: at most 127 characters

} // namespace

// ---------------------------------------------------------------------------
// Pickers

bool CRemoteSearchDlg::OpenListPicker(Window* page, int field, const ListPickerParam* param, int fourColumns)
{
    // Both pickers are closed before anything is checked, so a call whose list is refused still
    // closes any picker already open. Only one picker is ever open at a time.
    ClosePickers();
    // A list longer than the picker's labels (or empty) opens nothing.
    if (!param || param->count < 1 || param->count > kListPickerItems)
        return false;
    // The slot is set before Create and read again after it, instead of using `picker`. A dialog
    // destroyed during creation clears its slot (see ClosePickers), and the call then returns
    // false.
    auto* picker = new CListPickerDlg(page, field, param, fourColumns);
    m_pSlots[std::size_t(PageSlot::ListPicker)] = picker;
    picker->Create(this);
    if (Dialog* w = m_pSlots[std::size_t(PageSlot::ListPicker)])
        w->ShowWindow(SW_SHOW);
    return m_pSlots[std::size_t(PageSlot::ListPicker)] != nullptr;
}

bool CRemoteSearchDlg::OpenTimePicker(Window* page, int field, const TimePickerParam* param)
{
    // As with the list picker, any open picker is closed even when `param` is null and nothing
    // opens.
    ClosePickers();
    if (!param)
        return false;
    // The slot is filled before Create and read back afterwards, for the same reason as in
    // OpenListPicker.
    auto* picker = new CTimePickerDlg(page, field, param);
    m_pSlots[std::size_t(PageSlot::TimePicker)] = picker;
    picker->Create(this);
    if (Dialog* w = m_pSlots[std::size_t(PageSlot::TimePicker)])
        w->ShowWindow(SW_SHOW);
    return m_pSlots[std::size_t(PageSlot::TimePicker)] != nullptr;
}

void CRemoteSearchDlg::ClosePickers()
{
    for (PageSlot slot : {PageSlot::ListPicker, PageSlot::TimePicker})
        if (Dialog* w = m_pSlots[std::size_t(slot)])
            w->DestroyWindow(); // clears the slot (a time picker reports first)
}

void CRemoteSearchDlg::OnListPicked(Window* page, int field, int index)
{
    // An index of -1 is taken as no choice and is dropped.
    if (index == -1 || !page)
        return;
    // Only the pages held in these five slots take list choices. The page is matched against what
    // each slot holds now, so a result for a page no longer in any of them is dropped.
    for (PageSlot slot : {PageSlot::SearchDateTime, PageSlot::SearchCalendar, PageSlot::BackupDateTime,
                          PageSlot::EventFilter, PageSlot::BackupCalendar})
        if (CSearchPage* p = Page(slot); p && p == page) {
            p->SetPickedItem(field, index);
            return;
        }
}

void CRemoteSearchDlg::OnTimePicked(Window* page, int field, int hour, int minute, int second)
{
    if (!page)
        return;
    // Time choices go to the same kind of routing, with the two time-bar pages in place of the two
    // calendars.
    for (PageSlot slot : {PageSlot::SearchDateTime, PageSlot::SearchTimeBar, PageSlot::BackupDateTime,
                          PageSlot::EventFilter, PageSlot::BackupTimeBar})
        if (CSearchPage* p = Page(slot); p && p == page) {
            p->SetPickedTime(field, hour, minute, second);
            return;
        }
}

// ---------------------------------------------------------------------------
// List views of the log and information pages

namespace {

// The page's list view: its first control.
ListView* FirstListView(Window* page)
{
    if (!page)
        return nullptr;
    const std::vector<Window*> items = page->GetDlgItems();
    // qobject_cast yields null when the first control is not a ListView, and the callers then do
    // nothing.
    return items.empty() ? nullptr : qobject_cast<ListView*>(items.front());
}

} // namespace

void CRemoteSearchDlg::SetupListView(Window* page, int columns, const int widths[5])
{
    ListView* list = FirstListView(page);
    if (!list)
        return;
    list->SetTextColor(kListTextColour);
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FLATSB | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // At most five columns are made because `widths` has five entries. A `columns` of zero or less
    // inserts none. Every heading is empty.
    for (int i = 0; i < std::min(columns, 5); ++i)
        list->InsertColumn(i, QString(), LVCFMT_LEFT, widths[i]);
}

// Cells arrive one at a time. Column 0 appends a new row, and any other column fills that column
// of the last row. For example, (0,"a"), (1,"b"), (0,"c") gives the rows a|b and c. A non-zero
// column with no rows yet is dropped.
void CRemoteSearchDlg::AddListItem(Window* page, int column, const char* text)
{
    ListView* list = FirstListView(page);
    if (!list || column < 0)
        return;
    // The buffer starts zeroed, so a text of 127 bytes or more is cut and still terminated. A null
    // text gives an empty cell.
    char cell[kListTextSize] = {};
    if (text)
        std::strncpy(cell, text, kListTextSize - 1);
    const QString value = QString::fromLocal8Bit(cell);
    if (column == 0)
        list->InsertItem(list->GetItemCount(), value);
    else if (list->GetItemCount() > 0)
        list->SetItemText(list->GetItemCount() - 1, column, value);
}

// The log and information pages share one setup; the five widths are packed into the array
// SetupListView reads.
void CRemoteSearchDlg::SetupLogListView(Window* page, int columns, int w0, int w1, int w2, int w3, int w4)
{
    const int widths[5] = {w0, w1, w2, w3, w4};
    SetupListView(page, columns, widths);
}

void CRemoteSearchDlg::AddLogListItem(Window* page, int column, const char* text) { AddListItem(page, column, text); }

void CRemoteSearchDlg::SetupInfoListView(Window* page, int columns, int w0, int w1, int w2, int w3, int w4)
{
    const int widths[5] = {w0, w1, w2, w3, w4};
    SetupListView(page, columns, widths);
}

void CRemoteSearchDlg::AddInfoListItem(Window* page, int column, const char* text) { AddListItem(page, column, text); }
