#pragma once
// CBitmapProgress: a progress bar drawn from a background and a fill bitmap, each
// cut into three slices (left cap, stretchable middle, right cap), optionally with
// the percentage centred on it. It paints into a memory bitmap and copies that in
// one blit, so the frequent SetPos calls of a transfer do not flicker.
#include "platform/Controls.h"
#include "platform/Gdi.h"

#include <QString>

class CBitmapProgress : public platform::Static {
    Q_OBJECT
public:
    explicit CBitmapProgress(QWidget* parent = nullptr);
    ~CBitmapProgress() override;

    // Stores the bounds, resets position and percent to 0 and the text to "0 %".
    void SetRange(int min, int max, bool redraw = true);
    // Clamps into the range (upper bound first); with the percentage shown, updates it.
    void SetPos(int pos);
    void ShowPercentText(bool show, platform::COLORREF colour);
    // `slices` is the fixed slice count (3); the bitmap's width is cut into three.
    bool SetBackBitmap(unsigned id, int slices = 3);
    bool SetFillBitmap(unsigned id);

    int GetPos() const { return m_nPos; }
    int GetRangeMin() const { return m_nMin; }
    int GetRangeMax() const { return m_nMax; }
    const QString& GetPercentText() const { return m_strText; }
    float GetPercent() const { return m_fPercent; }

protected:
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnPaint(platform::Dc& dc) override;

private:
    int m_nMax = 0;
    int m_nMin = 0;
    int m_nPos = 0;
    platform::Bitmap m_bmpBack;
    platform::Bitmap m_bmpFill;
    int m_nBackWidth = 0;  // from the background bitmap; sizes the slices of both bitmaps
    int m_nBackHeight = 0;
    int m_bShowPercent = 0;
    platform::COLORREF m_crText = 0x783C3C;
    QString m_strText = QStringLiteral("0.00%");
    float m_fPercent = 0.0f;
    const int m_nSlices = 3;
};
