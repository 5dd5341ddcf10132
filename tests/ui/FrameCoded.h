#pragma once
// A frame-coded strip: frame i is a flat, distinct colour, so a test can tell
// from one pixel which frame was drawn.
#include <QColor>
#include <QImage>

inline QColor FrameColour(int frame) { return QColor(10 + frame * 30, 200 - frame * 20, 40 + (frame % 3) * 60); }

inline QImage FrameCodedStrip(int frameWidth, int height, int frames)
{
    QImage img(frameWidth * frames, height, QImage::Format_RGB32);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < frameWidth; ++x)
                img.setPixelColor(f * frameWidth + x, y, FrameColour(f));
    return img;
}
