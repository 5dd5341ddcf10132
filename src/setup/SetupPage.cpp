/*
 * Gives the remote setup pages their shared looks, their lifecycle inside the frame and their
 * pop-up requests. The setuplook helpers set a control's bitmap, font, colours, text and place in
 * one call. A CSetupPage receives its frame and arguments in Create. OnInitDialog then counts the
 * channels, loads the background and calls the page's SetupControls, and OnDestroy reports the
 * page to the frame. AskList, AskSlider and AskTime pack the anchoring control's rectangle, the
 * press point and the values into a pop-up block for the frame. SetupChannelRows adds, subclasses
 * and lays out the tick-box rows, and TickedRowTargets decides which rows a value reaches.
 */
#include "setup/SetupPage.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "setup/RemoteSetupDlg.h"

#include <algorithm>
#include <memory>

using namespace platform;

namespace {

constexpr unsigned kTickPlain = 1693, kTickOn = 1692, kTickMask = 1694;
constexpr unsigned kAllCheckText = 5640, kReturnAllText = 5641;
constexpr unsigned kSliderChannel = 1695, kSliderActive = 1696;
constexpr unsigned kChannelText = 5152;

} // namespace

QString setuplook::Text(unsigned id)
{
    return Resources::Instance().LoadString(id);
}

// ---------------------------------------------------------------------------
// Looks

void setuplook::CaptionLabel(CSkinLabel& label, const QString& text, const Rect& place)
{
    label.SetTextStyle(kCaption, kCaption, 0, false, true, 9, QStringLiteral("Arial Bold"));
    label.SetText(text);
    label.MoveWindow(place);
}

void setuplook::ValueLabel(CSkinLabel& label, const QString& text, const Rect& place, bool hoverEdge)
{
    label.SetBitmap(0, kValueBody);
    label.SetStyle(kValueHover, kValue, 0, hoverEdge, true, 9, QStringLiteral("Arial Bold"));
    label.SetText(text);
    label.MoveWindow(place);
}

void setuplook::ShowPopupWindow(Window& popup)
{
    // Both settings are made before ShowWindow, because changing a Qt widget's window flags while
    // it is visible hides it again.
    popup.setAttribute(Qt::WA_ShowWithoutActivating);
    popup.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    popup.ShowWindow(SW_SHOW);
}

void setuplook::SwitchButton(CTextImageButton& button, unsigned bitmap, unsigned captionId, const Rect& place)
{
    button.SetBitmap(bitmap);
    button.SetFont(9, 0, FW_BOLD, "Arial Bold");
    button.SetText(38, setuplook::Text(captionId), 0);
    button.MoveWindow(place);
}

void setuplook::SwitchRow(CTextImageButton& on, CTextImageButton& off, int row, bool shown)
{
    // Example: row 2 gives y = 6 + 46 = 52, one pixel above that row's tick box on a plain page (7
    // + 46 = 53). Each button is 100 pixels wide.
    const int y = 6 + SetupChannelRows::kRowStep * row;
    SwitchButton(on, kOnBitmap, kOnText, Rect(135, y, 235, y + 17));
    SwitchButton(off, kOffBitmap, kOffText, Rect(236, y, 336, y + 17));
    on.ShowWindow(shown ? SW_SHOW : SW_HIDE);
    off.ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

void setuplook::TextButton(CTextImageButton& button, unsigned bitmap, unsigned captionId, const Rect& place)
{
    button.SetBitmap(bitmap);
    button.SetFont(9, 0, FW_BOLD, "Arial Bold");
    button.m_crText[0] = 0xFFFFFF;
    button.m_crText[1] = 0xF1EB62;
    button.m_crText[2] = 0xF1EB62;
    button.m_crText[3] = 0xBEB9B3;
    button.SetText(0, setuplook::Text(captionId), 1);
    button.MoveWindow(place);
}

void setuplook::TabButton(CTextImageButton& button, unsigned bitmap, const QString& caption, const Rect& place)
{
    button.SetBitmap(bitmap);
    button.SetFont(9, 0, FW_BOLD, "Arial Bold");
    button.m_crText[0] = 0xFFFFFF;
    button.m_crText[1] = 0x0DB861;
    button.m_crText[2] = 0x0DB861;
    button.m_crText[3] = 0xB2AEAB;
    button.SetText(0, caption, 1);
    button.MoveWindow(place);
}

void setuplook::ReadOutLabel(CSkinLabel& label, const QString& text, const Rect& place, unsigned body)
{
    label.SetBitmap(0, body);
    label.SetStyle(kValue, kValue, 0, false, true, 9, QStringLiteral("Arial Bold"));
    label.SetText(text);
    label.MoveWindow(place);
}

void setuplook::SliderThumb(CImageSlider& slider)
{
    slider.SetThumbBitmaps(kSliderThumb, kSliderThumbActive, true, kSliderKeyFromPixel, 0, 0);
}

void setuplook::RowSlider(CImageSlider& slider, int minimum, int maximum, const Rect& place)
{
    slider.SetChannelBitmaps(kSliderChannel, kSliderActive, false);
    SliderThumb(slider);
    slider.SetRange(minimum, maximum);
    // Zero margins let the thumb travel the whole track.
    slider.SetMargins(0, 0, 0, 0);
    slider.MoveWindow(place);
}

void setuplook::SelectOne(std::initializer_list<CTextImageButton*> buttons, int selected)
{
    // Buttons are numbered from 0 in list order. Example: {on, off} with selected 1 sets on to 0
    // and off to 1. A selected value outside the list clears every button.
    int i = 0;
    for (CTextImageButton* b : buttons)
        b->SetState(i++ == selected ? 1 : 0);
}

// ---------------------------------------------------------------------------
// CSetupPage

CSetupPage::CSetupPage(const DialogTemplate* tpl, unsigned background) : Dialog(tpl), m_nBackground(background) {}

bool CSetupPage::Create(CRemoteSetupDlg* frame, const SetupPageArgs& args)
{
    // The frame and arguments are stored before the window is created, since OnInitDialog and
    // SetupControls reach the frame through Client(), Db() and Args().
    m_pFrame = frame;
    m_args = args;
    // With auto-delete set, the page object goes away with its window.
    SetAutoDelete(true);
    return Dialog::Create(frame);
}

// The defaults ignore pop-up answers; only pages that ask for pop-ups override them.
void CSetupPage::ApplyListChoice(int row, int index)
{
    (void)row;
    (void)index;
}

void CSetupPage::ApplySliderValue(int row, int first, int second, int third)
{
    (void)row;
    (void)first;
    (void)second;
    (void)third;
}

bool CSetupPage::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Enter and Escape would end a page like a dialog; Alt+F4 would close it.
    SetKeyFilter(true);
    // The channel count is set before SetupControls, so pages can pass ChannelCount() to their
    // rows.
    m_nChannels = SetupChannelCount(Client());
    // The default background is loaded before SetupControls, so a page can still replace it there.
    m_bmpBack.LoadBitmap(m_nBackground);
    SetupControls();
    // Every page is placed at the same fixed rectangle inside the frame.
    MoveWindow(kX, kY, kWidth, kHeight);
    return false;
}

void CSetupPage::OnDestroy()
{
    // The frame is told first so that it can clear the page's slot. A page that never received a
    // frame skips this.
    if (m_pFrame)
        m_pFrame->OnPageDestroyed(this);
    Dialog::OnDestroy();
}

bool CSetupPage::OnEraseBkgnd(Dc& dc)
{
    // Stretches the background over m_rcBack, then lets the page paint on top. Returning true
    // tells the caller the background is already drawn.
    m_skin.DrawSkinBitmap(&dc, &m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, true, 0);
    PaintOver(dc);
    return true;
}

void CSetupPage::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    // Closes the frame's pop-ups only on pages that turned this on.
    if (m_bClosePopupsOnPress && m_pFrame)
        m_pFrame->ClosePopups();
    Dialog::OnLButtonDown(flags, pt);
}

LRESULT CSetupPage::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // WM_CLOSE destroys the page window directly instead of going through the default dialog
    // handling.
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}

SetupDbRecord& CSetupPage::Db() const
{
    // Requires a frame, so this is valid only after Create.
    return *m_pFrame->m_pDb;
}

CNetClient* CSetupPage::Client() const
{
    return m_pFrame ? m_pFrame->Client() : nullptr;
}

namespace {

// The pressed control's place and press point, as a pop-up block takes them.
template <class Block>
void Anchor(Block& block, const Window& control, const QPoint& press, int width)
{
    // The pop-up block takes the control's rectangle as left, top, right, bottom, followed by the
    // press point and the pop-up width.
    const Rect r = control.GetWindowRect();
    block.rect[0] = r.left;
    block.rect[1] = r.top;
    block.rect[2] = r.right;
    block.rect[3] = r.bottom;
    block.click[0] = press.x();
    block.click[1] = press.y();
    block.width = width;
}

template <class Block>
void Anchor(Block& block, const CSkinLabel& label, int width)
{
    // The label overload anchors the pop-up at the point where the label was last pressed.
    Anchor(block, label, label.LastPressPoint(), width);
}

} // namespace

bool CSetupPage::AskList(int row, const CSkinLabel& label, const QStringList& items, int width, bool fourColumns)
{
    // Nothing to offer: no list, though the open pop-ups close as for any other.
    if (items.isEmpty())
        return m_pFrame && m_pFrame->ShowListPopup(this, row, nullptr, fourColumns);
    return OpenList(row, label, items, width, fourColumns);
}

bool CSetupPage::AskListEvenEmpty(int row, const CSkinLabel& label, const QStringList& items, int width)
{
    // Always builds a block, so an empty list produces a block with count 0.
    return OpenList(row, label, items, width, false);
}

bool CSetupPage::OpenList(int row, const CSkinLabel& label, const QStringList& items, int width, bool fourColumns)
{
    if (!m_pFrame)
        return false;
    // Items past kMaxTexts are dropped. The block is destroyed when OpenList returns, so it exists
    // only for the length of the ShowListPopup call.
    auto block = std::make_unique<ListPopupParam>();
    block->count = std::int32_t(std::min<qsizetype>(items.size(), ListPopupParam::kMaxTexts));
    for (int i = 0; i < block->count; ++i)
        block->SetItem(i, items[i]);
    Anchor(*block, label, width);
    return m_pFrame->ShowListPopup(this, row, block.get(), fourColumns);
}

bool CSetupPage::AskSlider(int row, const CSkinLabel& label, int value, int minimum, int maximum, int width)
{
    return AskSlider(row, label, label.LastPressPoint(), value, minimum, maximum, width);
}

bool CSetupPage::AskSlider(int row, const Window& anchor, const QPoint& press, int value, int minimum, int maximum,
                           int width)
{
    if (!m_pFrame)
        return false;
    SliderPopupParam block;
    // A single slider: value, minimum and maximum in that order, and false for "not a time".
    block.count = 1;
    block.values[0] = value;
    block.values[1] = minimum;
    block.values[2] = maximum;
    Anchor(block, anchor, press, width);
    return m_pFrame->ShowSliderPopup(this, row, &block, false);
}

bool CSetupPage::AskTime(int row, const CSkinLabel& label, int count, int hour, int minute, int second, int width)
{
    if (!m_pFrame)
        return false;
    SliderPopupParam block;
    // The caller chooses how many time fields are used; true marks the time slider.
    block.count = count;
    block.values[0] = hour;
    block.values[1] = minute;
    block.values[2] = second;
    Anchor(block, label, width);
    return m_pFrame->ShowSliderPopup(this, row, &block, true);
}

// ---------------------------------------------------------------------------
// SetupChannelRows

void SetupChannelRows::AddToTemplate(DialogTemplate& t, int top, bool labels)
{
    for (int i = 0; i < kRows; ++i) {
        // Row i sits 23 pixels below row i - 1. The labels are 2 pixels lower than the tick boxes,
        // and both buttons sit at y 396 whatever the row count.
        const int y = top + kRowStep * i;
        t.controls.push_back({IDC_TICK0 + i, ControlKind::CheckBox, 6, y, 15, 15, WS_TABSTOP, ""});
        if (labels)
            t.controls.push_back({IDC_CHANNEL0 + i, ControlKind::Static, 28, y + 2, 60, 14, 0, ""});
    }
    t.controls.push_back({IDC_ALL_CHECK, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW, ""});
    t.controls.push_back({IDC_RETURN_ALL, ControlKind::Button, 103, 396, 97, 22, BS_OWNERDRAW, ""});
}

void SetupChannelRows::Subclass(Dialog& page)
{
    // Labels are used only with a non-zero base and only if every label subclass succeeds. The
    // call stands left of the && so that every label is still subclassed after a failure.
    m_bLabels = m_nLabelBase > 0;
    for (int i = 0; i < kRows; ++i) {
        page.SubclassDlgItem(IDC_TICK0 + i, &m_chk[std::size_t(i)]);
        if (m_nLabelBase > 0)
            m_bLabels = page.SubclassDlgItem(m_nLabelBase + i, &m_lbl[std::size_t(i)]) && m_bLabels;
    }
    page.SubclassDlgItem(IDC_ALL_CHECK, &m_btnAllCheck);
    page.SubclassDlgItem(IDC_RETURN_ALL, &m_btnReturnAll);
}

void SetupChannelRows::Setup(int channels)
{
    // The count is clamped to 0..16. It decides which rows are shown and which rows All Check and
    // Return All touch.
    m_nChannels = std::clamp(channels, 0, kRows);
    const QString prefix = setuplook::Text(kChannelText);
    for (int i = 0; i < kRows; ++i) {
        const int y = m_nTop + kRowStep * i;
        CImageCheckBox& box = m_chk[std::size_t(i)];
        box.SetBitmaps(kTickPlain, kTickOn, kTickPlain, kTickPlain, kTickPlain, kTickMask,
                       CImageCheckBox::kDrawNatural, 0, 0);
        box.MoveWindow(6, y, 15, 15);
        // Every row starts unticked each time Setup runs.
        box.SendMessage(BM_SETCHECK, BST_UNCHECKED);
        if (m_bLabels)
            setuplook::CaptionLabel(m_lbl[std::size_t(i)], prefix + QString::asprintf("%02d", i + 1),
                                    Rect(28, y + 2, 28 + 60, y + 2 + 14));
        const int shown = i < m_nChannels ? SW_SHOW : SW_HIDE;
        box.ShowWindow(shown);
        if (m_bLabels)
            m_lbl[std::size_t(i)].ShowWindow(shown);
    }
    setuplook::TextButton(m_btnAllCheck, setuplook::kRowButtonBitmap, kAllCheckText, Rect(2, 396, 99, 418));
    setuplook::TextButton(m_btnReturnAll, setuplook::kRowButtonBitmap, kReturnAllText, Rect(103, 396, 200, 418));
}

bool SetupChannelRows::OnCommand(int id, int code)
{
    // Both buttons return true for any notification code, so the page stops processing them. Only
    // a click changes ticks.
    if (id != IDC_ALL_CHECK && id != IDC_RETURN_ALL)
        return false;
    if (code == BN_CLICKED)
        for (int i = 0; i < m_nChannels; ++i)
            SetTicked(i, id == IDC_ALL_CHECK);
    return true;
}

bool SetupChannelRows::IsTicked(int row) const
{
    // A row outside 0..15 counts as unticked.
    return row >= 0 && row < kRows && m_chk[std::size_t(row)].IsChecked();
}

void SetupChannelRows::SetTicked(int row, bool ticked)
{
    if (row >= 0 && row < kRows)
        m_chk[std::size_t(row)].SendMessage(BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED);
}

std::vector<int> SetupChannelRows::RowsFollowing(int row) const
{
    // Collects the current tick states and applies the pure rule to them.
    std::vector<bool> ticked(kRows);
    for (int i = 0; i < kRows; ++i)
        ticked[std::size_t(i)] = IsTicked(i);
    return TickedRowTargets(row, ticked, m_nChannels);
}

void SetupChannelRows::ShowRow(int row, bool show)
{
    // Rows at or above the channel count stay hidden.
    if (row < 0 || row >= m_nChannels)
        return;
    m_chk[std::size_t(row)].ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (m_bLabels)
        m_lbl[std::size_t(row)].ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void SetupChannelRows::ShowButtons(bool show)
{
    m_btnAllCheck.ShowWindow(show ? SW_SHOW : SW_HIDE);
    m_btnReturnAll.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

std::vector<int> TickedRowTargets(int row, const std::vector<bool>& ticked, int channels)
{
    std::vector<int> rows;
    // Example: row 2 with rows 0, 2 and 5 ticked and 4 channels gives n = 4 and the result [2, 0].
    // Row 5 lies outside the channels and is left out.
    const int n = std::min<int>(channels, int(ticked.size()));
    // A row outside the channels gives an empty list.
    if (row < 0 || row >= n)
        return rows;
    rows.push_back(row);
    // An unticked row gets the value only for itself.
    if (!ticked[std::size_t(row)])
        return rows;
    for (int j = 0; j < n; ++j)
        if (j != row && ticked[std::size_t(j)])
            rows.push_back(j);
    return rows;
}

int SetupChannelCount(const CNetClient* client)
{
    // No connection, or a channel_num outside 1..16 (0 or 32, for example), gives 16 rows.
    if (!client)
        return SetupChannelRows::kRows;
    const int n = client->m_hello.channel_num;
    return n >= 1 && n <= SetupChannelRows::kRows ? n : SetupChannelRows::kRows;
}
