#pragma once
// Still pictures of one channel tile: the source picture (RGB24 bottom-up or
// planar YUV 4:2:0) is cropped by its border, stretched to 800 x 600 with a
// caption and written as BMP, JPEG or TIFF. The picture is held at 32 bits per
// pixel throughout, so the colours never depend on the screen's colour depth.
#include "platform/Message.h"

#include <QFont>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

constexpr int SNAPSHOT_WIDTH = 800;
constexpr int SNAPSHOT_HEIGHT = 600;
constexpr std::size_t SNAPSHOT_BMP_FILE_SIZE = 1440054;
constexpr std::size_t SNAPSHOT_PICTURE_BYTES = 1244160; // 720 x 576 x 3, one display buffer

enum SnapshotFormat { SNAPSHOT_JPEG = 0, SNAPSHOT_BMP = 1 /* any other value: TIFF */ };
enum class SnapshotPixels { RGB24, YUV420 };

// Part of the source that is kept: the recorder's picture border is cut away.
QRect SnapshotCropRect(int width, int height);
// Top-left point of the caption for a caption of n characters and a font of
// LOGFONT height f (negative), both divisions rounding toward zero.
QPoint SnapshotCaptionPoint(int n, int f);
// Extension by save format: ".jpg", ".bmp", ".tif".
const char* SnapshotExtension(int saveFormat);
// The base name with path separators and ".." replaced, so the file stays in its folder.
std::string SafeSnapshotBaseName(const std::string& baseName);
// "%s_%02d" of the base name and channel + 1, or the local time stamp
// "%04d%02d%02d%02d%02d%02d_00%02d" when the base name is empty.
std::string SnapshotFileName(const std::string& baseName, int channel, const std::tm& localTime);
// Whether saving the pictures of `channels` under `baseName` in `folder` in
// the save format would write over a file there. An empty name (the pictures
// named by the time) never does.
bool SnapshotNameInUse(const std::string& folder, const std::string& baseName, const std::vector<int>& channels,
                       int saveFormat);

class CSnapshotWriter {
public:
    CSnapshotWriter();

    // Caption font: the model's face and style, then the size, weight and face
    // asked for (LOGFONT height -trunc(points x 1.33 + 0.5)). No model: the
    // application's default font is the model.
    void SetFont(const QFont* model, int points, int weight, const std::string& face);
    int GetFontHeight() const { return m_nFontHeight; }

    // Writes folder + name + extension. picture holds pictureBytes bytes.
    // Returns false when the picture does not fit its size or the file could
    // not be written whole (a partial file is deleted).
    bool SaveFrame(const std::uint8_t* picture, std::size_t pictureBytes, int width, int height,
                   SnapshotPixels pixels, int saveFormat, const std::string& folder, const std::string& name,
                   const std::string& caption, platform::COLORREF captionColour);

    // The system's error number of the call that made the last SaveFrame fail
    // (EIO when the failure had none, 0 after a success).
    int GetLastError() const { return m_nLastError; }

    // The 800 x 600 picture of the last SaveFrame (RGB32), for tests and checks.
    const QImage& GetImage() const { return m_image; }

    // The writers, on an 800 x 600 RGB32 picture. A failed one leaves errno
    // as the failing call set it.
    static bool WriteBmp(const QImage& image, const std::string& path);
    static bool WriteJpeg(const QImage& image, const std::string& path);
    static bool WriteTiff(const QImage& image, const std::string& path);

private:
    std::optional<QFont> m_font;
    int m_nFontHeight = 0;
    int m_nLastError = 0;
    QImage m_image;
};
