// The remote setup window itself: its face, tabs, OK and Cancel, byte order,
// dragging and the services its pages use. The page slots, show methods and
// pop-ups are in RemoteSetupPages.cpp.
#include "setup/RemoteSetupDlg.h"

#include "net/NetClient.h"
#include "net/NetNotify.h"
#include "setup/SetupMenuDlg.h"
#include "setup/SetupPage.h"

#include <QMouseEvent>

using namespace platform;

namespace {

const DialogTemplate kFrameTemplate{
    CRemoteSetupDlg::IDD, CRemoteSetupDlg::kWidth, CRemoteSetupDlg::kHeight, WS_POPUP, "",
    {
        {CRemoteSetupDlg::IDC_TAB_DISPLAY, ControlKind::Button, 22, 1, 71, 65, BS_OWNERDRAW, ""},
        {CRemoteSetupDlg::IDC_TAB_REC, ControlKind::Button, 93, 1, 71, 65, BS_OWNERDRAW, ""},
        {CRemoteSetupDlg::IDC_TAB_SYSTEM, ControlKind::Button, 164, 1, 71, 65, BS_OWNERDRAW, ""},
        {CRemoteSetupDlg::IDC_TAB_EVENT, ControlKind::Button, 235, 1, 71, 65, BS_OWNERDRAW, ""},
        {IDOK, ControlKind::Button, 400, 516, 97, 22, BS_OWNERDRAW | WS_TABSTOP, ""},
        {IDCANCEL, ControlKind::Button, 501, 516, 97, 22, BS_OWNERDRAW | WS_TABSTOP, ""},
        {CRemoteSetupDlg::IDC_CLOSE, ControlKind::Button, 580, 12, 26, 26, BS_OWNERDRAW, ""},
    }};

constexpr unsigned kBackground = 1650;
constexpr unsigned kRowBitmaps[3] = {2270, 2271, 2272};
constexpr unsigned kTabBitmaps[kSetupMenuCount] = {2020, 2021, 2022, 2023};
constexpr unsigned kCloseBitmap = 1651;
constexpr unsigned kTextButton = 2260;
constexpr unsigned kOkText = 5541, kCancelText = 5542;

} // namespace

CRemoteSetupDlg::CRemoteSetupDlg(QWidget* mainDlg, SetupDbRecord* db, unsigned char alpha, RemoteSetupEnv env)
    : Dialog(&kFrameTemplate, mainDlg), m_pMainDlg(mainDlg), m_pDb(db), m_nAlpha(alpha),
      m_nMajor(db ? db->Get(setupdb::kVersionMajor) : 0), m_nMinor(db ? db->Get(setupdb::kVersionMinor) : 0),
      m_env(std::move(env))
{
}

CRemoteSetupDlg::~CRemoteSetupDlg() = default;

CNetClient* CRemoteSetupDlg::Client() const
{
    return m_env.client ? m_env.client() : nullptr;
}

SetupProduct CRemoteSetupDlg::Product() const
{
    SetupProduct p;
    if (const CNetClient* c = Client()) {
        p.subMajor = c->m_hello.sub_product_num_major;
        p.sub52 = c->m_bSub52;
    }
    p.subProduct6 = IsSubProduct6();
    p.fwMajor = m_nMajor;
    p.fwMinor = m_nMinor;
    return p;
}

void CRemoteSetupDlg::DoDataExchange()
{
    for (int i = 0; i < kSetupMenuCount; ++i)
        SubclassDlgItem(IDC_TAB_DISPLAY + i, &m_btnTab[std::size_t(i)]);
    SubclassDlgItem(IDOK, &m_btnOK);
    SubclassDlgItem(IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_CLOSE, &m_btnClose);
}

bool CRemoteSetupDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetKeyFilter(true);
    m_bmpBack.LoadBitmap(kBackground);
    for (int i = 0; i < 3; ++i)
        m_bmpRow[i].LoadBitmap(kRowBitmaps[i]);
    for (int i = 0; i < kSetupMenuCount; ++i) {
        m_btnTab[std::size_t(i)].SetBitmap(kTabBitmaps[i]);
        m_btnTab[std::size_t(i)].MoveWindow(22 + 71 * i, 1, 71, 65);
    }
    setuplook::TextButton(m_btnOK, kTextButton, kOkText, Rect(400, 516, 497, 538));
    setuplook::TextButton(m_btnCancel, kTextButton, kCancelText, Rect(501, 516, 598, 538));
    m_btnClose.SetBitmap(kCloseBitmap);
    m_btnClose.MoveWindow(580, 12, 26, 26);

    MoveWindow(0, 0, kWidth, kHeight);
    CenterWindow(m_pMainDlg);
    // The whole face drags the window; the controls on it keep their clicks.
    SetDragRect(m_rcBack);

    RecordToHostOrder();
    m_nTimeDelay = 0;
    const CNetClient* client = Client();
    m_bSubProduct6 = client && client->m_bSubProduct6 ? 1 : 0;
    OnTab(SetupMenuId::Display);
    CSkinHelper::SetWindowOpacity(this, m_nAlpha);
    return false;
}

void CRemoteSetupDlg::OnDestroy()
{
    // Pages, pop-ups and menus go with the window and clear their slots on the way.
    DestroyPagesExcept(nullptr);
    for (int i = 0; i < kSetupMenuCount; ++i)
        if (CSetupMenuDlg* menu = m_pMenus[std::size_t(i)])
            menu->DestroyWindow();
    Dialog::OnDestroy();
}

bool CRemoteSetupDlg::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, true, 0);
    return true;
}

void CRemoteSetupDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    if (id >= IDC_TAB_DISPLAY && id < IDC_TAB_DISPLAY + kSetupMenuCount) {
        OnTab(SetupMenuId(id - IDC_TAB_DISPLAY));
        return;
    }
    if (id == IDC_CLOSE) {
        m_bCancelled = true;
        EndDialog(IDCANCEL);
        return;
    }
    Dialog::OnCommand(id, code); // OK and Cancel
}

void CRemoteSetupDlg::OnOK()
{
    // A page may ask a question before it goes (its answer belongs in the
    // record); the window may be told to close meanwhile.
    ConfirmLeavingPages(nullptr);
    if (m_bCancelled)
        return;
    // Pages first, so a slider pop-up that outlives its page hands its values to no one.
    DestroyPagesExcept(nullptr);
    RecordToNetworkOrder();
    EndDialog(IDOK);
}

void CRemoteSetupDlg::OnCancel()
{
    m_bCancelled = true;
    EndDialog(IDCANCEL);
}

LRESULT CRemoteSetupDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_DVR_TIME) {
        // The recorder's clock, for the daylight-saving page if it is still open.
        if (CSetupPage* page = Page(SetupPageId::Dst))
            page->SendMessage(msg, w, l);
        return 0;
    }
    return Dialog::OnMessage(msg, w, l); // WM_CLOSE ends the window as Cancel does
}

void CRemoteSetupDlg::OnTab(SetupMenuId menu)
{
    const int k = int(menu);
    if (k < 0 || k >= kSetupMenuCount)
        return;
    for (CImageButton& tab : m_btnTab)
        tab.SetState(0);
    m_btnTab[std::size_t(k)].SetState(1);
    for (int i = 0; i < kSetupMenuCount; ++i)
        if (i != k && m_pMenus[std::size_t(i)])
            m_pMenus[std::size_t(i)]->DestroyWindow();
    if (!m_pMenus[std::size_t(k)]) {
        CSetupMenuDlg* created = MakeSetupMenu(menu);
        m_pMenus[std::size_t(k)] = created;
        created->Create(this); // opens the menu's first page
    }
    if (CSetupMenuDlg* shown = m_pMenus[std::size_t(k)])
        shown->ShowWindow(SW_SHOW);
}

void CRemoteSetupDlg::OnMenuDestroyed(CSetupMenuDlg* menu)
{
    for (CSetupMenuDlg*& slot : m_pMenus)
        if (slot == menu)
            slot = nullptr;
}

void CRemoteSetupDlg::mousePressEvent(QMouseEvent* e)
{
    // Child windows take their own presses: this is the bare background.
    if (e->button() == Qt::LeftButton)
        ClosePopups();
    Dialog::mousePressEvent(e); // and the background drags the window
}

void CRemoteSetupDlg::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        ClosePopups();
    Dialog::mouseDoubleClickEvent(e);
}

void CRemoteSetupDlg::mouseMoveEvent(QMouseEvent* e)
{
    // The background is the window's caption: the mouse merely passing over
    // it closes an open pop-up, as a press does.
    if (!(e->buttons() & Qt::LeftButton))
        ClosePopups();
    Dialog::mouseMoveEvent(e);
}

void CRemoteSetupDlg::DrawRowBackground(Dc& dc, int x, int y, int width)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpRow[0], x, y, x + 5, y + 19, false, 0);
    m_skin.DrawSkinBitmap(&dc, &m_bmpRow[1], x + 5, y, x + width - 5, y + 19, true, 0);
    m_skin.DrawSkinBitmap(&dc, &m_bmpRow[2], x + width - 5, y, x + width, y + 19, false, 0);
}

bool CRemoteSetupDlg::HasAudioInput(int channel) const
{
    const CNetClient* client = Client();
    if (!client || !client->m_bSubProduct6)
        return true;
    for (int i = 0; i < setupdb::kAudioInputChannel.count; ++i)
        if (m_pDb && m_pDb->Get(setupdb::kAudioInputChannel, i) == channel)
            return true;
    return false;
}

void CRemoteSetupDlg::RecordToHostOrder()
{
    if (m_pDb)
        m_pDb->ToHostOrder();
}

void CRemoteSetupDlg::RecordToNetworkOrder()
{
    if (m_pDb)
        m_pDb->ToNetworkOrder();
}
