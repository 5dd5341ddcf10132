#pragma once
// CSearchEventDlg: the page of the remote search window that lists the
// recorder's alarm, motion and audio events, one kind at a time, and starts
// a remote playback at the chosen one (PLAY_ON_REQ), closing the search
// window. Built from the window's span records (the last event answer, or the
// kept copies when a playback started here is resumed); what it lists is
// EventList's. Prev (recorders above 1.4) goes back to the event-time filter.
//
// UI thread only.
#include "search/EventList.h"
#include "search/SearchPage.h"
#include "ui/ImageButton.h"
#include "ui/SkinListCtrl.h"

class CSearchEventDlg : public CSearchPage {
    Q_OBJECT
public:
    enum {
        IDD = 225,
        IDC_ALARM = 470,
        IDC_MOTION = 471,
        IDC_AUDIO = 472,
        IDC_PLAY = 482,
        IDC_PREV = 483,
        IDC_LIST = 914,
    };

    explicit CSearchEventDlg(const SearchPageArgs& args = SearchPageArgs());

    // The kind buttons' look (Alarm, Motion, Audio at 470 .. 472) and the
    // list of one kind's events (start, end, channels), shared with the
    // backup event page.
    static void SetupKindButtons(CTextImageButton* const (&buttons)[3]);
    static void FillEventRows(CSkinListCtrl& list, const EventList& events, int kind, int dateFormat);

    void OnAlarm() { OnKindButton(EVENT_KIND_ALARM); }
    void OnMotion() { OnKindButton(EVENT_KIND_MOTION); }
    void OnAudio() { OnKindButton(EVENT_KIND_AUDIO); }
    void OnPlay();
    void OnPrev();

    // The kind listed (1, 2 or 4; 0 before any is chosen) and the row selected (-1: none).
    int Kind() const { return m_nKind; }
    int Selected() const { return m_nSelected; }
    bool OpenEnd() const { return m_bOpenEnd; }
    const EventList& Events() const { return m_events; }
    CSkinListCtrl& List() { return m_list; }
    CTextImageButton& PlayButton() { return m_btnPlay; }
    CTextImageButton& PrevButton() { return m_btnPrev; }
    CTextImageButton& KindButton(int button) { return *m_pKindButtons[button]; }

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    void OnKindButton(int kind);
    // Shows the kind's button pressed and lists its events.
    void SelectKind(int kind);
    void FillList();
    void OnItemChanged(const platform::NMLISTVIEW& nm);

    CTextImageButton m_btnAlarm, m_btnMotion, m_btnAudio;
    CTextImageButton* m_pKindButtons[3];
    CSkinListCtrl m_list;
    CTextImageButton m_btnPlay, m_btnPrev;
    EventList m_events;
    int m_nKind = 0;
    int m_nSelected = -1;
    bool m_bOpenEnd = false;
};
