// Pictures for the preview and the image viewer: the bytes are a picture file
// (TIFF, BMP or JPEG by its name) loaded as the picture control loads it.
// Whatever the file holds, a picture comes back only at a size the control
// may show, as the opaque bitmap it draws.
//
// Input: one byte choosing the name (0 ".tif", 1 ".bmp", 2 ".jpg", 3 none of
// them), then the file.
#include "FuzzTarget.h"

#include "ui/PictureCtrl.h"

#include <QString>

KELM_FUZZ_TARGET(picture)
{
    static const std::filesystem::path dir = fuzz::ScratchDir("picture");
    static const char* const kNames[4] = {"picture.tif", "picture.bmp", "picture.jpg", "picture.png"};
    fuzz::Input in(data, size);
    const int kind = in.Byte() & 3;
    const std::vector<std::uint8_t> file = in.Bytes(in.Left());
    const std::filesystem::path path = dir / kNames[kind];
    if (!fuzz::WriteFile(path, file.data(), file.size()))
        return;

    const platform::Bitmap picture = CPictureCtrl::LoadPicture(QString::fromStdString(path.string()));
    if (kind == 3)
        FUZZ_CHECK(picture.IsNull());
    if (picture.IsNull())
        return;
    FUZZ_CHECK(IsShowablePictureSize(picture.Width(), picture.Height()));
    FUZZ_CHECK(picture.Image().format() == QImage::Format_RGB32);
}
