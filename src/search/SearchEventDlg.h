#pragma once
// CSearchEventDlg: the page of the remote search window that lists the
// recorder's alarm, motion and audio events, one kind at a time, and starts
// a remote playback at the chosen one (PLAY_ON_REQ), closing the search
// window. Its events come from the last event answer, or the kept copies when
// a playback started here is resumed. The list, its kind buttons and Prev
// are CEventListPage's.
//
// UI thread only.
#include "search/EventListPage.h"

class CSearchEventDlg : public CEventListPage {
    Q_OBJECT
public:
    enum {
        IDD = 225,
        IDC_PLAY = 482,
    };

    explicit CSearchEventDlg(const SearchPageArgs& args = SearchPageArgs());

    void OnAlarm() { OnKindButton(EVENT_KIND_ALARM); }
    void OnMotion() { OnKindButton(EVENT_KIND_MOTION); }
    void OnAudio() { OnKindButton(EVENT_KIND_AUDIO); }
    void OnPlay();

    bool OpenEnd() const { return m_bOpenEnd; }
    CTextImageButton& PlayButton() { return m_btnPlay; }

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;
    void FillList() override;
    void OnItemChanged(const platform::NMLISTVIEW& nm) override;

private:
    CTextImageButton m_btnPlay;
    bool m_bOpenEnd = false;
};
