#pragma once
// CListPickerDlg: the list pop-up a page of the remote search window asks for
// under a pressed date or range label (years, months, days ...), in one
// column or in four, centred under the press point, always opaque. A click on
// an item reports it to the window (OnListPicked with the asking page, its
// field id and the item's index) and closes the list; closing it any other
// way reports nothing. Enter and Escape only hide it until the window next
// closes its pickers.
//
// A frameless tool window owned by the search window (not a self-closing
// pop-up: the search window decides when it goes). When its window goes it
// clears its slot in the search window and deletes itself.
//
// UI thread only.
#include "search/RemoteSearchDlg.h"
#include "ui/ListPopupDlg.h"

class CListPickerDlg : public CListPopupDlg {
    Q_OBJECT
public:
    enum { IDD = 241 };
    static constexpr int kItems = CRemoteSearchDlg::kListPickerItems;

    // Keeps page and field and copies the whole block.
    CListPickerDlg(platform::Window* page, int field, const ListPickerParam* param, int fourColumns);

    // Stores the search window and creates the list owned by it. False, and
    // no window, when the block's count lies outside 1..39.
    bool Create(CRemoteSearchDlg* window);

protected:
    bool OnInitDialog() override;
    void OnItemPicked(int index) override;
    void OnPopupGone() override;

private:
    CRemoteSearchDlg* m_pWindow = nullptr;
    platform::Window* m_pPage;
    int m_nField;
};

// Makes a picker a frameless tool window of its owner, before it is shown.
void MakePickerWindow(platform::Dialog* picker);
