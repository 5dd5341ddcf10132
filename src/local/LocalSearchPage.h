#pragma once
// What the pages of the local search window share: a skinned page
// (CSkinnedPage) of the window over its background bitmap; when its window
// goes it clears its slot in the window and deletes itself.
//
// CLocalListPage adds what the event and file pages have in common: the list
// 914 of recordings, newest first, the Play button 482 that follows the
// list's selection, the date-time texts of the rows, and the Play rule (a
// request only when the running playlist, if any, goes on after the time).
//
// UI thread only.
#include "local/LocalSearchHost.h"
#include "ui/ImageButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinListCtrl.h"
#include "ui/SkinnedPage.h"

#include <QString>

#include <cstdint>

class CLocalSearchDlg;

class CLocalSearchPage : public CSkinnedPage {
    Q_OBJECT
public:
    static constexpr platform::COLORREF kCaptionColour = 0x785A5A;
    static constexpr platform::COLORREF kValueColour = 0x783C3C;
    static constexpr platform::COLORREF kValueHover = 0xE6D200;

    // `stretch`: the background is stretched over the page (else frame 0 is copied).
    CLocalSearchPage(const platform::DialogTemplate* tpl, unsigned background, bool stretch = true);

    // Stores the window and creates the page as its child.
    bool Create(CLocalSearchDlg* frame);
    CLocalSearchDlg* Frame() const { return m_pFrame; }

protected:
    void OnDestroy() override;

    LocalSearchHost* Host() const;
    static QString Text(unsigned id);
    // A plain caption: bold 9-point "Arial Bold" in one colour.
    static void SetupCaption(CSkinLabel& label, const QString& text, platform::COLORREF colour, int x, int y, int cx,
                             int cy);
    // The Play rule: a playback from `t` is asked for when none runs, or when
    // the running one's list goes on after `t` (that one is stopped first).
    bool ReadyToPlayFrom(std::uint32_t t);

    CLocalSearchDlg* m_pFrame = nullptr;
};

// Whether a playlist goes on after time t: an item that starts or ends
// later. A Play asks for nothing when the running playback's list ends at or
// before the time it would start at.
bool PlaylistGoesOnAfter(const LocalPlaylist* list, std::uint32_t t);

// A recording time as the local lists show it: split without any time-zone
// conversion (a time from 2^31 seconds on as 0), "%04d-%02d-%02d %02d:%02d:%02d"
// for DateFormat 0, month first for 1, day first for 2, empty for any other.
QString LocalDateTimeText(std::uint32_t time, int dateFormat);

// A row text of the local lists: at most 127 bytes, cut on a character boundary.
QString FitLocalListText(const QString& text);

class CLocalListPage : public CLocalSearchPage {
    Q_OBJECT
public:
    enum { IDC_LIST = 914, IDC_PLAY = 482 };

    CLocalListPage(const platform::DialogTemplate* tpl, unsigned background);

    CSkinListCtrl& List() { return m_list; }
    CTextImageButton& PlayButton() { return m_btnPlay; }
    int Selected() const { return m_nSelected; }

protected:
    void DoDataExchange() override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnCommand(int id, int code) override;

    // The list at (2, top), 399 wide, and Play at (304, 396).
    void SetupListAndPlay(int top, int height);
    // Empties the list and sets up its columns (all left-aligned, no titles).
    void ResetColumns(std::initializer_list<int> widths);
    // Selects, shows and scrolls to the top the row of a resumed playback.
    void ShowResumedRow(int row);
    // Play offered unless a remote playback runs or is asked for.
    void EnablePlay();

    // The list's selection: `row` is the row that became selected and
    // focused, or -1 for any other change.
    virtual void OnRowSelected(int row) = 0;
    virtual void OnPlay() = 0;

    // Asks for a playback from `start` (to `end`, or none with 0) under the
    // Play rule, then records the page in the resume state and closes the
    // window. Nothing at all while a remote playback runs.
    void PlayAndClose(bool chosen, std::uint32_t start, std::uint32_t end, std::uint8_t sourcePage,
                      std::uint8_t kind, int row);

    CSkinListCtrl m_list;
    CTextImageButton m_btnPlay;
    int m_nSelected = -1;
};
