#pragma once
// CSearchPage: what every page of the remote search window shares. A page is
// a skinned page (CSkinnedPage) of the window over a stretched background
// bitmap. The window makes it through the page table (SearchPages.h) and
// shows it; when the page's window goes, it clears its slot in the search
// window and deletes itself, so the window never deletes a page, it only
// destroys page windows. A press on its bare background closes the pickers.
//
// The window routes to a page what belongs to it: picker results, the backup
// size, and (calendar pages) the day picked. A page overrides what it takes.
//
// UI thread only.
#include "search/SearchPages.h"
#include "ui/SkinnedPage.h"

#include <cstdint>

class CRemoteSearchDlg;

class CSearchPage : public CSkinnedPage {
    Q_OBJECT
public:
    // `background` is the bitmap stretched over the page (0: none).
    CSearchPage(const platform::DialogTemplate* tpl, PageSlot slot, unsigned background);

    // Stores the search window and creates the page as its child.
    virtual bool Create(CRemoteSearchDlg* window);

    PageSlot Slot() const { return m_slot; }
    CRemoteSearchDlg* SearchWindow() const { return m_pWindow; }

    // A list picker's choice (field id, item index).
    virtual void SetPickedItem(int field, int index);
    // A time picker's values.
    virtual void SetPickedTime(int field, int hour, int minute, int second);
    // Backup pages: the size of the stretch the recorder reported (kilobytes).
    // False when the page takes none.
    virtual bool ShowBackupSize(std::uint32_t sizeKB);
    // Calendar pages: the day whose recordings were asked for (month 0..11,
    // day 0..30). False when the page has none.
    virtual bool GetSelectedDay(int* year, int* month, int* day) const;

protected:
    void OnDestroy() override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;

    void SetupControls() final { SetupPage(); }
    // The page's own controls, set up before the page is moved into place.
    virtual void SetupPage() {}

    CRemoteSearchDlg* m_pWindow = nullptr;

private:
    PageSlot m_slot;
};
