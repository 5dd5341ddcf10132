/*
 * Lays out and drives the skinned label fields of a date range page on top of DateRangeFields.
 * SetupFields places captions and field labels for one layout and then fills their texts. A press
 * on a field label arrives through OnCommand, and OnFieldPressed opens the time or list picker
 * with that field's id. The window later hands the pick back to SetPickedItem or SetPickedTime,
 * which redraw every field only when the dates actually changed.
 */
#include "search/DateRangePage.h"

#include "platform/Resources.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPageEnv.h"

using namespace platform;

namespace {

constexpr unsigned kFieldBody = 1700;
constexpr unsigned kStartText = 5420, kEndText = 5421, kDateText = 5422, kTimeText = 5423;
constexpr COLORREF kCaptionColour = 0x785A5A, kFieldColour = 0x783C3C, kFieldHover = 0xE6D200;
// Left x of the three date fields by position, spaced 75 apart.
constexpr int kDateX[3] = {140, 215, 290};

struct Place {
    int x, y, cx;
};

} // namespace

CDateRangePage::CDateRangePage(const DialogTemplate* tpl, PageSlot slot, unsigned background)
    : CSearchPage(tpl, slot, background)
{
}

// Adds all fourteen labels at the same spot with SS_NOTIFY. SetupFields later moves them per
// layout and strips notification from the captions.
void CDateRangePage::AddFieldControls(DialogTemplate& t)
{
    for (int i = 0; i < kLabels; ++i)
        t.controls.push_back({IDC_LABEL0 + i, ControlKind::Static, 15, 9, 70, 14, SS_NOTIFY, ""});
}

void CDateRangePage::DoDataExchange()
{
    for (int i = 0; i < kLabels; ++i)
        SubclassDlgItem(IDC_LABEL0 + i, &m_lbl[i]);
}

// Without end fields the start date occupies labels 792..794 and the end has no control (0). With
// them, for example, end date position 2 maps to 800 + 2 = 802.
int CDateRangePage::DateControl(int field) const
{
    int which = 0, position = 0;
    if (!DateRangeFields::DateField(field, &which, &position))
        return 0;
    if (!m_fields.HasEnd())
        return which == DateRangeFields::START ? 792 + position : 0;
    return (which == DateRangeFields::START ? 796 : 800) + position;
}

int CDateRangePage::TimeControl(int which) const
{
    if (!m_fields.HasEnd())
        return which == DateRangeFields::START ? 795 : 0;
    return which == DateRangeFields::START ? 799 : 803;
}

void CDateRangePage::SetupFields(bool hasEnd, bool busyGate)
{
    m_bBusyGate = busyGate;
    const QString face = QStringLiteral("Arial Bold");
    const auto caption = [&](int id, unsigned text, int y) {
        CSkinLabel& l = Label(id);
        // A caption opens nothing: a press on it is the page's (it closes the pickers).
        l.ModifyStyle(SS_NOTIFY, 0);
        l.setAttribute(Qt::WA_TransparentForMouseEvents, true);
        l.SetTextStyle(kCaptionColour, kCaptionColour, 0, false, true, 9, face);
        l.SetText(Resources::Instance().LoadString(text));
        l.MoveWindow(15, y, 70, 14);
    };
    const auto field = [&](int id, Place p) {
        CSkinLabel& l = Label(id);
        l.SetBitmap(0, kFieldBody);
        l.SetStyle(kFieldHover, kFieldColour, 0, true, true, 9, face);
        l.MoveWindow(p.x, p.y, p.cx, 14);
    };
    if (hasEnd) {
        caption(790, kStartText, 9);
        caption(791, kDateText, 32);
        caption(792, kTimeText, 55);
        caption(793, kEndText, 80);
        caption(794, kDateText, 103);
        caption(795, kTimeText, 126);
        for (int p = 0; p < 3; ++p) {
            field(796 + p, Place{kDateX[p], 30, 70});
            field(800 + p, Place{kDateX[p], 103, 70});
        }
        field(799, Place{180, 53, 190});
        field(803, Place{180, 126, 190});
    } else {
        caption(790, kDateText, 9);
        caption(791, kTimeText, 32);
        for (int p = 0; p < 3; ++p)
            field(792 + p, Place{kDateX[p], 8, 70});
        field(795, Place{180, 31, 190});
        // The one-date layout reuses 790..795, so only the labels above them need hiding.
        for (int id = 796; id <= 803; ++id)
            Label(id).ShowWindow(SW_HIDE);
    }
    ShowFields();
}

void CDateRangePage::ShowFields()
{
    // Only the start is filled in the one-date layout, whose end labels are hidden.
    const int dates = m_fields.HasEnd() ? 2 : 1;
    for (int which = 0; which < dates; ++which) {
        const int first = which == 0 ? DateRangeFields::FIELD_START_DATE1 : DateRangeFields::FIELD_END_DATE1;
        for (int p = 0; p < 3; ++p)
            Label(DateControl(first + p)).SetText(QString::fromStdString(m_fields.FieldText(first + p)));
        Label(TimeControl(which)).SetText(QString::fromStdString(m_fields.TimeText(which)));
    }
}

void CDateRangePage::OnFieldPressed(int control)
{
    // With busyGate set, presses are dropped while the window is busy; without a window nothing
    // can open a picker.
    if (!m_pWindow || (m_bBusyGate && m_pWindow->IsBusy()))
        return;
    for (int which = 0; which < (m_fields.HasEnd() ? 2 : 1); ++which) {
        if (control == TimeControl(which)) {
            const DvrDateTime& t = m_fields.Date(which);
            TimePickerParam param;
            param.hour = t.hour;
            param.minute = t.minute;
            param.second = t.second;
            FillPickerAnchor(param, Label(control));
            // Without end fields the time picker gets id 0. SetPickedTime sends every id to the
            // start in that case.
            const int field = !m_fields.HasEnd() ? 0
                              : which == DateRangeFields::START ? int(DateRangeFields::FIELD_START_TIME)
                                                                : int(DateRangeFields::FIELD_END_TIME);
            m_pWindow->OpenTimePicker(this, field, &param);
            return;
        }
    }
    // Time fields were handled above, so id 3 is skipped. In the one-date layout the end date ids
    // map to control 0, which never equals a label id.
    for (int field = 0; field <= DateRangeFields::FIELD_END_DATE3; ++field) {
        if (field == DateRangeFields::FIELD_START_TIME || DateControl(field) != control)
            continue;
        // A field with no text opens no list.
        if (Label(control).GetWindowText().isEmpty())
            return;
        const DateRangeFields::Choice choice = m_fields.ListFor(field);
        ListPickerParam param;
        param.count = int(choice.texts.size());
        for (int i = 0; i < param.count; ++i)
            param.SetItem(i, QString::fromStdString(choice.texts[std::size_t(i)]));
        FillPickerAnchor(param, Label(control), choice.width);
        // The last argument is 1 for the four-column year and day lists, and 0 for months.
        m_pWindow->OpenListPicker(this, field, &param, choice.fourColumns ? 1 : 0);
        return;
    }
}

void CDateRangePage::SetPickedItem(int field, int index)
{
    if (m_fields.SetPickedItem(field, index))
        ShowFields();
}

void CDateRangePage::SetPickedTime(int field, int hour, int minute, int second)
{
    if (m_fields.SetPickedTime(field, hour, minute, second))
        ShowFields();
}

// Only labels still carrying SS_NOTIFY send BN_CLICKED, so the captions never reach
// OnFieldPressed.
void CDateRangePage::OnCommand(int id, int code)
{
    if (code == BN_CLICKED && id >= IDC_LABEL0 && id < IDC_LABEL0 + kLabels)
        OnFieldPressed(id);
}

// Any mouse move over the page closes open pickers before the base handling runs.
void CDateRangePage::OnMouseMove(unsigned flags, const QPoint& pt)
{
    if (m_pWindow)
        m_pWindow->ClosePickers();
    CSearchPage::OnMouseMove(flags, pt);
}
