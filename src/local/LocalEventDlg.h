#pragma once
// CLocalEventDlg: the Event page of the local search window. It lists the
// event segments (kinds 1, 2 and 4) of the downloaded sets one kind at a
// time, newest first, with their start and end, and plays the chosen event
// from its start. Sets are read in order of their earliest start (equal
// starts by name); an event is a segment of one of the three kinds whose
// start is before its end (compared as signed times). At most 100,000
// events are kept.
//
// UI thread only.
#include "local/LocalSearchPage.h"

#include <array>
#include <cstdint>
#include <vector>

struct LocalEventRecord {
    int kind = 0;   // 1, 2 or 4
    int number = 0; // within its kind, in scan order
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// The events of the index files of `folder`, in scan order, at most `limit`.
std::vector<LocalEventRecord> ScanDownloadEvents(const std::string& folder, std::size_t limit);

class CLocalEventDlg : public CLocalListPage {
    Q_OBJECT
public:
    enum { IDD = 139, IDC_KIND1 = 470, IDC_KIND2 = 471, IDC_KIND4 = 472 };
    static constexpr std::size_t kMaxEvents = 100000;

    CLocalEventDlg();

    // Shows the events of kind 1, 2 or 4.
    void ShowKind(int kind);
    int Kind() const { return m_nKind; }
    int KindCount(int kind) const;
    const std::vector<LocalEventRecord>& Events() const { return m_events; }
    CTextImageButton& KindButton(int kind);

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    void OnRowSelected(int row) override;
    void OnPlay() override;

private:
    void FillList();

    CTextImageButton m_btnKind[3];
    int m_nKind = 1;
    std::vector<LocalEventRecord> m_events;
    std::array<int, 3> m_nKindCount{};
};
