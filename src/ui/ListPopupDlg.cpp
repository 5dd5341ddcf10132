/*
 * Runs one list pop-up window. The constructor copies the caller's request block, and CreatePopup
 * checks that its count fits before any window exists. OnInitDialog turns the layout from
 * LayoutListPopup into frame and row rectangles, a window position and one shown label per item,
 * which OnEraseBkgnd then paints from. A label click goes to OnItemPicked and closes the window,
 * and OnDestroy reports the end through OnPopupGone.
 */
#include "ui/ListPopupDlg.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr unsigned kFrameFirst = 1710; // nine pieces, 1710 to 1718
constexpr unsigned kRowBitmaps[3] = {1654, 1655, 1656};
constexpr unsigned kLabelBody = 1700;
constexpr COLORREF kHover = 0xE6D200, kNormal = 0x783C3C;

} // namespace

CListPopupDlg::CListPopupDlg(const DialogTemplate* tpl, int labels, const ListPopupParam* param, bool fourColumns)
    : Dialog(tpl), m_nLabels(std::clamp(labels, 0, kMaxLabels)), m_param(std::make_unique<ListPopupParam>()),
      m_bFourColumns(fourColumns)
{
    // Without a block the owned copy stays zeroed, so its count of 0 makes CanOpen fail.
    if (param)
        *m_param = *param;
}

CListPopupDlg::~CListPopupDlg() = default;

DialogTemplate CListPopupDlg::MakeTemplate(int id, int labels)
{
    DialogTemplate t{id, 150, 31, WS_POPUP, "", {}};
    // Only as many labels as the pop-up can subclass are added; SS_NOTIFY makes each label report
    // clicks as STN_CLICKED.
    for (int i = 0; i < std::min(labels, kMaxLabels); ++i)
        t.controls.push_back({IDC_ITEM0 + i, ControlKind::Static, 0, 0, 10, 14, SS_NOTIFY, "", true});
    return t;
}

bool CListPopupDlg::CreatePopup(QWidget* owner)
{
    SetAutoDelete(true);
    // A block that will not lay out never gets a window, so OnDestroy cannot run. OnPopupGone is
    // called here instead, and deleteLater frees the object once control returns to the event
    // loop, so the caller must drop its pointer.
    if (!CanOpen()) {
        OnPopupGone();
        deleteLater();
        return false;
    }
    return Dialog::Create(owner);
}

bool CListPopupDlg::CanOpen() const { return LayoutListPopup(*m_param, m_bFourColumns, m_nLabels).has_value(); }

void CListPopupDlg::LoadFrameSkin(Bitmap* frame, Bitmap* row)
{
    for (int k = 0; k < POPUP_PIECES; ++k)
        frame[k].LoadBitmap(kFrameFirst + unsigned(k));
    for (int k = 0; k < 3; ++k)
        row[k].LoadBitmap(kRowBitmaps[k]);
}

void CListPopupDlg::DrawFrame(Dc& dc, CSkinHelper& skin, const Bitmap* bitmaps, const Rect* pieces)
{
    for (int k = 0; k < POPUP_PIECES; ++k) {
        const bool corner =
            k == POPUP_TOP_LEFT || k == POPUP_TOP_RIGHT || k == POPUP_BOTTOM_LEFT || k == POPUP_BOTTOM_RIGHT;
        const Rect& r = pieces[k];
        skin.DrawSkinBitmap(&dc, &bitmaps[k], r.left, r.top, r.right, r.bottom, !corner, 0);
    }
}

void CListPopupDlg::DrawRow(Dc& dc, CSkinHelper& skin, const Bitmap* bitmaps, const Rect* pieces)
{
    for (int k = 0; k < 3; ++k)
        skin.DrawSkinBitmap(&dc, &bitmaps[k], pieces[k].left, pieces[k].top, pieces[k].right, pieces[k].bottom,
                            k == 1, 0);
}

void CListPopupDlg::DoDataExchange()
{
    for (int i = 0; i < m_nLabels; ++i)
        SubclassDlgItem(IDC_ITEM0 + i, &m_lblItem[i]);
}

bool CListPopupDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // A width of zero or less in the block keeps the default of 150 pixels.
    if (m_param->width > 0)
        m_nWidth = m_param->width;
    const auto layout = LayoutListPopup(m_param->count, m_nWidth, m_bFourColumns, m_param->Anchor(),
                                        QPoint(m_param->click[0], m_param->click[1]), m_nLabels);
    if (!layout)
        return false;
    m_nHeight = layout->height;
    m_nCount = int(layout->rows.size());
    LoadFrameSkin(m_bmpFrame, m_bmpRow);
    for (int k = 0; k < POPUP_PIECES; ++k)
        m_rcFrame[k] = layout->frame[std::size_t(k)];
    // The count never exceeds m_nLabels, so the rows fit in m_rcRow.
    for (int i = 0; i < m_nCount; ++i) {
        const ListPopupRow& row = layout->rows[std::size_t(i)];
        m_rcRow[i][0] = row.leftCap;
        m_rcRow[i][1] = row.middle;
        m_rcRow[i][2] = row.rightCap;
    }
    MoveWindow(layout->window);
    // Only the first m_nCount labels are shown; the rest stay hidden as the template made them.
    for (int i = 0; i < m_nCount; ++i) {
        CSkinLabel& label = m_lblItem[i];
        label.SetBitmap(0, kLabelBody);
        label.SetStyle(kHover, kNormal, 0, false, true, 9, QStringLiteral("Arial Bold"));
        label.SetText(m_param->Item(i));
        label.ShowWindow(SW_SHOW);
        label.MoveWindow(layout->rows[std::size_t(i)].label);
    }
    // Always opaque, whatever its owner's alpha.
    CSkinHelper::SetWindowOpacity(this, 255);
    return false;
}

void CListPopupDlg::OnDestroy()
{
    // The owner is told while the object still exists, before the base class tears the window
    // down.
    OnPopupGone();
    Dialog::OnDestroy();
}

bool CListPopupDlg::OnEraseBkgnd(Dc& dc)
{
    DrawFrame(dc, m_skin, m_bmpFrame, m_rcFrame);
    for (int i = 0; i < m_nCount; ++i)
        DrawRow(dc, m_skin, m_bmpRow, m_rcRow[i]);
    return true;
}

void CListPopupDlg::OnCommand(int id, int code)
{
    if (code != STN_CLICKED || id < IDC_ITEM0 || id >= IDC_ITEM0 + m_nCount)
        return;
    // The pick is reported before the window goes, so OnItemPicked runs ahead of OnPopupGone.
    OnItemPicked(id - IDC_ITEM0);
    DestroyWindow();
}

LRESULT CListPopupDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}
