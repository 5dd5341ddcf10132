#pragma once
// The two read-only grid views of a changed setting of an Operation log
// record, each in place of the page that opened it:
// - CRemoteLogScheduleDlg: the week's record schedule (sub-kind 15) on a
//   schedule grid of days across and hours down; Prev returns to the All or
//   Operation page.
// - CRemoteLogRegionDlg: a camera's motion cells (sub-kind 17, record mode 2)
//   over the channel's current picture, grabbed again every 100 ms; Prev
//   returns to the detail view.
// Before (480) and After (481) switch between the earlier and the later
// values; the later ones show first.
//
// UI thread only.
#include "search/LogGrids.h"
#include "search/SearchPage.h"
#include "ui/ImageButton.h"
#include "ui/MotionGridCtrl.h"
#include "ui/ScheduleGridCtrl.h"
#include "ui/SkinLabel.h"

#include <array>

// Which value set a grid view shows.
enum LogValueSet : int { LOG_SET_EARLIER = 0, LOG_SET_LATER = 1 };

// What both grid views share: the record they show (origin, index), the
// Before, After and Prev buttons and which value set is shown.
class CLogValueSetPage : public CSearchPage {
    Q_OBJECT
public:
    enum { IDC_GRID = 437, IDC_EARLIER = 480, IDC_LATER = 481, IDC_PREV = 482 };

    // The three buttons in a page's template.
    static void AddButtons(platform::DialogTemplate& t);

    // Shows the earlier or the later values (LogValueSet).
    virtual void ShowSet(int set) = 0;
    int ShownSet() const { return m_nShown; }
    virtual void OnPrev() = 0;

    CTextImageButton& EarlierButton() { return m_btnEarlier; }
    CTextImageButton& LaterButton() { return m_btnLater; }

protected:
    CLogValueSetPage(const platform::DialogTemplate* tpl, PageSlot slot, unsigned background, const SearchPageArgs& args);

    // Subclasses the three buttons.
    void DoDataExchange() override;
    void SetupButtons();
    // The set now shown, and its button pressed.
    void MarkShown(int set);
    void OnCommand(int id, int code) override;

    int m_nOrigin;
    int m_nRecord;
    int m_nShown = LOG_SET_LATER;
    CTextImageButton m_btnEarlier, m_btnLater, m_btnPrev;
};

class CRemoteLogScheduleDlg : public CLogValueSetPage {
    Q_OBJECT
public:
    enum { IDD = 1000, IDC_DAY0 = 790 };

    // args: origin (LogOrigin), record index.
    explicit CRemoteLogScheduleDlg(const SearchPageArgs& args = SearchPageArgs());
    ~CRemoteLogScheduleDlg() override;

    void ShowSet(int set) override;
    void OnPrev() override;

    CScheduleGridCtrl& Grid() { return m_grid; }
    CSkinLabel& DayLabel(int day) { return m_lblDay[day]; }

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnDestroy() override;

private:
    LogSchedule m_earlier{}, m_later{}, m_working{};
    CScheduleGridCtrl m_grid;
    CSkinLabel m_lblDay[7];
};

class CRemoteLogRegionDlg : public CLogValueSetPage {
    Q_OBJECT
public:
    enum { IDD = 1001 };

    // args: origin (LogOrigin), record index, sub-kind.
    explicit CRemoteLogRegionDlg(const SearchPageArgs& args = SearchPageArgs());
    ~CRemoteLogRegionDlg() override;

    void ShowSet(int set) override;
    int Channel() const { return m_nChannel; }
    void OnPrev() override;

    CMotionGridCtrl& Grid() { return m_grid; }

    void OnTimer(unsigned id) override;

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnDestroy() override;

private:
    void GrabPicture();

    int m_nSubKind;
    int m_nChannel = 0;
    // The grid's layout of one channel: rows of 11 entries, 9 rows.
    std::array<unsigned char, 99> m_earlier{}, m_later{};
    CMotionGridCtrl m_grid;
};
