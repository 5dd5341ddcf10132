#pragma once
// CScheduleGridCtrl: the weekly schedule editor. Cells of 50 x 15 pixels,
// days across and hours down, no picture. In the four-value modes (3 and 4)
// a cell holds 0 to 3: a click steps it 0, 1, 2, 3, 0 and a rubber band
// paints m_nValue; in the other modes a click toggles 0 and 1 and a band
// sets 1. The owner writes m_pStates (7 x 24 bytes, day by day),
// m_nValue and m_bReadOnly directly.
//
// UI thread only.
#include "platform/Resources.h"
#include "ui/CellGridCtrl.h"

class CScheduleGridCtrl : public CCellGridCtrl {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 50;
    static constexpr int kCellHeight = 15;
    static constexpr int kDays = 7;
    static constexpr int kHours = 24;
    // State pictures: two-value states 0 and 1, four-value states 0 to 3.
    static constexpr unsigned kOffId = 1771, kOnId = 1770;
    static constexpr unsigned kFourValueIds[4] = {1772, 1773, 1774, 1775};

    explicit CScheduleGridCtrl(QWidget* parent = nullptr);

    // Stores the mode and loads the state pictures it uses.
    void LoadBitmaps(platform::Resources& module, int mode);
    // Every cell whose rectangle equals the record's to the record's state; invalidates.
    void SetCellState(const CGridCell& record);
    bool IsFourValue() const { return m_nMode == 3 || m_nMode == 4; }

    int m_nValue = 0;
    int m_nMode = 0;
    unsigned char m_bReadOnly = 0;

protected:
    long StateIndex(const platform::Rect& rect) const override;
    bool IsReadOnly() const override { return m_bReadOnly == 1; }
    void OnBand(const platform::Rect& band) override;
    void OnClick(CGridCell& cell) override;
    void DrawBackground(platform::Dc& dc) override;
    void DrawCell(platform::Dc& dc, const CGridCell& cell) override;

private:
    platform::Bitmap m_bmpState[4];
};
