#include "search/ListPickerDlg.h"

using namespace platform;

namespace {

const DialogTemplate kTemplate = [] {
    DialogTemplate t{CListPickerDlg::IDD, 150, 31, WS_POPUP, "", {}};
    for (int i = 0; i < CListPickerDlg::kItems; ++i)
        t.controls.push_back({CListPickerDlg::IDC_ITEM0 + i, ControlKind::Static, 0, 0, 10, 14, SS_NOTIFY, "", true});
    return t;
}();

constexpr unsigned kFrameFirst = 1710; // nine pieces, 1710 to 1718
constexpr unsigned kRowBitmaps[3] = {1654, 1655, 1656};
constexpr unsigned kLabelBody = 1700;
constexpr COLORREF kHover = 0xE6D200, kNormal = 0x783C3C;

} // namespace

void LoadPickerSkin(Bitmap* frame, Bitmap* row)
{
    for (int k = 0; k < POPUP_PIECES; ++k)
        frame[k].LoadBitmap(kFrameFirst + unsigned(k));
    for (int k = 0; k < 3; ++k)
        row[k].LoadBitmap(kRowBitmaps[k]);
}

void DrawPickerFrame(Dc& dc, CSkinHelper& skin, const Bitmap* bitmaps, const Rect* pieces)
{
    for (int k = 0; k < POPUP_PIECES; ++k) {
        const bool corner =
            k == POPUP_TOP_LEFT || k == POPUP_TOP_RIGHT || k == POPUP_BOTTOM_LEFT || k == POPUP_BOTTOM_RIGHT;
        const Rect& r = pieces[k];
        skin.DrawSkinBitmap(&dc, &bitmaps[k], r.left, r.top, r.right, r.bottom, !corner, 0);
    }
}

void DrawPickerRow(Dc& dc, CSkinHelper& skin, const Bitmap* bitmaps, const Rect* pieces)
{
    for (int k = 0; k < 3; ++k)
        skin.DrawSkinBitmap(&dc, &bitmaps[k], pieces[k].left, pieces[k].top, pieces[k].right, pieces[k].bottom,
                            k == 1, 0);
}

void MakePickerWindow(Dialog* picker)
{
    // A tool window stays over its owner and never closes itself on a click
    // elsewhere, as a pop-up would: the search window closes it.
    picker->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

CListPickerDlg::CListPickerDlg(Window* page, int field, const ListPickerParam* param, int fourColumns)
    : Dialog(&kTemplate), m_pPage(page), m_nField(field), m_param(std::make_unique<ListPickerParam>()),
      m_bFourColumns(fourColumns != 0)
{
    if (param)
        *m_param = *param;
}

CListPickerDlg::~CListPickerDlg() = default;

bool CListPickerDlg::Create(CRemoteSearchDlg* window)
{
    m_pWindow = window;
    SetAutoDelete(true);
    if (!LayoutListPopup(*m_param, m_bFourColumns, kItems)) {
        // No window: the slot is freed as if the list had closed.
        if (m_pWindow)
            m_pWindow->OnChildDestroyed(this);
        deleteLater();
        return false;
    }
    return Dialog::Create(window);
}

void CListPickerDlg::DoDataExchange()
{
    for (int i = 0; i < kItems; ++i)
        SubclassDlgItem(IDC_ITEM0 + i, &m_lblItem[i]);
}

bool CListPickerDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    MakePickerWindow(this);
    if (m_param->width > 0)
        m_nWidth = m_param->width;
    const auto layout = LayoutListPopup(m_param->count, m_nWidth, m_bFourColumns, m_param->Anchor(),
                                        QPoint(m_param->click[0], m_param->click[1]), kItems);
    if (!layout)
        return false;
    m_nHeight = layout->height;
    m_nCount = int(layout->rows.size());
    LoadPickerSkin(m_bmpFrame, m_bmpRow);
    for (int k = 0; k < POPUP_PIECES; ++k)
        m_rcFrame[k] = layout->frame[std::size_t(k)];
    for (int i = 0; i < m_nCount; ++i) {
        const ListPopupRow& row = layout->rows[std::size_t(i)];
        m_rcRow[i][0] = row.leftCap;
        m_rcRow[i][1] = row.middle;
        m_rcRow[i][2] = row.rightCap;
    }
    MoveWindow(layout->window);
    for (int i = 0; i < m_nCount; ++i) {
        CSkinLabel& label = m_lblItem[i];
        label.SetBitmap(0, kLabelBody);
        label.SetStyle(kHover, kNormal, 0, false, true, 9, QStringLiteral("Arial Bold"));
        label.SetText(m_param->Item(i));
        label.MoveWindow(layout->rows[std::size_t(i)].label);
        label.ShowWindow(SW_SHOW);
    }
    CSkinHelper::SetWindowOpacity(this, 255);
    return false;
}

void CListPickerDlg::OnDestroy()
{
    if (m_pWindow)
        m_pWindow->OnChildDestroyed(this);
    Dialog::OnDestroy();
}

bool CListPickerDlg::OnEraseBkgnd(Dc& dc)
{
    DrawPickerFrame(dc, m_skin, m_bmpFrame, m_rcFrame);
    for (int i = 0; i < m_nCount; ++i)
        DrawPickerRow(dc, m_skin, m_bmpRow, m_rcRow[i]);
    return true;
}

void CListPickerDlg::OnCommand(int id, int code)
{
    if (code != STN_CLICKED || id < IDC_ITEM0 || id >= IDC_ITEM0 + m_nCount)
        return;
    if (m_pWindow)
        m_pWindow->OnListPicked(m_pPage, m_nField, id - IDC_ITEM0);
    DestroyWindow();
}

LRESULT CListPickerDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}
