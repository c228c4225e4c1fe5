// editor_screenshots OUTDIR: renders every page of the "Photo Didav Settings" sheet and every
// settings dialog offscreen into OUTDIR as PNG files (for review and the README). Exits non-zero
// when an image cannot be made or written. scripts/screenshots runs it; the tests run it too.
//
// Pages appear here by themselves once they are registered (RegisterSettingsPages); a dialog
// is one line in kDialogs below.
#include "editor/app/SettingsPropertySheet.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/pages/EmailSettingsDialog.h"
#include "editor/pages/EmailTemplateDialog.h"
#include "editor/pages/TextMsgSettingsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QTabWidget>

#include <cstdio>
#include <functional>
#include <memory>

using namespace tamsel;

namespace {

struct DialogShot {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

template <class D, class Setup>
std::function<std::unique_ptr<QWidget>()> dialog(Setup setup) {
    return [setup] {
        auto d = std::make_unique<D>(nullptr);
        setup(*d);
        return std::unique_ptr<QWidget>(std::move(d));
    };
}

const CPhotoboothSettings& sampleSettings() {
    static const CPhotoboothSettings s = [] {
        CPhotoboothSettings settings;
        settings.settingsPath = QStringLiteral("/home/booth/Documents/Tamsel Didav for iPad/events/Party/landscape/settings.xml");
        return settings;
    }();
    return s;
}

const DialogShot kDialogs[] = {
    {"dialog-email-settings",
     dialog<CEmailSettingsDialog>([](CEmailSettingsDialog& d) {
         d.title = QStringLiteral("Email Settings for Photos");
         d.subject = sampleSettings().emailSubjectPhotos;
         d.message = sampleSettings().emailMsgHtmlPhotos;
     })},
    {"dialog-photo-email-attachments", dialog<CPhotoAttachmentsDialog>([](CPhotoAttachmentsDialog& d) {
         d.layoutAttach = true;
         d.mediaAttach = true;
         d.mp4AttachmentType = 2;
     })},
    {"dialog-burst-email-attachments", dialog<CBurstGifAttachmentsDialog>([](CBurstGifAttachmentsDialog& d) {
         d.videoMode = true;
     })},
    {"dialog-text-message", dialog<CTextMsgSettingsDialog>([](CTextMsgSettingsDialog& d) {
         d.title = QStringLiteral("Text Settings for Photos and GIFs");
         d.text = sampleSettings().simpleTextMsg;
     })},
    {"dialog-email-template",
     [] { return std::unique_ptr<QWidget>(std::make_unique<CEmailTemplateDialog>(nullptr, sampleSettings())); }},
};

QString slug(const QString& title) {
    return title.toLower().replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
}

// True when the image holds more than one colour (something was drawn).
bool drawn(const QImage& image) {
    if (image.isNull()) return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return true;
    return false;
}

bool save(QWidget& w, const QString& path) {
    QCoreApplication::processEvents();  // pending layout changes (controls shown or hidden)
    if (!w.testAttribute(Qt::WA_Resized)) w.adjustSize();
    const QImage image = w.grab().toImage();
    if (!drawn(image) || !image.save(path)) {
        std::fprintf(stderr, "cannot render %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: editor_screenshots OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    RegisterSettingsPages();

    // Every page on the sheet, as the user sees it.
    for (const bool advancedSharing : {false, true}) {
        CPhotoboothSettings working = sampleSettings();
        working.advancedSharingSettings = advancedSharing;
        CMyPropertySheet sheet(QStringLiteral("Photo Didav Settings (landscape)"), nullptr, QString());
        sheet.AddRegisteredSettingsPages(&working);
        sheet.show();
        for (int i = 0; i < sheet.tabs()->count(); ++i) {
            const QString title = sheet.tabs()->tabText(i);
            if (advancedSharing && title != QLatin1String("Share")) continue;
            sheet.tabs()->setCurrentIndex(i);
            const QString name = QStringLiteral("page-") + slug(title) + (advancedSharing ? "-advanced" : "");
            ok = save(sheet, out + '/' + name + QStringLiteral(".png")) && ok;
        }
    }
    for (const DialogShot& shot : kDialogs) {
        std::unique_ptr<QWidget> w = shot.make();
        w->show();
        ok = save(*w, out + '/' + QString::fromLatin1(shot.name) + QStringLiteral(".png")) && ok;
    }
    return ok ? 0 : 1;
}
