// editor_screenshots OUTDIR: renders every page of the "Photo Didav Settings" sheet and every
// settings dialog offscreen into OUTDIR as PNG files (for review and the README). Exits non-zero
// when an image cannot be made or written. scripts/screenshots runs it; the tests run it too.
//
// Pages appear here by themselves once they are registered (RegisterSettingsPages); a dialog
// is one line in kDialogs below.
#include "editor/app/SettingsPropertySheet.h"
#include "editor/layout/AnimationDialogs.h"
#include "editor/layout/CaptionDialogs.h"
#include "editor/layout/GifLayoutDialog.h"
#include "editor/layout/PhotoDialogs.h"
#include "editor/layout/PrintLayoutDialog.h"
#include "editor/layout/SlideshowCustomDialog.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/pages/BluetoothDialog.h"
#include "editor/pages/EmailSettingsDialog.h"
#include "editor/pages/EmailTemplateDialog.h"
#include "editor/pages/PowerSavingDialogs.h"
#include "editor/pages/PropEditorDialog.h"
#include "editor/pages/QRProcessingDialogs.h"
#include "editor/pages/RemoveBgDialog.h"
#include "editor/pages/TextMsgSettingsDialog.h"
#include "editor/pages/VideoEditListDialog.h"
#include "editor/pages/VideoSettingsDialog.h"
#include "editor/touchscreen/AddSurveyDialog.h"
#include "editor/touchscreen/TouchscreenDialog.h"
#include "editor/touchscreen/TouchscreenItemDialogs.h"
#include "editor/touchscreencore/KeyboardActions.h"
#include "editor/touchscreencore/SurveyGenerator.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <memory>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// name is the base of the PNG file name; make builds a fresh widget on each call and hands
// ownership to the caller.
struct DialogShot {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// Builds D with no parent, lets setup fill its public members, and returns it as a QWidget; unlike
// onSettings, it calls no OnInitDialog.
template <class D, class Setup>
std::function<std::unique_ptr<QWidget>()> dialog(Setup setup) {
    return [setup] {
        auto d = std::make_unique<D>(nullptr);
        setup(*d);
        // Converting to unique_ptr<QWidget> is sound because QWidget has a virtual destructor, so
        // the full dialog is destroyed.
        return std::unique_ptr<QWidget>(std::move(d));
    };
}

const CPhotoboothSettings& sampleSettings() {
    // Built once on first use and shared read-only; only settingsPath differs from a
    // default-constructed object.
    static const CPhotoboothSettings s = [] {
        CPhotoboothSettings settings;
        settings.settingsPath =
            QStringLiteral("/home/booth/Documents/Tamsel Didav for iPad/events/Party/landscape/settings.xml");
        return settings;
    }();
    return s;
}

// A print layout with photo slots (one turned and one selected), a caption and a QR code.
const CPhotoboothSettings& sampleLayout() {
    static const CPhotoboothSettings s = [] {
        // Starts from sampleSettings, so the layout shares its settingsPath.
        CPhotoboothSettings settings = sampleSettings();
        for (int i = 0; i < 4; ++i) {
            CPhoto p;
            p.number = i;
            // The four slots sit at x 300, 700, 1100 and 1500, each 360 wide, so there is a
            // 40-pixel gap between them; only slot 3 is turned, by 8.
            p.x = 300 + 400 * i, p.y = 500, p.w = 360, p.h = 480, p.angle = i == 3 ? 8 : 0;
            settings.print_layout.append(p);
        }
        CCaption c;
        c.text = QStringLiteral("Anna & Ben, June 2026");
        c.x = 900, c.y = 950, c.pointSize = 48, c.alignment = QStringLiteral("center");
        settings.print_captions = {c};
        CQRCode q;
        q.x = 1650, q.y = 1050, q.w = q.h = 200;
        settings.print_QR_codes = {q};
        settings.printCropWhenSharing = true;
        CGifCaption g;
        g.text = QStringLiteral("Summer party");
        g.x = 40, g.y = 20, g.pointSize = 30, g.red = 1;
        settings.gifCaptions = {g};
        settings.gifFramesToCapture = 4;
        CAnimationLayer text;
        text.photo = 0;
        text.text = QStringLiteral("Date: {date}");
        CAnimationInstruction fade;
        // The fade starts fully transparent.
        fade.opacity = true, fade.startOpacity = 0;
        CAnimationLayer photo;
        photo.animations = {fade};
        // The photo layer comes first and the text layer second; the animation layer dialogs below
        // open index 0 and index 1, and the edit-animation dialog reads layers[0].animations[0].
        settings.slideshowCustomLayout.layers = {photo, text};
        return settings;
    }();
    return s;
}

template <class W>
std::unique_ptr<QWidget> sized(std::unique_ptr<W> w, int width, int height) {
    // Clears any maximized or full-screen state so the resize takes effect; save then skips
    // adjustSize because WA_Resized is set.
    w->setWindowState(Qt::WindowNoState);
    w->resize(width, height);
    return w;
}

// A profile folder for the touchscreen editor: a ready screen with its overlay, the e-mail
// keyboard with a few controls and a generated survey screen.
const CPhotoboothSettings& touchscreenProfile() {
    // Static so that the files stay on disk for every touchscreen editor built later; the folder
    // is removed at program exit.
    static QTemporaryDir dir;
    // Runs once; dir is initialized first because control passes its declaration first.
    static const CPhotoboothSettings s = [] {
        CPhotoboothSettings settings;
        const QString folder = dir.path();
        settings.settingsPath = folder + QStringLiteral("/settings.xml");
        settings.landscape = true;
        settings.evfRect = CGRect(20, 10, 60, 55);
        QImage ready(2048, 1536, QImage::Format_RGB32);
        QPainter p(&ready);
        QLinearGradient sky(0, 0, 0, 1536);
        sky.setColorAt(0, QColor(40, 70, 140));
        sky.setColorAt(1, QColor(220, 120, 60));
        p.fillRect(ready.rect(), sky);
        p.end();
        ready.save(folder + QStringLiteral("/ready.jpg"));
        QImage overlay(2048, 1536, QImage::Format_ARGB32);
        overlay.fill(Qt::transparent);
        // The same painter is started again on the overlay after end released the ready image.
        p.begin(&overlay);
        p.setPen(Qt::white);
        QFont big(QStringLiteral("Arial"));
        big.setPixelSize(140);
        p.setFont(big);
        p.drawText(QRect(0, 1150, 2048, 300), Qt::AlignCenter, QStringLiteral("Touch to start"));
        p.end();
        overlay.save(folder + QStringLiteral("/ready_overlay.png"));
        QImage keyboard(2048, 1536, QImage::Format_ARGB32);
        // The keyboard screen is a light, mostly transparent image, so the controls drawn over it
        // stand out.
        keyboard.fill(QColor(250, 250, 250, 60));
        keyboard.save(folder + QStringLiteral("/keyboard_email_lowercase.png"));
        SurveyInputs survey;
        // The generated survey lands in this folder; one of its screens is opened by the survey
        // shot in kDialogs.
        survey.screenFolder = folder + QLatin1Char('/');
        survey.textKind = QStringLiteral("normal");
        survey.textCaption = QStringLiteral("Your name");
        survey.addCheckbox = true;
        survey.checkboxCaption = QStringLiteral("Send me offers");
        survey.addRadio = true;
        survey.radioCaptions = {QStringLiteral("Bride"), QStringLiteral("Groom"), QStringLiteral("Both")};
        GenerateSurvey(survey);
        const QString screen = QStringLiteral("keyboard_email_lowercase.png");
        // Three areas on the screen the editor opens on.
        settings.touch_screen_settings = {
            {CGRect(30, 70, 40, 20), QStringLiteral("stillsStart")},
            {CGRect(2, 2, 10, 8), QStringLiteral("menu1Open")},
            {CGRect(88, 2, 10, 8), QStringLiteral("exit")},
        };
        QList<CTouchscreenAction> controls = {
            {CGRect(5, 20, 90, 10),
             MakeTextInputAction(screen, 6, 0x202020, QStringLiteral("email"), QString(), 1, QString(), 0, true)},
            {CGRect(5, 40, 30, 6), MakeCheckboxAction(screen, false, QStringLiteral("0"), QStringLiteral("news"))},
        };
        const QString keys = QStringLiteral("qwertyuiop");
        for (int i = 0; i < keys.size(); ++i)
            controls.append(
                {CGRect(1 + 9.8 * i, 60, 9, 12), MakeKeyAction(screen, keys.mid(i, 1), keys.mid(i, 1).toUpper())});
        // The keyboard controls are appended after the three start-screen areas.
        settings.touch_screen_settings += controls;
        return settings;
    }();
    return s;
}

// The touchscreen editor on the sample profile showing a screen (empty: the one it opens on)
// with one area selected.
std::unique_ptr<QWidget> touchscreenEditorOn(const QString& screen, int selected) {
    // Every touchscreen shot shares this one copy; dialogs get a pointer to it, so it must outlive
    // them, and any change one dialog makes is seen by the next.
    static CPhotoboothSettings settings = touchscreenProfile();
    auto d = std::make_unique<CTouchscreenDialog>(nullptr, &settings);
    d->OnInitDialog();
    d->setWindowState(Qt::WindowNoState);
    d->resize(1400, 860);
    // The dialog is shown and one round of events is processed so the 1400x860 layout is in place
    // before canvasResized reads the canvas.
    d->show();
    QCoreApplication::processEvents();
    d->canvasResized();
    // indexOf gives -1 for a missing screen, and setCurrentRow(-1) leaves no row current.
    if (!screen.isEmpty()) d->screenList()->setCurrentRow(int(d->document().screens.indexOf(screen)));
    const auto& areas = d->document().areas();
    int allowed = 0;
    for (int i = 0; i < areas.size(); ++i) {
        // selected counts only areas that IsAllowed accepts. Areas that are not allowed are
        // skipped before the counter moves, so if area 0 is not allowed and areas 1 to 3 are, a
        // selected of 1 picks index 2.
        if (!d->document().IsAllowed(areas[i].action) || allowed++ != selected) continue;
        d->canvas().selected = i;
        break;
    }
    // Redraws the canvas so the selection appears in the grab.
    d->DrawCanvas();
    return d;
}

// A dialog built on a copy of the sample settings (kept alive with the dialog).
template <class D>
std::function<std::unique_ptr<QWidget>()> onSettings(std::function<void(CPhotoboothSettings&)> change = {},
                                                     std::function<void(D&)> setup = {}) {
    return [change, setup] {
        // Static so each settings copy lives for the whole program, since every dialog keeps a
        // pointer to its copy.
        static std::vector<std::unique_ptr<CPhotoboothSettings>> kept;
        kept.push_back(std::make_unique<CPhotoboothSettings>(sampleSettings()));
        if (change) change(*kept.back());
        auto d = std::make_unique<D>(nullptr, kept.back().get());
        // OnInitDialog runs before setup so the setup can act on built controls, such as the state
        // list row picked for the Bluetooth dialog.
        d->OnInitDialog();
        if (setup) setup(*d);
        return std::unique_ptr<QWidget>(std::move(d));
    };
}

// A profile folder with two props (a mirrored pair) drawn here.
QString samplePropFolder() {
    // Static folder, like the touchscreen profile, so the props remain on disk while the prop
    // editor reads them.
    static QTemporaryDir dir;
    // The lambda draws both props only once; made is kept only to run it and is otherwise unused.
    static const bool made = [] {
        QImage hat(400, 300, QImage::Format_ARGB32);
        hat.fill(Qt::transparent);
        QPainter p(&hat);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(30, 30, 30));
        p.drawRect(110, 20, 180, 200);
        p.drawEllipse(QRect(20, 190, 360, 60));
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(110, 170, 180, 30);
        p.end();
        hat.save(dir.filePath(QStringLiteral("prop2Normal_{w45%h5%}.png")));
        // The horizontally mirrored hat is saved under the Reversed name, which makes the pair.
        hat.mirrored(true, false).save(dir.filePath(QStringLiteral("prop2ReversedNormal_{w45%h5%}.png")));
        QImage glasses(500, 160, QImage::Format_ARGB32);
        glasses.fill(Qt::transparent);
        QPainter g(&glasses);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(20, 20, 20), 14));
        g.setBrush(QColor(40, 40, 120, 140));
        g.drawEllipse(QRect(20, 20, 180, 120));
        g.drawEllipse(QRect(300, 20, 180, 120));
        g.drawLine(200, 70, 300, 70);
        g.end();
        glasses.save(dir.filePath(QStringLiteral("prop1Glasses_{w60%h50%}.png")));
        return true;
    }();
    (void)made;
    return dir.path();
}

// Each entry builds its widget only when main reaches it, so the static sample data above is
// created on first use.
const DialogShot kDialogs[] = {
    {"dialog-print-layout",
     [] {
         auto d = std::make_unique<PrintLayoutDialog>(nullptr, sampleLayout());
         d->editor().Photos().add(1);
         return sized(std::move(d), 1400, 800);
     }},
    {"dialog-gif-layout",
     [] { return sized(std::make_unique<GifLayoutDialog>(nullptr, sampleLayout(), GifLayoutMode::Burst), 1300, 720); }},
    {"dialog-edit-caption",
     [] {
         return std::unique_ptr<QWidget>(std::make_unique<CEditCaptionDlg>(nullptr, sampleLayout().print_captions[0]));
     }},
    {"dialog-edit-gif-caption",
     [] {
         return std::unique_ptr<QWidget>(std::make_unique<CEditGifCaptionDlg>(nullptr, sampleLayout().gifCaptions[0]));
     }},
    {"dialog-photo-position-effects",
     [] {
         return std::unique_ptr<QWidget>(
             std::make_unique<CPhotoPosEffectsDialog>(nullptr, sampleLayout().print_layout[0]));
     }},
    {"dialog-photo-crop", [] { return std::unique_ptr<QWidget>(std::make_unique<CPhotoCropDlg>(nullptr, CPhoto())); }},
    {"dialog-sharing-crop",
     [] {
         return std::unique_ptr<QWidget>(
             std::make_unique<CSharingCropDialog>(nullptr, CGRect(50, 50, 1700, 1100), 1800, 1200));
     }},
    {"dialog-edit-qr-code",
     [] {
         return std::unique_ptr<QWidget>(
             std::make_unique<CEditQRCodeDialog>(nullptr, sampleLayout().print_QR_codes[0]));
     }},
    {"dialog-slideshow-custom-settings",
     [] {
         return std::unique_ptr<QWidget>(std::make_unique<CSlideshowCustomSettingsDialog>(nullptr, sampleLayout()));
     }},
    {"dialog-photo-animation-layer",
     [] { return std::unique_ptr<QWidget>(std::make_unique<CPhotoAnimationLayerDialog>(nullptr, sampleLayout(), 0)); }},
    {"dialog-text-animation-layer",
     [] { return std::unique_ptr<QWidget>(std::make_unique<CTextAnimationLayerDialog>(nullptr, sampleLayout(), 1)); }},
    {"dialog-edit-animation",
     [] {
         return std::unique_ptr<QWidget>(std::make_unique<CEditAnimationDialog>(
             nullptr, sampleLayout().slideshowCustomLayout.layers[0].animations[0]));
     }},
    {"dialog-email-settings", dialog<CEmailSettingsDialog>([](CEmailSettingsDialog& d) {
         d.title = QStringLiteral("Email Settings for Photos");
         d.subject = sampleSettings().emailSubjectPhotos;
         d.message = sampleSettings().emailMsgHtmlPhotos;
     })},
    {"dialog-photo-email-attachments", dialog<CPhotoAttachmentsDialog>([](CPhotoAttachmentsDialog& d) {
         d.layoutAttach = true;
         d.mediaAttach = true;
         d.mp4AttachmentType = 2;
     })},
    {"dialog-burst-email-attachments",
     dialog<CBurstGifAttachmentsDialog>([](CBurstGifAttachmentsDialog& d) { d.videoMode = true; })},
    {"dialog-text-message", dialog<CTextMsgSettingsDialog>([](CTextMsgSettingsDialog& d) {
         d.title = QStringLiteral("Text Settings for Photos and GIFs");
         d.text = sampleSettings().simpleTextMsg;
     })},
    {"dialog-email-template",
     [] { return std::unique_ptr<QWidget>(std::make_unique<CEmailTemplateDialog>(nullptr, sampleSettings())); }},
    {"dialog-touchscreen-editor", [] { return touchscreenEditorOn(QString(), 0); }},
    {"dialog-touchscreen-editor-keyboard",
     [] { return touchscreenEditorOn(QStringLiteral("keyboard_email_lowercase.png"), 1); }},
    {"dialog-touchscreen-editor-survey",
     [] { return touchscreenEditorOn(QStringLiteral("survey1_keyboard_lowercase.png"), 2); }},
    {"dialog-touchscreen-add-action", dialog<CAddTouchscreenActionDialog>([](CAddTouchscreenActionDialog& d) {
         d.items = {QStringLiteral("Reprint photos from last session (reprint)"),
                    QStringLiteral("Repeat last QR code (qrRepeat)")};
     })},
    {"dialog-touchscreen-edit-action", dialog<CEditTouchscreenActionDialog>([](CEditTouchscreenActionDialog& d) {
         d.items = {QStringLiteral("Reprint photos from last session (reprint)")};
         d.action = QStringLiteral("reprint");
         d.rect = CGRect(5, 80, 15, 12);
     })},
    {"dialog-touchscreen-key",
     dialog<CKeyboardActionDialog>([](CKeyboardActionDialog& d) { d.rect = CGRect(1, 2, 6, 8); })},
    {"dialog-touchscreen-text-input",
     dialog<CAddTextInputDialog>([](CAddTextInputDialog& d) { d.rect = CGRect(5, 40, 90, 8); })},
    {"dialog-touchscreen-checkbox",
     dialog<CAddChechboxDialog>([](CAddChechboxDialog& d) { d.rect = CGRect(5, 5, 20, 5); })},
    {"dialog-touchscreen-radio-button",
     dialog<CAddRadioBtnDialog>([](CAddRadioBtnDialog& d) { d.rect = CGRect(5, 5, 20, 5); })},
    {"dialog-touchscreen-keyboard-timeout", dialog<CKeyboardTimeoutDlg>([](CKeyboardTimeoutDlg& d) {
         d.label = QStringLiteral("Timeout for keyboard_email");
     })},
    {"dialog-add-survey",
     [] { return std::unique_ptr<QWidget>(std::make_unique<CAddSurveyDialog>(nullptr, sampleSettings())); }},
    {"dialog-bluetooth-commands", onSettings<CBluetoothDialog>(
                                      [](CPhotoboothSettings& s) {
                                          s.bluetooth_commands = {{"Startup", "LIGHTS ON"},
                                                                  {"stillsCountdown", "FLASH 3"},
                                                                  {"standby", "LIGHTS DIM"}};
                                      },
                                      [](CBluetoothDialog& d) { d.stateList()->setCurrentRow(7); })},
    {"dialog-power-saving", onSettings<CPowerSavingDialog>([](CPhotoboothSettings& s) {
         s.powerSavingEnabled = true;
         s.powerSavingAdjustScreenBrightness = true;
     })},
    {"dialog-payment-timeouts", onSettings<CPaymentTimeoutsDialog>()},
    {"dialog-processed-photo",
     onSettings<CProcessedPhotoSettingsDialog>([](CPhotoboothSettings& s) { s.saveProcessedPhotos = true; })},
    {"dialog-remove-background", onSettings<CRemoveBgDialog>([](CPhotoboothSettings& s) {
         s.removeBgBackgroundTransparent = false;
         s.removeBgBackgroundColorWash = true;
         s.removeBgBackgroundColor = {0.2, 0.5, 0.9, 0.4};
         s.removeBgAddHalo = true;
     })},
    {"dialog-qr-code-processing", onSettings<CQRProcessingSettingsDialog>([](CPhotoboothSettings& s) {
         CQRProcessingSettings rules;
         rules.enable = true;
         // Entry 0 keeps its default values; entries 1 and 2 get a type and a pattern.
         rules.entries = {CQRRegexEntry(), CQRRegexEntry(), CQRRegexEntry()};
         rules.entries[1].type = qrp_email;
         rules.entries[1].regex = QStringLiteral("mailto:(.*)");
         rules.entries[2].type = qrp_c1;
         rules.entries[2].regex = QStringLiteral("CMD:(\\w+)");
         // The settings hold the rules in their written form, which the dialog reads back when it
         // opens.
         s.qrProcessing = WriteQRProcessingSettings(rules);
     })},
    {"dialog-qr-regex-item",
     [] {
         // The rule and the test value are filled in before OnInitDialog so that the controls are
         // built from them.
         auto d = std::make_unique<CQRRegexItemEditDialog>(nullptr, CQRRegexItemEditDialog::Mode::Edit);
         d->rule.type = qrp_email;
         d->rule.regex = QStringLiteral("mailto:(.*)");
         d->testValue = QStringLiteral("mailto:guest@example.org");
         d->OnInitDialog();
         return std::unique_ptr<QWidget>(std::move(d));
     }},
    {"dialog-video-effects", onSettings<CVideoEffectsSettings>([](CPhotoboothSettings& s) {
         s.videoPresetEffect = QStringLiteral("2x2+fade out");
         // Per the VideoEffects tests, a startInSecs of 0 or more opens on "time from start
         // (secs):" with 1.5 in the seconds box.
         s.videoPresetEffectStartInSecs = 1.5;
     })},
    {"dialog-video-edit-list", onSettings<CVideoEditListDialog>([](CPhotoboothSettings& s) {
         s.videoDuration = 10;
         CVideoEditListItem a, b, c;
         a.startTime = 0, a.endTime = 4;
         b.startTime = 4, b.endTime = 2, b.startSpeed = 0.5, b.endSpeed = 2;
         c.startTime = 2, c.endTime = 10, c.startXform = true, c.startXformSX = -1;
         s.videoEditList = {a, b, c};
     })},
    {"dialog-video-clip",
     [] {
         CVideoEditListItem clip;
         clip.startTime = 10, clip.endTime = 4, clip.endSpeed = 3, clip.endXform = true, clip.endXformSX = 1.5;
         auto d = std::make_unique<CVideoClipDialog>(nullptr, clip, 12);
         d->OnInitDialog();
         return std::unique_ptr<QWidget>(std::move(d));
     }},
    {"dialog-virtual-props",
     [] {
         auto d = std::make_unique<CPropEditorDialog>(nullptr, samplePropFolder());
         // As in sized, the window state is cleared and the size set; here this happens before
         // OnInitDialog runs.
         d->setWindowState(Qt::WindowNoState);
         d->resize(1000, 700);
         d->OnInitDialog();
         return std::unique_ptr<QWidget>(std::move(d));
     }},
};

QString slug(const QString& title) {
    // Lower-cases first, so every remaining run of characters outside a to z and 0 to 9 becomes
    // one dash; "Power Saving" gives "power-saving".
    return title.toLower().replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
}

// True when the image holds more than one colour (something was drawn).
bool drawn(const QImage& image) {
    // A null image counts as not drawn, so a failed grab is reported.
    if (image.isNull()) return false;
    const QRgb first = image.pixel(0, 0);
    // Checks every third pixel in both directions against the top-left pixel, about a ninth of the
    // image; an image that differs only between sampled pixels still counts as blank.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return true;
    return false;
}

bool save(QWidget& w, const QString& path) {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();  // pending layout changes, level by level
    // WA_Resized is set by an explicit resize (sized, the touchscreen editor, the prop editor);
    // any other widget is shrunk to its size hint.
    if (!w.testAttribute(Qt::WA_Resized)) w.adjustSize();
    const QImage image = w.grab().toImage();
    // A blank grab is never written, because the || stops before image.save, and it is reported
    // the same way as a failed write.
    if (!drawn(image) || !image.save(path)) {
        std::fprintf(stderr, "cannot render %s\n", qPrintable(path));
        return false;
    }
    // Each written path goes to stdout, and errors go to stderr.
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Sets offscreen only when no platform is set, so a caller can still choose another one; it
    // must come before QApplication reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Usage errors exit with 2, and failures to create the folder or an image exit with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: editor_screenshots OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    // Pages must be registered before AddRegisteredSettingsPages, or the sheet would have no tabs.
    RegisterSettingsPages();

    // Every page on the sheet, as the user sees it.
    for (const bool advancedSharing : {false, true}) {
        // Each pass gets a fresh copy, so changes made by the first sheet's pages do not carry
        // into the second.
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
            // save is called before && ok, so one failure does not stop the remaining images from
            // being made.
            ok = save(sheet, out + '/' + name + QStringLiteral(".png")) && ok;
        }
    }
    for (const DialogShot& shot : kDialogs) {
        // Each dialog is built, shown and saved in turn; the unique_ptr destroys it at the end of
        // the iteration.
        std::unique_ptr<QWidget> w = shot.make();
        w->show();
        ok = save(*w, out + '/' + QString::fromLatin1(shot.name) + QStringLiteral(".png")) && ok;
    }
    // Returns non-zero if any page or dialog could not be rendered or written.
    return ok ? 0 : 1;
}
