// A small animated GIF writer (GIF89a, one global palette, LZW, endless loop) for the
// animations of the suite's own theme. Frames are drawn in colour and mapped to the palette;
// pixels with alpha below 128 become transparent.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QVector>

namespace tamsel::editor {

// frames: equal sizes; palette: up to 255 opaque colours (index 0 is kept for transparency);
// delayCs: the time of each frame in hundredths of a second.
QByteArray EncodeAnimatedGif(const QList<QImage>& frames, const QVector<QRgb>& palette, int delayCs);

}  // namespace tamsel::editor
