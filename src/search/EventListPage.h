#pragma once
// CEventListPage: what the two event pages of the remote search window share
// (the one that plays an event and the one that backs it up). Both list the
// recorder's alarm, motion and audio events one kind at a time (start, end,
// channels) under three kind buttons, built from the window's span records
// (the last event answer); what they list is EventList's. Prev (recorders
// above 1.4) goes back to the event-time filter. A page adds its own buttons
// and what a selected row does.
//
// UI thread only.
#include "search/EventList.h"
#include "search/SearchPage.h"
#include "ui/ImageButton.h"
#include "ui/SkinListCtrl.h"

class CEventListPage : public CSearchPage {
    Q_OBJECT
public:
    enum {
        IDC_ALARM = 470,
        IDC_MOTION = 471,
        IDC_AUDIO = 472,
        IDC_PREV = 483,
        IDC_LIST = 914,
    };

    // The kind buttons and the list in a page's template.
    static void AddEventListControls(platform::DialogTemplate& t);

    // A kind button's press (1, 2 or 4): ignored while the window is busy.
    void OnKindButton(int kind);
    void OnPrev();

    // The kind listed (1, 2 or 4; 0 before any is chosen) and the row selected (-1: none).
    int Kind() const { return m_nKind; }
    int Selected() const { return m_nSelected; }
    const EventList& Events() const { return m_events; }
    CSkinListCtrl& List() { return m_list; }
    CTextImageButton& PrevButton() { return m_btnPrev; }
    CTextImageButton& KindButton(int button) { return *m_pKindButtons[button]; }

protected:
    // `kind` is the kind listed before the page is set up.
    CEventListPage(const platform::DialogTemplate* tpl, PageSlot slot, unsigned background, int kind);

    // Subclasses the kind buttons, the list and Prev.
    void DoDataExchange() override;
    // Builds the events from the window's span records and sets up the kind
    // buttons, the list and Prev (at `prevX`, shown where the filter exists).
    void SetupEventList(int prevX);
    // Shows the kind's button pressed and lists its events (FillList).
    void SelectKind(int kind);
    // Lists the events of m_nKind.
    virtual void FillList() = 0;
    // Fills the list with the events of m_nKind (start, end, channels).
    void FillEventRows();
    // The list's selection changed.
    virtual void OnItemChanged(const platform::NMLISTVIEW& nm) = 0;
    // A kind button or Prev clicked: handled, true; else false.
    bool OnEventListCommand(int id);
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

    CTextImageButton m_btnAlarm, m_btnMotion, m_btnAudio;
    CTextImageButton* m_pKindButtons[3];
    CSkinListCtrl m_list;
    CTextImageButton m_btnPrev;
    EventList m_events;
    int m_nKind;
    int m_nSelected = -1;
};
