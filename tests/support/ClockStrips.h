#pragma once
// Glyph strips for the clocks whose frames are flat colours, so a test can
// tell from one pixel which strip and frame a clock drew. Installed as
// resource overrides (Resources::RemoveOverrides takes them away).
#include "platform/Resources.h"
#include "ui/ClockFace.h"

#include <QImage>

inline QRgb ClockGlyphColour(unsigned strip, int frame) { return qRgb(int(strip % 16) * 15, frame * 17, 200); }

inline void InstallFrameCodedClockStrips()
{
    const struct {
        unsigned id;
        int width, height, frames;
    } strips[] = {{CLOCK_DATE_LARGE, 7, 11, 11}, {CLOCK_TIME_LARGE, 13, 18, 14}, {CLOCK_DATE_SMALL, 7, 9, 11},
                  {CLOCK_TIME_SMALL, 7, 9, 12},  {CLOCK_MARK_SMALL, 18, 9, 3}};
    for (const auto& s : strips) {
        QImage img(s.width * s.frames, s.height, QImage::Format_RGB32);
        for (int f = 0; f < s.frames; ++f)
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    img.setPixel(f * s.width + x, y, ClockGlyphColour(s.id, f));
        platform::Resources::Instance().AddBitmap(s.id, img);
    }
}
