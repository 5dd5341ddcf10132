#pragma once
// CPictureCtrl: a static control that turns a picture file into a bitmap and
// draws it stretched over its whole client area. It never paints a
// background of its own, so without a picture the parent shows through.
//
// Files are taken by name: a path containing ".tif" (in any case) is read
// through libtiff, one containing ".bmp" or ".jpg" through Qt's image reader,
// which tells the picture's format by its content (a PNG named .jpg is shown);
// any other name, a missing file or one that cannot be decoded gives no picture. Every size read from a file is outside
// input: pictures above kMaxPictureSide on a side or kMaxPicturePixels in all
// are refused before anything is allocated for them, and so is a TIFF whose
// pixel data could not fit in its file: more than its strips' bytes in the
// file can expand to under its compression (a cut-off file among them). A
// TIFF any of whose strips cannot be read or decoded is refused as well,
// never shown in part.
//
// UI thread only (LoadPicture itself touches no widget and may run anywhere).
#include "platform/Controls.h"
#include "platform/Gdi.h"

#include <QString>

#include <cstdint>

class CPictureCtrl : public platform::Static {
    Q_OBJECT
public:
    // The largest picture shown: 16384 on a side, 32 megapixels in all.
    static constexpr int kMaxPictureSide = 16384;
    static constexpr std::int64_t kMaxPicturePixels = std::int64_t(1) << 25;

    explicit CPictureCtrl(QWidget* parent = nullptr);

    // The picture of the file as a 24-bit bitmap; a null bitmap when there is none.
    static platform::Bitmap LoadPicture(const QString& path);
    // Loads the picture and shows it; a file that gives none leaves the
    // control empty (size 0 x 0). Always true.
    bool ShowFile(const QString& path);
    // Repaints the control with the picture held (nothing without one).
    void DrawPicture();

    int PictureWidth() const { return m_nWidth; }
    int PictureHeight() const { return m_nHeight; }
    int BitsPerPixel() const { return m_nBitsPerPixel; }
    const platform::Bitmap& Picture() const { return m_bitmap; }

protected:
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnPaint(platform::Dc& dc) override;

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    platform::Bitmap m_bitmap;
    int m_nBitsPerPixel = 0;
};

// True when a picture of this size may be shown (each side 1..kMaxPictureSide,
// the product at most kMaxPicturePixels, computed in 64 bits).
bool IsShowablePictureSize(std::int64_t width, std::int64_t height);
