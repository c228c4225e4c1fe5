// "Screenshot": the last picture of the iPad's screen, scaled to the window and kept in
// proportion at its top-left corner.
#pragma once

#include <QDialog>
#include <QImage>
#include <QSize>

namespace tamsel::cam {

// The size the image is drawn at in a client area: the full width, or the full height when
// the full width would not fit (integer arithmetic).
QSize ScreenshotDrawSize(QSize client, QSize image);

class CScreenshotDialog : public QDialog {
    Q_OBJECT
public:
    explicit CScreenshotDialog(QWidget* parent = nullptr);

    // A screenshot arrived: it replaces the one held, and the caption gets the time.
    void setScreenshot(const QImage& image);
    const QImage& screenshot() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
};

// "Screenshot: " and the local time in the locale's time form.
QString screenshotCaption();

}  // namespace tamsel::cam
