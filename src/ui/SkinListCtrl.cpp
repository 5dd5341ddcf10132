#include "ui/SkinListCtrl.h"

#include "platform/Dc.h"

using namespace platform;

CSkinListCtrl::CSkinListCtrl(QWidget* parent) : ListView(parent)
{
    RebuildFont();
}

void CSkinListCtrl::RebuildFont()
{
    // Every rebuild lands on the same bold face, so the lists of all windows
    // look alike whatever their owners ask for.
    m_logFont.lfHeight = -12;
    m_logFont.lfWidth = 0;
    m_logFont.lfWeight = FW_BOLD;
    m_logFont.lfFaceName = QStringLiteral("Arial Bold");
    m_logFont.lfQuality = ANTIALIASED_QUALITY;
    m_font.CreateFontIndirect(m_logFont);
}

void CSkinListCtrl::SetStyle(int columns, COLORREF textColor, bool, int, const char*)
{
    m_nColumns = columns;
    RebuildFont();
    m_crText = textColor;
    repaint();
}

bool CSkinListCtrl::IsRowHighlighted(bool listHasFocus, unsigned state, bool showSelectionAlways)
{
    if (listHasFocus)
        return (state & LVIS_FOCUSED) != 0;
    return (state & (LVIS_FOCUSED | LVIS_DROPHILITED)) != 0 ||
           ((state & LVIS_SELECTED) && showSelectionAlways);
}

void CSkinListCtrl::PreSubclassWindow()
{
    ModifyStyle(0, LVS_OWNERDRAWFIXED);
    ListView::PreSubclassWindow();
}

void CSkinListCtrl::DrawItem(Dc& dc, const DRAWITEMSTRUCT& dis)
{
    const unsigned state = GetItemState(dis.itemID, LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
    const bool highlighted = IsRowHighlighted(hasFocus(), state, (GetStyle() & LVS_SHOWSELALWAYS) != 0);
    dc.FillSolidRect(dis.rcItem, highlighted ? kHighlightColor : kWindowColor);
    dc.SetTextColor(highlighted ? kHighlightTextColor : m_crText);
    dc.SetBkMode(TRANSPARENT);

    const Font* old = dc.SelectObject(&m_font);
    int left = dis.rcItem.left;
    for (int col = 0; col < m_nColumns; ++col) {
        const int width = GetColumnWidth(col);
        Rect cell(left, dis.rcItem.top, left + width, dis.rcItem.bottom);
        dc.DrawText(GetItemText(dis.itemID, col), &cell, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        left += width;
    }
    dc.SelectObject(old);
}
