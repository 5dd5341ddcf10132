/*
 * Shows a page's option list as a frameless window. The constructor copies the block and Create
 * shows the window. OnInitDialog then asks LayoutSetupListPopup for the window, frame and row
 * rectangles and fills one label per row, and OnEraseBkgnd paints the skin from those rectangles.
 * A label click goes through OnCommand to Choose, which reports the row and item to the frame
 * before destroying the window; WM_CLOSE destroys it without a report. OnDestroy tells the frame
 * the list is gone, and auto-delete frees the object.
 */
#include "setup/SetupListPopupDlg.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/SetupPage.h"
#include "setup/SetupPopupLayout.h"

using namespace platform;

namespace {

// Holds the 31 item labels at a placeholder size, and OnInitDialog moves and shows the ones the
// layout uses. SS_NOTIFY lets a label send the click that OnCommand reacts to.
const DialogTemplate kListTemplate = [] {
    DialogTemplate t{CSetupListPopupDlg::IDD, 150, 31, WS_POPUP, "", {}};
    for (int i = 0; i < CSetupListPopupDlg::kItems; ++i)
        t.controls.push_back(
            {CSetupListPopupDlg::IDC_ITEM0 + i, ControlKind::Static, 0, 0, 10, 14, SS_NOTIFY, "", true});
    return t;
}();

constexpr unsigned kFrameFirst = 1710; // nine pieces, 1710 to 1718
constexpr unsigned kRowBitmaps[3] = {1654, 1655, 1656};

bool IsCorner(int piece)
{
    return piece == POPUP_TOP_LEFT || piece == POPUP_TOP_RIGHT || piece == POPUP_BOTTOM_LEFT
           || piece == POPUP_BOTTOM_RIGHT;
}

} // namespace

// A null param leaves a default block. Either way the list owns its own copy, so the caller's
// block may go away once this returns.
CSetupListPopupDlg::CSetupListPopupDlg(CSetupPage* page, int row, const ListPopupParam* param, bool fourColumns)
    : Dialog(&kListTemplate), m_pPage(page), m_nRow(row), m_param(std::make_unique<ListPopupParam>()),
      m_bFourColumns(fourColumns)
{
    if (param)
        *m_param = *param;
    // A page's count is a plain number: the copy keeps what the block can hold.
    m_param->count = StoredListCount(m_param->count);
}

CSetupListPopupDlg::~CSetupListPopupDlg() = default;

bool CSetupListPopupDlg::Create(CRemoteSetupDlg* frame)
{
    m_pFrame = frame;
    SetAutoDelete(true);
    Dialog::Create(frame);
    setuplook::ShowPopupWindow(*this);
    return true;
}

void CSetupListPopupDlg::DoDataExchange()
{
    for (int i = 0; i < kItems; ++i)
        SubclassDlgItem(IDC_ITEM0 + i, &m_lblItem[std::size_t(i)]);
}

bool CSetupListPopupDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetKeyFilter(true);
    // The layout decides how many rows are shown. m_nCount then bounds the loops below,
    // OnEraseBkgnd and the ids OnCommand accepts.
    const ListPopupLayout layout = LayoutSetupListPopup(*m_param, m_bFourColumns);
    m_nHeight = layout.height;
    m_nCount = int(layout.rows.size());
    for (int k = 0; k < POPUP_PIECES; ++k) {
        m_bmpFrame[k].LoadBitmap(kFrameFirst + unsigned(k));
        m_rcFrame[k] = layout.frame[std::size_t(k)];
    }
    for (int k = 0; k < 3; ++k)
        m_bmpRow[k].LoadBitmap(kRowBitmaps[k]);
    MoveWindow(layout.window);
    for (int i = 0; i < m_nCount; ++i) {
        const ListPopupRow& row = layout.rows[std::size_t(i)];
        m_rcRow[std::size_t(i)] = {row.leftCap, row.middle, row.rightCap};
        setuplook::ValueLabel(m_lblItem[std::size_t(i)], m_param->Item(i), row.label, false);
        m_lblItem[std::size_t(i)].ShowWindow(SW_SHOW);
    }
    // Always opaque, whatever the window's alpha.
    CSkinHelper::SetWindowOpacity(this, 255);
    return false;
}

void CSetupListPopupDlg::OnDestroy()
{
    if (m_pFrame)
        m_pFrame->OnPopupDestroyed(this);
    Dialog::OnDestroy();
}

bool CSetupListPopupDlg::OnEraseBkgnd(Dc& dc)
{
    for (int k = 0; k < POPUP_PIECES; ++k) {
        const Rect& r = m_rcFrame[k];
        // The last-but-one flag is true for every frame piece except the four corners; among row
        // pieces it is true only for the middle one (k == 1).
        m_skin.DrawSkinBitmap(&dc, &m_bmpFrame[k], r.left, r.top, r.right, r.bottom, !IsCorner(k), 0);
    }
    for (int i = 0; i < m_nCount; ++i)
        for (int k = 0; k < 3; ++k) {
            const Rect& r = m_rcRow[std::size_t(i)][std::size_t(k)];
            m_skin.DrawSkinBitmap(&dc, &m_bmpRow[k], r.left, r.top, r.right, r.bottom, k == 1, 0);
        }
    return true;
}

void CSetupListPopupDlg::Choose(int i)
{
    // Out-of-range indexes are ignored. The frame is told before the window goes, with a null page
    // if the asking page was deleted meanwhile.
    if (i < 0 || i >= m_nCount)
        return;
    if (m_pFrame)
        m_pFrame->OnListPopupSelect(m_pPage.data(), m_nRow, i);
    DestroyWindow();
}

void CSetupListPopupDlg::OnCommand(int id, int code)
{
    // Only labels of rows actually laid out count: with 12 rows, ids 790 to 801.
    if (code == STN_CLICKED && id >= IDC_ITEM0 && id < IDC_ITEM0 + m_nCount)
        Choose(id - IDC_ITEM0);
}

LRESULT CSetupListPopupDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}
