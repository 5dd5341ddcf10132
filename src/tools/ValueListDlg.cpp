/*
 * Connects the generic list pop-up to the local setup frame: Create stores the frame and then
 * creates the pop-up, and the pick and window-gone callbacks report back to that frame with the
 * asking page and row.
 */
#include "tools/ValueListDlg.h"

#include "tools/LocalSetupDlg.h"

using namespace platform;

namespace {

const DialogTemplate kListTemplate = CListPopupDlg::MakeTemplate(CValueListDlg::IDD, CValueListDlg::kItems);

} // namespace

CValueListDlg::CValueListDlg(Window* page, int row, const ListPopupParam* param, bool fourColumns)
    : CListPopupDlg(&kListTemplate, kItems, param, fourColumns), m_pPage(page), m_nRow(row)
{
}

bool CValueListDlg::Create(CLocalSetupDlg* frame)
{
    m_pFrame = frame;
    return CreatePopup(frame);
}

bool CValueListDlg::OnInitDialog()
{
    const bool result = CListPopupDlg::OnInitDialog();
    SetKeyFilter(true);
    return result;
}

void CValueListDlg::OnItemPicked(int index)
{
    // m_pFrame stays null until Create runs, so a callback before then reaches no frame.
    if (m_pFrame)
        m_pFrame->OnValueListSelect(m_pPage, m_nRow, index);
}

void CValueListDlg::OnPopupGone()
{
    if (m_pFrame)
        m_pFrame->OnChildDestroyed(this);
}
