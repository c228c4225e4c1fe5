/*
 * Edits one event in a dialog: its text fields, password, prize mode, default and initial profile,
 * and a table of profile rows that each hold a landscape and a portrait settings path. On first
 * show the public event is copied into plain members and rows, which UpdateData moves to the
 * controls (load) or back from them (save); most handlers save first so the members hold what is
 * on screen. The table has a simple form with one settings button and an advanced form paged ten
 * rows at a time, whose buttons reach a profile through profilePage. Settings sheets and manifest
 * runs go through the runSettingsSheet and runManifestDialog seams.
 */
#include "editor/app/EventDialog.h"

#include "common/Cipher.h"
#include "common/ui/MessageBox.h"
#include "editor/app/CopyProfileDialog.h"
#include "editor/app/PrizesDlg.h"
#include "editor/app/SettingsPropertySheet.h"
#include "editor/shared/EditorUi.h"
#include "editor/sync/FolderManifest.h"
#include "editor/syncui/ManifestDialog.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tamsel::editor {

// Builds the manifest dialog on the stack and blocks until it closes; the constructor installs
// this as the default runManifestDialog seam.
void RunManifestDialog(QWidget* parent, const QStringList& settingsPaths) {
    CManifestDialog dlg(parent, settingsPaths);
    RunModal(dlg);
}

// ---- the dialog ----------------------------------------------------------------------------

CEventDialog::CEventDialog(QWidget* parent, const QMap<QString, QString>* titleMap)
    : QDialog(parent), titleMap_(titleMap) {
    // Default seam for editing one settings file: the sheet works on the caller's working copy,
    // and only an accepted sheet returns true, so a cancelled edit can be told from a finished
    // one.
    runSettingsSheet = [this](CPhotoboothSettings& working, bool landscape) {
        CMyPropertySheet sheet(landscape ? QStringLiteral("Photo Didav Settings (landscape)")
                                         : QStringLiteral("Photo Didav Settings (portrait)"),
                               this, editorHelpUrl(QString::fromLatin1(kEditingEventsArticle)));
        sheet.AddRegisteredSettingsPages(&working);
        return RunModal(sheet) == QDialog::Accepted;
    };
    runManifestDialog = [this](const QStringList& paths) { RunManifestDialog(this, paths); };
    // The controls are built here but stay empty until the first show, when OnInitDialog fills
    // them from event.
    BuildControls();
}

void CEventDialog::BuildControls() {
    setWindowTitle(QStringLiteral("Event"));
    // Each line edit is parented to the dialog, which owns and deletes it; the object name lets
    // tests find it.
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    nameEdit_ = edit("name");
    descriptionEdit_ = edit("description");
    galleryIdEdit_ = edit("galleryId");
    passwordEdit_ = edit("password");
    passwordHintEdit_ = edit("passwordHint");
    showPasswordCheck_ = new QCheckBox(QStringLiteral("Show password"), this);
    prizeModeCheck_ = new QCheckBox(QStringLiteral("Prize mode"), this);
    prizeSettingsButton_ = new QPushButton(QStringLiteral("Settings..."), this);
    defaultCombo_ = new QComboBox(this);
    initialCombo_ = new QComboBox(this);
    // Index 0 of both profile combos is "None" and index n is profile n, so a combo index equals
    // the stored profile number; profile 7, for example, sits at index 7.
    for (QComboBox* c : {defaultCombo_, initialCombo_}) {
        c->addItem(QStringLiteral("None"));
        for (int n = 1; n <= kProfileRows; ++n) c->addItem(QString::number(n));
    }
    defaultLabel_ = new QLabel(QStringLiteral("Default profile:"), this);
    initialLabel_ = new QLabel(QStringLiteral("Initial profile:"), this);
    regenerate_ = new QPushButton(QStringLiteral("Regenerate manifests..."), this);
    pageCombo_ = new QComboBox(this);
    // Page index p shows profiles p*10+1 to p*10+10.
    pageCombo_->addItems({QStringLiteral("1 to 10"), QStringLiteral("11 to 20"), QStringLiteral("21 to 30")});
    pageLabel_ = new QLabel(QStringLiteral("Show profiles:"), this);
    landscapeHeading_ = new QLabel(QStringLiteral("Landscape profiles"), this);
    portraitHeading_ = new QLabel(QStringLiteral("Portrait profiles"), this);
    editEventSettings_ = new QPushButton(QStringLiteral("Edit event settings..."), this);
    showAdvanced_ = new QPushButton(QStringLiteral("Show advanced settings"), this);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Event:")), 0, 0);
    top->addWidget(nameEdit_, 0, 1);
    top->addWidget(defaultLabel_, 0, 2);
    top->addWidget(defaultCombo_, 0, 3);
    top->addWidget(initialLabel_, 0, 4);
    top->addWidget(initialCombo_, 0, 5);
    top->addWidget(regenerate_, 0, 6);
    top->addWidget(new QLabel(QStringLiteral("Description:")), 1, 0);
    top->addWidget(descriptionEdit_, 1, 1, 1, 6);
    top->addWidget(new QLabel(QStringLiteral("Gallery Id:")), 2, 0);
    top->addWidget(galleryIdEdit_, 2, 1);
    top->addWidget(new QLabel(QStringLiteral("Optional password:")), 3, 0);
    top->addWidget(passwordEdit_, 3, 1);
    top->addWidget(showPasswordCheck_, 3, 2, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Password hint:")), 4, 0);
    top->addWidget(passwordHintEdit_, 4, 1, 1, 6);
    top->addWidget(prizeModeCheck_, 5, 1);
    top->addWidget(prizeSettingsButton_, 5, 2);
    top->addWidget(pageLabel_, 6, 0);
    top->addWidget(pageCombo_, 6, 1);

    auto* grid = new QGridLayout;
    grid->addWidget(landscapeHeading_, 0, 1, 1, 3);
    grid->addWidget(portraitHeading_, 0, 4, 1, 3);
    // One grid row per shown row k, and each k carries the three pages' edits: k 2 gets rows 2, 12
    // and 22 (profiles 3, 13 and 23), so the edit arrays fill indices 0 to 29.
    for (int k = 0; k < kRowsPerPage; ++k) {
        rowNumbers_[size_t(k)] = new QLabel(QString::number(k + 1), this);
        grid->addWidget(rowNumbers_[size_t(k)], k + 1, 0);
        for (int page = 0; page < 3; ++page) {
            const int row = page * kRowsPerPage + k;
            landscapeEdits_[size_t(row)] = edit("landscape");
            portraitEdits_[size_t(row)] = edit("portrait");
            // Replaces the name the helper gave with a numbered one; row 12, for example, becomes
            // landscape13 and portrait13.
            landscapeEdits_[size_t(row)]->setObjectName(QStringLiteral("landscape%1").arg(row + 1));
            portraitEdits_[size_t(row)]->setObjectName(QStringLiteral("portrait%1").arg(row + 1));
            // The edits of the three pages share one place; only the shown page's are visible.
            grid->addWidget(landscapeEdits_[size_t(row)], k + 1, 1);
            grid->addWidget(portraitEdits_[size_t(row)], k + 1, 4);
        }
        // Buttons exist only per shown row, not per profile; their handlers add the current page
        // to k to reach the profile row.
        chooseLandscape_[size_t(k)] = new QPushButton(QStringLiteral("..."), this);
        editLandscape_[size_t(k)] = new QPushButton(QStringLiteral("Edit"), this);
        choosePortrait_[size_t(k)] = new QPushButton(QStringLiteral("..."), this);
        editPortrait_[size_t(k)] = new QPushButton(QStringLiteral("Edit"), this);
        grid->addWidget(chooseLandscape_[size_t(k)], k + 1, 2);
        grid->addWidget(editLandscape_[size_t(k)], k + 1, 3);
        grid->addWidget(choosePortrait_[size_t(k)], k + 1, 5);
        grid->addWidget(editPortrait_[size_t(k)], k + 1, 6);
        connect(chooseLandscape_[size_t(k)], &QPushButton::clicked, this, [this, k] { OnChooseButton(k, true); });
        connect(choosePortrait_[size_t(k)], &QPushButton::clicked, this, [this, k] { OnChooseButton(k, false); });
        connect(editLandscape_[size_t(k)], &QPushButton::clicked, this, [this, k] { OnEditButton(k, true); });
        connect(editPortrait_[size_t(k)], &QPushButton::clicked, this, [this, k] { OnEditButton(k, false); });
    }

    auto* simple = new QHBoxLayout;
    simple->addWidget(editEventSettings_);
    simple->addWidget(showAdvanced_);
    simple->addStretch();

    auto* help = new QPushButton(QStringLiteral("Help"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addLayout(simple);
    layout->addLayout(bottom);

    connect(ok, &QPushButton::clicked, this, &CEventDialog::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &CEventDialog::OnHelp);
    // clicked fires only on user action, not on setChecked, so loading values in UpdateData(false)
    // does not re-enter these handlers.
    connect(showPasswordCheck_, &QCheckBox::clicked, this, &CEventDialog::UpdateControls);
    // Index changes made while loading are suppressed by the signal blockers in UpdateData;
    // without them this would save half-loaded controls over the members.
    connect(defaultCombo_, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    connect(prizeModeCheck_, &QCheckBox::clicked, this, &CEventDialog::OnPrizeMode);
    connect(prizeSettingsButton_, &QPushButton::clicked, this, &CEventDialog::OnPrizeSettings);
    connect(editEventSettings_, &QPushButton::clicked, this, &CEventDialog::OnEditEventSettings);
    connect(showAdvanced_, &QPushButton::clicked, this, &CEventDialog::OnShowAdvancedSettings);
    connect(pageCombo_, &QComboBox::currentIndexChanged, this, &CEventDialog::OnProfilePageChanged);
    connect(regenerate_, &QPushButton::clicked, this, &CEventDialog::OnRegenerateManifests);
}

// Per-row buttons, both headings, both profile combos with their labels, and the regenerate
// button; ApplyLayout hides them all in the simple layout and OnShowAdvancedSettings shows them
// again.
QList<QWidget*> CEventDialog::advancedOnlyControls() const {
    QList<QWidget*> list;
    for (int k = 0; k < kRowsPerPage; ++k) list << chooseLandscape_[size_t(k)] << choosePortrait_[size_t(k)];
    for (int k = 0; k < kRowsPerPage; ++k) list << editLandscape_[size_t(k)] << editPortrait_[size_t(k)];
    list << landscapeHeading_ << portraitHeading_ << defaultCombo_ << initialCombo_ << defaultLabel_ << initialLabel_
         << regenerate_;
    return list;
}

// Initialising on first show, not in the constructor, lets the caller fill the public event
// between construction and exec; later shows keep whatever the user has typed.
void CEventDialog::showEvent(QShowEvent* e) {
    if (!initialised_) OnInitDialog();
    QDialog::showEvent(e);
}

// Copies the event into the bound members, decrypting the stored password, and always starts on
// the first page of profiles.
void CEventDialog::OnInitDialog() {
    initialised_ = true;
    name = event.title;
    description = event.description;
    galleryId = event.eventVonuGalleryId;
    password = DecryptString(event.password);
    passwordHint = event.passwordHint;
    defaultProfile = event.defaultProfile;
    initialProfile = event.initialProfile;
    profilePage = 0;
    // rows is the working copy of the profile paths; the edits write into it, and event.profiles
    // is not changed here.
    rows = profileRowsOf(event);
    simpleLayout_ = usesSimpleLayout(event);
    ApplyLayout();
    // An event with no title, no description and no profiles counts as new.
    if (event.title.isEmpty() && event.description.isEmpty() && event.profiles.isEmpty())
        setWindowTitle(QStringLiteral("New Event"));
    else
        setWindowTitle(QStringLiteral("Edit Event - ") + event.GetEventInfoPath());
    // Loads first, then UpdateControls saves the just-loaded values back and derives the password
    // echo mode and prize button state from them.
    UpdateData(false);
    UpdateControls();
}

// The advanced branch shows only the first page's edits and row numbers, which matches the page 0
// that OnInitDialog sets; the headings get their numbered text only from ShowProfilePage.
void CEventDialog::ApplyLayout() {
    const bool advanced = !simpleLayout_;
    for (QWidget* w : advancedOnlyControls()) w->setVisible(advanced);
    editEventSettings_->setVisible(!advanced);
    showAdvanced_->setVisible(!advanced);
    for (int k = 0; k < kRowsPerPage; ++k) {
        rowNumbers_[size_t(k)]->setVisible(advanced);
        landscapeEdits_[size_t(k)]->setVisible(advanced);
        portraitEdits_[size_t(k)]->setVisible(advanced);
    }
    for (int row = kRowsPerPage; row < kProfileRows; ++row) {
        landscapeEdits_[size_t(row)]->setVisible(false);
        portraitEdits_[size_t(row)]->setVisible(false);
    }
    if (!advanced) {
        // constFirst needs event.profiles to be non-empty whenever the simple layout is chosen.
        // The first profile decides the caption: an empty landscape path reads as portrait
        // orientation.
        const CProfile& p = event.profiles.constFirst();
        editEventSettings_->setText(QStringLiteral("Edit event settings...") +
                                    (p.landscape.isEmpty() ? QStringLiteral("\n(portrait screen orientation)")
                                                           : QStringLiteral("\n(landscape screen orientation)")));
        pageCombo_->setVisible(false);
        pageLabel_->setVisible(false);
    } else {
        pageCombo_->setVisible(true);
        pageLabel_->setVisible(true);
    }
}

void CEventDialog::UpdateData(bool save) {
    // Save direction: copies every control into its member, including every row edit on hidden
    // pages, so text typed on any page survives a page change.
    if (save) {
        name = nameEdit_->text();
        description = descriptionEdit_->text();
        galleryId = galleryIdEdit_->text();
        password = passwordEdit_->text();
        passwordHint = passwordHintEdit_->text();
        showPassword = showPasswordCheck_->isChecked() ? 1 : 0;
        // Prize mode goes straight into event rather than a member, so the copy that
        // OnPrizeSettings makes carries the current checkbox state.
        event.prizeMode = prizeModeCheck_->isChecked();
        defaultProfile = defaultCombo_->currentIndex();
        initialProfile = initialCombo_->currentIndex();
        // currentIndex is -1 when the combo has no selection; the max keeps profilePage a usable
        // page index.
        profilePage = std::max(0, pageCombo_->currentIndex());
        for (int i = 0; i < kProfileRows; ++i) {
            rows[size_t(i)].landscape = landscapeEdits_[size_t(i)]->text();
            rows[size_t(i)].portrait = portraitEdits_[size_t(i)]->text();
        }
        return;
    }
    // Blocks currentIndexChanged on the three combos while loading, so UpdateControls and
    // OnProfilePageChanged cannot save partly loaded controls over the members; the blockers
    // restore the signals when they go out of scope.
    const QSignalBlocker b1(defaultCombo_), b2(initialCombo_), b3(pageCombo_);
    nameEdit_->setText(name);
    descriptionEdit_->setText(description);
    galleryIdEdit_->setText(galleryId);
    passwordEdit_->setText(password);
    passwordHintEdit_->setText(passwordHint);
    showPasswordCheck_->setChecked(showPassword != 0);
    prizeModeCheck_->setChecked(event.prizeMode);
    // Clamping turns out-of-range stored numbers into valid combo indices: a negative profile
    // shows as None and one above kProfileRows as the last profile; the page falls in 0..2.
    defaultCombo_->setCurrentIndex(std::clamp(defaultProfile, 0, kProfileRows));
    initialCombo_->setCurrentIndex(std::clamp(initialProfile, 0, kProfileRows));
    pageCombo_->setCurrentIndex(std::clamp(profilePage, 0, 2));
    for (int i = 0; i < kProfileRows; ++i) {
        landscapeEdits_[size_t(i)]->setText(rows[size_t(i)].landscape);
        portraitEdits_[size_t(i)]->setText(rows[size_t(i)].portrait);
    }
}

// Saves first so showPassword and event.prizeMode reflect the checkboxes, then sets the dependent
// controls from them.
void CEventDialog::UpdateControls() {
    UpdateData(true);
    prizeSettingsButton_->setEnabled(event.prizeMode);
    passwordEdit_->setEchoMode(showPassword ? QLineEdit::Normal : QLineEdit::Password);
    passwordEdit_->update();
}

// Out-of-range pages are clamped to 0..2. Page 1, for example, gives first 11, headings "11 to 20"
// and row labels 11 to 20, and only rows whose index divided by ten equals the page stay visible,
// here rows 10 to 19.
void CEventDialog::ShowProfilePage(int page) {
    page = std::clamp(page, 0, 2);
    const int first = page * kRowsPerPage + 1;
    landscapeHeading_->setText(QStringLiteral("Landscape profiles %1 to %2").arg(first).arg(first + 9));
    portraitHeading_->setText(QStringLiteral("Portrait profiles %1 to %2").arg(first).arg(first + 9));
    landscapeHeading_->setVisible(true);
    portraitHeading_->setVisible(true);
    for (int k = 0; k < kRowsPerPage; ++k) {
        rowNumbers_[size_t(k)]->setText(QString::number(first + k));
        rowNumbers_[size_t(k)]->setVisible(true);
    }
    for (int row = 0; row < kProfileRows; ++row) {
        const bool shown = row / kRowsPerPage == page;
        landscapeEdits_[size_t(row)]->setVisible(shown);
        portraitEdits_[size_t(row)]->setVisible(shown);
    }
}

// A one-way switch, since nothing here returns to the simple layout. Showing the stored page
// re-applies the headings and the visibility of each page's edits, which ApplyLayout left hidden
// in simple mode.
void CEventDialog::OnShowAdvancedSettings() {
    simpleLayout_ = false;
    editEventSettings_->setVisible(false);
    showAdvanced_->setVisible(false);
    for (QWidget* w : advancedOnlyControls()) w->setVisible(true);
    pageCombo_->setVisible(true);
    pageLabel_->setVisible(true);
    ShowProfilePage(profilePage);
}

// Opens the settings editor once per row that has a path, in row order; a row with both paths
// opens only its landscape file, and empty rows are skipped.
void CEventDialog::OnEditEventSettings() {
    UpdateData(true);
    for (int i = 0; i < kProfileRows; ++i) {
        const CProfile& row = rows[size_t(i)];
        if (!row.landscape.isEmpty())
            EditProfileSettings(row.landscape, true);
        else if (!row.portrait.isEmpty())
            EditProfileSettings(row.portrait, false);
    }
}

void CEventDialog::OnPrizeMode() {
    UpdateData(true);
    UpdateControls();
}

// The prize dialog edits a copy, and only an accepted dialog replaces event, so Cancel leaves the
// prizes as they were.
void CEventDialog::OnPrizeSettings() {
    UpdateData(true);
    CEventInfo copy = event;
    CPrizesDlg dlg(this, &copy);
    if (RunModal(dlg) == QDialog::Accepted) event = copy;
}

// The page argument is not used: the save reads the new index from the combo into profilePage and
// keeps the rows typed on the old page.
void CEventDialog::OnProfilePageChanged(int) {
    UpdateData(true);
    ShowProfilePage(profilePage);
}

// Checks the paths stored in event.profiles, not the rows being edited. It stops at the first path
// that resolves outside the event folder, shows that path's reason, and runs no manifests.
void CEventDialog::OnRegenerateManifests() {
    for (const CProfile& p : event.profiles) {
        for (const QString* path : {&p.landscape, &p.portrait}) {
            if (path->isEmpty()) continue;
            // Textually inside, and no link inside the event folder leads out of it.
            const QString full = event.GetFullPath(*path);
            const std::optional<QString> folder = event.GetEventFolder();
            const QFileInfo fi(full);
            // exists() follows links and is false for a dangling one, so isSymLink also catches
            // links whose target is missing; the real-path test is skipped when the event has no
            // folder.
            if (full.isEmpty() || (folder && (fi.exists() || fi.isSymLink()) && !isInsideRealPath(*folder, full))) {
                showError(QStringLiteral("ERROR: ") + outsideEventFolderReason(*path));
                return;
            }
        }
    }
    const QStringList paths = storedProfileSettingsPaths(event);
    // Nothing runs when there are no stored settings paths or the seam is empty.
    if (!paths.isEmpty() && runManifestDialog) runManifestDialog(paths);
}

// The check receives the dialog itself, so it reads the members the save just filled; any message
// keeps the dialog open.
void CEventDialog::OnOK() {
    UpdateData(true);
    const QString message = checkEventDialogOk(*this, titleMap_, event);
    if (!message.isEmpty()) {
        showError(message);
        return;
    }
    accept();
}

void CEventDialog::OnHelp() { openHelpPage(editorHelpUrl(QString::fromLatin1(kEditingEventsArticle))); }

void CEventDialog::keyPressEvent(QKeyEvent* e) {
    // A key that takeHelpKey takes opens help and goes no further; any other key gets the usual
    // dialog handling.
    if (takeHelpKey(e, [this] { OnHelp(); })) return;
    QDialog::keyPressEvent(e);
}

void CEventDialog::showError(const QString& text) { showMessage(this, EditorTitle(), text, MbIcon::Error); }

// Turns the missing folder into an empty string, which ChooseSettingsFile and EditProfileSettings
// treat as an unusable folder.
QString CEventDialog::EventFolder() const {
    const std::optional<QString> folder = event.GetEventFolder();
    return folder ? *folder : QString();
}

// Maps the shown row to the profile row: page 1 and k 3 give rows[13], profile 14. The reference
// lets ChooseSettingsFile write the chosen path straight into rows.
void CEventDialog::OnChooseButton(int k, bool landscape) {
    UpdateData(true);
    CProfile& row = rows[size_t(profilePage * kRowsPerPage + k)];
    ChooseSettingsFile(landscape ? row.landscape : row.portrait, landscape);
}

// Uses the same mapping as OnChooseButton; saving first makes a path typed into the edit count.
void CEventDialog::OnEditButton(int k, bool landscape) {
    UpdateData(true);
    const CProfile& row = rows[size_t(profilePage * kRowsPerPage + k)];
    EditProfileSettings(landscape ? row.landscape : row.portrait, landscape);
}

// Refuses when the event has no folder. The file dialog starts in the event folder, and an empty
// result means the user cancelled.
void CEventDialog::ChooseSettingsFile(QString& rowPath, bool landscape) {
    const QString eventFolder = EventFolder();
    if (eventFolder.isEmpty()) {
        showError(QStringLiteral("ERROR: the event folder lies outside the events folder:\n") + event.folderName);
        return;
    }
    QString path = ChooseFileToOpen(this,
                                    landscape ? QStringLiteral("Select photo booth settings file (landscape)")
                                              : QStringLiteral("Select photo booth settings file (portrait)"),
                                    QStringLiteral("Settings file (settings.xml)"), eventFolder);
    if (path.isEmpty()) return;
    path = toLocalPath(path);

    // The file is validated before its location is judged, so a bad file never reaches the copy
    // offer.
    const QString problem = checkChosenSettingsFile(path, landscape);
    if (!problem.isEmpty()) {
        showError(problem);
        return;
    }
    // A file outside the event folder is taken only as a copy. The user must agree, the copy must
    // be accepted and yield a path, and that path must lie inside the folder; otherwise the row
    // stays as it was, with no message.
    if (!isInsideEventFolder(eventFolder, path)) {
        const MbAnswer answer =
            showMessage(this, EditorTitle(),
                        QStringLiteral("WARNING: the settings folder must be in a subfolder of the event's folder:\n") +
                            eventFolder + QStringLiteral("\n\nDo you want to copy it to the event's folder?"),
                        MbIcon::Question, MbButtons::YesNo);
        if (answer != MbAnswer::Yes) return;
        CCopyProfileDlg dlg(this);
        dlg.sourceSettingsPath = path;
        dlg.eventFolder = eventFolder;
        // A copy that failed or was aborted leaves the row as it was.
        if (RunModal(dlg) != QDialog::Accepted || dlg.newSettingsPath.isEmpty()) return;
        path = dlg.newSettingsPath;
        if (!isInsideEventFolder(eventFolder, path)) return;
    }
    // The row stores the path as rowPathInEventFolder forms it, and the load then shows it;
    // because the caller saved first, reloading the other controls loses nothing.
    rowPath = rowPathInEventFolder(eventFolder, path);
    UpdateData(false);
}

// Whitespace-only paths do nothing. A path that exists, or is a link, must resolve inside the
// event folder before the editor opens, while a nonexistent path passes on; an unusable event
// folder is an error here, although OnRegenerateManifests skips that check.
void CEventDialog::EditProfileSettings(const QString& rowPath, bool landscape) {
    if (rowPath.trimmed().isEmpty()) return;
    const QString full = event.GetFullPath(rowPath);
    const QString folder = EventFolder();
    const QFileInfo fi(full);
    if (full.isEmpty() || folder.isEmpty() || ((fi.exists() || fi.isSymLink()) && !isInsideRealPath(folder, full))) {
        showError(QStringLiteral("ERROR: ") + outsideEventFolderReason(rowPath));
        return;
    }
    // The sheet runs through the runSettingsSheet seam, so replacing that member changes what
    // opens here.
    ProfileSettingsEditor::edit(this, full, landscape, runSettingsSheet);
}

}  // namespace tamsel::editor
