/*
 * Builds the Global page, where seven rows each pair a name label with a clickable value label,
 * and kRows ties each row number to its controls, choice table and list width. Row numbers follow
 * the copy's fields, not screen order, so the location row (3) is drawn last. A value click opens
 * the frame's value list, whose answer returns through ApplyListChoice into the copy. The location
 * row opens a folder browser instead and stores the chosen path.
 */
#include "tools/LocalGlobalDlg.h"

#include "platform/Resources.h"
#include "tools/LocalSetupDlg.h"
#include "ui/MessageDlg.h"

#include <QFileDialog>

using namespace platform;

namespace {

struct RowPlace {
    int row; // the row number the value list carries
    int nameId;
    unsigned nameText;
    int nameY;
    int valueId;
    int valueY;
    CLocalGlobalDlg::Choices choices;
    int listWidth;
};

constexpr unsigned kBackground = 1751;
constexpr unsigned kBand = 1691;
constexpr unsigned kBrowseCaption = 5380;
constexpr int kBands = 7;
constexpr COLORREF kValueHover = 0xE6D200;

// The row numbers' labels; ids as the shown rows place them.
const DialogTemplate kGlobalTemplate = [] {
    DialogTemplate t{CLocalGlobalDlg::IDD, CLocalSetupPage::kWidth, CLocalSetupPage::kHeight, WS_CHILD, "", {}};
    // Index k is screen position k, so row 4 (hour system) uses ids 798 and 799 at y 9 + 23*3 =
    // 78, matching its kRows entry.
    const int names[] = {790, 791, 792, 798, 800, 802, 793};
    const int values[] = {794, 795, 796, 799, 801, 803, 797};
    for (int k = 0; k < 7; ++k) {
        t.controls.push_back({names[k], ControlKind::Static, 10, 9 + 23 * k, 135, 14, 0, ""});
        t.controls.push_back({values[k], ControlKind::Static, 198, 8 + 23 * k, 150, 14, SS_NOTIFY, ""});
    }
    return t;
}();

// listWidth is the value list's width for the row; the location row has no list, so it is 0.
const RowPlace kRows[] = {
    {CLocalGlobalDlg::ROW_DRAW_MODE, 790, 5384, 9, 794, 8, CLocalGlobalDlg::CHOICES_DRAW_MODE, 100},
    {CLocalGlobalDlg::ROW_DATE_FORMAT, 791, 5385, 32, 795, 31, CLocalGlobalDlg::CHOICES_DATE_FORMAT, 180},
    {CLocalGlobalDlg::ROW_SAVE_FORMAT, 792, 5386, 55, 796, 54, CLocalGlobalDlg::CHOICES_SAVE_FORMAT, 100},
    {CLocalGlobalDlg::ROW_HOUR_SYSTEM, 798, 6072, 78, 799, 77, CLocalGlobalDlg::CHOICES_HOUR_SYSTEM, 150},
    {CLocalGlobalDlg::ROW_WATERMARK, 800, 5461, 101, 801, 100, CLocalGlobalDlg::CHOICES_OFF_ON, 100},
    {CLocalGlobalDlg::ROW_MAX_ALARM, 802, 6172, 124, 803, 123, CLocalGlobalDlg::CHOICES_OFF_ON, 100},
    {CLocalGlobalDlg::ROW_LOCATION, 793, 5387, 147, 797, 146, CLocalGlobalDlg::CHOICES_NONE, 0},
};

// Searches the seven entries in order and returns null for any row number not in kRows.
const RowPlace* FindRow(int row)
{
    for (const RowPlace& p : kRows)
        if (p.row == row)
            return &p;
    return nullptr;
}

} // namespace

CLocalGlobalDlg::CLocalGlobalDlg() : CLocalSetupPage(&kGlobalTemplate, kBackground) {}

CSkinLabel* CLocalGlobalDlg::ValueLabel(int row) { return FindRow(row) ? &m_lblValue[row] : nullptr; }

void CLocalGlobalDlg::DoDataExchange()
{
    for (const RowPlace& p : kRows) {
        SubclassDlgItem(p.nameId, &m_lblName[p.row]);
        SubclassDlgItem(p.valueId, &m_lblValue[p.row]);
    }
}

void CLocalGlobalDlg::BuildChoiceTables()
{
    auto& res = Resources::Instance();
    m_choices[CHOICES_DRAW_MODE] = {QStringLiteral("YUV"), QStringLiteral("RGB")};
    m_choices[CHOICES_DATE_FORMAT] = {res.LoadString(5381), res.LoadString(5382), res.LoadString(5383)};
    m_choices[CHOICES_SAVE_FORMAT] = {QStringLiteral("JPEG"), QStringLiteral("BMP"), QStringLiteral("TIF")};
    m_choices[CHOICES_HOUR_SYSTEM] = {res.LoadString(6073), res.LoadString(6074)};
    m_choices[CHOICES_OFF_ON] = {res.LoadString(5340), res.LoadString(5344)};
}

// Maps row numbers to the copy's integer fields. The location, which is a string, and unknown rows
// give null, so callers must rule out CHOICES_NONE first.
std::int32_t* CLocalGlobalDlg::CopyField(int row) const
{
    LocalSetupCopy& c = Copy();
    switch (row) {
    case ROW_DRAW_MODE: return &c.DrawMode;
    case ROW_DATE_FORMAT: return &c.DateFormat;
    case ROW_SAVE_FORMAT: return &c.SaveFormat;
    case ROW_HOUR_SYSTEM: return &c.HourSystem;
    case ROW_WATERMARK: return &c.Watermark;
    case ROW_MAX_ALARM: return &c.MaxAlarm;
    default: return nullptr;
    }
}

QString CLocalGlobalDlg::ValueText(int row) const
{
    const RowPlace* p = FindRow(row);
    if (!p)
        return QString();
    if (p->choices == CHOICES_NONE)
        return QString::fromStdString(Copy().Location);
    // Every kRows entry with a choice table is one of the six rows CopyField maps, so this pointer
    // is not null.
    const std::int32_t value = *CopyField(row);
    const QStringList& texts = m_choices[p->choices];
    // A value no choice names (a hand-edited store) shows as the number, so
    // its label keeps a text and the list can still put it right.
    if (value < 0 || value >= texts.size())
        return QString::number(value);
    return texts[value];
}

void CLocalGlobalDlg::SetupControls()
{
    // The tables must exist before ValueText reads them below.
    BuildChoiceTables();
    m_bmpBand.LoadBitmap(kBand);
    auto& res = Resources::Instance();
    const bool portable = m_pFrame->Env().portable;
    for (const RowPlace& p : kRows) {
        SetupNameLabel(m_lblName[p.row], res.LoadString(p.nameText), 10, p.nameY, 135, 14);
        CSkinLabel& value = m_lblValue[p.row];
        // The location label is wider to hold a path. In portable mode it is only placed, without
        // the hover setup that the clickable labels get.
        if (p.row == ROW_LOCATION) {
            if (!portable)
                SetupValueLabel(value, kValueHover, true, 160, p.valueY, 230, 14);
            else
                value.MoveWindow(160, p.valueY, 230, 14);
        } else {
            SetupValueLabel(value, kValueHover, true, 198, p.valueY, 150, 14);
        }
        value.SetText(ValueText(p.row));
    }
    // The drawing mode can only change while no video is shown.
    if (m_pFrame->DisplayMode() != 0)
        m_lblValue[ROW_DRAW_MODE].EnableWindow(false);
}

// Draws one band per row, each 23 pixels below the last, matching the rows' 23-pixel step.
void CLocalGlobalDlg::PaintOver(Dc& dc)
{
    for (int b = 0; b < kBands; ++b)
        m_skin.DrawSkinBitmap(&dc, &m_bmpBand, 2, 5 + 23 * b, 402, 24 + 23 * b, true, 0);
}

void CLocalGlobalDlg::OnCommand(int id, int code)
{
    // Only the value labels carry SS_NOTIFY, so only they send STN_CLICKED; anything else returns
    // without reaching the base page.
    if (code != STN_CLICKED)
        return;
    for (const RowPlace& p : kRows) {
        if (p.valueId == id) {
            OnValueClicked(p.row);
            return;
        }
    }
}

void CLocalGlobalDlg::OnValueClicked(int row)
{
    const RowPlace* p = FindRow(row);
    if (!p || !m_pFrame)
        return;
    if (p->choices == CHOICES_NONE) {
        OnLocationClicked();
        return;
    }
    CSkinLabel& label = m_lblValue[row];
    // A disabled label, such as the drawing mode while video is shown, or a label with no text
    // opens no list.
    if (!label.IsWindowEnabled() || label.GetWindowText().isEmpty())
        return;
    const QStringList& texts = m_choices[p->choices];
    ListPopupParam param{};
    // The tables here have at most three choices, well inside the frame's limit of
    // kValueListItems.
    param.count = std::int32_t(texts.size());
    for (int i = 0; i < texts.size(); ++i)
        param.SetItem(i, texts[i]);
    label.GetPopupAnchor(param.rect, param.click);
    param.width = p->listWidth;
    // The row number travels with the list, so the frame's OnValueListSelect hands the answer to
    // ApplyListChoice for the same row.
    m_pFrame->ShowValueList(this, row, &param, false);
}

void CLocalGlobalDlg::OnLocationClicked()
{
    const LocalSetupEnv& env = m_pFrame->Env();
    if (env.portable)
        return;
    // An open value list is closed before the browser takes over.
    m_pFrame->CloseValueList();
    const QString caption = Resources::Instance().LoadString(kBrowseCaption);
    const QString root = QStringLiteral("/"); // the top of every drive
    const QString folder = env.browseFolder
                               ? env.browseFolder(this, caption, root)
                               : QFileDialog::getExistingDirectory(this, caption, root, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    const QByteArray path = folder.toUtf8();
    // The limit counts UTF-8 bytes, not characters, because the path is stored as bytes. A
    // 300-byte path is refused, and a path with accented letters reaches the limit sooner than its
    // character count suggests.
    if (std::size_t(path.size()) > LocalSetupCopy::kTextMax) {
        // Cut to fit, it would name another folder: keep the old one.
        CMessageDlg::Show(this, env.messageOpacity,
                          {QStringLiteral("The folder path is too long."),
                           QStringLiteral("Please choose a folder with a shorter path.")},
                          1);
        return;
    }
    // The path is stored as UTF-8, which ValueText reads back through fromStdString.
    Copy().Location = path.toStdString();
    m_lblValue[ROW_LOCATION].SetText(folder);
}

void CLocalGlobalDlg::ApplyListChoice(int row, int index)
{
    const RowPlace* p = FindRow(row);
    if (!p || p->choices == CHOICES_NONE)
        return;
    const QStringList& texts = m_choices[p->choices];
    // An index outside the table leaves both the label and the copy unchanged.
    if (index < 0 || index >= texts.size())
        return;
    // The list index itself becomes the copy's value, because each table lists its choices in the
    // field's encoding order: for the drawing mode, index 0 is YUV and 1 is RGB.
    CSkinLabel& label = m_lblValue[row];
    label.ShowWindow(SW_HIDE);
    label.SetText(texts[index]);
    label.ShowWindow(SW_SHOW);
    *CopyField(row) = index;
}
