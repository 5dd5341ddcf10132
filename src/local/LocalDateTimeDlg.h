#pragma once
// CLocalDateTimeDlg: the Date/Time page of the local search window. A start
// and an end, each a date of three fields chosen from lists (in the order of
// the DateFormat setting) and a time chosen with the time picker. A choice
// that would put the start at or after the end is refused (the field keeps
// its value); after a date choice a day beyond its month's end becomes the
// month's last day. Play asks for a playback from the start to the end, or
// from the start with no end while the end is left at 2037-12-31 23:59:59,
// and closes the window. It reads no file and writes no resume state.
//
// UI thread only.
#include "local/LocalSearchPage.h"
#include "media/TimeHelpers.h"

#include <QString>

#include <array>

class CLocalDateTimeDlg : public CLocalSearchPage {
    Q_OBJECT
public:
    enum { IDD = 140, IDC_PLAY = 482, IDC_LABEL0 = 790, IDC_START_DATE = 796, IDC_START_TIME = 799,
           IDC_END_DATE = 800, IDC_END_TIME = 803 };
    // The end that asks for no end: 2037-12-31 23:59:59.
    static constexpr std::uint32_t kOpenEnd = 2145916799u;
    enum Field { FIELD_NONE = -1, FIELD_YEAR, FIELD_MONTH, FIELD_DAY };

    CLocalDateTimeDlg();

    // The pickers' answers (the window routes them here).
    void OnListChoice(int tag, int index);
    void OnTimeChoice(int tag, int hour, int minute, int second);
    void OnPlay();
    // A click on one of the value labels 796 to 803.
    void OnValueLabel(int id);

    // Index 0 the start, 1 the end.
    const DvrDateTime& Value(int which) const { return m_value[std::size_t(which)]; }
    // What field position 0..2 of a date holds under a date format.
    static Field FieldAt(int dateFormat, int position);
    // Whether the start lies strictly before the end.
    bool IsValid() const;
    CSkinLabel& Label(int id) { return m_lblText[id - IDC_LABEL0]; }
    CTextImageButton& PlayButton() { return m_btnPlay; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    void OnMouseMove(unsigned flags, const QPoint& pt) override;

private:
    void ShowDate(int which);
    void ShowTime(int which);
    int DateFormat() const;

    CTextImageButton m_btnPlay;
    CSkinLabel m_lblText[14];
    std::array<DvrDateTime, 2> m_value{};
};
