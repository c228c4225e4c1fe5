// The item dialogs of the print layout: a photo slot's position and effects, its crop, the
// sharing crop of the print, and a QR code. Each edits a copy; the opener takes it on OK.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/layout/DialogFields.h"
#include "editor/model/PrintLayoutObjects.h"
#include "editor/model/XmlHelpers.h"

#include <QDialog>

namespace tamsel::editor {

// The blend modes offered for photos and layers, in list order.
const QStringList& BlendModeNames();
// "Not cropped", or "x=..%, y=..%, w=..%, h=..%" with one decimal and every ".0" removed.
QString CropDescription(const CPhoto& photo);
// The corner shown for a centre when positions are given by their top-left corner, and back;
// both rounded to three decimals.
QPointF CentreToTopLeft(double x, double y, double w, double h, double angle);
QPointF TopLeftToCentre(double x, double y, double w, double h, double angle);
// The sharing crop rectangle from the four borders of a page.
CGRect SharingCropFromBorders(int left, int right, int top, int bottom, double pageWidth, double pageHeight);

class CPhotoPosEffectsDialog : public QDialog {
public:
    CPhotoPosEffectsDialog(QWidget* parent, const CPhoto& photo);
    const CPhoto& photo() const { return photo_; }

    QLineEdit *x, *y, *w, *h, *angle, *alpha, *saturation, *contrast, *vibrance, *suffix, *blurRadius,
        *motionBlurRadius, *motionBlurAngle;
    QComboBox *blendMode, *filter;
    QCheckBox *colorize, *blur, *mirror, *motionBlur, *original;
    QLabel *xLabel, *yLabel, *suffixLabel, *cropText, *swatch;
    QPushButton *colorButton, *cropButton;

    void accept() override;
    void chooseColor();
    void editCrop();
    void UpdateControls();

private:
    void fillSwatch();
    CPhoto photo_;
    DialogFields fields_;
};

class CPhotoCropDlg : public QDialog {
public:
    CPhotoCropDlg(QWidget* parent, const CPhoto& photo);
    const CPhoto& photo() const { return photo_; }
    QLineEdit *left, *top, *width, *height;
    QCheckBox* crop;
    void accept() override;

private:
    void updateEnabling();
    CPhoto photo_;
    DialogFields fields_;
};

class CSharingCropDialog : public QDialog {
public:
    CSharingCropDialog(QWidget* parent, const CGRect& rect, double pageWidth, double pageHeight);
    const CGRect& rect() const { return rect_; }
    QLineEdit *left, *right, *top, *bottom;
    void accept() override;

private:
    CGRect rect_;
    double pageWidth_, pageHeight_;
    int left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
    DialogFields fields_;
};

class CEditQRCodeDialog : public QDialog {
public:
    CEditQRCodeDialog(QWidget* parent, const CQRCode& code);
    const CQRCode& code() const { return code_; }
    QLineEdit *x, *y, *size, *angle, *text;
    void accept() override;

private:
    CQRCode code_;
    DialogFields fields_;
};

}  // namespace tamsel::editor
