/*
 * Shared base of the remote search pages. It creates a page under the search window, supplies
 * picker and backup handlers that do nothing or return false, and on destroy tells the window
 * before the base teardown.
 */
#include "search/SearchPage.h"

#include "search/RemoteSearchDlg.h"

using namespace platform;

CSearchPage::CSearchPage(const DialogTemplate* tpl, PageSlot slot, unsigned background)
    : CSkinnedPage(tpl, background), m_slot(slot)
{
}

bool CSearchPage::Create(CRemoteSearchDlg* window)
{
    // The window pointer is stored before the page's window is created.
    m_pWindow = window;
    // Auto-delete means the page object frees itself once its window is destroyed, so the search
    // window must not delete it.
    SetAutoDelete(true);
    return Dialog::Create(window);
}

void CSearchPage::SetPickedItem(int, int) {}
void CSearchPage::SetPickedTime(int, int, int, int) {}
bool CSearchPage::ShowBackupSize(std::uint32_t) { return false; }
bool CSearchPage::GetSelectedDay(int*, int*, int*) const { return false; }

void CSearchPage::OnDestroy()
{
    // The window clears this page's slot before the dialog's own teardown runs.
    if (m_pWindow)
        m_pWindow->OnChildDestroyed(this);
    Dialog::OnDestroy();
}

void CSearchPage::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    // A click beside a picker closes it.
    if (m_pWindow)
        m_pWindow->ClosePickers();
    // Pickers are closed first, then the click goes on to the dialog's default handling.
    Dialog::OnLButtonDown(flags, pt);
}
