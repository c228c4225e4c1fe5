/*
 * Shared helpers for the layout editors: a sorted index set for selections, conversion between
 * 0..1 colour components and QColor, fonts and text metrics taken at the layout resolution,
 * integer fitting of rectangles and images, and paths and image loading in the screen folder.
 * Every text measurement goes through one lazily built 1x1 image set to kLayoutDpi, so sizes do
 * not depend on the screen's resolution. The fitting helpers compute products in qint64 so that
 * large image sizes do not overflow int.
 */
#include "editor/layoutcore/LayoutCommon.h"

#include "editor/model/Captions.h"
#include "editor/model/PhotoboothSettings.h"
#include "platform/Paths.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <cmath>

namespace tamsel::editor {

bool CSelectedItems::differs(const CSelectedItems& other) const {
    // Equal counts plus every index of other being present here means the two sets are equal, so a
    // single pass suffices.
    if (count() != other.count()) return true;
    for (int i : other)
        if (!contains(i)) return true;
    return false;
}

int ColorByte(double component) {
    // Rounds half up before truncating, e.g. 0.5 gives 128.0 and then 128.
    const double v = component * 255.0 + 0.5;
    // Written as a negated comparison so that NaN, which compares false, also gives 0.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return int(v);
}

QColor ToQColor(double red, double green, double blue, double alpha) {
    return QColor(ColorByte(red), ColorByte(green), ColorByte(blue), ColorByte(alpha));
}

QColor ToQColor(const CGColor& c) { return ToQColor(c.red, c.green, c.blue, c.alpha); }

QColor CaptionColor(const CCaption& c) { return ToQColor(c.red, c.green, c.blue, c.alpha); }

void FromQColor(const QColor& color, double& red, double& green, double& blue) {
    red = color.red() / 255.0;
    green = color.green() / 255.0;
    blue = color.blue() / 255.0;
}

void SetLayoutDpi(QImage& image) {
    // Converts inches to metres: 96 / 0.0254 is about 3779.5, stored as 3780 dots per metre.
    const int dpm = qRound(kLayoutDpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
}

namespace {
// A tiny image at the layout resolution, for measuring.
const QImage& measureDevice() {
    // Built once on first use; later calls share the same image.
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        SetLayoutDpi(img);
        return img;
    }();
    return device;
}
}  // namespace

QFont LayoutFont(const QString& family, double points) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    // Falls back to the system's general font family when this family is not installed.
    if (!QFontDatabase::hasFamily(family))
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    // A size of zero or less becomes 1 point, so the font always has a valid size.
    font.setPointSizeF(points > 0 ? points : 1);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

QSizeF MeasureText(const QFont& font, const QString& text) {
    const QFontMetricsF fm(font, &measureDevice());
    // Empty text still measures one line high, with zero width.
    if (text.isEmpty()) return QSizeF(0, fm.height());
    return fm.size(0, text);
}

// Returns the font's full line height at layout resolution, rounded half up to whole pixels.
int MeasureLetterHeight(const QFont& font) { return int(QFontMetricsF(font, &measureDevice()).height() + 0.5); }

QRect FitPreview(int x0, int clientWidth, int clientHeight, const QSize& canvas) {
    const int cw = canvas.width(), ch = canvas.height();
    // An empty canvas gets an empty rectangle at x0, which avoids dividing by zero below.
    if (cw <= 0 || ch <= 0) return QRect(x0, 0, 0, 0);
    int width = std::min(cw, clientWidth - x0);
    // Example: a 1200x1800 canvas in an 800x600 client with x0 200 gives width 600 and height 900;
    // that is too tall, so the height becomes 600 and the width 400.
    int height = int(qint64(width) * ch / cw);
    if (height > clientHeight) {
        height = clientHeight;
        width = int(qint64(clientHeight) * cw / ch);
    }
    return QRect(x0, 0, std::max(0, width), std::max(0, height));
}

QRect FitImageRect(int boxWidth, int boxHeight, int imageWidth, int imageHeight) {
    int w = imageWidth, h = imageHeight;
    // Example: a 400x100 image in a 100x50 box shrinks to 100x25 and is placed at (0, 12).
    if (boxWidth < w && w > 0) {
        h = int(qint64(boxWidth) * h / w);
        w = boxWidth;
    }
    // This step scales from the original image size, so a 200x200 image in a 100x50 box ends up
    // 50x50 at (25, 0).
    if (boxHeight < h && imageHeight > 0) {
        w = int(qint64(boxHeight) * imageWidth / imageHeight);
        h = boxHeight;
    }
    return QRect((boxWidth - w) / 2, (boxHeight - h) / 2, w, h);
}

QImage ScaleImageToFit(const QImage& image, int width, int height) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return image;
    int nw = width;
    // Width is fitted first and the height follows; a 200x100 image for 400x300 becomes 400x200,
    // so the result can also be larger than the source.
    int nh = int(qint64(width) * image.height() / image.width());
    if (nh > height) {
        nh = height;
        nw = int(qint64(height) * image.width() / image.height());
    }
    if (nw == image.width() && nh == image.height()) return image;
    // Very thin results that round to zero give a null image instead of an invalid scale.
    if (nw <= 0 || nh <= 0) return QImage();
    return image.scaled(nw, nh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString ScreenFolder(const CPhotoboothSettings& settings) {
    QString folder = settings.ScreenFolderPath();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}

QString ScreenFilePath(const CPhotoboothSettings& settings, const QString& name) {
    const QString folder = ScreenFolder(settings);
    if (folder.isEmpty() || name.isEmpty()) return {};
    const std::optional<QString> path = joinInside(folder, name);
    // An unset optional from joinInside becomes an empty path.
    return path ? *path : QString();
}

QImage LoadImageFile(const QString& path) {
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    // The orientation stored in the file is ignored, so the pixels are used as written.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
    return image;
}

QString LayoutHelpUrl(const QString& article) {
    // Appends the article name to the help site's fixed article prefix.
    return QStringLiteral("https://help.tamselsystems.com/article/") + article;
}

}  // namespace tamsel::editor
