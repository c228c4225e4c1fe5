// The admin QR code generator (CQRCodeDlg), the secure single-use QR code generator
// (CQRSecureCodeDlg) and the expiry date/time dialog both use (CQRExpiryDialog).
//
// How the main window uses them:
// - File > "QR Code Generator...": `CQRCodeDlg dlg(this); dlg.settings = {QRcodeUsername,
//   QRcodeQuality, QRcodeOverlay, QRcodeBaseUrl, DecryptString(QRcodePassword), QRcodeSyncUrl,
//   QRcodeVendorId, QRcodeSyncMethod, DecryptString(QRcodePostPassword), QRcodeAutoRun,
//   QRcodeExpiry, QRcodeExpiryTime};` and on `dlg.exec() == QDialog::Accepted` take every field
//   of dlg.settings back (the two passwords through EncryptString). Cancel changes nothing.
// - File > "Secure single use QR code...": the same with CQRSecureCodeDlg and SecureQRSettings
//   (SecureQRcodeQuality, DecryptString(SecureQRcodePassword), SecureQRcodeC1,
//   SecureQRcodeBaseUrl, SecureQRcodeVendorId, SecureQRcodeAutoEmail, SecureQRcodeAutoText,
//   SecureQRcodeExpiryTime).
// The payloads are built by QRPayloads.h and drawn by RenderQRCodeBitmap; these classes only
// move values between the controls and the settings.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/sync/QRPayloads.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace tamsel::editor {

// A time (seconds since 1970) in the long local date and time form, e.g.
// "Tuesday, March 14, 2028 12:41:29 PM".
QString FormatExpiryTime(std::int64_t secondsSince1970);

// The path with ".png" appended unless its last four characters are ".png" in any case.
QString EnsurePngExtension(const QString& path);

// The characters the operator typed that a generator's code carries: the settings that go into
// it as typed, before the code wraps them in names, quotes, encryption and URL encoding (which
// make the code's text two or more times as long). The admin code carries the base URL, the
// user and password when both are set, the sync address (with the POST password when it goes
// in) and the vendor id; the secure code its base URL, command, vendor id, auto email and auto
// text (its password only enters a hash of fixed length).
qsizetype TypedLength(const AdminQRSettings& s);
qsizetype TypedLength(const SecureQRSettings& s);

// The text for a code too long to encode, in the command line's words, with the characters the
// operator typed (TypedLength): "Error: the QR code text is too long to encode (N characters)".
QString TooLongToEncodeText(qsizetype typedLength);

// Saves the rendered code as PNG at path (".png" appended as above), showing "QR code saved
// as:\n" + path or "Error saving QR code as:\n" + path (caption "Tamsel Didav Event Editor").
// Returns the path written, or "".
QString SaveQRCodeWithMessages(QWidget* parent, const QImage& image, const QString& path);

// Draws a 500 x 500 QR image scaled into the largest square that fits, at the top left with
// the widget's margin; nothing when the source gives a null image.
class QRCodeView : public QWidget {
public:
    explicit QRCodeView(QWidget* parent = nullptr);
    std::function<QImage()> source;
    // The image of the last paint (tests).
    const QImage& lastImage() const { return last_; }
    QRect square() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage last_;
};

// "Admin QR Code Expiry Date/Time": date and time pickers and three shortcuts.
class CQRExpiryDialog : public QDialog {
public:
    explicit CQRExpiryDialog(QWidget* parent = nullptr);
    // Set before exec(); read after Accepted.
    std::int64_t expiryTime = 0;

    QDateEdit* dateEdit = nullptr;       // 1176
    QTimeEdit* timeEdit = nullptr;       // 1155
    QPushButton* plusDay = nullptr;      // 1016 "Now + 1 day"
    QPushButton* plusTwoDays = nullptr;  // 1017 "Now + 2 days"
    QPushButton* plusWeek = nullptr;     // 1018 "Now + 1 week"

    void accept() override;

protected:
    void showEvent(QShowEvent*) override;

private:
    void showTime(std::int64_t t);
};

// What both generators share: the code at the top, drawn from the settings as the controls
// stand once the dialog is open; "Save as PNG..." with OK and Cancel at the bottom; the expiry
// choice; and the settings, which are the truth until the dialog opens (an expiry already past
// then becomes a day from now). OK stores the controls into the settings.
template <class Settings>
class QRGeneratorDialog : public QDialog {
public:
    Settings settings;  // set before exec(); read after Accepted

    virtual void fillControls() = 0;
    virtual void storeControls() = 0;  // nothing before the dialog opens or while it fills
    void saveAsPng();
    void chooseExpiry();

    // Test seams: the file and expiry choices (defaults: a file dialog, CQRExpiryDialog).
    std::function<QString()> chooseSavePath;
    std::function<bool(std::int64_t&)> runExpiryDialog;

    QPushButton* expiryButton = nullptr;  // 1060 "Date/time..."
    QPushButton* saveButton = nullptr;    // 1008 "Save as PNG..."
    QRCodeView* codeView = nullptr;
    // The line under the code: why there is none (the text is too long to encode), else empty.
    QLabel* codeProblemLabel = nullptr;

    void accept() override;

protected:
    QRGeneratorDialog(QWidget* parent, const QString& title);
    // The code's text from the current controls (stores them first).
    QString codeText();
    // "Date/time...", which runs the expiry choice (made where the subclass places it).
    QPushButton* makeExpiryButton();
    // The controls' grid under the code, the bottom row and the first size.
    void finishLayout(QGridLayout* grid, int width, int height);
    void showEvent(QShowEvent*) override;
    // What follows the controls being filled as the dialog opens, and a new expiry.
    virtual void afterOpening() = 0;
    virtual void afterExpiryChosen() = 0;

    bool opened_ = false;
    bool filling_ = false;

private:
    QVBoxLayout* layout_ = nullptr;
};

extern template class QRGeneratorDialog<AdminQRSettings>;
extern template class QRGeneratorDialog<SecureQRSettings>;

// "Admin QR Code Generator".
class CQRCodeDlg : public QRGeneratorDialog<AdminQRSettings> {
public:
    explicit CQRCodeDlg(QWidget* parent = nullptr);

    // The URL of the code from the current controls (stores them first).
    QString BuildQRCodeURL();
    void fillControls() override;
    void storeControls() override;
    void updateControls();  // visibility and texts that follow the sync method and expiry
    void chooseOverlay();

    // Test seam: the overlay choice (default: a file dialog).
    std::function<QString()> chooseOverlayPath;

    QLineEdit* usernameEdit = nullptr;      // 1106
    QComboBox* qualityCombo = nullptr;      // 1169
    QLineEdit* overlayEdit = nullptr;       // 1175
    QPushButton* overlayButton = nullptr;   // 1016 "..."
    QLabel* baseUrlLabel = nullptr;         // 1171
    QLineEdit* baseUrlEdit = nullptr;       // 1107
    QLineEdit* passwordEdit = nullptr;      // 1004
    QLabel* syncUrlLabel = nullptr;         // 1173
    QLineEdit* syncUrlEdit = nullptr;       // 1005
    QLineEdit* vendorIdEdit = nullptr;      // 1006
    QComboBox* syncMethodCombo = nullptr;   // 1172
    QLabel* postPasswordLabel = nullptr;    // 1174
    QLineEdit* postPasswordEdit = nullptr;  // 1007
    QCheckBox* autoRunCheck = nullptr;      // 1108
    QCheckBox* expiryCheck = nullptr;       // 1167

protected:
    void afterOpening() override;
    void afterExpiryChosen() override;
};

// "Secure Single Use QR Code Generator".
class CQRSecureCodeDlg : public QRGeneratorDialog<SecureQRSettings> {
public:
    explicit CQRSecureCodeDlg(QWidget* parent = nullptr);

    QString BuildSecureURL();
    void fillControls() override;
    void storeControls() override;
    void bumpExpiry();  // "Update": one second later, so the next code differs

    QComboBox* qualityCombo = nullptr;    // 1169
    QLineEdit* passwordEdit = nullptr;    // 1004
    QLineEdit* command1Edit = nullptr;    // 1108
    QLineEdit* baseUrlEdit = nullptr;     // 1182
    QLineEdit* vendorIdEdit = nullptr;    // 1006
    QLineEdit* autoEmailEdit = nullptr;   // 1184
    QLineEdit* autoTextEdit = nullptr;    // 1185
    QLabel* expiryLabel = nullptr;        // 1183
    QPushButton* updateButton = nullptr;  // 1016 "Update"

protected:
    void afterOpening() override;
    void afterExpiryChosen() override;

private:
    void redraw();
};

}  // namespace tamsel::editor
