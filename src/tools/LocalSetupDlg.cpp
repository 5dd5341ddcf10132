/*
 * Runs the local setup frame, which holds the menu, the open page and the value list in raw slots;
 * each child clears its own slot through OnChildDestroyed when its window goes. ShowPage and
 * ShowValueList destroy what they replace before creating anything, so each slot holds at most one
 * window. The menu, shown at start, selects its Global entry itself. A value list's answer comes
 * back through OnValueListSelect to the Global page.
 */
#include "tools/LocalSetupDlg.h"

#include "platform/Resources.h"
#include "tools/LocalAudioBufDlg.h"
#include "tools/LocalCameraNameDlg.h"
#include "tools/LocalDeinterlaceDlg.h"
#include "tools/LocalGlobalDlg.h"
#include "tools/LocalSetupMenuDlg.h"
#include "tools/OpacityDlg.h"
#include "tools/ValueListDlg.h"
#include "ui/FrameWindowFace.h"

#include <QMouseEvent>

using namespace platform;

namespace {

const DialogTemplate kFrameTemplate{
    CLocalSetupDlg::IDD, CLocalSetupDlg::kWidth, CLocalSetupDlg::kHeight, WS_POPUP, "",
    {
        {CLocalSetupDlg::IDC_SET, ControlKind::Button, 22, 1, 71, 65, BS_OWNERDRAW, ""},
        {IDOK, ControlKind::Button, 400, 516, 97, 22, BS_OWNERDRAW | WS_TABSTOP, ""},
        {IDCANCEL, ControlKind::Button, 501, 516, 97, 22, BS_OWNERDRAW | WS_TABSTOP, ""},
        {CLocalSetupDlg::IDC_CLOSE, ControlKind::Button, 580, 12, 26, 26, BS_OWNERDRAW, ""},
    }};

constexpr unsigned kBackground = 1650;
constexpr unsigned kSetBitmap = 2150;

// Makes a page in its slot unless it is there already, and shows it.
template <class Page>
void ShowPage(CLocalSetupDlg* frame, Page*& slot)
{
    // Destroys every other page and the value list but keeps the slot's own page, so a repeated
    // click only shows it again.
    frame->DestroyPagesExcept(slot);
    if (!slot) {
        auto* page = new Page();
        slot = page;
        page->Create(frame);
    }
    if (slot)
        slot->ShowWindow(SW_SHOW);
}

} // namespace

CLocalSetupDlg::CLocalSetupDlg(QWidget* mainDlg, LocalSetupCopy* copy, unsigned char alpha, LocalSetupEnv env)
    : Dialog(&kFrameTemplate, mainDlg), m_pCopy(copy), m_nAlpha(alpha), m_pMainDlg(mainDlg), m_env(std::move(env))
{
}

CLocalSetupDlg::~CLocalSetupDlg() = default;

void CLocalSetupDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_SET, &m_btnSet);
    SubclassDlgItem(IDOK, &m_btnOK);
    SubclassDlgItem(IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_CLOSE, &m_btnClose);
}

bool CLocalSetupDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetKeyFilter(true);
    m_bmpBack.LoadBitmap(kBackground);
    m_rcBack = Rect(0, 0, kWidth, kHeight);
    m_btnSet.SetBitmap(kSetBitmap);
    m_btnSet.MoveWindow(22, 1, 71, 65);
    SetupFrameButtons(m_btnOK, m_btnCancel, m_btnClose);

    MoveWindow(0, 0, kWidth, kHeight);
    CenterWindow(m_pMainDlg);
    // The menu's own start-up selects entry 0, so the frame opens on the Global page.
    ShowMenu();
    CSkinHelper::SetWindowOpacity(this, m_nAlpha);
    return false;
}

void CLocalSetupDlg::OnDestroy()
{
    // The children go with the frame's window and clear their slots on the way.
    DestroyPagesExcept(nullptr);
    // The menu is not among the windows DestroyPagesExcept reaches, so it is destroyed separately.
    if (m_pMenuDlg)
        m_pMenuDlg->DestroyWindow();
    m_pMenuDlg = nullptr;
    Dialog::OnDestroy();
}

bool CLocalSetupDlg::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, true, 0);
    return true;
}

void CLocalSetupDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_SET: ShowMenu(); return;
    // The close box ends the dialog the same way Cancel does, so the main window refills the copy.
    case IDC_CLOSE: EndDialog(IDCANCEL); return;
    default: Dialog::OnCommand(id, code); return; // OK and Cancel end the dialog
    }
}

void CLocalSetupDlg::OnBackgroundPress(const QPoint& pt)
{
    // m_rcBack covers the whole frame, so any left press that reaches the frame itself closes the
    // list.
    if (m_rcBack.PtInRect(pt))
        CloseValueList();
}

void CLocalSetupDlg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnBackgroundPress(e->position().toPoint());
    Dialog::mousePressEvent(e); // the background drags the window
}

void CLocalSetupDlg::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnBackgroundPress(e->position().toPoint());
    Dialog::mouseDoubleClickEvent(e);
}

void CLocalSetupDlg::ShowMenu()
{
    // The Set button shows as selected. The menu is created only once; later calls just show it
    // again.
    m_btnSet.SetState(1);
    if (!m_pMenuDlg) {
        m_pMenuDlg = new CLocalSetupMenuDlg();
        m_pMenuDlg->Create(this);
    }
    if (m_pMenuDlg)
        m_pMenuDlg->ShowWindow(SW_SHOW);
}

void CLocalSetupDlg::DestroyPagesExcept(Window* keep)
{
    // DestroyWindow clears the slot through OnChildDestroyed.
    Dialog* windows[] = {m_pGlobalDlg, m_pOpacityDlg, m_pAudioBufDlg, m_pDeinterlaceDlg, m_pCameraNameDlg,
                         m_pValueListDlg};
    // The loop walks the pointers as they were copied into the array, so it still reaches every
    // window while DestroyWindow nulls the slots.
    for (Dialog* w : windows) {
        if (w && w != keep)
            w->DestroyWindow();
    }
}

void CLocalSetupDlg::ShowGlobalPage() { ShowPage(this, m_pGlobalDlg); }
void CLocalSetupDlg::ShowOpacityPage() { ShowPage(this, m_pOpacityDlg); }
void CLocalSetupDlg::ShowAudioBufPage() { ShowPage(this, m_pAudioBufDlg); }
void CLocalSetupDlg::ShowDeinterlacePage() { ShowPage(this, m_pDeinterlaceDlg); }
void CLocalSetupDlg::ShowCameraNamePage() { ShowPage(this, m_pCameraNameDlg); }

bool CLocalSetupDlg::ShowValueList(Window* page, int row, const ListPopupParam* param, bool fourColumns)
{
    // Closing first keeps at most one list open, and a rejected block still closes the old list.
    CloseValueList();
    if (!param || !LayoutListPopup(*param, fourColumns, kValueListItems))
        return false;
    auto* list = new CValueListDlg(page, row, param, fourColumns);
    m_pValueListDlg = list;
    list->Create(this);
    if (m_pValueListDlg)
        m_pValueListDlg->ShowWindow(SW_SHOW);
    return m_pValueListDlg != nullptr;
}

void CLocalSetupDlg::CloseValueList()
{
    if (m_pValueListDlg)
        m_pValueListDlg->DestroyWindow();
}

void CLocalSetupDlg::OnValueListSelect(Window* page, int row, int index)
{
    if (index == -1)
        return;
    // The answer counts only for the open Global page, and the null check stops a null page from
    // matching an empty slot.
    if (page && page == m_pGlobalDlg)
        m_pGlobalDlg->ApplyListChoice(row, index);
}

void CLocalSetupDlg::OnChildDestroyed(Window* child)
{
    // Each slot is compared in turn, so a window held in no slot changes nothing.
    if (!child)
        return;
    if (child == m_pMenuDlg)
        m_pMenuDlg = nullptr;
    if (child == m_pGlobalDlg)
        m_pGlobalDlg = nullptr;
    if (child == m_pOpacityDlg)
        m_pOpacityDlg = nullptr;
    if (child == m_pAudioBufDlg)
        m_pAudioBufDlg = nullptr;
    if (child == m_pDeinterlaceDlg)
        m_pDeinterlaceDlg = nullptr;
    if (child == m_pCameraNameDlg)
        m_pCameraNameDlg = nullptr;
    if (child == m_pValueListDlg)
        m_pValueListDlg = nullptr;
}
