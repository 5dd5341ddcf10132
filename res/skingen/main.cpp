// The skin generator: draws every bitmap of the resource library from the
// specs in res/bitmaps/*.tsv, gathers the texts of res/strings/*.tsv, and
// writes what rcc packs into KelmRes.rcc. Also draws the three bitmaps the
// program loads from its own folder (LogoD.bmp, VdoLoss.bmp, ComMark.bmp).
//
//   kelm-skingen <bitmaps dir> <strings dir> <output dir> <bin dir>
//
// Spec line: id <TAB> frame width <TAB> height <TAB> frames <TAB> kind [<TAB> label]
// A strip is frames x frame width wide; frame i is the look of button state i.
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSet>
#include <QTextStream>
#include <cmath>
#include <cstdio>

namespace {

const QColor kMagenta(255, 0, 255);
const QColor kPanel(0x1F, 0x29, 0x33);
const QColor kEdge(0x3E, 0x4C, 0x59);
const QColor kButton(0x32, 0x3F, 0x4B);
const QColor kText(0xE4, 0xE7, 0xEB);
const QColor kAccent(0x2B, 0xB0, 0xED);
const QColor kDisabledText(0x7B, 0x87, 0x94);
const QColor kDisabledFace(0x29, 0x32, 0x3C);
const QColor kAlert(0xE1, 0x2D, 0x39);
// The caption colour of selected and hovered buttons whose owners draw their captions.
const QColor kOwnerCaptionLit(98, 234, 241);

struct Spec {
    unsigned id = 0;
    int width = 0, height = 0, frames = 1;
    QString kind, label, file;
    int line = 0;
};

QColor Lighter12(const QColor& c)
{
    auto up = [](int v) { return std::min(255, v + (255 - v) * 12 / 100 + v * 12 / 100); };
    return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

// Face and ink colours of button state `s`.
void StateColours(int s, QColor& face, QColor& ink, QColor& edge)
{
    edge = kEdge;
    switch (s) {
    case 1: face = kAccent; ink = QColor(0x10, 0x2A, 0x43); edge = kAccent.lighter(120); break;
    case 2: face = Lighter12(kButton); ink = QColor(255, 255, 255); break;
    case 3: face = kDisabledFace; ink = kDisabledText; break;
    case 4: face = kButton; ink = kAccent; edge = kAccent; break;
    case 5: face = kButton.darker(120); ink = kAccent.darker(130); break;
    case 6: face = Lighter12(kButton); ink = kAccent.lighter(115); edge = kAccent; break;
    case 7: face = kAlert; ink = kText; break;
    default: face = kButton; ink = kText; break;
    }
}

QFont LabelFont(int px)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    f.setPixelSize(std::max(6, px));
    return f;
}

// The largest bold face, of at most `height` pixels, in which `text` fits
// `width`: at each size the regular face, else the narrow face of the same
// family, so a small caption stays as tall, and readable, as it can.
QFont FittingFont(const QString& text, int width, int height)
{
    QFont regular = LabelFont(8), narrow = LabelFont(8);
    narrow.setFamily(QStringLiteral("Liberation Sans Narrow"));
    for (int px = std::max(8, height - 1); px >= 8; --px) {
        for (QFont* f : {&regular, &narrow}) {
            f->setPixelSize(px);
            if (QFontMetrics(*f).horizontalAdvance(text) <= width)
                return *f;
        }
    }
    return narrow;
}

// Round-cornered raised face; the cut corners stay magenta (holes).
void DrawRaised(QPainter& p, const QRectF& r, const QColor& face, const QColor& edge, qreal radius = 2.5)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath path;
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, face.lighter(112));
    g.setColorAt(1, face.darker(108));
    p.setPen(QPen(edge, 1));
    p.setBrush(g);
    p.drawPath(path);
}

void Arrow(QPainterPath& path, QPointF c, qreal s, int dir) // 0 right, 1 left, 2 up, 3 down
{
    QPolygonF t;
    if (dir == 0) t << c + QPointF(-s * 0.5, -s * 0.6) << c + QPointF(s * 0.6, 0) << c + QPointF(-s * 0.5, s * 0.6);
    if (dir == 1) t << c + QPointF(s * 0.5, -s * 0.6) << c + QPointF(-s * 0.6, 0) << c + QPointF(s * 0.5, s * 0.6);
    if (dir == 2) t << c + QPointF(-s * 0.6, s * 0.5) << c + QPointF(0, -s * 0.6) << c + QPointF(s * 0.6, s * 0.5);
    if (dir == 3) t << c + QPointF(-s * 0.6, -s * 0.5) << c + QPointF(0, s * 0.6) << c + QPointF(s * 0.6, -s * 0.5);
    path.addPolygon(t);
    path.closeSubpath();
}

// Simple geometric glyphs, antialiased, in the ink colour.
// `captionPx`: the pixel size of a text caption (0: as large as the face takes).
void DrawGlyph(QPainter& p, const QString& name, const QRectF& box, const QColor& ink, int captionPx = 0)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c = box.center();
    const qreal s = std::min(box.width(), box.height()) * 0.5;
    QPen pen(ink, std::max<qreal>(1.2, s / 6));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath fill;
    if (name == "play") Arrow(fill, c, s, 0);
    else if (name == "playback") Arrow(fill, c, s, 1);
    else if (name == "up" || name == "down" || name == "left" || name == "right")
        Arrow(fill, c, s, name == "right" ? 0 : name == "left" ? 1 : name == "up" ? 2 : 3);
    else if (name == "ffwd") { Arrow(fill, c - QPointF(s * 0.35, 0), s * 0.8, 0); Arrow(fill, c + QPointF(s * 0.35, 0), s * 0.8, 0); }
    else if (name == "rew") { Arrow(fill, c - QPointF(s * 0.35, 0), s * 0.8, 1); Arrow(fill, c + QPointF(s * 0.35, 0), s * 0.8, 1); }
    else if (name == "stepfwd") { Arrow(fill, c - QPointF(s * 0.15, 0), s * 0.8, 0); fill.addRect(QRectF(c.x() + s * 0.35, c.y() - s * 0.5, s * 0.18, s)); }
    else if (name == "stepback") { Arrow(fill, c + QPointF(s * 0.15, 0), s * 0.8, 1); fill.addRect(QRectF(c.x() - s * 0.53, c.y() - s * 0.5, s * 0.18, s)); }
    else if (name == "pause") { fill.addRect(QRectF(c.x() - s * 0.45, c.y() - s * 0.5, s * 0.3, s)); fill.addRect(QRectF(c.x() + s * 0.15, c.y() - s * 0.5, s * 0.3, s)); }
    else if (name == "stop") fill.addRect(QRectF(c.x() - s * 0.45, c.y() - s * 0.45, s * 0.9, s * 0.9));
    else if (name == "rec") fill.addEllipse(c, s * 0.45, s * 0.45);
    else if (name == "speaker" || name == "mute") {
        QPolygonF body;
        body << c + QPointF(-s * 0.7, -s * 0.25) << c + QPointF(-s * 0.35, -s * 0.25) << c + QPointF(0, -s * 0.6)
             << c + QPointF(0, s * 0.6) << c + QPointF(-s * 0.35, s * 0.25) << c + QPointF(-s * 0.7, s * 0.25);
        fill.addPolygon(body);
        fill.closeSubpath();
        if (name == "mute") { p.drawLine(c + QPointF(s * 0.2, -s * 0.3), c + QPointF(s * 0.7, s * 0.3)); p.drawLine(c + QPointF(s * 0.2, s * 0.3), c + QPointF(s * 0.7, -s * 0.3)); }
        else { p.drawArc(QRectF(c.x() - s * 0.3, c.y() - s * 0.35, s * 0.7, s * 0.7), -50 * 16, 100 * 16); p.drawArc(QRectF(c.x() - s * 0.45, c.y() - s * 0.6, s * 1.1, s * 1.2), -50 * 16, 100 * 16); }
    } else if (name == "mic") {
        p.drawRoundedRect(QRectF(c.x() - s * 0.22, c.y() - s * 0.7, s * 0.44, s * 0.85), s * 0.22, s * 0.22);
        p.drawArc(QRectF(c.x() - s * 0.4, c.y() - s * 0.4, s * 0.8, s * 0.8), 200 * 16, 140 * 16);
        p.drawLine(c + QPointF(0, s * 0.4), c + QPointF(0, s * 0.7));
    } else if (name == "camera" || name == "live") {
        fill.addRoundedRect(QRectF(c.x() - s * 0.75, c.y() - s * 0.4, s * 1.0, s * 0.8), 2, 2);
        QPolygonF lens; lens << c + QPointF(s * 0.3, -s * 0.1) << c + QPointF(s * 0.75, -s * 0.4) << c + QPointF(s * 0.75, s * 0.4) << c + QPointF(s * 0.3, s * 0.1);
        fill.addPolygon(lens); fill.closeSubpath();
    } else if (name == "lock") {
        fill.addRect(QRectF(c.x() - s * 0.45, c.y() - s * 0.05, s * 0.9, s * 0.65));
        p.drawArc(QRectF(c.x() - s * 0.3, c.y() - s * 0.6, s * 0.6, s * 0.9), 0, 180 * 16);
    } else if (name == "power") {
        p.drawArc(QRectF(c.x() - s * 0.55, c.y() - s * 0.5, s * 1.1, s * 1.1), 120 * 16, 300 * 16);
        p.drawLine(c + QPointF(0, -s * 0.7), c + QPointF(0, -s * 0.05));
    } else if (name == "x" || name == "quit") {
        p.drawLine(c + QPointF(-s * 0.45, -s * 0.45), c + QPointF(s * 0.45, s * 0.45));
        p.drawLine(c + QPointF(-s * 0.45, s * 0.45), c + QPointF(s * 0.45, -s * 0.45));
    } else if (name == "min") p.drawLine(c + QPointF(-s * 0.5, s * 0.35), c + QPointF(s * 0.5, s * 0.35));
    else if (name == "plus") { p.drawLine(c + QPointF(-s * 0.5, 0), c + QPointF(s * 0.5, 0)); p.drawLine(c + QPointF(0, -s * 0.5), c + QPointF(0, s * 0.5)); }
    else if (name == "minus") p.drawLine(c + QPointF(-s * 0.5, 0), c + QPointF(s * 0.5, 0));
    else if (name == "full") {
        const qreal a = s * 0.65, b = s * 0.3;
        for (int sx : {-1, 1}) for (int sy : {-1, 1}) {
            p.drawLine(c + QPointF(sx * a, sy * a), c + QPointF(sx * (a - b), sy * a));
            p.drawLine(c + QPointF(sx * a, sy * a), c + QPointF(sx * a, sy * (a - b)));
        }
    } else if (name == "search" || name == "zoom") {
        p.drawEllipse(c + QPointF(-s * 0.15, -s * 0.15), s * 0.4, s * 0.4);
        p.drawLine(c + QPointF(s * 0.15, s * 0.15), c + QPointF(s * 0.6, s * 0.6));
        if (name == "zoom") { p.drawLine(c + QPointF(-s * 0.35, -s * 0.15), c + QPointF(s * 0.05, -s * 0.15)); p.drawLine(c + QPointF(-s * 0.15, -s * 0.35), c + QPointF(-s * 0.15, s * 0.05)); }
    } else if (name == "gear") {
        p.drawEllipse(c, s * 0.4, s * 0.4);
        for (int i = 0; i < 8; ++i) {
            qreal a = i * M_PI / 4;
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * s * 0.45, c + QPointF(std::cos(a), std::sin(a)) * s * 0.7);
        }
        fill.addEllipse(c, s * 0.12, s * 0.12);
    } else if (name == "folder" || name == "load") {
        QPolygonF f; f << c + QPointF(-s * 0.7, -s * 0.45) << c + QPointF(-s * 0.25, -s * 0.45) << c + QPointF(-s * 0.1, -s * 0.3)
                       << c + QPointF(s * 0.7, -s * 0.3) << c + QPointF(s * 0.7, s * 0.5) << c + QPointF(-s * 0.7, s * 0.5);
        fill.addPolygon(f); fill.closeSubpath();
    } else if (name == "disk" || name == "save") {
        // A diskette: the body with its clipped corner, the shutter at the
        // top and the label below, in outline.
        const QRectF b(c.x() - s * 0.62, c.y() - s * 0.62, s * 1.24, s * 1.24);
        QPolygonF body;
        body << b.topLeft() << QPointF(b.right() - s * 0.3, b.top()) << QPointF(b.right(), b.top() + s * 0.3)
             << b.bottomRight() << b.bottomLeft();
        p.drawPolygon(body);
        fill.addRect(QRectF(b.left() + s * 0.3, b.top(), s * 0.55, s * 0.42));
        p.drawRect(QRectF(b.left() + s * 0.22, c.y() + s * 0.08, s * 0.8, s * 0.42));
    } else if (name == "backup") {
        // Recordings going down into a drive: an arrow over a tray.
        fill.addRect(QRectF(c.x() - s * 0.14, c.y() - s * 0.7, s * 0.28, s * 0.55));
        Arrow(fill, c + QPointF(0, -s * 0.05), s * 0.6, 3);
        QPolygonF tray;
        tray << c + QPointF(-s * 0.7, s * 0.15) << c + QPointF(-s * 0.7, s * 0.7) << c + QPointF(s * 0.7, s * 0.7)
             << c + QPointF(s * 0.7, s * 0.15);
        p.drawPolyline(tray);
    } else if (name == "info") {
        p.drawEllipse(c, s * 0.65, s * 0.65);
        p.drawLine(c + QPointF(0, -s * 0.05), c + QPointF(0, s * 0.35));
        fill.addEllipse(c + QPointF(0, -s * 0.3), s * 0.08, s * 0.08);
    } else if (name == "upload") {
        Arrow(fill, c - QPointF(0, s * 0.2), s * 0.8, 2);
        p.drawLine(c + QPointF(-s * 0.6, s * 0.6), c + QPointF(s * 0.6, s * 0.6));
    } else if (name == "connect") {
        p.drawEllipse(c + QPointF(-s * 0.3, 0), s * 0.3, s * 0.3);
        p.drawEllipse(c + QPointF(s * 0.3, 0), s * 0.3, s * 0.3);
    } else if (name == "ptz") {
        Arrow(fill, c + QPointF(0, -s * 0.45), s * 0.45, 2); Arrow(fill, c + QPointF(0, s * 0.45), s * 0.45, 3);
        Arrow(fill, c + QPointF(-s * 0.45, 0), s * 0.45, 1); Arrow(fill, c + QPointF(s * 0.45, 0), s * 0.45, 0);
    } else if (name == "preset" || name == "preset-zoom") {
        // A target: where a stored camera position points.
        p.drawEllipse(c, s * 0.62, s * 0.62);
        if (name == "preset") {
            fill.addEllipse(c, s * 0.22, s * 0.22);
        } else {
            p.drawLine(c + QPointF(-s * 0.3, 0), c + QPointF(s * 0.3, 0));
            p.drawLine(c + QPointF(0, -s * 0.3), c + QPointF(0, s * 0.3));
        }
    } else if (name.startsWith("grid")) {
        int n = name.mid(4).toInt();
        int k = n <= 1 ? 1 : n <= 4 ? 2 : n <= 9 ? 3 : 4;
        QRectF g(c.x() - s * 0.7, c.y() - s * 0.7, s * 1.4, s * 1.4);
        p.setPen(QPen(ink, 1));
        p.drawRect(g);
        for (int i = 1; i < k; ++i) {
            p.drawLine(QPointF(g.left() + g.width() * i / k, g.top()), QPointF(g.left() + g.width() * i / k, g.bottom()));
            p.drawLine(QPointF(g.left(), g.top() + g.height() * i / k), QPointF(g.right(), g.top() + g.height() * i / k));
        }
    } else if (name == "slowback" || name == "slowfwd") {
        // Half speed: the play arrow drawn hollow, after a short bar.
        const bool fwd = name == "slowfwd";
        QPainterPath outline;
        Arrow(outline, c + QPointF(fwd ? s * 0.2 : -s * 0.2, 0), s * 0.9, fwd ? 0 : 1);
        p.drawPath(outline);
        const qreal bx = fwd ? c.x() - s * 0.55 : c.x() + s * 0.55;
        p.drawLine(QPointF(bx, c.y() - s * 0.45), QPointF(bx, c.y() + s * 0.45));
    } else if (name == "bookmark") {
        // A ribbon with a notch at its foot.
        QPolygonF r; r << c + QPointF(-s * 0.4, -s * 0.65) << c + QPointF(s * 0.4, -s * 0.65) << c + QPointF(s * 0.4, s * 0.65)
                       << c + QPointF(0, s * 0.3) << c + QPointF(-s * 0.4, s * 0.65);
        fill.addPolygon(r); fill.closeSubpath();
    } else if (name == "sel-audio") {
        p.drawLine(c + QPointF(-s * 0.6, -s * 0.3), c + QPointF(s * 0.6, -s * 0.3));
        p.drawLine(c + QPointF(-s * 0.6, s * 0.3), c + QPointF(s * 0.6, s * 0.3));
        fill.addEllipse(c + QPointF(-s * 0.2, -s * 0.3), s * 0.15, s * 0.15);
        fill.addEllipse(c + QPointF(s * 0.25, s * 0.3), s * 0.15, s * 0.15);
    } else if (!name.isEmpty()) {
        QFont font = LabelFont(captionPx > 0 ? captionPx : int(box.height() * 0.42));
        // A word wider than the face shrinks until it fits.
        while (font.pixelSize() > 6 && QFontMetricsF(font).horizontalAdvance(name) > box.width() - 4)
            font.setPixelSize(font.pixelSize() - 1);
        p.setFont(font);
        p.drawText(box, Qt::AlignCenter, name);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(fill);
}

// Extras of a panel after '|': "well:x,y,w,h" a light inset field (a read-out
// drawn on in dark text), "ring:cx,cy,r" a sunken disc (behind a direction pad).
void DrawPanelExtra(QPainter& p, const QRect& r, const QString& extra)
{
    const QString kind = extra.section(QLatin1Char(':'), 0, 0);
    const QStringList v = extra.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
    if (kind == "well" && v.size() == 4) {
        const QRect w(r.left() + v[0].toInt(), r.top() + v[1].toInt(), v[2].toInt(), v[3].toInt());
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(w, QColor(0xD5, 0xDB, 0xE1));
        p.setPen(kPanel.darker(140));
        p.drawLine(w.topLeft(), w.topRight());
        p.drawLine(w.topLeft(), w.bottomLeft());
        p.setPen(kEdge.lighter(130));
        p.drawLine(w.bottomLeft(), w.bottomRight());
        p.drawLine(w.topRight(), w.bottomRight());
    } else if (kind == "ring" && v.size() == 3) {
        const QPointF c(r.left() + v[0].toDouble(), r.top() + v[1].toDouble());
        const qreal rad = v[2].toDouble();
        p.setRenderHint(QPainter::Antialiasing, true);
        QRadialGradient g(c, rad);
        g.setColorAt(0, kPanel.darker(125));
        g.setColorAt(1, kPanel.darker(108));
        p.setPen(QPen(kEdge, 1));
        p.setBrush(g);
        p.drawEllipse(c, rad, rad);
    }
}

void DrawPanel(QPainter& p, const QRect& r, const QString& fullLabel)
{
    const QStringList segments = fullLabel.split(QLatin1Char('|'));
    const QString label = segments.value(0);
    // label: which outer edges this piece carries ("LTRB" letters, plus 't'/'b'
    // for a separator groove along its top/bottom), then
    // optionally ",y,H": its top within a face of height H, so stacked pieces
    // share one gradient; then optionally ",#RRGGBB": the colour of the cut
    // corners instead of magenta (a window that cuts its shape by colour).
    const QStringList parts = label.split(QLatin1Char(','));
    const QString edges = parts.value(0);
    const int y0 = parts.value(1).toInt();
    const int total = parts.size() > 2 ? parts.value(2).toInt() : r.height();
    const QColor hole = parts.size() > 3 ? QColor(parts.value(3)) : kMagenta;
    QLinearGradient g(0, -y0, 0, total - y0);
    g.setColorAt(0, kPanel.lighter(118));
    g.setColorAt(1, kPanel.darker(112));
    p.fillRect(r, g);
    p.setPen(kEdge);
    if (edges.contains('L')) p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    if (edges.contains('R')) p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    if (edges.contains('T')) p.drawLine(r.left(), r.top(), r.right(), r.top());
    if (edges.contains('B')) p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    // 't' / 'b': a separator groove at the piece's top / bottom (band edges).
    if (edges.contains('t')) { p.setPen(kPanel.darker(140)); p.drawLine(r.left(), r.top(), r.right(), r.top()); p.setPen(kEdge); p.drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1); }
    if (edges.contains('b')) { p.setPen(kEdge); p.drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1); p.setPen(kPanel.darker(140)); p.drawLine(r.left(), r.bottom(), r.right(), r.bottom()); }
    // Outer corners are rounded: the pixels outside the curve are holes.
    const int rad = 6;
    auto corner = [&](int cx, int cy, int sx, int sy) {
        for (int dy = 0; dy < rad; ++dy)
            for (int dx = 0; dx < rad; ++dx) {
                double ddx = rad - dx - 0.5, ddy = rad - dy - 0.5;
                int x = cx + sx * dx, y = cy + sy * dy;
                if (ddx * ddx + ddy * ddy > rad * rad)
                    p.fillRect(x, y, 1, 1, hole);
                else if (ddx * ddx + ddy * ddy > (rad - 1.2) * (rad - 1.2))
                    p.fillRect(x, y, 1, 1, kEdge);
            }
    };
    if (edges.contains('L') && edges.contains('T')) corner(r.left(), r.top(), 1, 1);
    if (edges.contains('R') && edges.contains('T')) corner(r.right(), r.top(), -1, 1);
    if (edges.contains('L') && edges.contains('B')) corner(r.left(), r.bottom(), 1, -1);
    if (edges.contains('R') && edges.contains('B')) corner(r.right(), r.bottom(), -1, -1);
    for (qsizetype i = 1; i < segments.size(); ++i)
        DrawPanelExtra(p, r, segments[i]);
}

// A progress bar strip cut into three slices (left cap, middle, right cap):
// one rounded bar over the whole width, so the caps carry the round ends.
// Label "back" is the empty trough, "dark" a dark trough (under light text),
// "fill" the filled bar.
void DrawBar(QPainter& p, const QRect& r, const QString& label)
{
    p.fillRect(r, kPanel);
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool fill = label == "fill";
    const bool dark = label == "dark";
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, fill ? kAccent.lighter(115) : dark ? kPanel.darker(135) : QColor(0xD5, 0xDB, 0xE1));
    g.setColorAt(1, fill ? kAccent.darker(115) : dark ? kPanel.darker(115) : QColor(0xB8, 0xC2, 0xCC));
    p.setPen(QPen(fill ? kAccent.darker(130) : kEdge, 1));
    p.setBrush(g);
    const qreal rad = std::min<qreal>(r.height() / 2.0, r.width() / 6.0);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), rad, rad);
}

// The tick box: a rounded square drawn without antialiasing, so its outline
// is exactly the black part of the "tickmask" bitmap; "on" adds the tick.
QPainterPath TickBoxPath(const QRect& r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    return path;
}

void DrawTickBox(QPainter& p, const QRect& r, bool on)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(on ? kAccent.lighter(125) : kEdge, 1));
    p.setBrush(on ? kAccent : kButton);
    p.drawPath(TickBoxPath(r));
    if (!on)
        return;
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QColor(0x10, 0x2A, 0x43), std::max(1.5, r.width() / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal w = r.width(), h = r.height();
    QPolygonF tick;
    tick << QPointF(r.left() + w * 0.25, r.top() + h * 0.52) << QPointF(r.left() + w * 0.43, r.top() + h * 0.72)
         << QPointF(r.left() + w * 0.76, r.top() + h * 0.30);
    p.drawPolyline(tick);
}

void DrawTickMask(QPainter& p, const QRect& r)
{
    p.fillRect(r, Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    p.drawPath(TickBoxPath(r));
}

// A grid of cells (label "cell width,cell height,look"): the grid editors'
// backgrounds and marked-cell overlays, and the schedule's state pictures.
// A cell of the overlay is copied one to one over the same cell of the
// background, so both share the grid lines.
void DrawCells(QPainter& p, const QRect& r, const QString& label)
{
    const QStringList parts = label.split(QLatin1Char(','));
    const int cw = std::max(1, parts.value(0).toInt()), ch = std::max(1, parts.value(1).toInt());
    const QString look = parts.value(2);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (look == "idle" || look == "marked" || look == "dark") {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        if (look == "idle") {
            g.setColorAt(0, kPanel.lighter(118));
            g.setColorAt(1, kPanel.darker(112));
        } else if (look == "marked") {
            g.setColorAt(0, kAccent.darker(150));
            g.setColorAt(1, kAccent.darker(190));
        } else {
            g.setColorAt(0, QColor(0x0B, 0x0F, 0x14));
            g.setColorAt(1, QColor(0x05, 0x07, 0x0A));
        }
        p.fillRect(r, g);
        // Small cells get a line every few cells only, so the grid stays quiet.
        const int step = std::max(1, 16 / std::min(cw, ch));
        p.setPen(look == "marked" ? kAccent : (look == "dark" ? kPanel : kEdge));
        for (int x = r.left() + cw * step - 1; x < r.right(); x += cw * step)
            p.drawLine(x, r.top(), x, r.bottom());
        for (int y = r.top() + ch * step - 1; y < r.bottom(); y += ch * step)
            p.drawLine(r.left(), y, r.right(), y);
        if (look == "idle") {
            // No picture yet: a camera in the middle of the grid.
            const qreal side = std::min(r.width(), r.height()) / 4.0;
            const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
            DrawGlyph(p, QStringLiteral("camera"), box, kEdge.lighter(130));
        }
        return;
    }
    // Schedule states: each cell an inset block, the gaps the panel colour.
    p.fillRect(r, kPanel);
    QColor fill = kDisabledFace, second, edge = kEdge;
    if (look == "on" || look == "motion") { fill = kAccent; edge = kAccent.lighter(120); }
    else if (look == "plain") { fill = kButton.lighter(130); edge = kText.darker(150); }
    else if (look == "alarm") { fill = kAlert; edge = kAlert.lighter(120); }
    else if (look == "both") { fill = kAlert; second = kAccent; edge = kText.darker(130); }
    for (int y = r.top(); y + ch <= r.bottom() + 1; y += ch)
        for (int x = r.left(); x + cw <= r.right() + 1; x += cw) {
            const QRect cell(x + 1, y + 1, cw - 2, ch - 2);
            p.fillRect(cell, fill);
            if (second.isValid()) {
                QPolygon half;
                half << cell.topRight() << cell.bottomRight() << cell.bottomLeft();
                p.setPen(Qt::NoPen);
                p.setBrush(second);
                p.drawPolygon(half);
            }
            p.setPen(edge);
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell.adjusted(0, 0, -1, -1));
        }
}

// A light sheet for the pages whose texts are dark: a soft vertical gradient
// inside a 1-px edge.
// A light sheet; its label may print captions the page does not set itself:
// "text:x,y,words|text:x,y,words ..." in the pages' caption colour, from (x, y).
void DrawPaper(QPainter& p, const QRect& r, const QString& label)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0xEE, 0xF1, 0xF4));
    g.setColorAt(1, QColor(0xD9, 0xDE, 0xE3));
    p.fillRect(r, g);
    p.setPen(QColor(0x9A, 0xA5, 0xB1));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QFont font = LabelFont(12);
    p.setFont(font);
    p.setPen(QColor(0x5A, 0x5A, 0x78));
    const int ascent = QFontMetrics(font).ascent();
    for (const QString& part : label.split('|', Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1String("hours:"))) {
            // "hours:x,y,pitch": 00:00 to 23:00 down a column, one row each.
            const QStringList f = part.mid(6).split(',');
            if (f.size() != 3)
                continue;
            for (int h = 0; h < 24; ++h)
                p.drawText(QPoint(r.left() + f[0].toInt(), r.top() + f[1].toInt() + h * f[2].toInt() + ascent),
                           QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
            continue;
        }
        if (!part.startsWith(QLatin1String("text:")))
            continue;
        const QStringList f = part.mid(5).split(',');
        if (f.size() < 3)
            continue;
        const QString words = f.mid(2).join(',');
        p.drawText(QPoint(r.left() + f[0].toInt(), r.top() + f[1].toInt() + ascent), words);
    }
}

// Faces for buttons whose owner draws the caption: "lightbutton" (dark
// captions: light faces, a pale accent when selected) and "tab" (light
// captions: the dark button face, selected deep with an accent bar).
void DrawStateFace(QPainter& p, const QRect& r, const QString& kind, int state)
{
    // The rounded corners show the sheet or panel the button sits on, not holes.
    p.fillRect(r, kind == "lightbutton" ? QColor(0xE6, 0xEA, 0xEE) : kPanel);
    QColor face, edge = kEdge;
    if (kind == "lightbutton") {
        switch (state) {
        case 1: face = QColor(0xBF, 0xE6, 0xF8); edge = kAccent; break;
        case 2: face = QColor(0xF5, 0xF7, 0xF9); edge = QColor(0x9A, 0xA5, 0xB1); break;
        case 3: face = QColor(0xC5, 0xCC, 0xD3); edge = QColor(0x9A, 0xA5, 0xB1); break;
        default: face = QColor(0xE4, 0xE7, 0xEB); edge = QColor(0x9A, 0xA5, 0xB1); break;
        }
        DrawRaised(p, QRectF(r), face, edge);
        return;
    }
    QColor ink;
    StateColours(state, face, ink, edge);
    if (state == 1) {
        face = QColor(0x10, 0x2A, 0x43);
        edge = kAccent;
    } else if (state == 3) {
        // The owner keeps the caption's colour: the face alone says "not now".
        face = kPanel.darker(115);
        edge = kPanel.lighter(130);
    }
    DrawRaised(p, QRectF(r), face, edge);
    if (state == 3) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(kDisabledFace.lighter(110), 1));
        for (int x = r.left() - r.height(); x < r.right(); x += 6)
            p.drawLine(x, r.bottom() - 2, x + r.height() - 4, r.top() + 2);
    }
    if (state == 1)
        p.fillRect(QRect(r.left() + 3, r.top() + 4, 3, r.height() - 8), kAccent);
}

QImage Render(const Spec& s)
{
    QImage img(s.width * s.frames, s.height, QImage::Format_RGB32);
    img.fill(kMagenta);
    QPainter p(&img);
    for (int f = 0; f < s.frames; ++f) {
        const QRect r(f * s.width, 0, s.width, s.height);
        p.save();
        p.setClipRect(r);
        QColor face, ink, edge;
        StateColours(f, face, ink, edge);
        if (s.kind == "panel") {
            DrawPanel(p, r, s.label);
        } else if (s.kind == "bar") {
            DrawBar(p, r, s.label);
        } else if (s.kind == "flat") {
            p.fillRect(r, QColor(s.label.isEmpty() ? QStringLiteral("#1F2933") : s.label));
        } else if (s.kind == "track") {
            // Slider channel: the groove; the "active" variant (label "active") is the filled bar.
            p.fillRect(r, kPanel);
            QRect groove = r.adjusted(0, s.height / 4, 0, -(s.height / 4));
            p.fillRect(groove, s.label == "active" ? kAccent : kDisabledFace);
            p.setPen(kEdge);
            p.drawRect(groove.adjusted(0, 0, -1, -1));
        } else if (s.kind == "thumb") {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(kEdge, 1));
            p.setBrush(s.label == "active" ? kAccent : kText);
            p.drawRoundedRect(QRectF(r).adjusted(1.5, 0.5, -1.5, -0.5), 2, 2);
            img.setPixelColor(r.left(), r.top(), kMagenta);
        } else if (s.kind == "digits") {
            p.fillRect(r, kPanel);
            p.setPen(kText);
            // "a|b|..." gives each frame its own text; otherwise one character a frame.
            const QString text = s.label.contains('|') ? s.label.split('|').value(f)
                                 : s.label.isEmpty()   ? QString::number(f % 10)
                                                       : s.label.mid(f, 1);
            QFont font = LabelFont(int(s.height * 0.85));
            while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(text) > s.width)
                font.setPixelSize(font.pixelSize() - 1);
            p.setFont(font);
            p.drawText(r, Qt::AlignCenter, text);
        } else if (s.kind == "icon16") {
            p.fillRect(r, kMagenta);
            DrawGlyph(p, s.label, QRectF(r).adjusted(1, 1, -1, -1), f == 0 ? kText : ink);
        } else if (s.kind == "tick") {
            DrawTickBox(p, r, s.label == "on");
        } else if (s.kind == "tickmask") {
            DrawTickMask(p, r);
        } else if (s.kind == "cells") {
            DrawCells(p, r, s.label);
        } else if (s.kind == "text") {
            p.fillRect(r, kPanel);
            p.setPen(kText);
            p.setFont(FittingFont(s.label, r.width() - 2, r.height()));
            p.drawText(r, Qt::AlignCenter, s.label);
        } else if (s.kind == "paper") {
            DrawPaper(p, r, s.label);
        } else if (s.kind == "lightbutton" || s.kind == "tab") {
            DrawStateFace(p, r, s.kind, f);
        } else { // "button" and "textbutton" (label drawn as a glyph name or as text)
            // "glyph@#RRGGBB": the rounded corners show that backdrop instead
            // of magenta (buttons on a window that has no colour-key holes).
            QString glyph = s.label;
            const qsizetype at = glyph.lastIndexOf(QLatin1String("@#"));
            if (at >= 0) {
                p.fillRect(r, QColor(glyph.mid(at + 1)));
                glyph.truncate(at);
            }
            // "glyph/offglyph": a button whose alternate state means "off"
            // (the speaker muted) shows it in the plain look, not the accent
            // of an "on": the off glyph on the normal and hover faces.
            const qsizetype slash = glyph.indexOf(QLatin1Char('/'));
            if (slash >= 0) {
                if (f == 4 || f == 6) {
                    StateColours(f == 6 ? 2 : 0, face, ink, edge);
                    glyph = glyph.mid(slash + 1);
                } else {
                    glyph.truncate(slash);
                }
            }
            // "text~PX": the caption at PX pixels (a row of buttons alike).
            int captionPx = 0;
            const qsizetype tilde = glyph.lastIndexOf(QLatin1Char('~'));
            if (tilde > 0) {
                captionPx = glyph.mid(tilde + 1).toInt();
                glyph.truncate(tilde);
            }
            if (glyph.isEmpty() && f == 1) {
                // The owner draws a light caption: selected is a deep face
                // with an accent edge, where the caption reads clearly.
                face = QColor(0x10, 0x2A, 0x43);
                edge = kAccent;
            }
            if (s.kind == "textbutton") {
                // A caption of the skin among buttons whose owners draw
                // theirs: their faces, and their caption colours.
                switch (f) {
                case 1: face = QColor(0x10, 0x2A, 0x43); edge = kAccent; ink = kOwnerCaptionLit; break;
                case 2: ink = kOwnerCaptionLit; break;
                case 3: ink = QColor(179, 185, 190); break;
                default: ink = QColor(255, 255, 255); break;
                }
            }
            DrawRaised(p, QRectF(r), face, edge);
            QRectF inner = QRectF(r).adjusted(3, 3, -3, -3);
            DrawGlyph(p, glyph, inner, ink, captionPx);
        }
        p.restore();
    }
    return img;
}

bool ReadSpecs(const QString& dir, QList<Spec>& out, QString& error)
{
    QMap<unsigned, QString> seen;
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile f(QDir(dir).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) { error = "cannot read " + name; return false; }
        int lineNo = 0;
        for (QByteArray raw : f.readAll().split('\n')) {
            ++lineNo;
            QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            QStringList cols = QString::fromUtf8(raw).split('\t');
            bool ok[4] = {};
            Spec s;
            s.id = cols.value(0).trimmed().toUInt(&ok[0]);
            s.width = cols.value(1).trimmed().toInt(&ok[1]);
            s.height = cols.value(2).trimmed().toInt(&ok[2]);
            s.frames = cols.value(3).trimmed().toInt(&ok[3]);
            s.kind = cols.value(4).trimmed();
            s.label = cols.value(5).trimmed();
            s.file = name;
            s.line = lineNo;
            if (cols.size() < 5 || !ok[0] || !ok[1] || !ok[2] || !ok[3] || s.width <= 0 || s.height <= 0 || s.frames <= 0 ||
                s.frames > 64 || s.width * s.frames > 8192 || s.height > 4096) {
                error = QStringLiteral("%1:%2: bad line").arg(name).arg(lineNo);
                return false;
            }
            if (seen.contains(s.id)) {
                error = QStringLiteral("%1:%2: bitmap id %3 already in %4").arg(name).arg(lineNo).arg(s.id).arg(seen[s.id]);
                return false;
            }
            seen[s.id] = name;
            out.push_back(s);
        }
    }
    return true;
}

bool GatherStrings(const QString& dir, QByteArray& out, QString& error)
{
    QMap<unsigned, QString> seen;
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile f(QDir(dir).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) { error = "cannot read " + name; return false; }
        int lineNo = 0;
        for (QByteArray raw : f.readAll().split('\n')) {
            ++lineNo;
            if (raw.endsWith('\r')) raw.chop(1);
            if (raw.trimmed().isEmpty() || raw.startsWith('#'))
                continue;
            int tab = raw.indexOf('\t');
            bool ok = false;
            unsigned id = tab > 0 ? raw.left(tab).trimmed().toUInt(&ok) : 0;
            if (!ok) { error = QStringLiteral("%1:%2: bad line").arg(name).arg(lineNo); return false; }
            if (seen.contains(id)) {
                error = QStringLiteral("%1:%2: text id %3 already in %4").arg(name).arg(lineNo).arg(id).arg(seen[id]);
                return false;
            }
            seen[id] = name;
            out += raw + '\n';
        }
    }
    return true;
}

// The pictures the program reads from its own folder.
void WriteProgramBitmaps(const QString& binDir)
{
    {
        QImage logo(139, 34, QImage::Format_RGB32);
        QPainter p(&logo);
        QLinearGradient g(0, 0, 0, 34);
        g.setColorAt(0, kPanel.lighter(118));
        g.setColorAt(1, kPanel);
        p.fillRect(logo.rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(17, 17), 10, 10);
        p.setBrush(kPanel);
        p.drawEllipse(QPointF(17, 17), 4.5, 4.5);
        p.setPen(kText);
        p.setFont(LabelFont(16));
        p.drawText(QRect(32, 0, 107, 34), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("KELM1000"));
        p.end();
        logo.save(binDir + "/LogoD.bmp", "BMP");
    }
    auto picture = [&](const QString& file, const QString& text, bool loss) {
        QImage img(352, 240, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 0, 240);
        g.setColorAt(0, loss ? QColor(0x2A, 0x1B, 0x22) : kPanel.lighter(110));
        g.setColorAt(1, loss ? QColor(0x14, 0x0D, 0x12) : kPanel.darker(115));
        p.fillRect(img.rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        DrawGlyph(p, QStringLiteral("camera"), QRectF(146, 70, 60, 60), loss ? kAlert : kEdge.lighter(150));
        if (loss) {
            p.setPen(QPen(kAlert, 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(140, 136), QPointF(212, 64));
        }
        p.setPen(loss ? kAlert.lighter(130) : kDisabledText);
        p.setFont(LabelFont(16));
        p.drawText(QRect(0, 140, 352, 30), Qt::AlignCenter, text);
        p.end();
        img.save(binDir + "/" + file, "BMP");
    };
    picture(QStringLiteral("VdoLoss.bmp"), QStringLiteral("NO SIGNAL"), true);
    picture(QStringLiteral("ComMark.bmp"), QStringLiteral("NO VIDEO"), false);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: kelm-skingen <bitmaps dir> <strings dir> <output dir> <bin dir>\n");
        return 2;
    }
    const QString bitmaps = QString::fromLocal8Bit(argv[1]), strings = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]), bin = QString::fromLocal8Bit(argv[4]);
    QString error;
    QList<Spec> specs;
    QByteArray table;
    if (!ReadSpecs(bitmaps, specs, error) || !GatherStrings(strings, table, error)) {
        std::fprintf(stderr, "kelm-skingen: %s\n", qPrintable(error));
        return 1;
    }
    QDir().mkpath(out + "/bmp");
    QDir().mkpath(bin);
    QFile qrc(out + "/KelmRes.qrc");
    QFile tsv(out + "/strings.tsv");
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate) || !tsv.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "kelm-skingen: cannot write to %s\n", qPrintable(out));
        return 1;
    }
    tsv.write(table);
    tsv.close();
    QTextStream q(&qrc);
    q << "<RCC>\n  <qresource prefix=\"/\">\n    <file>strings.tsv</file>\n";
    for (const Spec& s : specs) {
        const QString name = QStringLiteral("bmp/%1.png").arg(s.id);
        if (!Render(s).save(out + "/" + name, "PNG")) {
            std::fprintf(stderr, "kelm-skingen: cannot write %s\n", qPrintable(name));
            return 1;
        }
        q << "    <file>" << name << "</file>\n";
    }
    q << "  </qresource>\n</RCC>\n";
    WriteProgramBitmaps(bin);
    return 0;
}
