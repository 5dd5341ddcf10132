/*
 * Runs the two grid editor pages on a shared base. The base class builds the template, lays out
 * the sixteen channel buttons and the All check, Return all and Prev buttons, and routes their
 * clicks. Each subclass supplies its grid, the grab of the channel's picture and the way the
 * record's values become marked cells. The order of setup matters: SetupGrid gives the grid its
 * state array before SelectChannel(0) grabs a picture and marks the first channel's cells, and the
 * refresh timer starts last. The motion page points its grid straight at the record's motion area.
 * The region page gives its grid a private cell array and points m_pBox at the record's rectangle.
 * OnDestroy stops the timer and detaches those pointers before the base tears down.
 */
#include "setup/GridEditorPages.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "setup/RemoteSetupDlg.h"

#include <algorithm>

using namespace platform;
using setuplook::Text;

namespace {

constexpr unsigned kChannelBitmap = 2084;
constexpr unsigned kChannelText = 5152;
constexpr unsigned kAllCheckText = 5640, kReturnAllText = 5641, kPrevText = 5583;
constexpr unsigned kMotionBackground = 1661;
constexpr unsigned kTallBackground = 2326, kShortBackground = 1667;
constexpr COLORREF kStripColour = 0xC3C300;

} // namespace

// ---------------------------------------------------------------------------
// CGridEditorPage

DialogTemplate CGridEditorPage::MakeTemplate(int idd, int gridId)
{
    DialogTemplate t{idd, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    // This is the grid's place in the template; SetupGrid moves it again to its real size.
    t.controls.push_back({gridId, ControlKind::Custom, 21, 72, 360, 288, 0, ""});
    // Two rows of eight buttons, 49 pixels apart: i = 9, channel 10, sits at x 57, y 33.
    for (int i = 0; i < kChannels; ++i)
        t.controls.push_back({IDC_CHANNEL0 + i, ControlKind::Button, 8 + 49 * (i % 8), i < 8 ? 6 : 33, 45, 22,
                              BS_OWNERDRAW, ""});
    t.controls.push_back({IDC_ALL_CHECK, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW, ""});
    t.controls.push_back({IDC_RETURN_ALL, ControlKind::Button, 103, 396, 97, 22, BS_OWNERDRAW, ""});
    t.controls.push_back({IDC_PREV, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, ""});
    return t;
}

CGridEditorPage::CGridEditorPage(const DialogTemplate* tpl, unsigned background) : CSetupPage(tpl, background) {}

void CGridEditorPage::DoDataExchange()
{
    for (int i = 0; i < kChannels; ++i)
        SubclassDlgItem(IDC_CHANNEL0 + i, &m_btnChannel[std::size_t(i)]);
    SubclassDlgItem(IDC_ALL_CHECK, &m_btnAllCheck);
    SubclassDlgItem(IDC_RETURN_ALL, &m_btnReturnAll);
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
}

void CGridEditorPage::SetupControls()
{
    const QString prefix = Text(kChannelText);
    for (int i = 0; i < kChannels; ++i) {
        CTextImageButton& b = m_btnChannel[std::size_t(i)];
        const int x = 8 + 49 * (i % 8), y = i < 8 ? 6 : 33;
        setuplook::TextButton(b, kChannelBitmap, 0, Rect(x, y, x + 45, y + 22));
        b.SetFont(8, 0, FW_BOLD, "Arial Bold");
        // The caption is the text resource followed by the two-digit channel number, 01 to 16.
        b.SetText(0, prefix + QString::asprintf("%02d", i + 1), 1);
        // Buttons past ChannelCount stay hidden, and SelectChannel refuses those channels as well.
        b.ShowWindow(i < ChannelCount() ? SW_SHOW : SW_HIDE);
    }
    setuplook::TextButton(m_btnAllCheck, setuplook::kRowButtonBitmap, kAllCheckText, Rect(2, 396, 99, 418));
    setuplook::TextButton(m_btnReturnAll, setuplook::kRowButtonBitmap, kReturnAllText, Rect(103, 396, 200, 418));
    setuplook::TextButton(m_btnPrev, setuplook::kRowButtonBitmap, kPrevText, Rect(304, 396, 401, 418));
    // SetupGrid must run before SelectChannel(0), which grabs into the grid and marks its cells.
    SetupGrid();
    SelectChannel(0);
    SetTimer(TIMER_GRID_FRAME, kGridFrameMs);
}

void CGridEditorPage::SelectChannel(int channel)
{
    // An out-of-range channel is ignored, and the current channel and the buttons stay as they
    // are.
    if (channel < 0 || channel >= ChannelCount())
        return;
    m_nChannel = channel;
    // m_nChannel is set first because GrabPicture and ShowChannelCells both read it.
    GrabPicture();
    Grid().m_nChannel = channel;
    ShowChannelCells();
    // Only the selected channel's button is shown pressed, in state 1.
    for (int i = 0; i < kChannels; ++i)
        m_btnChannel[std::size_t(i)].SetState(i == channel ? 1 : 0);
}

void CGridEditorPage::OnCommand(int id, int code)
{
    // Only clicks count; any other button notification is dropped.
    if (code != BN_CLICKED)
        return;
    if (id >= IDC_CHANNEL0 && id < IDC_CHANNEL0 + kChannels)
        SelectChannel(id - IDC_CHANNEL0);
    else if (id == IDC_ALL_CHECK)
        OnAllCheck();
    else if (id == IDC_RETURN_ALL)
        OnReturnAll();
    else if (id == IDC_PREV)
        OnPrev();
}

void CGridEditorPage::OnTimer(unsigned id)
{
    if (id != TIMER_GRID_FRAME) {
        CSetupPage::OnTimer(id);
        return;
    }
    GrabPicture();
    Grid().update(); // no erase: the grid paints its whole area
}

LRESULT CGridEditorPage::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // The refresh stops as soon as the page is asked to close; OnDestroy kills the timer again for
    // a page destroyed without WM_CLOSE.
    if (msg == WM_CLOSE)
        KillTimer(TIMER_GRID_FRAME);
    return CSetupPage::OnMessage(msg, w, l);
}

void CGridEditorPage::OnDestroy()
{
    // The cells are removed and the state pointer cleared before the base OnDestroy, so the grid
    // no longer refers to the record's bytes.
    KillTimer(TIMER_GRID_FRAME);
    Grid().RemoveAllCells();
    Grid().m_pStates = nullptr;
    CSetupPage::OnDestroy();
}

// ---------------------------------------------------------------------------
// CMotionAreaDlg

namespace {
const DialogTemplate kMotionAreaPage = CGridEditorPage::MakeTemplate(CMotionAreaDlg::IDD, CMotionAreaDlg::IDC_GRID);
const DialogTemplate kRegionRectPage = CGridEditorPage::MakeTemplate(CRegionRectDlg::IDD, CRegionRectDlg::IDC_GRID);
} // namespace

CMotionAreaDlg::CMotionAreaDlg() : CGridEditorPage(&kMotionAreaPage, kMotionBackground) {}

Rect CMotionAreaDlg::Cell(int column, int row)
{
    // With 36-pixel cells, column 2 and row 1 cover x 72 to 108 and y 36 to 72.
    const int s = CMotionGridCtrl::kCellSize;
    return Rect(column * s, row * s, (column + 1) * s, (row + 1) * s);
}

void CMotionAreaDlg::SetupGrid()
{
    SubclassDlgItem(IDC_GRID, &m_grid);
    m_grid.LoadBitmaps(Resources::Instance());
    // Edits in the grid land directly in the record, at the offset of setupdb::kMotionArea.
    m_grid.m_pStates = Db().Data() + setupdb::kMotionArea.offset;
    // The window is sized to exactly 10 x 8 cells, and the cells are added row by row, left to
    // right.
    m_grid.MoveWindow(21, 72, kColumns * CMotionGridCtrl::kCellSize, kRows * CMotionGridCtrl::kCellSize);
    for (int r = 0; r < kRows; ++r)
        for (int k = 0; k < kColumns; ++k)
            m_grid.AddCell(Cell(k, r));
}

void CMotionAreaDlg::GrabPicture()
{
    // The flag is cleared first, so a channel the main window cannot grab leaves the grid without
    // a picture.
    m_grid.m_bHasImage = 0;
    if (m_pFrame)
        m_pFrame->GrabFrameForMotionGrid(&m_grid, m_nChannel);
}

void CMotionAreaDlg::ShowChannelCells()
{
    // Showing a channel changes no byte: a value other than 0 or 1 from the
    // recorder shows as unwatched and stays until its cell is edited.
    unsigned char* states = m_grid.m_pStates;
    // The state pointer is detached while the cells are marked, so selecting and clearing here
    // writes nothing back; it is restored afterwards.
    m_grid.m_pStates = nullptr;
    for (int r = 0; r < kRows; ++r)
        for (int k = 0; k < kColumns; ++k) {
            // Only a stored 1 marks the cell as watched.
            if (Db().MotionCell(m_nChannel, r, k) == 1)
                m_grid.SelectCell(Cell(k, r));
            else
                m_grid.ClearCell(Cell(k, r));
        }
    m_grid.m_pStates = states;
}

void CMotionAreaDlg::OnAllCheck()
{
    m_grid.SelectAll(); // the channel's 80 cells, written through
}

void CMotionAreaDlg::OnReturnAll()
{
    m_grid.ClearAll();
}

void CMotionAreaDlg::OnPrev()
{
    // Without a frame, Prev does nothing.
    if (m_pFrame)
        m_pFrame->ShowRecMotionPage();
}

// ---------------------------------------------------------------------------
// CRegionRectDlg

CRegionRectDlg::CRegionRectDlg() : CGridEditorPage(&kRegionRectPage, kTallBackground) {}

bool CRegionRectDlg::TallGrid(const DbChangeRecord* change)
{
    // A null record means there is no connection and gives the tall grid; only a first word of 0
    // gives the short grid.
    return !change || change->firstWord != 0;
}

void CRegionRectDlg::SetupGrid()
{
    const CNetClient* client = Client();
    // Without a client, TallGrid is passed null, so the grid is tall whatever the default record
    // holds.
    const DbChangeRecord change = client ? client->GetDbChange() : DbChangeRecord();
    const bool tall = TallGrid(client ? &change : nullptr);
    // m_bTall is set before Rows() is read below, which then gives 73 or 61 rows.
    m_grid.m_bTall = tall ? 1 : 0;
    m_bmpBack.LoadBitmap(tall ? kTallBackground : kShortBackground);
    SubclassDlgItem(IDC_GRID, &m_grid);
    m_grid.LoadBitmaps(Resources::Instance(), this);
    const int rows = m_grid.Rows();
    const int s = CMaskGridCtrl::kCellSize;
    // Working states for all 16 channels, zero-filled: 16 x kColumns x rows bytes.
    m_cells.assign(std::size_t(kChannels) * CMaskGridCtrl::kColumns * std::size_t(rows), 0);
    m_grid.m_pStates = m_cells.data();
    // The rectangle itself lives in the record through m_pBox; m_pStates points only at the local
    // working copy.
    m_grid.m_pBox = Db().Data() + setupdb::kRegionRect.offset;
    // The short grid sits 20 pixels lower than the tall one, at y 92 instead of 72.
    m_grid.MoveWindow(25, tall ? 72 : 92, CMaskGridCtrl::kColumns * s, rows * s);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < CMaskGridCtrl::kColumns; ++k)
            m_grid.AddCell(Rect(k * s, r * s, (k + 1) * s, (r + 1) * s));
    // This page has no All check; Return all takes that place at the left and is given its text
    // again.
    m_btnAllCheck.ShowWindow(SW_HIDE);
    m_btnReturnAll.MoveWindow(2, 396, 97, 22);
    m_btnReturnAll.SetText(0, Text(kReturnAllText), 1);
}

void CRegionRectDlg::GrabPicture()
{
    m_grid.m_bHasImage = 0;
    if (m_pFrame)
        m_pFrame->GrabFrameForMaskGrid(&m_grid, m_nChannel);
}

void CRegionRectDlg::ShowChannelCells()
{
    // Everything is cleared first, so only the stored rectangle's cells end up selected.
    m_grid.ClearAll();
    const SetupDbRecord& db = Db();
    const int s = CMaskGridCtrl::kCellSize;
    const int left = db.Get(setupdb::kRegionRect, 0, m_nChannel), right = db.Get(setupdb::kRegionRect, 1, m_nChannel);
    const int top = db.Get(setupdb::kRegionRect, 2, m_nChannel), bottom = db.Get(setupdb::kRegionRect, 3, m_nChannel);
    // Cell indices become pixels: left 2, right 10, top 3 and bottom 5 with 4-pixel cells give the
    // rectangle 8,12 to 40,20.
    m_grid.SelectCellsInRect(Rect(s * left, s * top, s * right, s * bottom));
    // The strip text reads the record, so the strip is repainted for the new channel.
    update(StripRect().ToQRect());
}

void CRegionRectDlg::OnReturnAll()
{
    m_grid.ClearAll();
    // All four fields at 0 mean the channel has no rectangle.
    for (int k = 0; k < 4; ++k)
        Db().Set(setupdb::kRegionRect, k, m_nChannel, 0);
    update(StripRect().ToQRect());
}

void CRegionRectDlg::OnPrev()
{
    if (m_pFrame)
        m_pFrame->ShowRecSettingPage();
}

QString CRegionRectDlg::StripText() const
{
    const SetupDbRecord& db = Db();
    return QString::asprintf("LEFT: %d    RIGHT: %d    TOP: %d    BOTTOM: %d", db.Get(setupdb::kRegionRect, 0, m_nChannel),
                             db.Get(setupdb::kRegionRect, 1, m_nChannel), db.Get(setupdb::kRegionRect, 2, m_nChannel),
                             db.Get(setupdb::kRegionRect, 3, m_nChannel));
}

Rect CRegionRectDlg::StripRect() const
{
    // The strip lies under the grid: y 370 to 390 when tall, 350 to 370 when short.
    return IsTall() ? Rect(0, 370, 407, 390) : Rect(0, 350, 407, 370);
}

void CRegionRectDlg::PaintOver(Dc& dc)
{
    // The text is drawn transparent, so the page's background shows behind it.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kStripColour);
    dc.DrawText(StripText(), StripRect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CRegionRectDlg::OnDestroy()
{
    CGridEditorPage::OnDestroy();
    // m_pBox is cleared after the base OnDestroy has detached m_pStates; the cell vector is then
    // emptied and asked to release its memory.
    m_grid.m_pBox = nullptr;
    m_cells.clear();
    m_cells.shrink_to_fit();
}
