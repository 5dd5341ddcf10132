#pragma once
// CBackupEventDlg: the backup page that lists the recorder's alarm, motion
// and audio events, one kind at a time (start, end, channels), and backs up
// the stretch of the chosen one for the window's channels: Calculate asks
// for its size with the event's kind bit, Backup downloads it (every kind)
// and closes the search window. Built from the window's span records (the
// last event answer); what it lists is EventList's. Prev (recorders above
// 1.4) goes back to the event-time filter.
//
// UI thread only.
#include "search/BackupSizing.h"
#include "search/EventList.h"
#include "search/SearchPage.h"
#include "ui/ImageButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinListCtrl.h"

class CBackupEventDlg : public CSearchPage {
    Q_OBJECT
public:
    enum {
        IDD = 229,
        IDC_ALARM = 470,
        IDC_MOTION = 471,
        IDC_AUDIO = 472,
        IDC_CALCULATE = 480,
        IDC_BACKUP = 482,
        IDC_PREV = 483,
        IDC_SIZE = 790,
        IDC_LIST = 914,
    };

    explicit CBackupEventDlg(const SearchPageArgs& args = SearchPageArgs());

    bool ShowBackupSize(std::uint32_t sizeKB) override;
    void OnKindButton(int kind);
    void OnCalculate();
    void OnBackup();
    void OnPrev();

    // The kind listed (1, 2 or 4) and the row selected (-1: none).
    int Kind() const { return m_nKind; }
    int Selected() const { return m_nSelected; }
    const EventList& Events() const { return m_events; }
    CSkinListCtrl& List() { return m_list; }
    CTextImageButton& CalculateButton() { return m_btnCalculate; }
    CTextImageButton& BackupButton() { return m_btnBackup; }
    CTextImageButton& PrevButton() { return m_btnPrev; }
    CTextImageButton& KindButton(int button) { return *m_pKindButtons[button]; }
    CSkinLabel& SizeField() { return m_lblSize; }

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    void SelectKind(int kind);
    void OnItemChanged(const platform::NMLISTVIEW& nm);
    // The entry of the selected row, or null.
    const EventListItem* SelectedItem() const;

    CTextImageButton m_btnAlarm, m_btnMotion, m_btnAudio;
    CTextImageButton* m_pKindButtons[3];
    CSkinListCtrl m_list;
    CTextImageButton m_btnCalculate, m_btnBackup, m_btnPrev;
    CSkinLabel m_lblSize;
    BackupSizing m_sizing{m_btnCalculate, m_btnBackup, m_lblSize};
    EventList m_events;
    int m_nKind = EVENT_KIND_ALARM;
    int m_nSelected = -1;
};
