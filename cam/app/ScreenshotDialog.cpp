/*
 * Shows the latest screenshot scaled into the dialog, kept in proportion at the top-left corner.
 * ScreenshotDrawSize picks the size, and paintEvent draws the image with smooth scaling. Every
 * resize repaints, so the image follows the window, and a new screenshot also puts the time into
 * the caption.
 */
#include "cam/app/ScreenshotDialog.h"

#include <QPainter>
#include <ctime>

namespace tamsel::cam {

QSize ScreenshotDrawSize(QSize client, QSize image) {
    const int W = client.width(), H = client.height();
    const int w = image.width(), h = image.height();
    // A zero or negative image size gives an empty size and avoids dividing by zero.
    if (w <= 0 || h <= 0) return {};
    // The product is widened to 64 bits so it cannot overflow. With a 400x300 client and a 100x100
    // image, height = 400 > 300, so the result is 300x300. With a 384x512 client and a 768x1024
    // image, height = 512 fits, giving 384x512.
    const qint64 height = qint64(W) * h / w;
    if (height > H) return QSize(int(qint64(H) * w / h), H);
    return QSize(W, int(height));
}

QString screenshotCaption() {
    char text[128] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct, and %X formats the time in the locale's style.
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%X", &local);
    return QStringLiteral("Screenshot: ") + QString::fromLocal8Bit(text);
}

CScreenshotDialog::CScreenshotDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Screenshot"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    resize(384, 512);
}

void CScreenshotDialog::setScreenshot(const QImage& image) {
    image_ = image;
    setWindowTitle(screenshotCaption());
    update();
}

void CScreenshotDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (image_.isNull() || image_.width() <= 0 || image_.height() <= 0) return;
    const QSize size = ScreenshotDrawSize(rect().size(), image_.size());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), size), image_);
}

void CScreenshotDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    update();
}

}  // namespace tamsel::cam
