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

#include "editor/sync/QRPayloads.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace tamsel::editor {

// A time (seconds since 1970) in the long local date and time form, e.g.
// "Tuesday, March 14, 2028 12:41:29 PM".
QString FormatExpiryTime(std::int64_t secondsSince1970);

// The path with ".png" appended unless its last four characters are ".png" in any case.
QString EnsurePngExtension(const QString& path);

// Renders text and saves it as PNG at path (".png" appended as above), showing "QR code saved
// as:\n" + path or "Error saving QR code as:\n" + path (caption "Tamsel Didav Event Editor").
// When the text cannot be encoded nothing is saved or shown. Returns the path written, or "".
QString SaveQRCodeWithMessages(QWidget* parent, const QString& text, int quality, const QString& overlay,
                               const QString& path);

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

    QDateEdit* dateEdit = nullptr;    // 1176
    QTimeEdit* timeEdit = nullptr;    // 1155
    QPushButton* plusDay = nullptr;   // 1016 "Now + 1 day"
    QPushButton* plusTwoDays = nullptr;  // 1017 "Now + 2 days"
    QPushButton* plusWeek = nullptr;  // 1018 "Now + 1 week"

    void accept() override;

protected:
    void showEvent(QShowEvent*) override;

private:
    void showTime(std::int64_t t);
};

// "Admin QR Code Generator".
class CQRCodeDlg : public QDialog {
public:
    explicit CQRCodeDlg(QWidget* parent = nullptr);
    AdminQRSettings settings;  // set before exec(); read after Accepted

    // The URL of the code from the current controls (stores them first).
    QString BuildQRCodeURL();
    void fillControls();
    void storeControls();
    void updateControls();  // visibility and texts that follow the sync method and expiry
    void saveAsPng();
    void chooseOverlay();
    void chooseExpiry();

    // Test seams: the file and expiry choices (defaults: file dialogs, CQRExpiryDialog).
    std::function<QString()> chooseSavePath;
    std::function<QString()> chooseOverlayPath;
    std::function<bool(std::int64_t&)> runExpiryDialog;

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
    QPushButton* expiryButton = nullptr;    // 1060 "Date/time..."
    QPushButton* saveButton = nullptr;      // 1008 "Save as PNG..."
    QRCodeView* codeView = nullptr;

    void accept() override;

protected:
    void showEvent(QShowEvent*) override;

private:
    bool opened_ = false;
    bool filling_ = false;
};

// "Secure Single Use QR Code Generator".
class CQRSecureCodeDlg : public QDialog {
public:
    explicit CQRSecureCodeDlg(QWidget* parent = nullptr);
    SecureQRSettings settings;  // set before exec(); read after Accepted

    QString BuildSecureURL();
    void fillControls();
    void storeControls();
    void saveAsPng();
    void chooseExpiry();
    void bumpExpiry();  // "Update": one second later, so the next code differs

    std::function<QString()> chooseSavePath;
    std::function<bool(std::int64_t&)> runExpiryDialog;

    QComboBox* qualityCombo = nullptr;   // 1169
    QLineEdit* passwordEdit = nullptr;   // 1004
    QLineEdit* command1Edit = nullptr;   // 1108
    QLineEdit* baseUrlEdit = nullptr;    // 1182
    QLineEdit* vendorIdEdit = nullptr;   // 1006
    QLineEdit* autoEmailEdit = nullptr;  // 1184
    QLineEdit* autoTextEdit = nullptr;   // 1185
    QLabel* expiryLabel = nullptr;       // 1183
    QPushButton* expiryButton = nullptr;  // 1060 "Date/time..."
    QPushButton* updateButton = nullptr;  // 1016 "Update"
    QPushButton* saveButton = nullptr;    // 1008 "Save as PNG..."
    QRCodeView* codeView = nullptr;

    void accept() override;

protected:
    void showEvent(QShowEvent*) override;

private:
    void redraw();
    bool opened_ = false;
    bool filling_ = false;
};

}  // namespace tamsel::editor
