#pragma once
// CSearchCalendarDlg: the page of the remote search window that shows on
// which days the recorder holds recordings, one year at a time (the year
// label opens the year list), twelve month buttons and the month's day
// buttons under seven weekday headings. A day with recordings asks the
// recorder for its spans (PLAY_INFO_DAY_REQ); the window opens the time-bar
// page for that day when the answer is complete.
//
// Built from the window's year records (the last month answer) when it opens;
// what it shows is SearchCalendarModel's.
//
// UI thread only.
#include "search/SearchCalendarModel.h"
#include "search/SearchPage.h"
#include "ui/ImageButton.h"
#include "ui/SkinLabel.h"

class CSearchCalendarDlg : public CSearchPage {
    Q_OBJECT
public:
    enum {
        IDD = 226,
        IDC_YEAR_CAPTION = 790,
        IDC_MONTH_CAPTION = 791,
        IDC_WEEKDAY0 = 792, // Sunday .. Saturday: 792 .. 798
        IDC_YEAR = 799,
        IDC_DAY0 = 840,     // days 1 .. 31: 840 .. 870
        IDC_MONTH0 = 890,   // January .. December: 890 .. 901
    };
    static constexpr int kWeekdays = 7;

    explicit CSearchCalendarDlg(const SearchPageArgs& args = SearchPageArgs());
    // The template of a calendar page with the given id.
    static platform::DialogTemplate MakeTemplate(int id);

    // The day whose spans were asked for (the window opens its time bar).
    bool GetSelectedDay(int* year, int* month, int* day) const override;
    // The year list's choice.
    void SetPickedItem(int field, int index) override;

    void OnYearLabel();
    void OnMonthButton(int month);
    void OnDayButton(int day);

    const SearchCalendarModel& Model() const { return m_model; }
    CCalendarDayButton& MonthButton(int month) { return m_btnMonth[month]; }
    CCalendarDayButton& DayButton(int day) { return m_btnDay[day]; }
    CSkinLabel& YearLabel() { return m_lblYear; }

protected:
    // A calendar page of another slot on its own template (the backup calendar).
    CSearchCalendarDlg(const platform::DialogTemplate* tpl, PageSlot slot, unsigned background);
    // The model over the window's year records.
    virtual SearchCalendarModel MakeModel(const std::vector<MonthInfoRecord>& records) const;
    // Asks for the pressed day's spans.
    virtual void RequestDay(const DayRequest& request);
    // The request of a day's spans with the message id given: the answer
    // buffer and the spans of the day before emptied, the window busy.
    void SendDayRequest(const DayRequest& request, int requestId);

    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;

private:
    // The buttons as the model says.
    void ShowMonths();
    void ShowDays();
    void ShowYear();

    CSkinLabel m_lblCaption[2];
    CSkinLabel m_lblWeekday[kWeekdays];
    CSkinLabel m_lblYear;
    CCalendarDayButton m_btnMonth[SearchCalendarModel::kMonths];
    CCalendarDayButton m_btnDay[SearchCalendarModel::kDayButtons];
    SearchCalendarModel m_model;
};
