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

class CRemoteLogScheduleDlg : public CSearchPage {
    Q_OBJECT
public:
    enum { IDD = 1000, IDC_GRID = 437, IDC_EARLIER = 480, IDC_LATER = 481, IDC_PREV = 482, IDC_DAY0 = 790 };

    // args: origin (LogOrigin), record index.
    explicit CRemoteLogScheduleDlg(const SearchPageArgs& args = SearchPageArgs());
    ~CRemoteLogScheduleDlg() override;

    void ShowSet(int set);
    int ShownSet() const { return m_nShown; }
    void OnPrev();

    CScheduleGridCtrl& Grid() { return m_grid; }
    CTextImageButton& EarlierButton() { return m_btnEarlier; }
    CTextImageButton& LaterButton() { return m_btnLater; }
    CSkinLabel& DayLabel(int day) { return m_lblDay[day]; }

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;
    void OnDestroy() override;

private:
    int m_nOrigin;
    int m_nRecord;
    int m_nShown = LOG_SET_LATER;
    LogSchedule m_earlier{}, m_later{}, m_working{};
    CScheduleGridCtrl m_grid;
    CTextImageButton m_btnEarlier, m_btnLater, m_btnPrev;
    CSkinLabel m_lblDay[7];
};

class CRemoteLogRegionDlg : public CSearchPage {
    Q_OBJECT
public:
    enum { IDD = 1001, IDC_GRID = 437, IDC_EARLIER = 480, IDC_LATER = 481, IDC_PREV = 482 };

    // args: origin (LogOrigin), record index, sub-kind.
    explicit CRemoteLogRegionDlg(const SearchPageArgs& args = SearchPageArgs());
    ~CRemoteLogRegionDlg() override;

    void ShowSet(int set);
    int ShownSet() const { return m_nShown; }
    int Channel() const { return m_nChannel; }
    void OnPrev();

    CMotionGridCtrl& Grid() { return m_grid; }
    CTextImageButton& EarlierButton() { return m_btnEarlier; }
    CTextImageButton& LaterButton() { return m_btnLater; }

    void OnTimer(unsigned id) override;

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;
    void OnDestroy() override;

private:
    void GrabPicture();

    int m_nOrigin;
    int m_nRecord;
    int m_nSubKind;
    int m_nChannel = 0;
    int m_nShown = LOG_SET_LATER;
    // The grid's layout of one channel: rows of 11 entries, 9 rows.
    std::array<unsigned char, 99> m_earlier{}, m_later{};
    CMotionGridCtrl m_grid;
    CTextImageButton m_btnEarlier, m_btnLater, m_btnPrev;
};
