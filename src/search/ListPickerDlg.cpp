#include "search/ListPickerDlg.h"

using namespace platform;

namespace {

const DialogTemplate kTemplate = CListPopupDlg::MakeTemplate(CListPickerDlg::IDD, CListPickerDlg::kItems);

} // namespace

void MakePickerWindow(Dialog* picker)
{
    // A tool window stays over its owner and never closes itself on a click
    // elsewhere, as a pop-up would: the search window closes it.
    picker->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

CListPickerDlg::CListPickerDlg(Window* page, int field, const ListPickerParam* param, int fourColumns)
    : CListPopupDlg(&kTemplate, kItems, param, fourColumns != 0), m_pPage(page), m_nField(field)
{
}

bool CListPickerDlg::Create(CRemoteSearchDlg* window)
{
    m_pWindow = window;
    return CreatePopup(window);
}

bool CListPickerDlg::OnInitDialog()
{
    MakePickerWindow(this);
    return CListPopupDlg::OnInitDialog();
}

void CListPickerDlg::OnItemPicked(int index)
{
    if (m_pWindow)
        m_pWindow->OnListPicked(m_pPage, m_nField, index);
}

void CListPickerDlg::OnPopupGone()
{
    if (m_pWindow)
        m_pWindow->OnChildDestroyed(this);
}
