#include "search/SearchPage.h"

#include "search/RemoteSearchDlg.h"

using namespace platform;

CSearchPage::CSearchPage(const DialogTemplate* tpl, PageSlot slot, unsigned background)
    : Dialog(tpl), m_slot(slot), m_nBackground(background)
{
}

bool CSearchPage::Create(CRemoteSearchDlg* window)
{
    m_pWindow = window;
    SetAutoDelete(true);
    return Dialog::Create(window);
}

void CSearchPage::SetPickedItem(int, int) {}
void CSearchPage::SetPickedTime(int, int, int, int) {}
bool CSearchPage::ShowBackupSize(std::uint32_t) { return false; }
bool CSearchPage::GetSelectedDay(int*, int*, int*) const { return false; }

bool CSearchPage::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Enter and Escape would end a page like a dialog; Alt+F4 would close it.
    SetKeyFilter(true);
    if (m_nBackground != 0)
        m_bmpBack.LoadBitmap(m_nBackground);
    SetupPage();
    MoveWindow(kX, kY, kWidth, kHeight);
    return false;
}

void CSearchPage::OnDestroy()
{
    if (m_pWindow)
        m_pWindow->OnChildDestroyed(this);
    Dialog::OnDestroy();
}

bool CSearchPage::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, true, 0);
    PaintOver(dc);
    return true;
}

void CSearchPage::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    // A click beside a picker closes it.
    if (m_pWindow)
        m_pWindow->ClosePickers();
    Dialog::OnLButtonDown(flags, pt);
}

LRESULT CSearchPage::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}
