/*
 * Builds the Log and Info pages from fixed templates and fills their lists through the window
 * frame (m_pFrame). The Log page parses the frame's log buffer once in SetupControls and hands the
 * records to the frame. It then lists them newest first. Printing reads rows through the same
 * RowTexts in the same newest-first order, so the list and the printout match. The Info page lists
 * one label with the four-part file version.
 */
#include "local/LocalLogDlg.h"

#include "local/LocalLogTable.h"
#include "local/LocalSearchDlg.h"
#include "platform/ListView.h"
#include "platform/Print.h"
#include "platform/Resources.h"

using namespace platform;

namespace {

// The list and button positions here are the ones SetupControls moves them to again.
const DialogTemplate kLogTemplate{
    CLocalLogDlg::IDD, CLocalSearchPage::kWidth, CLocalSearchPage::kHeight, WS_CHILD, "",
    {
        {CLocalLogDlg::IDC_LIST, ControlKind::ListView, 2, 2, 399, 389, LVS_REPORT | LVS_NOCOLUMNHEADER | WS_TABSTOP,
         ""},
        {CLocalLogDlg::IDC_PRINT, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW, "Print"},
    }};

const DialogTemplate kInfoTemplate{
    CLocalInfoDlg::IDD, CLocalSearchPage::kWidth, CLocalSearchPage::kHeight, WS_CHILD, "",
    {
        {CLocalInfoDlg::IDC_LIST, ControlKind::ListView, 2, 2, 399, 413, LVS_REPORT | LVS_NOCOLUMNHEADER | WS_TABSTOP,
         ""},
    }};

constexpr unsigned kBackground = 1751;
constexpr unsigned kPrintBitmap = 2258, kPrintText = 5604, kTitleText = 5527, kVersionText = 5410;
constexpr unsigned kLogDamagedText = 40050;    // "The local log is damaged: %1"
constexpr unsigned kLogBadRecordsText = 40051; // "%1 of its records could not be read."
constexpr COLORREF kListText = 0x783C3C;
// The log list has five columns; the sixth width is 0.
constexpr int kLogColumns[CLocalSearchDlg::kMaxListColumns] = {40, 144, 120, 70, 160, 0};
constexpr int kInfoColumns[CLocalSearchDlg::kMaxListColumns] = {130, 160, 0, 0, 0, 0};

// Event texts are shown with one blank in front.
QString Spaced(unsigned id) { return QStringLiteral(" ") + Resources::Instance().LoadString(id); }

} // namespace

// ---------------------------------------------------------------------------
// CLocalLogDlg

CLocalLogDlg::CLocalLogDlg() : CLocalSearchPage(&kLogTemplate, kBackground) {}

void CLocalLogDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(IDC_PRINT, &m_btnPrint);
}

void CLocalLogDlg::SetupControls()
{
    m_list.SetStyle(5, kListText, true, 9, "Arial Bold");
    m_list.MoveWindow(2, 2, 399, 389);
    SetupTextButton(m_btnPrint, kPrintBitmap, kPrintText, 2, 396, 97, 22);
    // Records must be loaded first: FillList reads what LoadRecords has just given the frame.
    LoadRecords();
    FillList();
}

void CLocalLogDlg::LoadRecords()
{
    // Without a frame nothing is parsed, and FillList lists nothing.
    if (!m_pFrame)
        return;
    LocalLogTable table = ParseLocalLog(m_pFrame->LogBuffer(), m_pFrame->LogBytes());
    // The records move to the frame; only the counts stay in the table.
    m_pFrame->TakeLogRecords(std::move(table.records));
    // The records that could be read are listed; the operator is told that
    // the others could not be.
    if (table.badRecords > 0 && Host())
        Host()->ShowMessageLater(
            {Text(kLogDamagedText).arg(QString::fromUtf8(kEventLogFileName)).toStdString(),
             Text(kLogBadRecordsText).arg(qulonglong(table.badRecords)).toStdString()});
}

std::array<QString, 5> CLocalLogDlg::RowTexts(int slot) const
{
    const EventLogRecord* r = m_pFrame ? m_pFrame->LogRecord(slot) : nullptr;
    // A slot the frame does not hold gives five empty texts.
    if (!r)
        return {};
    // Without a host, date format 0 is used.
    return LocalLogRowTexts(*r, slot, Host() ? Host()->GetDateFormat() : 0, Spaced);
}

void CLocalLogDlg::FillList()
{
    if (!m_pFrame)
        return;
    m_pFrame->SetupPageListColumns(this, 5, kLogColumns);
    // Runs from the newest slot down, and numbers are slot + 1, so with three records the rows
    // read 0003, 0002, 0001.
    for (int slot = m_pFrame->LogRecordCount() - 1; slot >= 0; --slot) {
        const std::array<QString, 5> cells = RowTexts(slot);
        for (int c = 0; c < 5; ++c)
            if (c < 3 || !cells[std::size_t(c)].isEmpty())
                m_pFrame->AddPageListText(this, c, cells[std::size_t(c)]);
    }
}

LogPrintLayout CLocalLogDlg::PrintLayout() const
{
    LogPrintLayout l;
    l.documentName = QStringLiteral("Local Log");
    l.title = Text(kTitleText);
    l.titleBox = Rect(3700, -900, 7700, -1400);
    l.columns = {400, 1100, 3700, 6800, 8100, 10800};
    return l;
}

void CLocalLogDlg::OnPrint()
{
    LocalSearchHost* host = Host();
    if (!host || !m_pFrame)
        return;
    // Without a printer nothing is printed, and the last result is kept.
    std::unique_ptr<PrintTarget> printer = host->OpenLogPrinter();
    if (!printer)
        return;
    const int count = m_pFrame->LogRecordCount();
    m_lastPrint = PrintLogTable(*printer, PrintLayout(), count, [&](int n) -> std::optional<std::array<QString, 5>> {
        // Row 0 maps to slot count - 1, the newest record, as in the list.
        return RowTexts(count - 1 - n);
    });
}

void CLocalLogDlg::OnCommand(int id, int code)
{
    if (code == BN_CLICKED && id == IDC_PRINT)
        OnPrint();
}

// ---------------------------------------------------------------------------
// CLocalInfoDlg

CLocalInfoDlg::CLocalInfoDlg() : CLocalSearchPage(&kInfoTemplate, kBackground) {}

void CLocalInfoDlg::DoDataExchange() { SubclassDlgItem(IDC_LIST, &m_list); }

void CLocalInfoDlg::SetupControls()
{
    m_list.SetStyle(5, kListText, true, 9, "Arial Bold");
    m_list.MoveWindow(2, 2, 399, 413);
    if (!m_pFrame)
        return;
    m_pFrame->SetupPageListColumns(this, 2, kInfoColumns);
    // Without a host the version shows as 0.0.0.0.
    const std::array<std::uint16_t, 4> v = Host() ? Host()->GetFileVersion() : std::array<std::uint16_t, 4>{};
    m_pFrame->AddPageListText(this, 0, Text(kVersionText));
    m_pFrame->AddPageListText(this, 1, QString::asprintf(" %d.%d.%d.%d", v[0], v[1], v[2], v[3]));
}
