#pragma once
// CDateRangePage: the start (and end) date and time fields of the remote date
// and time page and of the event-time filter page. No text is typed: a date
// field opens the list picker (years, months, or the days of that month), a
// time field the time picker, and the picks come back through the window as
// SetPickedItem / SetPickedTime. The fields and their rules are
// DateRangeFields'.
//
// Layouts: with end fields, labels 790 .. 795 are captions, 796 .. 798 the
// start date, 799 the start time, 800 .. 802 the end date, 803 the end time;
// without them 790 and 791 are captions, 792 .. 794 the start date and 795 the
// start time, and 796 .. 803 are hidden.
//
// UI thread only.
#include "search/DateRangeFields.h"
#include "search/SearchPage.h"
#include "ui/SkinLabel.h"

class CDateRangePage : public CSearchPage {
    Q_OBJECT
public:
    enum { IDC_LABEL0 = 790, kLabels = 14 };

    void SetPickedItem(int field, int index) override;
    void SetPickedTime(int field, int hour, int minute, int second) override;

    const DateRangeFields& Fields() const { return m_fields; }
    // The label of a control id 790 .. 803.
    CSkinLabel& Label(int id) { return m_lbl[id - IDC_LABEL0]; }
    // The control of a field id (0 .. 7; without end fields the start time is 0
    // for the time picker but its control is the time field).
    int DateControl(int field) const;
    int TimeControl(int which) const;

    // The labels of both layouts, for a page's template.
    static void AddFieldControls(platform::DialogTemplate& t);

protected:
    CDateRangePage(const platform::DialogTemplate* tpl, PageSlot slot, unsigned background);
    void DoDataExchange() override;
    // Sets the labels up for the layout; `busyGate`: presses do nothing while
    // the window is busy.
    void SetupFields(bool hasEnd, bool busyGate);
    void OnCommand(int id, int code) override;
    void OnMouseMove(unsigned flags, const QPoint& pt) override;

    DateRangeFields m_fields{false, 0, std::tm{}};

private:
    void ShowFields();
    void OnFieldPressed(int control);

    CSkinLabel m_lbl[kLabels];
    bool m_bBusyGate = false;
};
