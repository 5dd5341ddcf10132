#pragma once
// CTimeBarPage: what the two time-bar pages of the remote search window (the
// one that plays from a cursor and the one that backs up between two) share:
// the day (year, month 0-11, day 0-30), the face (TimeBarFace), and the
// operator's hand on the bar area: a press and a release at one x is a click
// the page places its cursor with; a drag draws a rubber band and zooms in on
// it; the right button zooms out; the wheel scrolls along; the arrow keys
// step the cursor. The page owns its view of the day and says where its bar
// area ends.
//
// UI thread only.
#include "search/SearchPage.h"
#include "search/TimeBarFace.h"

class DayView;

class CTimeBarPage : public CSearchPage {
    Q_OBJECT
public:
    int Year() const { return m_nYear; }
    int Month() const { return m_nMonth; }
    int Day() const { return m_nDay; }
    // The rubber band being drawn ([left, right]), or false.
    bool RubberBand(int* left, int* right) const;
    QString AxisText(int k) const { return m_face.AxisText(k); }
    // The arrow keys: the cursor one pixel's worth of seconds later (+1) or earlier (-1).
    virtual void StepCursor(int direction) = 0;

protected:
    // year, month 0-11, day 0-30 (the opener's values a, b, c).
    CTimeBarPage(const platform::DialogTemplate* tpl, PageSlot slot, unsigned background, const SearchPageArgs& args);

    // The page's view of the day.
    virtual DayView& Bars() = 0;
    // A press point inside the page's bar area, and x held inside it.
    virtual bool InBars(int x, int y) const = 0;
    virtual int ClampBarX(int x) const = 0;
    // A press and a release at one x of the bar area.
    virtual void ClickBars(int x) = 0;

    // The view changed: new axis texts, the band forgotten, the bars redrawn.
    void ViewChanged();
    void RepaintBars();
    // The day's bars from the window's span records, and the rubber band over them.
    void PaintBarsAndBand(platform::Dc& dc);

    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    void OnLButtonUp(unsigned flags, const QPoint& pt) override;
    void OnMouseMove(unsigned flags, const QPoint& pt) override;
    void OnRButtonUp(unsigned flags, const QPoint& pt) override;
    void OnMouseWheel(unsigned flags, int delta, const QPoint& pt) override;
    bool OnKeyDown(unsigned vk, bool sysKey) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

    TimeBarFace m_face;
    int m_nYear, m_nMonth, m_nDay;
    // Where the left button went down in the bar area (-1: no drag), and the
    // rubber band's two x (-1: none).
    int m_nDragX = -1;
    int m_nBandLeft = -1, m_nBandRight = -1;
};
