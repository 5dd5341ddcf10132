#pragma once
// What the display window draws over a tile, as plain functions on a
// QPainter: the icons (a mask ANDed, then an image ORed at the same place),
// the speed arrows, the texts, the video-loss text and the tamper warning;
// and the caption fitting the decoders ask for. No widget in here.
#include <QFont>
#include <QImage>
#include <QString>

#include <cstddef>
#include <functional>

class QPainter;

// Icon bitmap ids in the resource library: each icon is a mask and an image.
enum : unsigned {
    IDB_SPEED_STILL_MASK = 1600, IDB_SPEED_STILL = 1601,
    IDB_SPEED_FORWARD_MASK = 1602, IDB_SPEED_FORWARD = 1603,
    IDB_SPEED_SPARE_MASK = 1604, IDB_SPEED_SPARE = 1605,
    IDB_SPEED_REVERSE_MASK = 1606, IDB_SPEED_REVERSE = 1607,
    IDB_SPEAKER_HEARD_MASK = 1610, IDB_SPEAKER_HEARD = 1611,
    IDB_SPEAKER_AUDIO_MASK = 1612, IDB_SPEAKER_AUDIO = 1613,
    IDB_PTZ_YES_MASK = 1733, IDB_PTZ_YES = 1734,
    IDB_PTZ_NO_MASK = 1735, IDB_PTZ_NO = 1736,
    IDB_SPEED_HALF_REVERSE_MASK = 2289, IDB_SPEED_HALF_REVERSE = 2290,
    IDB_SPEED_HALF_FORWARD_MASK = 2291, IDB_SPEED_HALF_FORWARD = 2292,
    IDB_WATERMARK_CHECKED_MASK = 2300, IDB_WATERMARK_CHECKED = 2301,
    IDB_WATERMARK_NONE_MASK = 2302, IDB_WATERMARK_NONE = 2303,
};
// The tamper warning text.
constexpr unsigned IDS_TAMPER_WARNING = 6062;
// A live tile without pictures for a while ("%1": the seconds), and the face
// of a channel the ID may not watch.
constexpr unsigned IDS_TILE_NO_PICTURES = 40100;
constexpr unsigned IDS_TILE_NO_PERMISSION = 40101;

struct TileIcon {
    QImage mask;
    QImage image;
    bool IsNull() const { return mask.isNull() || image.isNull(); }
};

// Builds an icon from its two bitmaps. Skin bitmaps mark see-through pixels
// magenta; here they become what the AND/OR pair needs: white in the mask and
// black in the image. A classic black-and-white mask stays as it is.
TileIcon MakeTileIcon(const QImage& mask, const QImage& image);

struct DisplayIcons {
    TileIcon speedStill, speedForward, speedSpare, speedReverse, speedHalfReverse, speedHalfForward;
    TileIcon speakerHeard, speakerAudio;
    TileIcon ptzYes, ptzNo;
    TileIcon watermarkChecked, watermarkNone;
};

// Draws columns [srcX, srcX + width) of the icon at (x, y): mask with AND,
// then image with OR. A width reaching past the bitmap is cut at its edge.
void DrawTileIcon(QPainter& p, const TileIcon& icon, int x, int y, int srcX = 0, int width = -1);
// The speed icon of `state` at (x, y): still (0), forward (1) and reverse (-1)
// arrows, 2..6 and -2..-6 repeated arrows 7 pixels apart, 10 and 11 the
// half-speed arrows; any other state draws nothing.
void DrawSpeedIcon(QPainter& p, const DisplayIcons& icons, int state, int x, int y);
// Title at (x + 7, y + 3); in overlay mode 0 also the status line
// `fontHeight` (negative, as the display font is made) above the tile's bottom
// less 5 pixels.
void DrawTileTexts(QPainter& p, const QFont& font, int fontHeight, int x, int y, int tileHeight, int overlayMode,
                   const QString& title, QRgb titleColour, const QString& status, QRgb statusColour);
// A tile text drawn once, in its colour, onto a transparent picture with room
// around its glyphs, kept by the tile it repaints: a repaint blends the
// picture, which costs a fraction of laying the glyphs out and drawing them
// again (and gives the same pixels but for an odd step of one in a colour
// channel at the glyphs' blended edges).
struct TileTextImage {
    QImage image;     // null for an empty text
    QPoint offset;    // where the text's top left lies in the picture
    QString text;
    QRgb colour = 0;
    int fontGeneration = -1;
    qreal pixelRatio = 0;
    // Made again when the text, its colour, the font (by its generation) or
    // the pixel ratio of the device painted on changed.
    void Update(const QFont& font, int fontGeneration, qreal pixelRatio, const QString& text, QRgb colour);
};
// The same with texts kept as pictures by the tile (so a repaint makes none).
void DrawTileTexts(QPainter& p, int fontHeight, int x, int y, int tileHeight, int overlayMode,
                   const TileTextImage& title, const TileTextImage& status);
// "CH%d  Video Loss" (mode 0) or "CH%d" (mode 1) in green at (x + 7, y + 3).
void DrawVideoLossText(QPainter& p, const QFont& font, int x, int y, int channel, int overlayMode);
// Over the idle picture of a channel whose pictures are refused for their size:
// "CH%d  Unsupported Picture Size" (mode 0) or "CH%d" (mode 1), placed and
// coloured as the video-loss text.
void DrawPictureRefusedText(QPainter& p, const QFont& font, int x, int y, int channel, int overlayMode);
// The warning text in red, bold, one line centred in the tile.
void DrawTamperWarning(QPainter& p, int x, int y, int tileWidth, int tileHeight, const QString& text);
// A notice across the middle of a tile on a dark band, so it reads over any
// picture (a live channel that has stopped sending).
void DrawTileNotice(QPainter& p, const QFont& font, int x, int y, int tileWidth, int tileHeight, const QString& text);
// The picture of a hidden channel (covert, or not permitted live), as large as
// the substitute pictures: a padlock over `text` on the panel colour, so it
// never reads as a broken camera.
QImage MakeHiddenPicture(const QString& text);

// Room for a caption: the longest camera name, the "CH%d " prefix and "...".
constexpr std::size_t kCaptionBytes = 260 + 8 + 4;

// The width a title shows: the recorder's 352/704/176 are shown as the
// nominal 360/720/180.
int ShownPictureWidth(int width);

// Caption bytes are what the recorder or the local settings hold: text that is
// valid UTF-8 is read as UTF-8, anything else as single-byte Latin-1 text, so
// every byte of a recorder's single-byte title is one character.
QString DecodeCaption(const char* bytes, std::size_t length);

// Prepares a tile caption in place (a NUL-terminated byte string in a buffer
// of `bufferSize` bytes): with `prefixChannel` it becomes "CH<n> " + caption;
// then whole characters are taken off its end until `measure` says it fits
// `maxWidth` pixels, and "..." marks a shortened caption. A caption that would
// overrun its buffer is shortened (and marked) the same way.
void FitCaption(char* caption, std::size_t bufferSize, bool prefixChannel, int channel, int maxWidth,
                const std::function<int(const QString&)>& measure);
