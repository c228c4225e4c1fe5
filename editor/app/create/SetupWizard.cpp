/*
 * Builds a three-step modal wizard that gathers the answers for a new event. The pages hold
 * references into the sheet's own copy of WizardAnswers and write their part into it; the caller
 * reads answers() after acceptance. Each page's OnSetActive returns a Back/Next/Finish bitmask
 * that Activate turns into button states. Back and Next ask the current page's OnWizardBack or
 * OnWizardNext before moving, and Finish asks OnWizardFinish before accepting. Step 1 checks the
 * event name and finds a free folder, step 2 lists the themes from the subfolders of the themes
 * folder, and step 3 edits sharing and opens the email and text settings dialogs.
 */
#include "editor/app/create/SetupWizard.h"

#include "common/Helpers.h"
#include "common/ui/MessageBox.h"
#include "editor/app/SettingsPropertySheet.h"
#include "editor/pages/DataExchange.h"
#include "editor/pages/EmailTemplateDialog.h"
#include "editor/pages/TextMsgSettingsDialog.h"
#include "editor/pagescore/PageTexts.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"
#include "platform/Paths.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tamsel::editor {

namespace {

// Selects index in the list, or the first entry when index is not one of its entries.
void selectIndex(QComboBox* list, int index) {
    // On an empty list the index becomes -1 and nothing is selected; for example, index 7 in a
    // four-entry list selects entry 0.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : (list->count() > 0 ? 0 : -1));
}

QComboBox* makeList(QWidget* parent, const QStringList& items) {
    // The list is parented to the page, so Qt deletes it along with the page.
    auto* list = new QComboBox(parent);
    list->addItems(items);
    return list;
}

// A number field read back with its range, refused with the framework's texts as on the
// settings pages; false after the message.
bool readInt(QLineEdit* edit, int low, int high, int& value) {
    const std::optional<int> v = ParseIntegerText(edit->text());
    // Text that does not parse gets the not-an-integer message, and a parsed value outside
    // low..high gets the range message; value is written only on success.
    if (!v || *v < low || *v > high) {
        RefuseControl(edit, v ? IntegerRangeText(low, high) : NotAnIntegerText());
        return false;
    }
    value = *v;
    return true;
}

bool readDouble(QLineEdit* edit, double low, double high, double& value) {
    const std::optional<double> v = ParseNumberText(edit->text());
    // The range test is negated as a whole so that a NaN, which fails every comparison, is refused
    // as out of range.
    if (!v || !(*v >= low && *v <= high)) {
        RefuseControl(edit, v ? NumberRangeText(low, high) : NotANumberText());
        return false;
    }
    value = *v;
    return true;
}

}  // namespace

// Used by the Help button and by F1 through OnHelp.
QString CreatingEventsHelpUrl() { return editorHelpUrl(QStringLiteral("/article/49-creating-events")); }

// ---- page 1 ----------------------------------------------------------------------------------

CFolderPropertyPage::CFolderPropertyPage(FolderPageAnswers& answers, QWidget* parent)
    : CWizardPage(QStringLiteral("Step 1: Event Name and Device Info"), parent), a_(answers) {
    nameEdit = new QLineEdit(this);
    descriptionEdit = new QLineEdit(this);
    deviceList = makeList(this, WizardDeviceNames());
    portraitButton = new QRadioButton(QStringLiteral("Portrait"), this);
    landscapeButton = new QRadioButton(QStringLiteral("Landscape"), this);
    galleryIdEdit = new QLineEdit(this);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(portraitButton);
    orientation->addWidget(landscapeButton);
    orientation->addStretch();
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Event name:"), nameEdit);
    form->addRow(QStringLiteral("Description:"), descriptionEdit);
    form->addRow(QStringLiteral("Device:"), deviceList);
    form->addRow(QString(), orientation);
    form->addRow(QStringLiteral("Gallery Id:"), galleryIdEdit);
    // The controls show the stored answers as soon as the page is built, because OnSetActive does
    // not load them.
    DoDataExchange(true);
}

void CFolderPropertyPage::DoDataExchange(bool toControls) {
    if (toControls) {
        nameEdit->setText(a_.eventName);
        descriptionEdit->setText(a_.description);
        // The first entry that begins with the device text; the first entry when none does.
        selectIndex(deviceList, FindWizardDevice(a_.device));
        // The answer becomes the full text of the selected entry, so a stored prefix or an unknown
        // device turns into a real list entry, or into empty text when the list is empty.
        a_.device = deviceList->currentText();
        (a_.portrait ? portraitButton : landscapeButton)->setChecked(true);
        galleryIdEdit->setText(a_.galleryId);
    } else {
        a_.eventName = nameEdit->text();
        a_.description = descriptionEdit->text();
        a_.device = deviceList->currentText();
        a_.portrait = portraitButton->isChecked();
        a_.galleryId = galleryIdEdit->text();
    }
}

// Back stays disabled on the first page, and the controls are not reloaded here, so edits made
// before going on survive a return from step 2.
int CFolderPropertyPage::OnSetActive() { return Next; }

bool CFolderPropertyPage::OnWizardNext() {
    DoDataExchange(false);
    // Blanks at both ends are not part of the name.
    a_.eventName = a_.eventName.trimmed();
    // The trimmed name is put back in the field, so the user sees the name that was checked and
    // any numbered name offered below builds on it.
    nameEdit->setText(a_.eventName);
    if (a_.eventName.isEmpty()) {
        showMessage(this, EditorTitle(), QStringLiteral("Please enter the event name"), MbIcon::Warning);
        nameEdit->setFocus();
        return false;
    }
    // A name containing any one of these characters is refused, and the message lists the whole
    // set.
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar c : forbidden) {
        if (a_.eventName.contains(c)) {
            showMessage(this, EditorTitle(),
                        QStringLiteral("The folder name can't contain any of the following characters:\n") + forbidden,
                        MbIcon::Warning);
            nameEdit->setFocus();
            return false;
        }
    }
    QString root = toLocalPath(a_.eventsRoot);
    // The slash lets root + name form a path; with an empty root the name is resolved against the
    // current directory.
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    auto taken = [&](const QString& name) {
        const QFileInfo fi(root + name);
        // isSymLink is also tested so that a link whose target is missing, for which exists() is
        // false, still blocks the name.
        return fi.exists() || fi.isSymLink();
    };
    if (!taken(a_.eventName)) {
        a_.eventFolderPath = root + a_.eventName;
        return true;
    }
    QString offer;
    // Numbers are tried from 1 upward until a free name is found; for example, with "Party" and
    // "Party1" taken, "Party2" is offered.
    for (int n = 1;; ++n) {
        offer = a_.eventName + QString::number(n);
        if (!taken(offer)) break;
    }
    // Any answer other than Yes keeps the user on this page with the name as typed.
    if (showMessage(this, EditorTitle(),
                    QStringLiteral("Event folder: '") + a_.eventName +
                        QStringLiteral("' already exists.\n\nDo you want to use this event name/folder instead:\n") +
                        offer,
                    MbIcon::Question, MbButtons::YesNo) != MbAnswer::Yes)
        return false;
    a_.eventName = offer;
    a_.eventFolderPath = root + offer;
    nameEdit->setText(offer);
    return true;
}

// ---- page 2 ----------------------------------------------------------------------------------

CUiPropertyPage::CUiPropertyPage(UiPageAnswers& answers, QWidget* parent)
    : CWizardPage(QStringLiteral("Step 2: User Interface"), parent), a_(answers) {
    themeList = new QComboBox(this);
    modeList = makeList(this, {QStringLiteral("Photos only"), QStringLiteral("Photos or boomerang GIFs"),
                               QStringLiteral("Boomerang GIFs only"), QStringLiteral("Video only")});
    aspectList = makeList(this, {QStringLiteral("Normal (4:3)"), QStringLiteral("Square (1:1)"),
                                 QStringLiteral("DSLR (3:2)"), QStringLiteral("Video (16:9)")});
    numPhotosList =
        makeList(this, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    gifCreationList = makeList(this, {QStringLiteral("only create MP4"), QStringLiteral("create MP4 and GIF"),
                                      QStringLiteral("only create GIF")});
    printCopiesEdit = new QLineEdit(this);
    timeoutEdit = new QLineEdit(this);
    // Both number fields are capped at the same width.
    for (QLineEdit* e : {printCopiesEdit, timeoutEdit}) e->setMaximumWidth(80);

    previewCheck = new QCheckBox(QStringLiteral("Preview each photo after it is taken"), this);
    acceptRejectCheck = new QCheckBox(QStringLiteral("Add option to accept/reject each photo"), this);
    printConfirmCheck = new QCheckBox(QStringLiteral("Display print confirmation screen"), this);
    slideshowCheck = new QCheckBox(QStringLiteral("Create slideshow GIF/MP4 of photos"), this);
    separateReadyCheck = new QCheckBox(QStringLiteral("Separate ready screens for GIFs and photos"), this);
    gifConfirmCheck = new QCheckBox(QStringLiteral("Display confirmation screen for burst GIFs"), this);
    videoConfirmCheck = new QCheckBox(QStringLiteral("Display confirmation screen for videos"), this);
    boomerangVideoCheck = new QCheckBox(QStringLiteral("Create boomerang video"), this);
    // One ampersand shows; the doubled one of the caption is the escape of a mnemonic.
    stylesCheck = new QCheckBox(QStringLiteral("Add options for color, B&&W, sepia or comic styles"), this);
    mirroringCheck = new QCheckBox(QStringLiteral("Add mirroring options"), this);
    menuCheck = new QCheckBox(QStringLiteral("Use menu for styles and mirroring options"), this);
    slideshowInactiveCheck = new QCheckBox(QStringLiteral("Display slideshow when inactive"), this);
    defaultBackgroundCheck = new QCheckBox(QStringLiteral("Use default background image"), this);
    imageButton = new QPushButton(QStringLiteral("Choose image..."), this);
    swatch = new QLabel(this);
    swatch->setFixedSize(40, 20);
    swatch->setFrameShape(QFrame::Box);
    colourButton = new QPushButton(QStringLiteral("..."), this);
    colourButton->setFixedWidth(32);
    smoothingCheck = new QCheckBox(QStringLiteral("Apply skin smoothing filter, strength (0 to 1.0):"), this);
    smoothingEdit = new QLineEdit(this);
    smoothingEdit->setMaximumWidth(60);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Theme:"), themeList);
    form->addRow(QStringLiteral("Photo booth modes:"), modeList);
    form->addRow(QStringLiteral("Photo aspect ratio:"), aspectList);
    form->addRow(QStringLiteral("Number of photos:"), numPhotosList);
    form->addRow(QStringLiteral("GIF/MP4 creation:"), gifCreationList);
    form->addRow(QStringLiteral("Maximum number of print copies (0=disable printing):"), printCopiesEdit);
    form->addRow(QStringLiteral("Inactivity timeout in secs (0=disabled):"), timeoutEdit);

    auto* left = new QVBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{previewCheck, acceptRejectCheck, printConfirmCheck, slideshowCheck,
                                         separateReadyCheck, gifConfirmCheck, videoConfirmCheck, boomerangVideoCheck})
        left->addWidget(w);
    left->addStretch();
    auto* right = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{stylesCheck, mirroringCheck, menuCheck, slideshowInactiveCheck})
        right->addWidget(w);
    auto* background = new QHBoxLayout;
    background->addWidget(defaultBackgroundCheck);
    background->addWidget(imageButton);
    background->addStretch();
    right->addLayout(background);
    auto* colour = new QHBoxLayout;
    colour->addWidget(new QLabel(QStringLiteral("Background color:"), this));
    colour->addWidget(swatch);
    colour->addWidget(colourButton);
    colour->addStretch();
    right->addLayout(colour);
    auto* smoothing = new QHBoxLayout;
    smoothing->addWidget(smoothingCheck);
    smoothing->addWidget(smoothingEdit);
    smoothing->addStretch();
    right->addLayout(smoothing);
    right->addStretch();

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addSpacing(16);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(columns);

    // A change of mode or theme re-runs the enabling rules.
    for (QComboBox* list : {modeList, themeList})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    // clicked fires only on user clicks, not on setChecked, which is why DoDataExchange calls
    // UpdateControls itself after loading.
    for (QCheckBox* check : {previewCheck, defaultBackgroundCheck, smoothingCheck})
        connect(check, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(colourButton, &QPushButton::clicked, this, [this] { OnChooseColour(); });
    connect(imageButton, &QPushButton::clicked, this, [this] { OnChooseImage(); });
}

void CUiPropertyPage::FillThemes() {
    CSortStringArray names;
    // Only subfolders are listed, without "." and "..". With no themes folder the list stays
    // empty, the theme answer becomes empty text, and RunCreateEvent refuses it.
    if (!a_.themesFolder.isEmpty())
        names = QDir(toLocalPath(a_.themesFolder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    names.Sort();
    themeList->clear();
    themeList->addItems(names);
}

int CUiPropertyPage::OnSetActive() {
    // The themes are listed and the controls loaded only on the first visit, so coming back from
    // step 3 keeps what the user set here.
    if (!filled_) {
        filled_ = true;
        FillThemes();
        DoDataExchange(true);
    }
    return Back | Next;
}

void CUiPropertyPage::PaintSwatch() {
    // The colour is packed with red in the low byte, green in the next and blue in the third; for
    // example, 0x0000FF80 gives red 0x80, green 0xFF and blue 0.
    const std::uint32_t c = a_.backgroundColor;
    // expandedTo keeps the pixmap at least 1x1 before the label has been laid out.
    QPixmap pixmap(swatch->contentsRect().size().expandedTo(QSize(1, 1)));
    pixmap.fill(QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)));
    swatch->setPixmap(pixmap);
}

bool CUiPropertyPage::DoDataExchange(bool toControls) {
    if (toControls) {
        int theme = -1;
        // The first theme whose name starts with the stored theme, ignoring case, is chosen; with
        // no match, theme stays -1 and selectIndex picks the first entry.
        for (int i = 0; i < themeList->count() && theme < 0; ++i)
            if (themeList->itemText(i).startsWith(a_.theme, Qt::CaseInsensitive)) theme = i;
        selectIndex(themeList, theme);
        selectIndex(modeList, a_.mode);
        selectIndex(aspectList, a_.aspectRatio);
        previewCheck->setChecked(a_.previewPhotos);
        acceptRejectCheck->setChecked(a_.acceptReject);
        printConfirmCheck->setChecked(a_.printConfirmation);
        printCopiesEdit->setText(QString::number(a_.printCopies));
        timeoutEdit->setText(QString::number(a_.inactivityTimeout));
        // numPhotos is a count from 1 to 4 and the list index is that count minus one; for
        // example, 3 selects index 2, and 0 or less selects the first entry.
        selectIndex(numPhotosList, std::max(a_.numPhotos - 1, 0));
        slideshowCheck->setChecked(a_.slideshowGif);
        selectIndex(gifCreationList, a_.gifCreation);
        separateReadyCheck->setChecked(a_.separateReadyScreens);
        gifConfirmCheck->setChecked(a_.gifConfirmation);
        stylesCheck->setChecked(a_.addStyles);
        mirroringCheck->setChecked(a_.addMirroring);
        menuCheck->setChecked(a_.menuForOptions);
        slideshowInactiveCheck->setChecked(a_.slideshowWhenInactive);
        defaultBackgroundCheck->setChecked(a_.useDefaultBackground);
        smoothingCheck->setChecked(a_.skinSmoothing);
        smoothingEdit->setText(QString::number(a_.skinSmoothingAmount));
        videoConfirmCheck->setChecked(a_.videoConfirmation);
        boomerangVideoCheck->setChecked(a_.boomerangVideo);
        PaintSwatch();
        UpdateControls();
        return true;
    }
    // The edits go into a copy, and a_ is replaced only after all three number fields pass, so a
    // refused field leaves every answer unchanged.
    UiPageAnswers v = a_;
    // Print copies must be 0 to 100, the timeout 0 to 10000 seconds, and skin smoothing 0 to 1.
    if (!readInt(printCopiesEdit, 0, 100, v.printCopies)) return false;
    if (!readInt(timeoutEdit, 0, 10000, v.inactivityTimeout)) return false;
    if (!readDouble(smoothingEdit, 0, 1, v.skinSmoothingAmount)) return false;
    v.theme = themeList->currentText();
    v.mode = modeList->currentIndex();
    v.aspectRatio = aspectList->currentIndex();
    v.previewPhotos = previewCheck->isChecked();
    v.acceptReject = acceptRejectCheck->isChecked();
    v.printConfirmation = printConfirmCheck->isChecked();
    // Turns the list index back into a count, so index 0 stores 1 photo.
    v.numPhotos = numPhotosList->currentIndex() + 1;
    v.slideshowGif = slideshowCheck->isChecked();
    v.gifCreation = gifCreationList->currentIndex();
    v.separateReadyScreens = separateReadyCheck->isChecked();
    v.gifConfirmation = gifConfirmCheck->isChecked();
    v.addStyles = stylesCheck->isChecked();
    v.addMirroring = mirroringCheck->isChecked();
    v.menuForOptions = menuCheck->isChecked();
    v.slideshowWhenInactive = slideshowInactiveCheck->isChecked();
    v.useDefaultBackground = defaultBackgroundCheck->isChecked();
    v.skinSmoothing = smoothingCheck->isChecked();
    v.videoConfirmation = videoConfirmCheck->isChecked();
    v.boomerangVideo = boomerangVideoCheck->isChecked();
    a_ = v;
    return true;
}

void CUiPropertyPage::UpdateControls() {
    // Only what the rules need is read here, so no range message appears on a mere click.
    const int mode = modeList->currentIndex();
    // A mode that allows both photos and GIFs makes both flags true, so every control of either
    // kind stays enabled.
    const bool photos = mode == ModePhotosOnly || mode == ModePhotosOrGifs;
    const bool gifs = mode == ModePhotosOrGifs || mode == ModeGifsOnly;
    gifCreationList->setEnabled(photos || gifs);
    for (QWidget* w : std::initializer_list<QWidget*>{previewCheck, slideshowCheck, numPhotosList, printCopiesEdit,
                                                      printConfirmCheck})
        w->setEnabled(photos);
    // Accept/reject applies only when each photo is previewed.
    acceptRejectCheck->setEnabled(photos && previewCheck->isChecked());
    separateReadyCheck->setEnabled(photos && gifs);
    mirroringCheck->setEnabled(photos || gifs);
    smoothingCheck->setEnabled(photos || gifs);
    // The strength field is usable only while smoothing is checked for a photo or GIF mode.
    smoothingEdit->setEnabled(smoothingCheck->isChecked() && (photos || gifs));
    gifConfirmCheck->setEnabled(gifs);
    // The boomerang video option is shown, not merely enabled, only from the video-only mode on.
    boomerangVideoCheck->setVisible(mode >= ModeVideoOnly);
    videoConfirmCheck->setEnabled(mode > ModeGifsOnly);
    // The image button is enabled only while the default background is checked, and the colour
    // button only while it is not.
    imageButton->setEnabled(defaultBackgroundCheck->isChecked());
    colourButton->setEnabled(!defaultBackgroundCheck->isChecked());
}

void CUiPropertyPage::OnChooseColour() {
    const std::uint32_t c = a_.backgroundColor;
    const std::optional<QColor> picked =
        ChooseColor(this, QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)));
    // A cancelled picker returns no colour and leaves the stored one as it was.
    if (!picked) return;
    const QColor chosen = *picked;
    // Packs the chosen colour back in the same byte order PaintSwatch reads; for example, pure red
    // is stored as 0x000000FF.
    a_.backgroundColor =
        std::uint32_t(chosen.red()) | (std::uint32_t(chosen.green()) << 8) | (std::uint32_t(chosen.blue()) << 16);
    PaintSwatch();
}

void CUiPropertyPage::OnChooseImage() {
    const QString path = ChooseFileToOpen(this, QStringLiteral("Select JPEG background image"),
                                          QStringLiteral("JPEG files (*.jpg)"), lastImageFolder);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    // The folder is kept with a trailing slash, so the next image dialog opens where the last
    // image was found.
    lastImageFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    a_.backgroundImage = path;
}

// ---- page 3 ----------------------------------------------------------------------------------

CWizShareDialog::CWizShareDialog(SharePageAnswers& answers, QWidget* parent)
    : CWizardPage(QStringLiteral("Step 3: Sharing"), parent), a_(answers) {
    shareMP4Check = new QCheckBox(QStringLiteral("Share MP4 if available"), this);
    // The MP4 box is hidden but still exchanged, so its stored answer is carried through
    // unchanged.
    shareMP4Check->hide();
    emailCheck = new QCheckBox(QStringLiteral("Share by email"), this);
    emailButton = new QPushButton(QStringLiteral("Email settings..."), this);
    textCheck = new QCheckBox(QStringLiteral("Share by text"), this);
    textButton = new QPushButton(QStringLiteral("Text settings..."), this);
    methodList = makeList(this, TextingMethodItems());
    twilioNote = new QLabel(QStringLiteral("Please note: Texting requires a Twillio account"), this);
    airDropCheck = new QCheckBox(QStringLiteral("Share via AirDrop"), this);
    galleryCheck = new QCheckBox(QStringLiteral("Add gallery for sharing or printing previous sessions"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(emailCheck, 0, 0);
    grid->addWidget(emailButton, 0, 1);
    grid->addWidget(textCheck, 1, 0);
    grid->addWidget(textButton, 1, 1);
    auto* method = new QHBoxLayout;
    method->addSpacing(20);
    method->addWidget(new QLabel(QStringLiteral("Method:"), this));
    method->addWidget(methodList, 1);
    grid->addLayout(method, 2, 0, 1, 2);
    grid->addWidget(twilioNote, 3, 0, 1, 2);
    grid->addWidget(airDropCheck, 4, 0, 1, 2);
    grid->addWidget(galleryCheck, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(2, 1);

    for (QCheckBox* check : {emailCheck, textCheck})
        connect(check, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(emailButton, &QPushButton::clicked, this, [this] { OnEmailSettings(); });
    connect(textButton, &QPushButton::clicked, this, [this] { OnTextSettings(); });
}

int CWizShareDialog::OnSetActive() {
    // Unlike step 2, the controls are reloaded from the answers on every visit, and this last page
    // offers Finish in place of Next.
    DoDataExchange(true);
    return Back | Finish;
}

bool CWizShareDialog::DoDataExchange(bool toControls) {
    if (toControls) {
        shareMP4Check->setChecked(a_.shareMP4);
        emailCheck->setChecked(a_.shareByEmail);
        textCheck->setChecked(a_.shareByText);
        airDropCheck->setChecked(a_.airDrop);
        galleryCheck->setChecked(a_.addGallery);
        // A stored method outside the list leaves nothing selected, instead of falling back to the
        // first entry as selectIndex does.
        methodList->setCurrentIndex(a_.settings.textingMethod >= 0 && a_.settings.textingMethod < methodList->count()
                                        ? a_.settings.textingMethod
                                        : -1);
        UpdateControls();
        return true;
    }
    a_.shareMP4 = shareMP4Check->isChecked();
    a_.shareByEmail = emailCheck->isChecked();
    a_.shareByText = textCheck->isChecked();
    a_.airDrop = airDropCheck->isChecked();
    a_.addGallery = galleryCheck->isChecked();
    // A method the list does not offer stays as it was.
    if (methodList->currentIndex() >= 0) a_.settings.textingMethod = methodList->currentIndex();
    return true;
}

void CWizShareDialog::UpdateControls() {
    // The settings buttons follow their checkboxes, and the method list and account note apply
    // only to sharing by text.
    emailButton->setEnabled(emailCheck->isChecked());
    textButton->setEnabled(textCheck->isChecked());
    methodList->setEnabled(textCheck->isChecked());
    twilioNote->setVisible(textCheck->isChecked());
}

void CWizShareDialog::OnEmailSettings() {
    CEmailTemplateDialog dlg(this, a_.settings);
    // On OK the dialog's settings replace all the shared settings at once; on Cancel they stay as
    // they were.
    if (RunModal(dlg) == QDialog::Accepted) a_.settings = dlg.settings;
}

void CWizShareDialog::OnTextSettings() {
    // Only the message text and the maximum photo size pass through this dialog, and they are
    // copied back only on OK.
    CTextMsgSettingsDialog dlg(this);
    dlg.title = QStringLiteral("Text Settings for Photos and GIFs");
    dlg.text = a_.settings.simpleTextMsg;
    dlg.maxPhotoWidth = a_.settings.textMaxWidthPhotos;
    dlg.maxPhotoHeight = a_.settings.textMaxHeightPhotos;
    if (RunModal(dlg) != QDialog::Accepted) return;
    a_.settings.simpleTextMsg = dlg.text;
    a_.settings.textMaxWidthPhotos = dlg.maxPhotoWidth;
    a_.settings.textMaxHeightPhotos = dlg.maxPhotoHeight;
}

// ---- the sheet -------------------------------------------------------------------------------

CSetupWizard::CSetupWizard(QWidget* parent, const WizardAnswers& answers) : QDialog(parent), answers_(answers) {
    setWindowTitle(QStringLiteral("Setup Wizard"));
    heading_ = new QLabel(this);
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    stack_ = new QStackedWidget(this);
    // The pages get references into answers_, the wizard's own copy, so the caller's answers stay
    // as they were unless it reads answers() back.
    folderPage_ = new CFolderPropertyPage(answers_.folder, stack_);
    uiPage_ = new CUiPropertyPage(answers_.ui, stack_);
    sharePage_ = new CWizShareDialog(answers_.share, stack_);
    for (CWizardPage* p : std::initializer_list<CWizardPage*>{folderPage_, uiPage_, sharePage_}) stack_->addWidget(p);

    backButton = new QPushButton(QStringLiteral("< Back"), this);
    nextButton = new QPushButton(QStringLiteral("Next >"), this);
    finishButton = new QPushButton(QStringLiteral("Finish"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    helpButton = new QPushButton(QStringLiteral("Help"), this);
    // With auto-default off, a focused button does not become the default, so Enter is handled
    // only by keyPressEvent.
    for (QPushButton* b : {backButton, nextButton, finishButton, cancelButton, helpButton}) b->setAutoDefault(false);
    connect(backButton, &QPushButton::clicked, this, &CSetupWizard::OnBack);
    connect(nextButton, &QPushButton::clicked, this, &CSetupWizard::OnNext);
    connect(finishButton, &QPushButton::clicked, this, &CSetupWizard::OnFinish);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &CSetupWizard::OnHelp);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {backButton, nextButton, finishButton, cancelButton, helpButton}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(stack_, 1);
    layout->addLayout(buttons);
    // Starting on step 1 sets the heading and buttons through the same path as every later move.
    Activate(0);
}

int CSetupWizard::currentPage() const { return stack_->currentIndex(); }

CWizardPage* CSetupWizard::page(int index) const { return qobject_cast<CWizardPage*>(stack_->widget(index)); }

void CSetupWizard::Activate(int index) {
    stack_->setCurrentIndex(index);
    CWizardPage* p = page(index);
    heading_->setText(p->title());
    // The Finish bit swaps Next for Finish, and the visible one of the two becomes the default
    // button.
    const int buttons = p->OnSetActive();
    backButton->setEnabled(buttons & CWizardPage::Back);
    const bool finish = buttons & CWizardPage::Finish;
    nextButton->setVisible(!finish);
    nextButton->setEnabled(buttons & CWizardPage::Next);
    finishButton->setVisible(finish);
    (finish ? finishButton : nextButton)->setDefault(true);
}

void CSetupWizard::OnBack() {
    const int index = currentPage();
    // Going back needs a previous page and the current page's consent.
    if (index > 0 && page(index)->OnWizardBack()) Activate(index - 1);
}

void CSetupWizard::OnNext() {
    const int index = currentPage();
    // Next never moves past the last page, and the current page can veto the move.
    if (index + 1 < stack_->count() && page(index)->OnWizardNext()) Activate(index + 1);
}

void CSetupWizard::OnFinish() {
    // The dialog closes as accepted only if the current page agrees to finish.
    if (page(currentPage())->OnWizardFinish()) accept();
}

void CSetupWizard::OnHelp() { openHelpPage(CreatingEventsHelpUrl()); }

bool CSetupWizard::event(QEvent* e) {
    // F1 anywhere in the wizard opens its own help page and nothing else.
    if (e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
        // Accepting the override stops F1 from firing as a shortcut anywhere else, so it arrives
        // here as an ordinary key press.
        e->accept();
        return true;
    }
    return QDialog::event(e);
}

void CSetupWizard::keyPressEvent(QKeyEvent* e) {
    if (takeHelpKey(e, [this] { OnHelp(); })) return;
    // Enter moves on as the default button does; Escape cancels.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        (finishButton->isVisible() ? finishButton : nextButton)->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace tamsel::editor
