// Memory for the full-screen canvases of event creation. A canvas of an iPad Pro screen is
// 22 MB; taken page by page from the system it costs thousands of page faults, which on some
// machines (virtual ones above all) take longer than all the drawing. Canvases therefore
// live in memory the system may back with large pages.
#pragma once

#include <QImage>

namespace tamsel::editor {

// A new width x height image of the format (32 bits per pixel), all bits zero. Falls back
// to an ordinary image when such memory cannot be had.
QImage NewCanvasImage(int width, int height, QImage::Format format);

}  // namespace tamsel::editor
