#pragma once
// Decoded pictures and the tile pictures made from them, without any widget.
//
// The decoder library writes a channel's picture as it decodes it: planar
// YUV 4:2:0 on the YUV path, packed 24-bit blue, green, red (top line first)
// on the RGB path; a picture of 480 or 576 lines holds its two fields one
// above the other. A tile shows it scaled straight from there into a picture
// of the tile's size in the screen's 32-bit format: one libswscale pass per
// field shown, the field lines addressed by stride, so no line is moved
// before scaling. Painting the tile is then a plain copy.
//
// The preparation functions further down turn a decoded picture into the
// woven (and, for RGB, bottom-up) picture the tile shows, for the users that
// need it as a whole picture (snapshots).
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SwsContext;

// Every channel's picture buffer: one 720 x 576 picture at 3 bytes a pixel.
constexpr std::size_t kPictureBufferSize = 1244160;
constexpr int kMaxPictureWidth = 720;
constexpr int kMaxPictureHeight = 576;

// What the picture buffers hold, by drawing path (the values are the ones the
// display window reports as its picture kind).
enum class PictureKind : int { Rgb = 256, Yuv = 512 };

// Pictures of these heights arrive as two fields one after the other.
constexpr bool IsFieldPicture(int height) { return height == 480 || height == 576; }

// How a picture's fields are shown in its tile.
enum class FieldShow {
    Frame,              // not a field picture: the picture as it is
    Woven,              // both fields, line by line (de-interlacing off)
    FirstFieldDoubled,  // the first field's lines twice (de-interlacing on, YUV path)
    SecondFieldDoubled, // the second field's lines twice (de-interlacing on, RGB path)
};
// The field choice for a picture of `height` lines on `kind`'s path with the
// channel's Deinterlace setting (0 = de-interlace).
FieldShow FieldShowFor(PictureKind kind, int height, int deinterlace);

// True when a picture of this size fits the picture buffer in the given format
// and can be drawn (even sizes, so the 4:2:0 planes have whole lines).
bool IsDrawablePictureSize(int width, int height, bool yuv);
constexpr std::size_t RgbPictureBytes(int width, int height) { return std::size_t(width) * 3 * std::size_t(height); }
constexpr std::size_t YuvPictureBytes(int width, int height) { return std::size_t(width) * std::size_t(height) * 3 / 2; }

// The part of a picture that is shown: the recorder's pictures carry blank
// edges (a few columns on 352-wide pictures, some lines top and bottom).
struct PictureCrop {
    int left = 0, top = 0, right = 0, bottom = 0; // pixels left out on each side
};
// `yuvPath` also leaves the left columns out on the right side.
PictureCrop CropFor(int width, int height, bool yuvPath);

// The 32-bit formats a tile picture may be made in (those a backing store of
// a 24- or 32-bit screen uses); any other request gets Format_RGB32.
QImage::Format TileImageFormat(QImage::Format wanted);

// Scales decoded pictures into tile pictures with libswscale. One per channel;
// not thread-safe (its owner guards it).
class CTileScaler {
public:
    CTileScaler() = default;
    ~CTileScaler();
    CTileScaler(const CTileScaler&) = delete;
    CTileScaler& operator=(const CTileScaler&) = delete;

    // Scales the decoded `picture` (width x height of `kind`, as the library
    // wrote it) into `out`, tileWidth x tileHeight in `format`, leaving the
    // crop out and showing the fields as `fields` says. False (and `out` left
    // as it is) when there is nothing to draw.
    bool Scale(const std::uint8_t* picture, int width, int height, PictureKind kind, FieldShow fields,
               int tileWidth, int tileHeight, QImage::Format format, QImage& out);

private:
    struct Setup {
        int srcW = 0, srcH = 0, srcFormat = -1, dstW = 0, dstH = 0, dstFormat = -1;
        bool operator==(const Setup&) const = default;
    };
    struct Pass {
        SwsContext* ctx = nullptr;
        Setup setup;
    };
    // Scales `srcH` lines from the planes into `dstH` lines of `dst` (every
    // `lineStep`-th line of the picture).
    bool Run(Pass& pass, const std::uint8_t* const src[3], const int srcStride[3], int srcW, int srcH, int srcFormat,
             std::uint8_t* dst, int dstStride, int dstW, int dstH, int dstFormat);
    Pass m_pass[2]; // one per field of a woven picture
};

// --- preparation into a whole picture (snapshots) ------------------------------
// RGB: turns the picture bottom-up; pictures of 480 or 576 lines get their two
// fields woven on the way. `scratch` is reused between calls.
void FlipRgbPicture(std::uint8_t* picture, int width, int height, std::vector<std::uint8_t>& scratch);
// The same into another buffer (which must not overlap the picture).
void FlipRgbPictureTo(std::uint8_t* dst, const std::uint8_t* src, int width, int height);
// Every odd buffer line becomes a copy of the even line below it: after the
// flip this shows the second field's lines twice (de-interlacing by doubling).
void DoubleFieldLines(std::uint8_t* picture, int width, int height);
// YUV: weaves the two fields of a 480- or 576-line planar 4:2:0 picture in
// place: output line 2k is first-field line k, line 2k + 1 second-field line
// k, or first-field line k again when `secondField` is false. Chroma planes
// likewise with height / 4 line pairs. Other heights are left alone.
void WeaveYuvPicture(std::uint8_t* picture, int width, int height, bool secondField,
                     std::vector<std::uint8_t>& scratch);
// The same into another buffer (which must not overlap the picture); other
// heights write nothing.
void WeaveYuvPictureTo(std::uint8_t* dst, const std::uint8_t* src, int width, int height, bool secondField);
