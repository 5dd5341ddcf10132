/*
 * Runs the slider pop-up. The constructor copies the request block, lays it out and seeds three
 * pending values from it. OnInitDialog places the window and sets up only the rows the layout
 * counts, and OnEraseBkgnd paints the nine-piece frame and the row bars from that same layout.
 * Slider moves, and in single mode the - and + steps, update both the shown number and the pending
 * value. OnDestroy tells the frame the pop-up is gone, then hands it the pending values once.
 */
#include "setup/SetupSliderPopupDlg.h"

#include "platform/Resources.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupPage.h"

#include <algorithm>

using namespace platform;

namespace {

// Every control for all three rows is declared at position 0,0. OnInitDialog moves the rows in use
// to their places from the layout.
const DialogTemplate kSliderTemplate = [] {
    using D = CSetupSliderPopupDlg;
    DialogTemplate t{D::IDD, 358, 31, WS_POPUP, "", {}};
    for (int i = 0; i < 3; ++i) {
        t.controls.push_back({D::IDC_CAPTION0 + i, ControlKind::Static, 0, 0, 44, 14, 0, "", true});
        t.controls.push_back({D::IDC_SLIDER0 + i, ControlKind::Static, 0, 0, 190, 9, SS_NOTIFY | WS_TABSTOP, "", true});
        t.controls.push_back({D::IDC_VALUE0 + i, ControlKind::Static, 0, 0, 32, 14, 0, "", true});
    }
    t.controls.push_back({D::IDC_MINUS, ControlKind::Static, 20, 9, 20, 14, SS_NOTIFY, "-", true});
    t.controls.push_back({D::IDC_PLUS, ControlKind::Static, 243, 9, 20, 14, SS_NOTIFY, "+", true});
    return t;
}();

// Frame piece k uses bitmap kFrameFirst + k, so the bitmaps must follow the order of the POPUP_
// piece indices.
constexpr unsigned kFrameFirst = 1710; // nine pieces, 1710 to 1718
constexpr unsigned kRowBitmaps[3] = {1654, 1655, 1656};
constexpr unsigned kSliderChannel = 1695, kSliderActive = 1696;
constexpr unsigned kCaptionTexts[3] = {5350, 5351, 5341}; // hour, minute, second

// Corners are drawn with the stretch flag off, like the caps of a row bar. Edges and centre are
// stretched.
bool IsCorner(int piece)
{
    return piece == POPUP_TOP_LEFT || piece == POPUP_TOP_RIGHT || piece == POPUP_BOTTOM_LEFT
           || piece == POPUP_BOTTOM_RIGHT;
}

// A label over the value body in the pop-ups' text colour, without a hover colour of its own.
void PlainLabel(CSkinLabel& label, const QString& text, const Rect& place)
{
    label.SetBitmap(0, setuplook::kValueBody);
    label.SetStyle(setuplook::kValue, setuplook::kValue, 0, false, true, 9, QStringLiteral("Arial Bold"));
    label.SetText(text);
    label.MoveWindow(place);
}

} // namespace

CSetupSliderPopupDlg::CSetupSliderPopupDlg(CSetupPage* page, int row, const SliderPopupParam* param, bool timeMode)
    : Dialog(&kSliderTemplate), m_pPage(page), m_nRow(row), m_bTimeMode(timeMode)
{
    // With no block, the pop-up lays out and seeds from a default SliderPopupParam.
    if (param)
        m_param = *param;
    m_layout = LayoutSliderPopup(m_param, m_bTimeMode);
    // Pending values start as the block's raw numbers, so closing without a change returns them as
    // given. In single mode that is (value, minimum, maximum).
    for (int i = 0; i < 3; ++i)
        m_nPending[std::size_t(i)] = m_param.values[i];
}

CSetupSliderPopupDlg::~CSetupSliderPopupDlg() = default;

bool CSetupSliderPopupDlg::Create(CRemoteSetupDlg* frame)
{
    m_pFrame = frame;
    // With auto-delete set, the object goes with its window, so the caller must not delete it
    // after Create.
    SetAutoDelete(true);
    Dialog::Create(frame);
    setuplook::ShowPopupWindow(*this);
    return true;
}

void CSetupSliderPopupDlg::DoDataExchange()
{
    for (int i = 0; i < 3; ++i) {
        SubclassDlgItem(IDC_CAPTION0 + i, &m_lblCaption[std::size_t(i)]);
        SubclassDlgItem(IDC_VALUE0 + i, &m_lblValue[std::size_t(i)]);
        SubclassDlgItem(IDC_SLIDER0 + i, &m_slider[std::size_t(i)]);
    }
    SubclassDlgItem(IDC_MINUS, &m_lblMinus);
    SubclassDlgItem(IDC_PLUS, &m_lblPlus);
}

bool CSetupSliderPopupDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetKeyFilter(true);
    for (int k = 0; k < POPUP_PIECES; ++k)
        m_bmpFrame[k].LoadBitmap(kFrameFirst + unsigned(k));
    for (int k = 0; k < 3; ++k)
        m_bmpRow[k].LoadBitmap(kRowBitmaps[k]);
    MoveWindow(m_layout.window);

    for (int i = 0; i < 3; ++i) {
        const std::size_t n = std::size_t(i);
        if (i >= m_layout.count)
            continue; // stays hidden
        const SliderPopupRow& row = m_layout.rows[n];
        CImageSlider& slider = m_slider[n];
        slider.SetChannelBitmaps(kSliderChannel, kSliderActive, false);
        setuplook::SliderThumb(slider);
        slider.SetRange(row.minimum, row.maximum);
        slider.SetMargins(0, 0, 0, 0);
        slider.MoveWindow(row.slider);
        // The slider may clamp the start, and the label shows that clamped position. The pending
        // value keeps the block's number until the slider or a step changes it.
        slider.SetPos(row.position);
        slider.ShowWindow(SW_SHOW);
        PlainLabel(m_lblValue[n], QString::number(slider.GetPos()), row.value);
        m_lblValue[n].ShowWindow(SW_SHOW);
        if (m_bTimeMode) {
            PlainLabel(m_lblCaption[n], Resources::Instance().LoadString(kCaptionTexts[i]), row.caption);
            m_lblCaption[n].ShowWindow(SW_SHOW);
        }
    }
    if (!m_bTimeMode) {
        setuplook::ValueLabel(m_lblMinus, QStringLiteral("-"), m_layout.minus);
        setuplook::ValueLabel(m_lblPlus, QStringLiteral("+"), m_layout.plus);
        m_lblMinus.ShowWindow(SW_SHOW);
        m_lblPlus.ShowWindow(SW_SHOW);
    }
    CSkinHelper::SetWindowOpacity(this, 255);
    return false;
}

void CSetupSliderPopupDlg::OnDestroy()
{
    // Free the slot first: the page that takes the values may open another pop-up.
    if (m_pFrame)
        m_pFrame->OnPopupDestroyed(this);
    // The flag makes sure the values go to the frame only once. The page pointer may be null by
    // now if the page was destroyed.
    if (!m_bDelivered && m_pFrame) {
        m_bDelivered = true;
        m_pFrame->OnSliderPopupResult(m_pPage.data(), m_nRow, m_nPending[0], m_nPending[1], m_nPending[2]);
    }
    Dialog::OnDestroy();
}

bool CSetupSliderPopupDlg::OnEraseBkgnd(Dc& dc)
{
    for (int k = 0; k < POPUP_PIECES; ++k) {
        const Rect& r = m_layout.frame[std::size_t(k)];
        m_skin.DrawSkinBitmap(&dc, &m_bmpFrame[k], r.left, r.top, r.right, r.bottom, !IsCorner(k), 0);
    }
    for (const SliderPopupRow& row : m_layout.rows)
        for (const RowBar& bar : row.bars)
            for (int k = 0; k < 3; ++k) {
                const Rect& r = bar[std::size_t(k)];
                m_skin.DrawSkinBitmap(&dc, &m_bmpRow[k], r.left, r.top, r.right, r.bottom, k == 1, 0);
            }
    // Returns true because the frame and bars cover the background.
    return true;
}

void CSetupSliderPopupDlg::TakeSliderPosition(int i)
{
    // The index comes from the slider's id minus IDC_SLIDER0. For example, id 511 is row 1; ids of
    // hidden or unknown rows are ignored.
    if (i < 0 || i >= m_layout.count)
        return;
    const int pos = m_slider[std::size_t(i)].GetPos();
    m_lblValue[std::size_t(i)].SetText(QString::number(pos));
    m_nPending[std::size_t(i)] = pos;
}

void CSetupSliderPopupDlg::SetFirstValue(int value)
{
    // The pending value, the slider and the label are set together so they never disagree.
    m_nPending[0] = value;
    m_slider[0].SetPos(value);
    m_lblValue[0].SetText(QString::number(value));
}

void CSetupSliderPopupDlg::StepDown()
{
    if (!m_bTimeMode)
        SetFirstValue(std::max(m_slider[0].GetPos() - 1, m_param.values[1]));
}

void CSetupSliderPopupDlg::StepUp()
{
    if (!m_bTimeMode)
        SetFirstValue(std::min(m_slider[0].GetPos() + 1, m_param.values[2]));
}

void CSetupSliderPopupDlg::OnCommand(int id, int code)
{
    // Only clicks count; the - and + labels send them because of SS_NOTIFY.
    if (code != STN_CLICKED)
        return;
    if (id == IDC_MINUS)
        StepDown();
    else if (id == IDC_PLUS)
        StepUp();
}

LRESULT CSetupSliderPopupDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_IMAGESLIDER_CHANGE) {
        TakeSliderPosition(int(w) - IDC_SLIDER0);
        return 0;
    }
    // Closing destroys the window, which runs OnDestroy and delivers the pending values, so a
    // close counts as accepting them.
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}
