/*
 * Collects the event segments of the downloaded index files and lets the user pick one to play.
 * ScanDownloadEvents numbers each event within its kind, in scan order. The page keeps that list,
 * counts each kind and shows one kind at a time, newest first. It maps a list row back to an event
 * number by counting from the end of that kind. Play passes the chosen event's start and end, with
 * its row for resuming, to PlayAndClose.
 */
#include "local/LocalEventDlg.h"

#include "local/LocalIndexScan.h"
#include "local/LocalSearchDlg.h"
#include "net/NetNotify.h"
#include "platform/ListView.h"

using namespace platform;

namespace {

const DialogTemplate kTemplate{
    CLocalEventDlg::IDD, CLocalSearchPage::kWidth, CLocalSearchPage::kHeight, WS_CHILD, "",
    {
        {CLocalEventDlg::IDC_KIND1, ControlKind::Button, 2, 0, 133, 24, BS_OWNERDRAW, "Motion"},
        {CLocalEventDlg::IDC_KIND2, ControlKind::Button, 135, 0, 133, 24, BS_OWNERDRAW, "Alarm"},
        {CLocalEventDlg::IDC_KIND4, ControlKind::Button, 268, 0, 133, 24, BS_OWNERDRAW, "Audio"},
        {CLocalListPage::IDC_LIST, ControlKind::ListView, 2, 26, 399, 366,
         LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER | WS_TABSTOP, ""},
        {CLocalListPage::IDC_PLAY, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, "Play"},
    }};

constexpr unsigned kBackground = 1751;
constexpr int kKinds[3] = {1, 2, 4};
constexpr unsigned kKindBitmaps[3] = {2252, 2253, 2254};
constexpr unsigned kKindTexts[3] = {5130, 5131, 5030};
constexpr COLORREF kKindColours[4] = {0xFFFFFF, 0x0DB861, 0x0DB861, 0xB2AEAB};

// Gives the slot of a kind in the three-entry arrays: 1 gives 0, 2 gives 1, 4 gives 2, and any
// other kind falls back to slot 0.
int KindSlot(int kind) { return kind == 2 ? 1 : kind == 4 ? 2 : 0; }

} // namespace

std::vector<LocalEventRecord> ScanDownloadEvents(const std::string& folder, std::size_t limit)
{
    std::vector<LocalEventRecord> events;
    std::array<int, 3> counts{};
    std::vector<LocalIndexFile> files = ScanIndexFiles(folder);
    SortByEarliestStart(files);
    for (const LocalIndexFile& f : files) {
        // The limit is checked before each file and again for each segment, because returning from
        // the callback skips only that one segment.
        if (events.size() >= limit)
            break;
        ReadIndexSegments(f.path, [&](const DownloadSegment& s) {
            if (events.size() >= limit)
                return;
            if (s.kind != 1 && s.kind != 2 && s.kind != 4)
                return;
            // Only a segment that ends after it starts is an event (the times compared signed).
            if (static_cast<std::int32_t>(s.start) >= static_cast<std::int32_t>(s.end))
                return;
            // Numbers run per kind: the first and second motion events are 0 and 1, whatever alarm
            // or audio events come between them.
            int& n = counts[std::size_t(KindSlot(s.kind))];
            events.push_back(LocalEventRecord{s.kind, n++, s.start, s.end});
        });
    }
    return events;
}

CLocalEventDlg::CLocalEventDlg() : CLocalListPage(&kTemplate, kBackground) {}

CTextImageButton& CLocalEventDlg::KindButton(int kind) { return m_btnKind[KindSlot(kind)]; }

int CLocalEventDlg::KindCount(int kind) const { return m_nKindCount[std::size_t(KindSlot(kind))]; }

void CLocalEventDlg::DoDataExchange()
{
    CLocalListPage::DoDataExchange();
    SubclassDlgItem(IDC_KIND1, &m_btnKind[0]);
    SubclassDlgItem(IDC_KIND2, &m_btnKind[1]);
    SubclassDlgItem(IDC_KIND4, &m_btnKind[2]);
}

void CLocalEventDlg::SetupControls()
{
    LocalSearchHost* host = Host();
    m_events = ScanDownloadEvents(host ? host->LocalDownloadFolder() : std::string(), kMaxEvents);
    m_nKindCount = {};
    for (const LocalEventRecord& e : m_events)
        ++m_nKindCount[std::size_t(KindSlot(e.kind))];
    if (m_events.empty() && host && host->NoticeTarget())
        host->NoticeTarget()->PostMessage(WM_VIEWER_NOTIFY, m_pFrame ? m_pFrame->GetSafeHwnd() : 0,
                                          MakeNotify(NOTIFY_NO_LOCAL_DATA, 0));
    // A saved state brings back its row and kind, and a kind other than 2 or 4 shows as 1.
    // Otherwise the first of kinds 1, 2 and 4 that has any event is shown, or 1 when none has.
    const bool resumed = host && host->GetLocalResumeState().bValid;
    if (resumed)
        m_nSelected = host->GetLocalResumeState().nRow;

    for (int i = 0; i < 3; ++i) {
        CTextImageButton& b = m_btnKind[i];
        b.SetBitmap(kKindBitmaps[i]);
        b.MoveWindow(2 + 133 * i, 0, 133, 24);
        b.SetFont(9, 0, FW_BOLD, "Arial Bold");
        for (int k = 0; k < 4; ++k)
            b.m_crText[k] = kKindColours[k];
        b.SetText(0, Text(kKindTexts[i]), 1);
    }
    SetupListAndPlay(26, 366);

    if (resumed) {
        const int kind = host->GetLocalResumeState().nKind;
        ShowKind(kind == 2 || kind == 4 ? kind : 1);
        ShowResumedRow(m_nSelected);
        return;
    }
    int first = 1;
    for (int k : kKinds)
        if (KindCount(k) > 0) {
            first = k;
            break;
        }
    ShowKind(first);
}

void CLocalEventDlg::ShowKind(int kind)
{
    m_nKind = kind == 2 || kind == 4 ? kind : 1;
    // Every kind button is cleared before the shown kind's button is set, so only one shows as
    // chosen.
    for (CTextImageButton& b : m_btnKind)
        b.SetState(0);
    KindButton(m_nKind).SetState(1);
    FillList();
}

void CLocalEventDlg::FillList()
{
    ResetColumns({180, 180});
    const int fmt = Host() ? Host()->GetDateFormat() : 0;
    // Walking backwards puts the newest scanned event of the kind on row 0, so row r holds number
    // KindCount - 1 - r.
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it) {
        if (it->kind != m_nKind)
            continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), LocalDateTimeText(it->start, fmt));
        m_list.SetItemText(row, 1, LocalDateTimeText(it->end, fmt));
    }
}

void CLocalEventDlg::OnCommand(int id, int code)
{
    if (code == BN_CLICKED && (id == IDC_KIND1 || id == IDC_KIND2 || id == IDC_KIND4)) {
        ShowKind(id == IDC_KIND1 ? 1 : id == IDC_KIND2 ? 2 : 4);
        return;
    }
    CLocalListPage::OnCommand(id, code);
}

void CLocalEventDlg::OnRowSelected(int row)
{
    if (row < 0) {
        m_nSelected = -1;
        m_btnPlay.Enable(false);
        return;
    }
    // For example, with five events of the kind, row 0 is number 4 and row 4 is number 0.
    m_nSelected = KindCount(m_nKind) - 1 - row;
    EnablePlay();
}

void CLocalEventDlg::OnPlay()
{
    const LocalEventRecord* chosen = nullptr;
    if (m_nSelected != -1)
        for (const LocalEventRecord& e : m_events)
            if (e.kind == m_nKind && e.number == m_nSelected) {
                chosen = &e;
                break;
            }
    // With no selection, or no matching number, nothing is chosen and zero times are passed. The
    // last argument turns the number back into its row.
    PlayAndClose(chosen != nullptr, chosen ? chosen->start : 0, chosen ? chosen->end : 0, LOCAL_PAGE_EVENTS,
                 std::uint8_t(m_nKind), KindCount(m_nKind) - m_nSelected - 1);
}
