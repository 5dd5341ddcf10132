#pragma once
// CSkinLabel: one line of bold text over a stretched background bitmap, with a
// second text colour while the mouse is over it (the label must have SS_NOTIFY to
// see the mouse). Nearly every label of every window is one.
#include "platform/Controls.h"
#include "platform/Gdi.h"

#include <QPoint>

#include <cstdint>

// Static style bits every skin label gets: a single left-aligned line.
constexpr unsigned SS_SIMPLE = 0x0B;

class CSkinLabel : public platform::Static {
    Q_OBJECT
public:
    explicit CSkinLabel(QWidget* parent = nullptr);
    ~CSkinLabel() override;

    // Rebuilds the font from `points` (always bold "Arial Bold", antialiased: `bold`
    // and `face` do not change it), stores the colours, redraws at once, then stores
    // the edge option. The third argument has no effect.
    void SetStyle(platform::COLORREF hover, platform::COLORREF normal, int unused, bool edge, bool bold, int points,
                  const QString& face);
    void SetTextStyle(platform::COLORREF hover, platform::COLORREF normal, int unused, bool edge, bool bold,
                      int points, const QString& face);
    // index 0 body, 1 right edge; `id`'s low 16 bits name the bitmap. Once the label is
    // a window it takes the bitmap's size. True when the bitmap loaded.
    bool SetBitmap(int index, unsigned id);
    void SetText(const QString& text);

    bool IsHovered() const { return m_bHover != 0; }
    const platform::LogFont& GetLogFont() const { return m_lf; }
    QPoint LastPressPoint() const { return QPoint(m_nPressX, m_nPressY); }
    // Where a pop-up opened from the label is anchored: the label's screen
    // rectangle (left, top, right, bottom) and the point it was last pressed at.
    void GetPopupAnchor(std::int32_t (&rect)[4], std::int32_t (&click)[2]) const;
    platform::COLORREF CurrentTextColor() const { return m_bHover ? m_crHover : m_crNormal; }
    // Whether the text is shown whole in the label's width (in its font or
    // the narrow face of it); a longer one is shown shortened with "...".
    bool TextFits() const;
    // A body bitmap: the label is a field or a picture, not only a caption.
    bool HasBodyBitmap() const { return !m_bmpBody.IsNull(); }

protected:
    void PreSubclassWindow() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnPaint(platform::Dc& dc) override;
    void OnMouseMove(unsigned flags, const QPoint& pt) override;
    void OnMouseLeave() override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;

private:
    platform::COLORREF m_crHover;
    platform::COLORREF m_crNormal;
    platform::LogFont m_lf;
    platform::Font m_font;
    platform::Bitmap m_bmpBody;
    platform::Bitmap m_bmpEdge;
    int m_bHover = 0;
    int m_nPressX = 0;
    int m_nPressY = 0;
    bool m_bEdge = false;
};
