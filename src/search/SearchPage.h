#pragma once
// CSearchPage: what every page of the remote search window shares. A page is
// a child dialog of the window, placed at (197, 83), 403 x 417, over a
// stretched background bitmap, with the skinned-window keys (Enter, Escape
// and Alt+F4 close nothing). The window makes it through the page table
// (SearchPages.h) and shows it; when the page's window goes, it clears its
// slot in the search window and deletes itself, so the window never deletes a
// page, it only destroys page windows. WM_CLOSE destroys the page; a press on
// its bare background closes the pickers.
//
// The window routes to a page what belongs to it: picker results, the backup
// size, and (calendar pages) the day picked. A page overrides what it takes.
//
// UI thread only.
#include "platform/Dialog.h"
#include "search/SearchPages.h"
#include "ui/SkinHelper.h"

#include <cstdint>

class CRemoteSearchDlg;

class CSearchPage : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int kX = 197, kY = 83, kWidth = 403, kHeight = 417;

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
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

    // The page's own controls, set up before the page is moved into place.
    virtual void SetupPage() {}
    // Drawing over the background.
    virtual void PaintOver(platform::Dc&) {}

    CRemoteSearchDlg* m_pWindow = nullptr;
    CSkinHelper m_skin;
    platform::Bitmap m_bmpBack;
    platform::Rect m_rcBack{0, 0, kWidth, kHeight};

private:
    PageSlot m_slot;
    unsigned m_nBackground;
};
