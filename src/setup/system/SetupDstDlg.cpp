/*
 * Shows the daylight-saving page as five captions, ten value labels and two rule buttons, all
 * driven by a DstPageModel. SetupControls creates the model and starts it. It then asks the
 * recorder for its clock, and ShowState lays out and fills every label from the model. Clicks on
 * value labels become pop-up requests; list and slider results go back into the model and then to
 * ShowState again. The recorder's clock reply reaches the model through OnMessage. ConfirmOnLeave
 * runs the modal question only when the model says so.
 */
#include "setup/system/SetupDstDlg.h"

#include "net/NetClient.h"
#include "net/NetNotify.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/system/DstConfirmDlg.h"

using namespace platform;

namespace {

// All ten value labels start at the same place, because ShowState moves each one to its row for
// the current rule kind. SS_NOTIFY makes their clicks arrive as STN_CLICKED.
const DialogTemplate kDstTemplate = [] {
    DialogTemplate t{CSetupDstDlg::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    constexpr int kNameY[5] = {9, 32, 55, 101, 147};
    for (int k = 0; k < 5; ++k)
        t.controls.push_back({CSetupDstDlg::IDC_NAME0 + k, ControlKind::Static, 10, kNameY[k], 70, 14, 0, ""});
    for (int k = 0; k < DstPageModel::kValues; ++k)
        t.controls.push_back({CSetupDstDlg::IDC_VALUE0 + k, ControlKind::Static, 180, 8, 158, 14, SS_NOTIFY, ""});
    t.controls.push_back({CSetupDstDlg::IDC_WEEK_RULE, ControlKind::Button, 120, 29, 100, 17, BS_OWNERDRAW, ""});
    t.controls.push_back({CSetupDstDlg::IDC_DATE_RULE, ControlKind::Button, 240, 29, 100, 17, BS_OWNERDRAW, ""});
    return t;
}();

constexpr unsigned kNames[5] = {5491, 5492, 5420, 5421, 5493};
constexpr unsigned kRuleBitmap = 2137, kWeekRuleText = 5498, kDateRuleText = 5422;

// Value row places: the week rule's, then the date rule's (x, y, width).
struct Place {
    int x, y, w;
};
// One place per value row 0-9. Rows 1-2 and 5-6 sit wider apart under the date rule. Rows 3 and 7
// keep a place there even though ValueShown hides them.
constexpr Place kWeekPlaces[DstPageModel::kValues] = {{180, 8, 158},  {100, 54, 95},  {200, 54, 95},  {300, 54, 95},
                                                      {188, 77, 120}, {100, 100, 90}, {200, 100, 90}, {300, 100, 90},
                                                      {188, 123, 120}, {188, 146, 120}};
constexpr Place kDatePlaces[DstPageModel::kValues] = {{180, 8, 158},   {150, 54, 100}, {270, 54, 100}, {300, 54, 95},
                                                      {188, 77, 120},  {150, 100, 100}, {270, 100, 100}, {300, 100, 90},
                                                      {188, 123, 120}, {188, 146, 120}};

// A single shared maker for every page instance; left empty, SetupControls falls back to the PC's
// clock.
std::function<DstPageModel::Clock()>& ClockMaker()
{
    static std::function<DstPageModel::Clock()> make;
    return make;
}

} // namespace

CSetupDstDlg::CSetupDstDlg() : CSystemSetupPage(&kDstTemplate, kBackground) {}

void CSetupDstDlg::SetClockForTests(std::function<DstPageModel::Clock()> make)
{
    ClockMaker() = std::move(make);
}

void CSetupDstDlg::DoDataExchange()
{
    for (int k = 0; k < 5; ++k)
        SubclassDlgItem(IDC_NAME0 + k, &m_name[std::size_t(k)]);
    for (int k = 0; k < DstPageModel::kValues; ++k)
        SubclassDlgItem(IDC_VALUE0 + k, &m_value[std::size_t(k)]);
    SubclassDlgItem(IDC_WEEK_RULE, &m_btnWeek);
    SubclassDlgItem(IDC_DATE_RULE, &m_btnDate);
}

void CSetupDstDlg::SetupControls()
{
    // The model is built here rather than in the constructor, so Model(), OnMessage and
    // ConfirmOnLeave have no model until the page's controls are set up.
    m_model.emplace(Host(), ClockMaker() ? ClockMaker()() : DstPageModel::PcClock());
    SetClosePopupsOnPress(true);
    constexpr int kNameY[5] = {9, 32, 55, 101, 147};
    for (int k = 0; k < 5; ++k)
        setuplook::CaptionLabel(m_name[std::size_t(k)], Host().Text(kNames[k]), Rect(10, kNameY[k], 80, kNameY[k] + 14));
    for (CSkinLabel& value : m_value)
        setuplook::ValueLabel(value, QString(), Rect(180, 8, 338, 22));
    for (CTextImageButton* b : {&m_btnWeek, &m_btnDate}) {
        b->SetBitmap(kRuleBitmap);
        b->SetFont(9, 0, FW_BOLD, "Arial Bold");
        b->SetText(0, Host().Text(b == &m_btnWeek ? kWeekRuleText : kDateRuleText), 1);
    }
    m_btnWeek.MoveWindow(120, 29, 100, 17);
    m_btnDate.MoveWindow(240, 29, 100, 17);
    // Open seeds the recorder clock from the PC's time before the request goes out. If no
    // WM_DVR_TIME arrives, the PC's time stands.
    m_model->Open();
    if (CNetClient* client = Client())
        client->RequestDvrTime();
    ShowState();
}

void CSetupDstDlg::ShowState()
{
    const bool week = m_model->WeekRule();
    for (int k = 0; k < DstPageModel::kValues; ++k) {
        CSkinLabel& label = m_value[std::size_t(k)];
        // Positions depend on the rule kind, so every row is moved again on each call, not only
        // when it is shown.
        const Place& p = (week ? kWeekPlaces : kDatePlaces)[k];
        label.MoveWindow(p.x, p.y, p.w, 14);
        label.SetText(m_model->ValueText(k));
        label.ShowWindow(m_model->ValueShown(k) ? SW_SHOW : SW_HIDE);
    }
    const bool rule = m_model->RuleShown();
    m_btnWeek.SetState(week ? 1 : 0);
    m_btnDate.SetState(week ? 0 : 1);
    m_btnWeek.ShowWindow(rule ? SW_SHOW : SW_HIDE);
    m_btnDate.ShowWindow(rule ? SW_SHOW : SW_HIDE);
    Invalidate();
}

void CSetupDstDlg::OnCommand(int id, int code)
{
    // Value labels have consecutive ids 795-804, so the id offset is the model's row number.
    const int row = id - IDC_VALUE0;
    if (code == STN_CLICKED && row >= 0 && row < DstPageModel::kValues) {
        Ask(m_value[std::size_t(row)], m_model->PopupFor(row));
        return;
    }
    if (code != BN_CLICKED || (id != IDC_WEEK_RULE && id != IDC_DATE_RULE))
        return;
    // Switching the kind rewrites the derived bytes of both sides before the labels are refreshed.
    if (id == IDC_WEEK_RULE)
        m_model->SetWeekRule();
    else
        m_model->SetDateRule();
    ShowState();
    if (Frame())
        Frame()->ClosePopups();
}

void CSetupDstDlg::ApplyListChoice(int row, int index)
{
    m_model->ApplyListChoice(row, index);
    ShowState();
}

void CSetupDstDlg::ApplySliderValue(int row, int first, int second, int)
{
    m_model->ApplySliderValue(row, first, second);
    ShowState();
}

LRESULT CSetupDstDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // The recorder's clock arrives in wParam; the model check covers a reply before SetupControls.
    if (msg == WM_DVR_TIME && m_model) {
        m_model->OnDvrTime(std::uint32_t(w));
        return 0;
    }
    return CSystemSetupPage::OnMessage(msg, w, l);
}

void CSetupDstDlg::ConfirmOnLeave()
{
    if (!m_model || !m_model->ShouldAsk())
        return;
    CDstConfirmDlg box(Frame(), 255);
    // The dialog's OK result is stored as answer 1, any other result as 0.
    m_model->StoreAnswer(box.DoModal() == IDOK);
}
