#include "tools/ValueListDlg.h"

#include "tools/LocalSetupDlg.h"

using namespace platform;

namespace {

const DialogTemplate kListTemplate = [] {
    DialogTemplate t{CValueListDlg::IDD, 150, 31, WS_POPUP, "", {}};
    for (int i = 0; i < CValueListDlg::kItems; ++i)
        t.controls.push_back({CValueListDlg::IDC_ITEM0 + i, ControlKind::Static, 0, 0, 10, 14, SS_NOTIFY, "", true});
    return t;
}();

constexpr unsigned kBorderFirst = 1710; // nine pieces, 1710 to 1718
constexpr unsigned kItemBitmaps[3] = {1654, 1655, 1656};
constexpr unsigned kLabelBody = 1700;
constexpr COLORREF kHover = 0xE6D200, kNormal = 0x783C3C;

} // namespace

CValueListDlg::CValueListDlg(Window* page, int row, const ListPopupParam* param, bool fourColumns)
    : Dialog(&kListTemplate), m_pPage(page), m_nRow(row), m_param(std::make_unique<ListPopupParam>()),
      m_bFourColumns(fourColumns)
{
    if (param)
        *m_param = *param;
}

CValueListDlg::~CValueListDlg() = default;

bool CValueListDlg::Create(CLocalSetupDlg* frame)
{
    m_pFrame = frame;
    SetAutoDelete(true);
    if (!LayoutListPopup(*m_param, m_bFourColumns, kItems)) {
        // No window: the frame's slot is freed as if it had closed.
        if (m_pFrame)
            m_pFrame->OnChildDestroyed(this);
        deleteLater();
        return false;
    }
    return Dialog::Create(frame);
}

void CValueListDlg::DoDataExchange()
{
    for (int i = 0; i < kItems; ++i)
        SubclassDlgItem(IDC_ITEM0 + i, &m_lblItem[i]);
}

bool CValueListDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetKeyFilter(true);
    if (m_param->width > 0)
        m_nWidth = m_param->width;
    const auto layout = LayoutListPopup(m_param->count, m_nWidth, m_bFourColumns, m_param->Anchor(),
                                        QPoint(m_param->click[0], m_param->click[1]), kItems);
    if (!layout)
        return false;
    m_nHeight = layout->height;
    m_nCount = int(layout->rows.size());
    for (int k = 0; k < POPUP_PIECES; ++k) {
        m_bmpBorder[k].LoadBitmap(kBorderFirst + unsigned(k));
        m_rcBorder[k] = layout->frame[std::size_t(k)];
    }
    for (int k = 0; k < 3; ++k)
        m_bmpItem[k].LoadBitmap(kItemBitmaps[k]);
    for (int i = 0; i < m_nCount; ++i) {
        const ListPopupRow& row = layout->rows[std::size_t(i)];
        m_rcItem[i][0] = row.leftCap;
        m_rcItem[i][1] = row.middle;
        m_rcItem[i][2] = row.rightCap;
    }
    MoveWindow(layout->window);
    for (int i = 0; i < m_nCount; ++i) {
        CSkinLabel& label = m_lblItem[i];
        m_pItems[i] = &label;
        label.SetBitmap(0, kLabelBody);
        label.SetStyle(kHover, kNormal, 0, false, true, 9, QStringLiteral("Arial Bold"));
        label.SetText(m_param->Item(i));
        label.ShowWindow(SW_SHOW);
        label.MoveWindow(layout->rows[std::size_t(i)].label);
    }
    // Always opaque, whatever the frame's alpha.
    CSkinHelper::SetWindowOpacity(this, 255);
    return false;
}

void CValueListDlg::OnDestroy()
{
    if (m_pFrame)
        m_pFrame->OnChildDestroyed(this);
    Dialog::OnDestroy();
}

bool CValueListDlg::OnEraseBkgnd(Dc& dc)
{
    for (int k = 0; k < POPUP_PIECES; ++k) {
        const bool corner = k == POPUP_TOP_LEFT || k == POPUP_TOP_RIGHT || k == POPUP_BOTTOM_LEFT
                            || k == POPUP_BOTTOM_RIGHT;
        const Rect& r = m_rcBorder[k];
        m_skin.DrawSkinBitmap(&dc, &m_bmpBorder[k], r.left, r.top, r.right, r.bottom, !corner, 0);
    }
    if (m_nCount >= 1 && m_nCount <= kItems) {
        for (int i = 0; i < m_nCount; ++i) {
            for (int k = 0; k < 3; ++k) {
                const Rect& r = m_rcItem[i][k];
                m_skin.DrawSkinBitmap(&dc, &m_bmpItem[k], r.left, r.top, r.right, r.bottom, k == 1, 0);
            }
        }
    }
    return true;
}

void CValueListDlg::OnCommand(int id, int code)
{
    if (code != STN_CLICKED || id < IDC_ITEM0 || id >= IDC_ITEM0 + m_nCount)
        return;
    const int index = id - IDC_ITEM0;
    if (m_pFrame)
        m_pFrame->OnValueListSelect(m_pPage, m_nRow, index);
    DestroyWindow();
}

LRESULT CValueListDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}
