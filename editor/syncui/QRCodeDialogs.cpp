/*
 * Builds the QR code dialogs: a view that paints whatever image its source callback returns, an
 * expiry date/time picker, and two generator dialogs built on a shared template. QRGeneratorDialog
 * owns the settings, the code view, the problem label, the save row and the expiry button. Each
 * subclass builds its form and fills it from settings on the first show, and copies the controls
 * back into settings before any code text is built. Each paint renders the code afresh; if it
 * cannot be encoded, the image is null and a too-long message appears. Free helpers format expiry
 * times, add the .png extension, count typed characters and save with result messages.
 */
#include "editor/syncui/QRCodeDialogs.h"

#include "common/ui/MessageBox.h"
#include "editor/shared/EditorUi.h"
#include "editor/sync/QRCodeRenderer.h"
#include "editor/sync/QRModules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tamsel::editor {

namespace {

// Whole seconds since the Unix epoch, the unit every expiry time here uses.
std::int64_t now() { return QDateTime::currentSecsSinceEpoch(); }

// Adds a label in column 0 and an edit spanning columns 1 and 2. labelOut hands back the label for
// rows whose text or visibility changes later.
QLineEdit* addEdit(QGridLayout* grid, int row, const QString& label, QWidget* parent, QLabel** labelOut = nullptr) {
    auto* l = new QLabel(label, parent);
    auto* e = new QLineEdit(parent);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1, 1, 2);
    if (labelOut) *labelOut = l;
    return e;
}

// The combo index is used as the settings' quality value, so the names' order must match the
// quality numbers.
QComboBox* qualityComboFor(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->addItems(QRQualityNames());
    return c;
}

// Default expiry seam: t is only overwritten when the picker is accepted.
bool defaultExpiryDialog(QWidget* parent, std::int64_t& t) {
    CQRExpiryDialog d(parent);
    d.expiryTime = t;
    if (d.exec() != QDialog::Accepted) return false;
    t = d.expiryTime;
    return true;
}

// A button that Enter does not press (Enter stays with OK).
QPushButton* plainButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // Clearing autoDefault keeps Enter on the dialog's OK button.
    b->setAutoDefault(false);
    return b;
}

// The generators' bottom row: "Save as PNG..." on the left, OK and Cancel on the right.
QPushButton* addSaveAndOkCancelRow(QDialog* dialog, QVBoxLayout* layout) {
    auto* bottom = new QHBoxLayout;
    QPushButton* save = plainButton(QStringLiteral("Save as PNG..."), dialog);
    bottom->addWidget(save);
    bottom->addStretch(1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    bottom->addWidget(box);
    layout->addLayout(bottom);
    // OK and Cancel go straight to accept() and reject(); the generators override accept() to
    // store the controls first.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return save;
}

// An expiry already past when a generator opens becomes a day from now.
std::int64_t expiryOnOpening(std::int64_t expiry) { return now() > expiry ? now() + 86400 : expiry; }

// Returns an empty string when the file dialog is cancelled, which callers treat as "do nothing".
QString defaultSavePath(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save QR Code as PNG"), QString(),
                                        QStringLiteral("Save as PNG (*.png)"));
}

// Each generator's code text and the overlay drawn over it.
QString codeTextOf(const AdminQRSettings& s) { return BuildAdminQRUrl(s); }
// The secure code has no overlay, so its overlay is empty.
QString codeTextOf(const SecureQRSettings& s) { return BuildSecureQRUrl(s); }
QString overlayOf(const AdminQRSettings& s) { return s.overlay; }
QString overlayOf(const SecureQRSettings&) { return QString(); }

}  // namespace

// A fixed US English locale keeps the day and month names and AM/PM the same whatever the system
// locale. The time shown is local time.
QString FormatExpiryTime(std::int64_t t) {
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(t);
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(dt, QStringLiteral("dddd, MMMM d, yyyy h:mm:ss AP"));
}

QString EnsurePngExtension(const QString& path) {
    // The check ignores case, so "code.PNG" is kept as it is and "code" becomes "code.png". A path
    // shorter than four characters is compared whole and gets the extension.
    if (path.right(4).compare(QLatin1String(".png"), Qt::CaseInsensitive) == 0) return path;
    return path + QStringLiteral(".png");
}

namespace {
// Characters as the operator counts them (a character outside the BMP is one).
qsizetype typed(const QString& text) { return text.toUcs4().size(); }
}  // namespace

// Counts only the fields the code would carry. Username and password count only when both are set.
// With sync method 1 the sync URL and POST password count only if the URL is set; other methods
// count the URL alone. For example, a 20-character base URL, a 4-character vendor id, a username
// with no password and method 1 with no URL give 24.
qsizetype TypedLength(const AdminQRSettings& s) {
    qsizetype length = typed(s.baseUrl) + typed(s.vendorId);
    if (!s.username.isEmpty() && !s.password.isEmpty()) length += typed(s.username) + typed(s.password);
    if (s.syncMethod != 1)
        length += typed(s.syncUrl);
    else if (!s.syncUrl.isEmpty())
        length += typed(s.syncUrl) + typed(s.postPassword);
    return length;
}

// Sums five fields; the password is not counted.
qsizetype TypedLength(const SecureQRSettings& s) {
    return typed(s.baseUrl) + typed(s.command1) + typed(s.vendorId) + typed(s.autoEmail) + typed(s.autoText);
}

QString TooLongToEncodeText(qsizetype typedLength) {
    return QString::fromStdString(qr::tooLongToEncodeText(std::size_t(typedLength)));
}

// Returns the saved path, or an empty string on failure. An empty chosen path or a null image
// returns empty without any message.
QString SaveQRCodeWithMessages(QWidget* parent, const QImage& image, const QString& chosenPath) {
    if (chosenPath.isEmpty() || image.isNull()) return QString();
    const QString path = EnsurePngExtension(chosenPath);
    if (SaveQRCodePng(image, path)) {
        tamsel::showMessage(parent, EditorTitle(), QStringLiteral("QR code saved as:\n") + path,
                            tamsel::MbIcon::Information);
        return path;
    }
    tamsel::showMessage(parent, EditorTitle(), QStringLiteral("Error saving QR code as:\n") + path,
                        tamsel::MbIcon::Error);
    return QString();
}

// ---- QRCodeView ---------------------------------------------------------------------------

QRCodeView::QRCodeView(QWidget* parent) : QWidget(parent) {
    // Keeps room for a readable code when the dialog is shrunk.
    setMinimumSize(220, 220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The largest square that fits with a 4-pixel margin, centred across and pinned to the top. For
// 300x220, side = 220 - 8 = 212 and x = (300 - 212) / 2 = 44.
QRect QRCodeView::square() const {
    const int m = 4;
    const int side = std::max(0, std::min(width(), height()) - 2 * m);
    return QRect((width() - side) / 2, m, side, side);
}

void QRCodeView::paintEvent(QPaintEvent*) {
    // The source is called on every paint, so update() alone is enough to show edited settings. A
    // missing source or a null image leaves the view blank.
    last_ = source ? source() : QImage();
    if (last_.isNull()) return;
    QPainter p(this);
    p.drawImage(square(), last_);
}

// ---- CQRExpiryDialog ------------------------------------------------------------------------

CQRExpiryDialog::CQRExpiryDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Admin QR Code Expiry Date/Time"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Set the date and time for when the QR code expires:"), this));
    auto* grid = new QGridLayout;
    dateEdit = new QDateEdit(this);
    dateEdit->setCalendarPopup(true);
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    timeEdit = new QTimeEdit(this);
    timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    grid->addWidget(new QLabel(QStringLiteral("Date:"), this), 0, 0);
    grid->addWidget(dateEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Time:"), this), 1, 0);
    grid->addWidget(timeEdit, 1, 1);
    layout->addLayout(grid);
    auto* shortcuts = new QHBoxLayout;
    plusDay = new QPushButton(QStringLiteral("Now + 1 day"), this);
    plusTwoDays = new QPushButton(QStringLiteral("Now + 2 days"), this);
    plusWeek = new QPushButton(QStringLiteral("Now + 1 week"), this);
    for (QPushButton* b : {plusDay, plusTwoDays, plusWeek}) {
        b->setAutoDefault(false);
        shortcuts->addWidget(b);
    }
    layout->addLayout(shortcuts);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The shortcuts count from now, not from the shown time, and set expiryTime at once; the edits
    // then show it.
    connect(plusDay, &QPushButton::clicked, this, [this] { showTime(expiryTime = now() + 86400); });
    connect(plusTwoDays, &QPushButton::clicked, this, [this] { showTime(expiryTime = now() + 172800); });
    connect(plusWeek, &QPushButton::clicked, this, [this] { showTime(expiryTime = now() + 604800); });
}

void CQRExpiryDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Shows the caller's expiryTime each time the dialog opens.
    showTime(expiryTime);
}

void CQRExpiryDialog::showTime(std::int64_t t) {
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(t);
    dateEdit->setDate(dt.date());
    timeEdit->setTime(dt.time());
}

void CQRExpiryDialog::accept() {
    QTime time = timeEdit->time();
    // Rebuilt from hours, minutes and seconds only, so the stored value is whole seconds.
    time = QTime(time.hour(), time.minute(), time.second());
    expiryTime = QDateTime(dateEdit->date(), time).toSecsSinceEpoch();
    // A past time only warns; the dialog is still accepted with that value.
    if (now() > expiryTime)
        tamsel::showMessage(
            this, EditorTitle(),
            QStringLiteral("WARNING: expiry time is less than the current time: ") + FormatExpiryTime(expiryTime),
            tamsel::MbIcon::Warning);
    QDialog::accept();
}

// ---- QRGeneratorDialog ----------------------------------------------------------------------

template <class Settings>
QRGeneratorDialog<Settings>::QRGeneratorDialog(QWidget* parent, const QString& title) : QDialog(parent) {
    setWindowTitle(title);
    layout_ = new QVBoxLayout(this);
    codeView = new QRCodeView(this);
    codeProblemLabel = new QLabel(this);
    codeProblemLabel->setObjectName(QStringLiteral("codeProblem"));
    codeProblemLabel->setWordWrap(true);
    codeProblemLabel->setStyleSheet(QStringLiteral("color: #b00020;"));
    codeProblemLabel->setMinimumHeight(codeProblemLabel->fontMetrics().height());  // no jump when it fills
    // Before the first show the settings are not yet on screen, so nothing is drawn. Afterwards
    // each paint stores the controls and renders. A null image means the text could not be
    // encoded, and the problem label gets the too-long message built from the typed length. The
    // label is only reset when its text changes.
    codeView->source = [this]() -> QImage {
        if (!opened_) return {};
        storeControls();
        const QString text = codeTextOf(settings);
        QImage image = RenderQRCodeBitmap(text, settings.quality, overlayOf(settings));
        const QString problem = image.isNull() ? TooLongToEncodeText(TypedLength(settings)) : QString();
        if (codeProblemLabel->text() != problem) codeProblemLabel->setText(problem);
        return image;
    };
    layout_->addWidget(codeView, 1);
    layout_->addWidget(codeProblemLabel);
    // Default seams for the save file name and the expiry picker; both can be replaced before use.
    chooseSavePath = [this] { return defaultSavePath(this); };
    runExpiryDialog = [this](std::int64_t& t) { return defaultExpiryDialog(this, t); };
}

template <class Settings>
QPushButton* QRGeneratorDialog<Settings>::makeExpiryButton() {
    // The subclass places the button in its own row; the member lets updateControls enable it and
    // chooseExpiry handle it.
    expiryButton = plainButton(QStringLiteral("Date/time..."), this);
    connect(expiryButton, &QPushButton::clicked, this, &QRGeneratorDialog::chooseExpiry);
    return expiryButton;
}

template <class Settings>
void QRGeneratorDialog<Settings>::finishLayout(QGridLayout* grid, int width, int height) {
    // Layout order: code view and problem label, then the subclass grid, then the save row.
    layout_->addLayout(grid);
    saveButton = addSaveAndOkCancelRow(this, layout_);
    resize(width, height);
    connect(saveButton, &QPushButton::clicked, this, &QRGeneratorDialog::saveAsPng);
}

template <class Settings>
void QRGeneratorDialog<Settings>::showEvent(QShowEvent* e) {
    // Runs once. A past expiry is moved a day ahead, the controls are filled from settings, and
    // then the subclass finishes its setup.
    if (!opened_) {
        opened_ = true;
        settings.expiryTime = expiryOnOpening(settings.expiryTime);
        fillControls();
        afterOpening();
    }
    QDialog::showEvent(e);
}

template <class Settings>
QString QRGeneratorDialog<Settings>::codeText() {
    // Stores the controls first so the text matches what is on screen.
    storeControls();
    return codeTextOf(settings);
}

template <class Settings>
void QRGeneratorDialog<Settings>::saveAsPng() {
    // A code that cannot be made is refused before a file name is asked for.
    const QImage image = RenderQRCodeBitmap(codeText(), settings.quality, overlayOf(settings));
    // A code that cannot be encoded shows the too-long message as an error, and no file dialog
    // opens.
    if (image.isNull()) {
        tamsel::showMessage(this, EditorTitle(), TooLongToEncodeText(TypedLength(settings)), tamsel::MbIcon::Error);
        return;
    }
    const QString path = chooseSavePath ? chooseSavePath() : QString();
    if (path.isEmpty()) return;
    SaveQRCodeWithMessages(this, image, path);
}

template <class Settings>
void QRGeneratorDialog<Settings>::chooseExpiry() {
    // Stores the controls first so edits typed into the form are in settings when the subclass
    // redraws after the picker.
    storeControls();
    std::int64_t t = settings.expiryTime;
    // A missing seam or a cancelled picker leaves the expiry and the display unchanged.
    if (runExpiryDialog && runExpiryDialog(t)) {
        settings.expiryTime = t;
        afterExpiryChosen();
    }
}

template <class Settings>
void QRGeneratorDialog<Settings>::accept() {
    // Stores the controls so the caller can read settings after Accepted.
    storeControls();
    QDialog::accept();
}

// The template's members are defined in this file, so both settings types are instantiated here
// for other files to link against.
template class QRGeneratorDialog<AdminQRSettings>;
template class QRGeneratorDialog<SecureQRSettings>;

// ---- CQRCodeDlg ---------------------------------------------------------------------------

CQRCodeDlg::CQRCodeDlg(QWidget* parent) : QRGeneratorDialog(parent, QStringLiteral("Admin QR Code Generator")) {
    // Set before the first show so fillControls puts the default into the base URL edit unless the
    // caller replaces it.
    settings.baseUrl = DefaultAdminQRBaseUrl();

    auto* grid = new QGridLayout;
    int row = 0;
    usernameEdit = addEdit(grid, row++, QStringLiteral("Username:"), this);
    grid->addWidget(new QLabel(QStringLiteral("QR Code quality:"), this), row, 0);
    qualityCombo = qualityComboFor(this);
    grid->addWidget(qualityCombo, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Overlay:"), this), row, 0);
    overlayEdit = new QLineEdit(this);
    overlayButton = plainButton(QStringLiteral("..."), this);
    grid->addWidget(overlayEdit, row, 1);
    grid->addWidget(overlayButton, row++, 2);
    baseUrlEdit = addEdit(grid, row++, QStringLiteral("Base URL:"), this, &baseUrlLabel);
    passwordEdit = addEdit(grid, row++, QStringLiteral("Password:"), this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(QStringLiteral("Sync method:"), this), row, 0);
    syncMethodCombo = new QComboBox(this);
    syncMethodCombo->addItems({QStringLiteral("HTTP GET"), QStringLiteral("HTTP POST"), QStringLiteral("Dropbox")});
    grid->addWidget(syncMethodCombo, row++, 1, 1, 2);
    syncUrlEdit = addEdit(grid, row++, QStringLiteral("Sync URL:"), this, &syncUrlLabel);
    postPasswordEdit = addEdit(grid, row++, QStringLiteral("POST password:"), this, &postPasswordLabel);
    postPasswordEdit->setEchoMode(QLineEdit::Password);
    vendorIdEdit = addEdit(grid, row++, QStringLiteral("VendorId:"), this);
    autoRunCheck = new QCheckBox(QStringLiteral("Run event after syncing or logging in"), this);
    grid->addWidget(autoRunCheck, row++, 0, 1, 3);
    expiryCheck = new QCheckBox(QStringLiteral("Expiry (disabled)"), this);
    grid->addWidget(expiryCheck, row, 0, 1, 2);
    // The expiry button shares the checkbox's row, in column 2.
    grid->addWidget(makeExpiryButton(), row++, 2);
    finishLayout(grid, 460, 760);

    // Seam for the overlay file choice; an empty result leaves the overlay unchanged.
    chooseOverlayPath = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Select PNG overlay"), QString(),
                                            QStringLiteral("PNG image (*.png)"));
    };

    // Redraws are skipped while fillControls is writing the controls, so the code is not repainted
    // for each field.
    auto redraw = [this] {
        if (!filling_) codeView->update();
    };
    for (QLineEdit* e :
         {passwordEdit, postPasswordEdit, vendorIdEdit, usernameEdit, baseUrlEdit, overlayEdit, syncUrlEdit})
        connect(e, &QLineEdit::textChanged, this, redraw);
    connect(qualityCombo, &QComboBox::currentIndexChanged, this, redraw);
    connect(autoRunCheck, &QCheckBox::clicked, this, redraw);
    // A method change alters which rows show and what the URL row is called, so the controls are
    // updated before the repaint.
    connect(syncMethodCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        updateControls();
        codeView->update();
    });
    // Not guarded by filling_, because clicked fires only on user action and not from setChecked.
    connect(expiryCheck, &QCheckBox::clicked, this, [this] {
        updateControls();
        codeView->update();
    });
    connect(overlayButton, &QPushButton::clicked, this, &CQRCodeDlg::chooseOverlay);
}

// Sets the rows and expiry text for the filled settings; fillControls already requested the
// repaint.
void CQRCodeDlg::afterOpening() { updateControls(); }

void CQRCodeDlg::afterExpiryChosen() {
    updateControls();
    codeView->update();
}

// filling_ makes storeControls a no-op while the fields are set one by one. Without it, a
// textChanged signal would copy half-filled controls back over settings. Out-of-range values are
// clamped, for example syncMethod 5 shows as 2.
void CQRCodeDlg::fillControls() {
    filling_ = true;
    usernameEdit->setText(settings.username);
    qualityCombo->setCurrentIndex(std::clamp(settings.quality, 0, 3));
    overlayEdit->setText(settings.overlay);
    baseUrlEdit->setText(settings.baseUrl);
    passwordEdit->setText(settings.password);
    syncUrlEdit->setText(settings.syncUrl);
    vendorIdEdit->setText(settings.vendorId);
    syncMethodCombo->setCurrentIndex(std::clamp(settings.syncMethod, 0, 2));
    postPasswordEdit->setText(settings.postPassword);
    autoRunCheck->setChecked(settings.autoRun);
    expiryCheck->setChecked(settings.expiryEnabled);
    filling_ = false;
    codeView->update();
}

void CQRCodeDlg::storeControls() {
    if (filling_ || !opened_) return;  // before the dialog opens the members are the truth
    settings.username = usernameEdit->text();
    settings.quality = qualityCombo->currentIndex();
    settings.overlay = overlayEdit->text();
    settings.baseUrl = baseUrlEdit->text();
    settings.password = passwordEdit->text();
    settings.syncUrl = syncUrlEdit->text();
    settings.vendorId = vendorIdEdit->text();
    settings.syncMethod = syncMethodCombo->currentIndex();
    settings.postPassword = postPasswordEdit->text();
    settings.autoRun = autoRunCheck->isChecked();
    settings.expiryEnabled = expiryCheck->isChecked();
}

void CQRCodeDlg::updateControls() {
    storeControls();
    // Method 1 shows the POST password row, method 2 renames the URL row to "Sync prefix:", and
    // the expiry button is live only while expiry is on.
    const bool post = settings.syncMethod == 1;
    postPasswordLabel->setVisible(post);
    postPasswordEdit->setVisible(post);
    syncUrlLabel->setText(settings.syncMethod == 2 ? QStringLiteral("Sync prefix:") : QStringLiteral("Sync URL:"));
    expiryButton->setEnabled(settings.expiryEnabled);
    expiryCheck->setText(settings.expiryEnabled ? QStringLiteral("Expiry: ") + FormatExpiryTime(settings.expiryTime)
                                                : QStringLiteral("Expiry (disabled)"));
}

QString CQRCodeDlg::BuildQRCodeURL() { return codeText(); }

void CQRCodeDlg::chooseOverlay() {
    // Stores first because fillControls rewrites every control from settings, and unsaved edits
    // would be lost.
    storeControls();
    const QString path = chooseOverlayPath ? chooseOverlayPath() : QString();
    if (path.isEmpty()) return;
    settings.overlay = path;
    fillControls();
}

// ---- CQRSecureCodeDlg ---------------------------------------------------------------------

CQRSecureCodeDlg::CQRSecureCodeDlg(QWidget* parent)
    : QRGeneratorDialog(parent, QStringLiteral("Secure Single Use QR Code Generator")) {
    // Set before the first show so fillControls puts the default into the base URL edit.
    settings.baseUrl = DefaultSecureQRBaseUrl();

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("QR Code quality:"), this), row, 0);
    qualityCombo = qualityComboFor(this);
    grid->addWidget(qualityCombo, row++, 1, 1, 2);
    passwordEdit = addEdit(grid, row++, QStringLiteral("Password:"), this);
    command1Edit = addEdit(grid, row++, QStringLiteral("Command 1:"), this);
    baseUrlEdit = addEdit(grid, row++, QStringLiteral("Base URL:"), this);
    vendorIdEdit = addEdit(grid, row++, QStringLiteral("VendorId:"), this);
    autoEmailEdit = addEdit(grid, row++, QStringLiteral("Auto email:"), this);
    autoTextEdit = addEdit(grid, row++, QStringLiteral("Auto text:"), this);
    expiryLabel = new QLabel(this);
    // The button is reached through the expiryButton member and placed beside Update.
    makeExpiryButton();
    updateButton = plainButton(QStringLiteral("Update"), this);
    grid->addWidget(expiryLabel, row, 0, 1, 2);
    auto* expiryButtons = new QHBoxLayout;
    expiryButtons->addWidget(expiryButton);
    expiryButtons->addWidget(updateButton);
    grid->addLayout(expiryButtons, row++, 2);
    finishLayout(grid, 460, 700);

    for (QLineEdit* e : {passwordEdit, vendorIdEdit, command1Edit, baseUrlEdit, autoEmailEdit, autoTextEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { redraw(); });
    connect(qualityCombo, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    connect(updateButton, &QPushButton::clicked, this, &CQRSecureCodeDlg::bumpExpiry);
}

// This fillControls does not repaint or set the expiry label, so both are done here once the
// controls are filled.
void CQRSecureCodeDlg::afterOpening() {
    storeControls();
    redraw();
}

void CQRSecureCodeDlg::afterExpiryChosen() { redraw(); }

// filling_ keeps storeControls and redraw idle while the fields are written one by one.
void CQRSecureCodeDlg::fillControls() {
    filling_ = true;
    qualityCombo->setCurrentIndex(std::clamp(settings.quality, 0, 3));
    passwordEdit->setText(settings.password);
    command1Edit->setText(settings.command1);
    baseUrlEdit->setText(settings.baseUrl);
    vendorIdEdit->setText(settings.vendorId);
    autoEmailEdit->setText(settings.autoEmail);
    autoTextEdit->setText(settings.autoText);
    filling_ = false;
}

void CQRSecureCodeDlg::storeControls() {
    if (filling_ || !opened_) return;  // before the dialog opens the members are the truth
    settings.quality = qualityCombo->currentIndex();
    settings.password = passwordEdit->text();
    settings.command1 = command1Edit->text();
    settings.baseUrl = baseUrlEdit->text();
    settings.vendorId = vendorIdEdit->text();
    settings.autoEmail = autoEmailEdit->text();
    settings.autoText = autoTextEdit->text();
}

// Stores the controls, then refreshes the expiry label and the code.
void CQRSecureCodeDlg::redraw() {
    if (filling_) return;
    storeControls();
    expiryLabel->setText(QStringLiteral("Expiry: ") + FormatExpiryTime(settings.expiryTime));
    codeView->update();
}

QString CQRSecureCodeDlg::BuildSecureURL() { return codeText(); }

void CQRSecureCodeDlg::bumpExpiry() {
    // Moves the expiry one second later; the redraw then rebuilds the label and code from the new
    // time.
    settings.expiryTime += 1;
    redraw();
}

}  // namespace tamsel::editor
