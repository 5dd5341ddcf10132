/*
 * Builds the four setup menus as child dialogs of the frame. MenuTemplate lists a button for every
 * entry SetupMenuButtons gives for a default product. OnInitDialog recomputes that list for the
 * frame's product, styles each button, places it in its slot or hides it, and opens the first
 * button's page. A click goes from OnCommand to OnButton, which sets every button's state and asks
 * the frame for the page. m_btn[i] pairs with m_buttons[i], and the layout lists keep the same ids
 * in the same order for any product.
 */
#include "setup/SetupMenuDlg.h"

#include "platform/Resources.h"
#include "setup/RemoteSetupDlg.h"

using namespace platform;

namespace {

constexpr unsigned kBackground = 1652;
constexpr COLORREF kTextNormal = 0xFBF1D8, kTextSelected = 0xF1EB62;

// A menu's template: every button it may show, hidden until laid out.
DialogTemplate MenuTemplate(int id, SetupMenuId menu)
{
    DialogTemplate t{id, CSetupMenuDlg::kWidth, CSetupMenuDlg::kHeight, WS_CHILD, "", {}};
    // The ids do not depend on the product (only slots, captions and pages do). So a template
    // built for a default product holds every id the real product can use.
    for (const SetupMenuButton& b : SetupMenuButtons(menu, SetupProduct()))
        t.controls.push_back({b.id, ControlKind::Button, 2, 1, 170, 35, BS_OWNERDRAW, "", true});
    return t;
}

const DialogTemplate kDisplayTemplate = MenuTemplate(CSetupDisplayMenuDlg::IDD, SetupMenuId::Display);
const DialogTemplate kRecordTemplate = MenuTemplate(CSetupRecordMenuDlg::IDD, SetupMenuId::Rec);
const DialogTemplate kSystemTemplate = MenuTemplate(CSetupSystemMenuDlg::IDD, SetupMenuId::System);
const DialogTemplate kEventTemplate = MenuTemplate(CSetupEventMenuDlg::IDD, SetupMenuId::Event);

} // namespace

// m_buttons starts from a default product, so DoDataExchange can bind ids before the frame is
// known.
CSetupMenuDlg::CSetupMenuDlg(SetupMenuId menu, const DialogTemplate* tpl)
    : Dialog(tpl), m_menu(menu), m_buttons(SetupMenuButtons(menu, SetupProduct()))
{
}

CSetupDisplayMenuDlg::CSetupDisplayMenuDlg() : CSetupMenuDlg(SetupMenuId::Display, &kDisplayTemplate) {}
CSetupRecordMenuDlg::CSetupRecordMenuDlg() : CSetupMenuDlg(SetupMenuId::Rec, &kRecordTemplate) {}
CSetupSystemMenuDlg::CSetupSystemMenuDlg() : CSetupMenuDlg(SetupMenuId::System, &kSystemTemplate) {}
CSetupEventMenuDlg::CSetupEventMenuDlg() : CSetupMenuDlg(SetupMenuId::Event, &kEventTemplate) {}

// Returns an unowned object, or null for Count or an unknown value. Create with auto-delete then
// ties its lifetime to its window.
CSetupMenuDlg* MakeSetupMenu(SetupMenuId menu)
{
    switch (menu) {
    case SetupMenuId::Display: return new CSetupDisplayMenuDlg();
    case SetupMenuId::Rec: return new CSetupRecordMenuDlg();
    case SetupMenuId::System: return new CSetupSystemMenuDlg();
    case SetupMenuId::Event: return new CSetupEventMenuDlg();
    case SetupMenuId::Count: break;
    }
    return nullptr;
}

bool CSetupMenuDlg::Create(CRemoteSetupDlg* frame)
{
    m_pFrame = frame;
    SetAutoDelete(true);
    return Dialog::Create(frame);
}

void CSetupMenuDlg::DoDataExchange()
{
    // Stops at m_btn's 11 entries; the longest list (System) has exactly 11.
    for (std::size_t i = 0; i < m_buttons.size() && i < m_btn.size(); ++i)
        SubclassDlgItem(m_buttons[i].id, &m_btn[i]);
}

bool CSetupMenuDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetKeyFilter(true);
    m_bmpBack.LoadBitmap(kBackground);
    // Without a frame the default product's list stays.
    if (m_pFrame)
        m_buttons = SetupMenuButtons(m_menu, m_pFrame->Product());
    for (std::size_t i = 0; i < m_buttons.size() && i < m_btn.size(); ++i) {
        const SetupMenuButton& b = m_buttons[i];
        CTextImageButton& button = m_btn[i];
        button.SetBitmap(b.bitmap);
        button.SetFont(9, 0, FW_BOLD, "Arial Bold");
        button.m_crText[0] = kTextNormal;
        button.m_crText[1] = kTextSelected;
        button.m_crText[2] = kTextSelected;
        button.m_crText[3] = kTextNormal;
        // A literal caption wins over the string resource.
        const QString caption =
            b.literal ? QString::fromUtf8(b.literal) : Resources::Instance().LoadString(b.caption);
        button.SetText(34, caption, 0);
        // A negative slot means this product hides the button. For example, slot 2 is placed at
        // (2, 81)-(172, 116).
        if (b.slot >= 0) {
            button.MoveWindow(SetupMenuSlotRect(b.slot));
            button.ShowWindow(SW_SHOW);
        } else {
            button.ShowWindow(SW_HIDE);
        }
    }
    MoveWindow(kX, kY, kWidth, kHeight);

    // A menu opens on its first button's page. While that page is not
    // built, the page of the menu left behind goes all the same.
    if (!m_buttons.empty() && CRemoteSetupDlg::HasPage(m_buttons.front().page))
        OnButton(m_buttons.front().id);
    else if (m_pFrame)
        m_pFrame->DestroyPagesExcept(nullptr);
    return false;
}

void CSetupMenuDlg::OnDestroy()
{
    if (m_pFrame)
        m_pFrame->OnMenuDestroyed(this);
    Dialog::OnDestroy();
}

bool CSetupMenuDlg::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, true, 0);
    return true;
}

CTextImageButton* CSetupMenuDlg::Button(int id)
{
    for (std::size_t i = 0; i < m_buttons.size() && i < m_btn.size(); ++i)
        if (m_buttons[i].id == id)
            return &m_btn[i];
    return nullptr;
}

// A button counts as selected at state 1, the state OnButton gives the clicked one. Hidden buttons
// are skipped.
int CSetupMenuDlg::SelectedId() const
{
    for (std::size_t i = 0; i < m_buttons.size() && i < m_btn.size(); ++i)
        if (m_buttons[i].slot >= 0 && m_btn[i].GetState() == 1)
            return m_buttons[i].id;
    return 0;
}

void CSetupMenuDlg::OnButton(int id)
{
    // Hidden buttons, a missing frame or a page not yet built leave the selection unchanged.
    const SetupMenuButton* clicked = nullptr;
    for (const SetupMenuButton& b : m_buttons)
        if (b.id == id && b.slot >= 0)
            clicked = &b;
    if (!clicked || !m_pFrame || !CRemoteSetupDlg::HasPage(clicked->page))
        return;
    for (std::size_t i = 0; i < m_buttons.size() && i < m_btn.size(); ++i)
        m_btn[i].SetState(m_buttons[i].id == id ? 1 : 0);
    // The menu's pages take the default arguments (the account page: kind 0, account 0).
    m_pFrame->ShowPage(clicked->page);
}

void CSetupMenuDlg::OnCommand(int id, int code)
{
    if (code == BN_CLICKED)
        OnButton(id);
}

void CSetupMenuDlg::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    // Closes the frame's pop-ups before the default handling, so a press on the menu background
    // also dismisses an open list.
    if (m_pFrame)
        m_pFrame->ClosePopups();
    Dialog::OnLButtonDown(flags, pt);
}

LRESULT CSetupMenuDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}
