/*
 * Provides the print layout's item dialogs and the helpers they share. Each dialog copies its
 * object, binds its controls to the copy with DialogFields ranges and loads them. On OK it stores
 * them; a refused value keeps the dialog open, and the opener reads the copy back through its
 * getter. The photo dialog can show positions by their top-left corner instead of the centre,
 * converting on open and back on OK, and it opens the crop dialog for the crop values alone. The
 * sharing crop dialog edits border widths and turns them back into a rectangle.
 */
#include "editor/layout/PhotoDialogs.h"

#include "editor/layoutcore/LayoutCommon.h"
#include "editor/model/XmlHelpers.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace tamsel::editor {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Rounds to three decimals, for example 1.23456 becomes 1.235.
double round3(double v) { return std::round(v * 1000) / 1000; }

}  // namespace

// Built once on the first call; the list order is the combo's item order.
const QStringList& BlendModeNames() {
    static const QStringList names = {
        QStringLiteral("normal"),     QStringLiteral("lighten"),  QStringLiteral("darken"),
        QStringLiteral("overlay"),    QStringLiteral("screen"),   QStringLiteral("hard light"),
        QStringLiteral("dark light"), QStringLiteral("multiply"), QStringLiteral("difference"),
        QStringLiteral("exclusion"),  QStringLiteral("color"),    QStringLiteral("color dodge"),
        QStringLiteral("color burn"), QStringLiteral("hue"),      QStringLiteral("saturation"),
        QStringLiteral("luminosity")};
    return names;
}

QString CropDescription(const CPhoto& p) {
    if (!p.crop) return QStringLiteral("Not cropped");
    QString t = QString::asprintf("x=%0.1f%%, y=%0.1f%%, w=%0.1f%%, h=%0.1f%%", p.cropX, p.cropY, p.cropW, p.cropH);
    // Removing every ".0" trims whole percentages: "x=12.0%, y=3.5%" becomes "x=12%, y=3.5%".
    t.remove(QStringLiteral(".0"));
    return t;
}

QPointF CentreToTopLeft(double x, double y, double w, double h, double angle) {
    // Converts degrees to radians.
    const double t = angle * kPi / 180;
    // The corner is the centre minus half the rotated width vector (w cos t, w sin t) and half the
    // rotated height vector (-h sin t, h cos t). At angle 0, centre (100,50), w 40 and h 20 give
    // (80,40).
    return QPointF(round3(x + (h * std::sin(t) - w * std::cos(t)) / 2),
                   round3(y - (h * std::cos(t) + w * std::sin(t)) / 2));
}

QPointF TopLeftToCentre(double x, double y, double w, double h, double angle) {
    const double t = angle * kPi / 180;
    // This is the inverse of CentreToTopLeft: corner (80,40), w 40, h 20 at angle 0 give the
    // centre (100,50).
    return QPointF(round3(x + (w * std::cos(t) - h * std::sin(t)) / 2),
                   round3(y + (w * std::sin(t) + h * std::cos(t)) / 2));
}

CGRect SharingCropFromBorders(int left, int right, int top, int bottom, double W, double H) {
    CGRect r;
    // left is clamped to 0..W-5, so at least 5 units remain to its right. For example, W=100 and
    // left=120 give x=95.
    r.x = std::max(0.0, std::min(double(left), W - 5));
    r.y = std::max(0.0, std::min(double(top), H - 5));
    // The width is what the right border leaves, but at least 2. With W=100, x=95 and right=10, it
    // is max(2,-5)=2.
    r.w = std::max(2.0, W - r.x - right);
    r.h = std::max(2.0, H - r.y - bottom);
    // Keeps the rectangle inside the page. With x=0 and right=-20 the width would be 120, so it is
    // cut to 100.
    if (r.x + r.w > W) r.w = W - r.x;
    if (r.y + r.h > H) r.h = H - r.y;
    return r;
}

// ---- Photo position and effects ------------------------------------------------------------

CPhotoPosEffectsDialog::CPhotoPosEffectsDialog(QWidget* parent, const CPhoto& photo)
    : QDialog(parent), photo_(photo), fields_(this) {
    // A photo with a name counts as a logo: the title says so, and only then is the suffix row
    // shown.
    const bool logo = !photo_.name.isEmpty();
    setWindowTitle(logo ? QStringLiteral("Logo Position and Effects") : QStringLiteral("Photo Position and Effects"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Puts the label, the control and an optional extra widget in columns 0 to 2, then moves to
    // the next row.
    auto addRow = [&](QWidget* label, QWidget* w, QWidget* extra = nullptr) {
        grid->addWidget(label, row, 0);
        grid->addWidget(w, row, 1);
        if (extra) grid->addWidget(extra, row, 2);
        ++row;
    };
    auto label = [](const QString& t) { return new QLabel(t); };
    x = NamedLineEdit("x");
    y = NamedLineEdit("y");
    w = NamedLineEdit("w");
    h = NamedLineEdit("h");
    angle = NamedLineEdit("angle");
    alpha = NamedLineEdit("alpha");
    saturation = NamedLineEdit("saturation");
    contrast = NamedLineEdit("contrast");
    vibrance = NamedLineEdit("vibrance");
    suffix = NamedLineEdit("suffix");
    blurRadius = NamedLineEdit("blurRadius");
    motionBlurRadius = NamedLineEdit("motionBlurRadius");
    motionBlurAngle = NamedLineEdit("motionBlurAngle");
    blendMode = new QComboBox;
    blendMode->setObjectName(QStringLiteral("blendMode"));
    blendMode->addItems(BlendModeNames());
    filter = new QComboBox;
    filter->setObjectName(QStringLiteral("filter"));
    filter->addItem(QStringLiteral("none"));
    // Index 0 is "none" and index n is "filter n", so the stored index follows the filter number.
    for (int i = 1; i <= 10; ++i) filter->addItem(QStringLiteral("filter %1").arg(i));
    colorize = NamedCheckBox(QStringLiteral("Colorize"), "colorize");
    blur = NamedCheckBox(QStringLiteral("Blur, radius:"), "blur");
    mirror = NamedCheckBox(QStringLiteral("Mirror "), "mirror");
    motionBlur = NamedCheckBox(QStringLiteral("Motion blur, radius:"), "motionBlur");
    original = NamedCheckBox(QStringLiteral("Use original unprocessed image"), "original");
    xLabel = label(QStringLiteral("Center offset (from left):"));
    yLabel = label(QStringLiteral("Center offset (from top):"));
    suffixLabel = label(QStringLiteral("Suffix:"));
    cropText = label(QString());
    cropText->setObjectName(QStringLiteral("cropText"));
    swatch = NewSwatch();
    colorButton = new QPushButton(QStringLiteral("..."));
    cropButton = new QPushButton(QStringLiteral("Crop"));

    addRow(xLabel, x);
    addRow(yLabel, y);
    addRow(label(QStringLiteral("Photo width in pixels:")), w);
    addRow(label(QStringLiteral("Photo height in pixels:")), h);
    addRow(label(QStringLiteral("Angle (degrees):")), angle);
    addRow(label(QStringLiteral("Opacity (0 to 1):")), alpha);
    addRow(label(QStringLiteral("Blend mode:")), blendMode);
    addRow(label(QStringLiteral("Saturation (0-5):")), saturation);
    addRow(label(QStringLiteral("Contrast (0-5):")), contrast);
    addRow(label(QStringLiteral("Vibrance (0-5):")), vibrance);
    addRow(suffixLabel, suffix);
    // The colorize row carries the swatch and the colour button instead of a single field.
    grid->addWidget(colorize, row, 0);
    grid->addWidget(swatch, row, 1);
    grid->addWidget(colorButton, row++, 2);
    addRow(blur, blurRadius);
    addRow(label(QStringLiteral("Filter:")), filter);
    grid->addWidget(mirror, row++, 0, 1, 2);
    addRow(motionBlur, motionBlurRadius);
    addRow(label(QStringLiteral("Motion blur angle:")), motionBlurAngle);
    grid->addWidget(original, row++, 0, 1, 2);
    grid->addWidget(cropButton, row, 0);
    grid->addWidget(cropText, row++, 1, 1, 2);
    grid->addWidget(OkCancelButtons(this), row, 0, 1, 3);
    if (!logo) {
        suffix->hide();
        suffixLabel->hide();
    }

    // Position may go to -10000, so a photo can lie partly off the page. The angle has no bounds,
    // and opacity takes 0 to 1.
    fields_.addDoubleAsInt(x, &photo_.x, -10000, 10000);
    fields_.addDoubleAsInt(y, &photo_.y, -10000, 10000);
    fields_.addDoubleAsInt(w, &photo_.w, 0, 10000);
    fields_.addDoubleAsInt(h, &photo_.h, 0, 10000);
    fields_.addDouble(angle, &photo_.angle);
    fields_.addDouble(alpha, &photo_.alpha, 0, 1);
    fields_.addComboText(blendMode, &photo_.blendMode);
    fields_.addDouble(saturation, &photo_.saturation, 0, 5);
    fields_.addDouble(contrast, &photo_.contrast, 0, 5);
    fields_.addDouble(vibrance, &photo_.vibrance, 0, 5);
    fields_.addText(suffix, &photo_.suffix);
    fields_.addCheck(colorize, &photo_.colorize);
    fields_.addCheck(blur, &photo_.blur);
    fields_.addDouble(blurRadius, &photo_.blurRadius, 0, 100);
    fields_.addComboIndex(filter, &photo_.filter);
    fields_.addCheck(mirror, &photo_.mirror);
    fields_.addCheck(motionBlur, &photo_.motionBlur);
    fields_.addDouble(motionBlurRadius, &photo_.motionBlurRadius, 0, 100);
    fields_.addDouble(motionBlurAngle, &photo_.motionBlurAngle, 0, 360);
    fields_.addCheck(original, &photo_.original);

    // With TopLeftPhotoPos set, the centre in photo_ is replaced by its top-left corner before
    // load, so the fields show the corner; accept converts it back.
    if (TopLeftPhotoPos) {
        const QPointF corner = CentreToTopLeft(photo_.x, photo_.y, photo_.w, photo_.h, photo_.angle);
        photo_.x = corner.x();
        photo_.y = corner.y();
        xLabel->setText(QStringLiteral("Left offset in pixels:"));
        yLabel->setText(QStringLiteral("Top offset in pixels:"));
    }
    // The angle is rounded for display after the corner was computed from the unrounded angle.
    // accept converts back with the rounded or edited angle.
    photo_.angle = round3(photo_.angle);
    fillSwatch();
    // Load must follow the conversion and rounding so the fields show the converted values.
    fields_.load();
    UpdateControls();
    // Only these three boxes change the enabling.
    for (QCheckBox* b : {colorize, blur, motionBlur})
        connect(b, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(colorButton, &QPushButton::clicked, this, &CPhotoPosEffectsDialog::chooseColor);
    connect(cropButton, &QPushButton::clicked, this, &CPhotoPosEffectsDialog::editCrop);
}

void CPhotoPosEffectsDialog::fillSwatch() { FillSwatch(swatch, ToQColor(photo_.red, photo_.green, photo_.blue)); }

void CPhotoPosEffectsDialog::UpdateControls() {
    // The enabling follows the check boxes as they stand; the numbers are checked on OK.
    colorButton->setEnabled(colorize->isChecked());
    blurRadius->setEnabled(blur->isChecked());
    motionBlurRadius->setEnabled(motionBlur->isChecked());
    motionBlurAngle->setEnabled(motionBlur->isChecked());
    // The crop summary reads photo_, which only editCrop changes, so it shows the crop last taken
    // from the crop dialog.
    cropText->setText(CropDescription(photo_));
}

void CPhotoPosEffectsDialog::chooseColor() {
    // The colour goes straight into the copy instead of through the fields, so store on OK does
    // not touch it.
    if (ChooseSwatchColor(this, photo_.red, photo_.green, photo_.blue)) fillSwatch();
}

void CPhotoPosEffectsDialog::editCrop() {
    // The crop dialog gets the copy as it stands, without text not yet stored from this dialog's
    // fields.
    CPhotoCropDlg dlg(this, photo_);
    if (RunModal(dlg) != QDialog::Accepted) return;
    const CPhoto& c = dlg.photo();
    // Only the five crop values are copied back, so the crop dialog cannot change position or
    // effects here.
    photo_.crop = c.crop;
    photo_.cropX = c.cropX;
    photo_.cropY = c.cropY;
    photo_.cropW = c.cropW;
    photo_.cropH = c.cropH;
    UpdateControls();
}

void CPhotoPosEffectsDialog::accept() {
    // If a value is refused, the dialog stays open and no conversion back happens.
    if (!fields_.store()) return;
    if (TopLeftPhotoPos) {
        // Converts the stored corner back to a centre using the stored size and angle, so the
        // caller always gets a centre.
        const QPointF c = TopLeftToCentre(photo_.x, photo_.y, photo_.w, photo_.h, photo_.angle);
        photo_.x = c.x();
        photo_.y = c.y();
    }
    QDialog::accept();
}

// ---- Crop --------------------------------------------------------------------------------

CPhotoCropDlg::CPhotoCropDlg(QWidget* parent, const CPhoto& photo) : QDialog(parent), photo_(photo), fields_(this) {
    setWindowTitle(QStringLiteral("Crop photo"));
    auto* grid = new QGridLayout(this);
    crop = NamedCheckBox(QStringLiteral("Crop photo"), "crop");
    left = NamedLineEdit("left");
    top = NamedLineEdit("top");
    width = NamedLineEdit("width");
    height = NamedLineEdit("height");
    int row = 0;
    grid->addWidget(crop, row++, 0, 1, 2);
    // AddLabelledRows returns the next free row.
    row = AddLabelledRows(grid, row,
                          {{"Left (%):", left}, {"Top (%):", top}, {"Width (%):", width}, {"Height (%):", height}});
    auto* note =
        new QLabel(QStringLiteral("Left and width values are exressed as a percentage of the image wdth, top "
                                  "and height values are expressed as a percentage of the image height."));
    note->setWordWrap(true);
    grid->addWidget(note, row++, 0, 1, 2);
    grid->addWidget(OkCancelButtons(this), row, 0, 1, 2);
    // Left and top take 0 to 99 percent; width and height take 1 to 100.
    fields_.addDouble(left, &photo_.cropX, 0, 99);
    fields_.addDouble(top, &photo_.cropY, 0, 99);
    fields_.addDouble(width, &photo_.cropW, 1, 100);
    fields_.addDouble(height, &photo_.cropH, 1, 100);
    fields_.addCheck(crop, &photo_.crop);
    fields_.load();
    // Called after load, so the enabling matches the loaded crop flag.
    updateEnabling();
    connect(crop, &QCheckBox::clicked, this, [this] { updateEnabling(); });
}

void CPhotoCropDlg::updateEnabling() {
    for (QLineEdit* e : {left, top, width, height}) e->setEnabled(crop->isChecked());
}

void CPhotoCropDlg::accept() {
    if (!fields_.store()) return;
    QDialog::accept();
}

// ---- Sharing crop ------------------------------------------------------------------------

CSharingCropDialog::CSharingCropDialog(QWidget* parent, const CGRect& rect, double pageWidth, double pageHeight)
    : QDialog(parent), rect_(rect), pageWidth_(pageWidth), pageHeight_(pageHeight), fields_(this) {
    setWindowTitle(QStringLiteral("Edit Sharing Crop Area"));
    // The rectangle becomes four border widths through TruncateToInt. A page 1000 wide with x=50
    // and w=900 gives left 50 and right 50.
    left_ = TruncateToInt(rect.x);
    top_ = TruncateToInt(rect.y);
    right_ = TruncateToInt(pageWidth - rect.x - rect.w);
    bottom_ = TruncateToInt(pageHeight - rect.y - rect.h);
    auto* grid = new QGridLayout(this);
    left = NamedLineEdit("left");
    right = NamedLineEdit("right");
    top = NamedLineEdit("top");
    bottom = NamedLineEdit("bottom");
    const int row = AddLabelledRows(
        grid, 0, {{"Left border:", left}, {"Right border:", right}, {"Top border:", top}, {"Bottom border:", bottom}});
    grid->addWidget(OkCancelButtons(this), row, 0, 1, 2);
    fields_.addInt(left, &left_);
    fields_.addInt(right, &right_);
    fields_.addInt(top, &top_);
    fields_.addInt(bottom, &bottom_);
    fields_.load();
}

void CSharingCropDialog::accept() {
    if (!fields_.store()) return;
    // Borders turn back into a rectangle only after every field is stored. Left 50 and right 50 on
    // a width of 1000 give x=50, w=900.
    rect_ = SharingCropFromBorders(left_, right_, top_, bottom_, pageWidth_, pageHeight_);
    QDialog::accept();
}

// ---- QR code -----------------------------------------------------------------------------

CEditQRCodeDialog::CEditQRCodeDialog(QWidget* parent, const CQRCode& code)
    : QDialog(parent), code_(code), fields_(this) {
    setWindowTitle(QStringLiteral("Edit QR Code"));
    auto* grid = new QGridLayout(this);
    x = NamedLineEdit("x");
    y = NamedLineEdit("y");
    size = NamedLineEdit("size");
    angle = NamedLineEdit("angle");
    text = NamedLineEdit("text");
    text->setMinimumWidth(320);
    const int row = AddLabelledRows(grid, 0,
                                    {{"Center offset (from left):", x},
                                     {"Center offset (from top):", y},
                                     {"Size in pixels:", size},
                                     {"Angle (degrees):", angle},
                                     {"QR code text:", text}});
    grid->addWidget(OkCancelButtons(this), row, 0, 1, 2);
    // Unlike photos, QR position cannot go below 0. The size field is bound to the width.
    fields_.addDoubleAsInt(x, &code_.x, 0, 10000);
    fields_.addDoubleAsInt(y, &code_.y, 0, 10000);
    fields_.addDoubleAsInt(size, &code_.w, 0, 10000);
    fields_.addDouble(angle, &code_.angle);
    fields_.addText(text, &code_.text);
    fields_.load();
}

void CEditQRCodeDialog::accept() {
    if (!fields_.store()) return;
    // Only the width is edited; the height is set equal to it, so the code stays square.
    code_.h = code_.w;
    QDialog::accept();
}

}  // namespace tamsel::editor
