/*
 * The editor's main window: the events of one events file in a sorted list, buttons and menus for
 * the file, and a status line for the local sync server. The constructor builds controls and
 * menus. OnInitDialog then loads the stored settings, the email template and the events file, and
 * starts a single-shot timer that polls the sync server and reschedules itself. Each list row
 * carries its event's index as item data, so the sorted row order is independent of the events
 * order. Closing through the window's close, reject or a termination signal ends in EndWindow,
 * which writes the settings back and ends the dialog.
 */
#include "editor/app/TamselEditorDlg.h"

#include "editor/app/SettingsPropertySheet.h"

#include "common/Helpers.h"
#include "common/ProgramVersionText.h"
#include "common/ui/EditInDialog.h"
#include "common/ui/MessageBox.h"
#include "common/ui/ProgramIcon.h"
#include "editor/model/EmailTemplate.h"
#include "editor/model/ProgramVersion.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"
#include "editor/sync/EditorInstances.h"
#include "editor/syncui/LocalSyncDialog.h"
#include "editor/syncui/QRCodeDialogs.h"
#include "platform/RegStore.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <ctime>

namespace tamsel::editor {

namespace {

void warningBox(QWidget* parent, const QString& text) { showMessage(parent, EditorTitle(), text, MbIcon::Warning); }

const QString kDropHint =
    QStringLiteral("\nPlease drag and drop an event_info.xml file or event folder to import an event");

// Margin of the main window's controls, the list's left coordinate.
constexpr int kMargin = 8;

// Set by SetEmailTemplatePath; while it is empty, the template beside the executable is used.
QString emailTemplateOverride;

}  // namespace

void editorErrorBox(QWidget* parent, const QString& text) { showMessage(parent, EditorTitle(), text, MbIcon::Error); }

QString EditorHelpUrl() { return editorHelpUrl(QStringLiteral("/category/127-event-editor")); }

// ---- CMyListBox -------------------------------------------------------------------------------

CMyListBox::CMyListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::NoContextMenu);
}

// Returns the row of the first selected item, or -1 with no selection.
int CMyListBox::GetCurSel() const {
    const QList<QListWidgetItem*> items = selectedItems();
    return items.isEmpty() ? -1 : row(items.constFirst());
}

// Out-of-range rows, including -1, clear both the selection and the current row.
void CMyListBox::SetCurSel(int r) {
    if (r < 0 || r >= count()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(r);
    item(r)->setSelected(true);
}

// A missing item, or data that is not an integer, gives -1, which GetSelectedEventIndex rejects.
int CMyListBox::GetItemData(int r) const {
    const QListWidgetItem* it = item(r);
    if (!it) return -1;
    bool ok = false;
    const int v = it->data(Qt::UserRole).toInt(&ok);
    return ok ? v : -1;
}

int CMyListBox::AddString(const QString& text, int itemData) {
    // Sorted like the list box of the original: without regard to case, a new row after
    // the rows that compare equal.
    int at = count();
    // Finds the first row that sorts after text; equal rows are passed over. Example: rows "a",
    // "B", "c" and text "b" give position 2, because "B" compares equal and "c" is greater. The
    // return value is the row where the text was inserted.
    for (int i = 0; i < count(); ++i) {
        if (CompareNoCaseAscii(item(i)->text(), text) > 0) {
            at = i;
            break;
        }
    }
    auto* it = new QListWidgetItem(text);
    it->setData(Qt::UserRole, itemData);
    insertItem(at, it);
    return at;
}

// A right press selects the row under the pointer with signals blocked, so itemSelectionChanged
// does not fire. The press is not passed to QListWidget, so no default selection or drag starts
// from it.
void CMyListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            const QSignalBlocker quiet(this);  // no selection-change notification
            SetCurSel(index.row());
            viewport()->update();
        }
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void CMyListBox::mouseReleaseEvent(QMouseEvent* event) {
    // The release selects the row again and asks for the context menu with the row and global
    // position; a click on empty space does neither.
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            {
                // The blocker is scoped to this block so signals are unblocked again before
                // contextMenuRequested is emitted; otherwise the emit would be blocked too.
                const QSignalBlocker quiet(this);
                SetCurSel(index.row());
            }
            viewport()->update();
            emit contextMenuRequested(index.row(), event->globalPosition().toPoint());
        }
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

// ---- CAboutDlg --------------------------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget* parent)
    : CAboutBox(EditorTitle(), QStringLiteral("v") + programVersion, GetBuildDate(), parent,
                QStringLiteral("{title} {version}\nBuild date: {date}")) {}

QString CAboutDlg::versionText() const { return versionLabel->text(); }
QString CAboutDlg::yearText() const { return noticeLabel->text(); }

// ---- layout and button rules ------------------------------------------------------------------

MainWindowLayout ComputeMainWindowLayout(const QRect& client, int m, const QSize (&sizes)[5], bool showStatus) {
    // sizes are ordered save, import, edit, create, local sync. The first button's height serves
    // as the row height for every wrapped row.
    MainWindowLayout l;
    const int h = sizes[0].height();           // row height of the wrapping
    const int syncHeight = sizes[4].height();  // the status line's height
    const int left = client.left(), top = client.top();
    const int width = client.width();
    const int bottom = client.top() + client.height();

    // The status line sits at the bottom, inset by m on the left and right.
    l.status = QRect(left + m, bottom - syncHeight, width - 2 * m, syncHeight);
    l.save = QRect(QPoint(left + m, top + m), sizes[0]);

    QRect* rest[4] = {&l.importEvent, &l.editEvent, &l.createEvent, &l.localSync};
    int x = l.save.right() + 1 + m;  // after the previous button plus the margin
    int y = top + m;
    for (int i = 0; i < 4; ++i) {
        const QSize s = sizes[i + 1];
        // Wraps to a new row when the button plus its trailing margin would pass the client width.
        // Example: width 640, m 8, save 80 wide places save at x 8 with right() 87, so the next
        // button starts at 96. An import button 100 wide fits, since 96 + 100 + 8 = 204 ≤ 640.
        if (x - left + s.width() + m > width) {
            x = left + m;
            y += h + m;
        }
        *rest[i] = QRect(QPoint(x, y), s);
        x += s.width() + m;
    }

    // The list starts one row height plus a margin below the top of the last button row.
    const int listTop = y + h + m;
    int listBottom = bottom - m;
    if (showStatus) listBottom = bottom - syncHeight - m;
    // Built from two corners, which are inclusive, hence the -1 on right and bottom. The list then
    // ends m inside the client area, or m above the status line.
    l.list = QRect(QPoint(left + m, listTop), QPoint(left + width - m - 1, listBottom - 1));
    l.statusVisible = showStatus;
    return l;
}

// Save needs unsaved changes, Import and Create need an events file, Edit needs a selected row,
// and Local sync is always enabled.
MainWindowButtons ComputeMainWindowButtons(bool listModified, bool haveEventsFile, bool rowSelected) {
    MainWindowButtons b;
    b.save = listModified;
    b.importEvent = haveEventsFile;
    b.createEvent = haveEventsFile;
    b.editEvent = rowSelected;
    b.localSync = true;
    return b;
}

// ---- CTamselEditorDlg -------------------------------------------------------------------------

QString CTamselEditorDlg::ProgramVersionText() { return FormatProgramVersion(GetOwnFileVersion()); }

// Order matters: programVersion must be set before OnInitDialog passes it to the sync server, and
// controls and menus must exist before it arranges and enables them.
CTamselEditorDlg::CTamselEditorDlg(QWidget* parent) : QDialog(parent) {
    programVersion = ProgramVersionText();
    BuildControls();
    BuildMenus();
    OnInitDialog();
}

// OnDestroy guards itself with destroyed_, so its work runs only once.
CTamselEditorDlg::~CTamselEditorDlg() { OnDestroy(); }

void CTamselEditorDlg::BuildControls() {
    setWindowTitle(QStringLiteral("Tamsel Didav for iPad Event Setup"));
    setWindowIcon(programIcon());
    setSizeGripEnabled(true);
    saveButton = new QPushButton(QStringLiteral("Save"), this);
    importButton = new QPushButton(QStringLiteral("Import event..."), this);
    editButton = new QPushButton(QStringLiteral("Edit event..."), this);
    createButton = new QPushButton(QStringLiteral("Create event..."), this);
    localSyncButton = new QPushButton(QStringLiteral("Local sync..."), this);
    // setAutoDefault(false) keeps Enter from pressing a button. Each button is sized to its hint
    // once here, and ArrangeControls only moves them at those sizes.
    for (QPushButton* b : {saveButton, importButton, editButton, createButton, localSyncButton}) {
        b->setAutoDefault(false);
        b->resize(b->sizeHint());
    }
    eventList = new CMyListBox(this);
    statusText = new QLabel(QStringLiteral("Local sync server status"), this);

    connect(saveButton, &QPushButton::clicked, this, [this] { SaveEventsFile(); });
    connect(importButton, &QPushButton::clicked, this, [this] { OnImportEvent(); });
    connect(editButton, &QPushButton::clicked, this, [this] { OnEditEvent(); });
    connect(createButton, &QPushButton::clicked, this, [this] { OnCreateEvent(); });
    connect(localSyncButton, &QPushButton::clicked, this, [this] { OnLocalSync(); });
    // Selection changes re-enable the buttons; programmatic fills block the signal, so callers
    // update the buttons themselves.
    connect(eventList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(eventList, &QListWidget::itemDoubleClicked, this, [this] {
        if (eventList->GetCurSel() >= 0) OnEditEvent();
    });
    connect(eventList, &CMyListBox::contextMenuRequested, this,
            [this](int row, QPoint pos) { OnListContextMenu(row, pos); });
    resize(640, 480);
}

void CTamselEditorDlg::BuildMenus() {
    menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    connect(file->addAction(QStringLiteral("&New...")), &QAction::triggered, this, [this] { OnNewEventsFile(); });
    connect(file->addAction(QStringLiteral("&Open...")), &QAction::triggered, this, [this] { OnOpenEventsFile(); });
    saveAction = file->addAction(QStringLiteral("&Save"));
    connect(saveAction, &QAction::triggered, this, [this] { SaveEventsFile(); });
    file->addSeparator();
    connect(file->addAction(QStringLiteral("QR Code Generator...")), &QAction::triggered, this,
            [this] { OnQRCodeGenerator(); });
    connect(file->addAction(QStringLiteral("Secure single use QR code...")), &QAction::triggered, this,
            [this] { OnSecureQRCode(); });
    file->addSeparator();
    connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, [this] { OnExit(); });
    // The Save item's enabled state is refreshed from the modified flag each time the File menu
    // opens.
    connect(file, &QMenu::aboutToShow, this, [this] { OnUpdateSave(); });

    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("View help online")), &QAction::triggered, this,
            [this] { OnViewHelpOnline(); });
    help->addSeparator();
    connect(help->addAction(QStringLiteral("&About Event Editor...")), &QAction::triggered, this,
            [this] { OnAbout(); });
}

QString CTamselEditorDlg::EmailTemplatePath() {
    if (!emailTemplateOverride.isEmpty()) return emailTemplateOverride;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("email_template.xml"));
}

void CTamselEditorDlg::SetEmailTemplatePath(const QString& path) { emailTemplateOverride = path; }

// A loading failure is shown but does not stop start-up; a thrown QString is shown as its own
// text.
void CTamselEditorDlg::LoadEmailTemplateAtStart() {
    const QString path = EmailTemplatePath();
    try {
        LoadEmailTemplateFile(path);
    } catch (const QString& text) {
        editorErrorBox(this, text);
    } catch (...) {
        editorErrorBox(this, QStringLiteral("Error loading email template file:\n") + path);
    }
}

void CTamselEditorDlg::OnInitDialog() {
    setWindowTitle(EditorTitle());
    setAcceptDrops(true);

    // The current time is passed to EditorSettings::Defaults. eventsRoot starts from the default
    // root and is replaced only by a non-empty stored value.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    settings = EditorSettings::Defaults(now);
    eventsRoot = settings.eventsRootFolder;

    LoadEmailTemplateAtStart();

    // What the settings store says of the settings file (one it cannot read whole, kept beside as
    // a copy) is shown as the window opens.
    QStringList notices;
    {
        // The collector lives only around the load, and its lines are taken before it goes out of
        // scope.
        const RegStoreNoticeCollector collected;
        RegKey key = RegKey::open(EditorSettingsKeyPath());
        settings.Load(key);
        notices = collected.lines();
    }
    if (!notices.isEmpty()) showMessage(this, EditorTitle(), notices.join(QStringLiteral("\n\n")), MbIcon::Warning);
    if (!settings.eventsRootFolder.isEmpty()) eventsRoot = settings.eventsRootFolder;

    qrCaption = settings.qrCaption;
    imageEditorCommandLine = settings.imageEditorCommandLine;
    QRProcessingTestValue = settings.QRProcessingTestValue;
    TopLeftPhotoPos = settings.TopLeftPhotoPos;
    PrintLayoutShowEffects = settings.PrintLayoutShowEffects;
    PrintLayoutShowSharingCrop = settings.PrintLayoutShowSharingCrop;
    PrintLayoutUndoSteps = settings.PrintLayoutUndoSteps;

    // The sync server is configured before the events file is loaded, because that load sets the
    // server's events root, and before the server may be started at the end.
    sync.setPort(settings.SyncPort);
    sync.setRunLocalSyncServer(settings.RunLocalSyncServer);
    sync.setMinBytesPerSecond(settings.syncMinBytesPerSecond);
    sync.setRateWindowSeconds(settings.syncRateWindowSeconds);
    sync.setLanAddress(lanAddress);
    sync.setProgramVersion(programVersion);

    // The events file: the stored one when it still exists, else the root's events.xml.
    QString path = settings.eventsPathname;
    // Only when no path is stored. Trailing slashes and backslashes are removed first, so a root
    // of "D:/Events//" gives "D:/Events/events.xml".
    if (path.isEmpty() && !eventsRoot.isEmpty()) {
        QString root = eventsRoot;
        while (root.endsWith(QLatin1Char('/')) || root.endsWith(QLatin1Char('\\'))) root.chop(1);
        const QString candidate = root + QStringLiteral("/events.xml");
        if (QFileInfo::exists(candidate)) path = candidate;
    }
    // A stored path that no longer exists is not loaded, and the window opens without an events
    // list.
    if (!path.isEmpty() && QFileInfo::exists(path)) LoadEventsFile(path);

    ArrangeControls();
    UpdateButtons();

    // Created after the first arrangement; ScheduleTimer does nothing until timer_ exists.
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    ScheduleTimer(1000);

    if (sync.runLocalSyncServer()) sync.start();
}

void CTamselEditorDlg::ScheduleTimer(int ms) {
    if (timer_) timer_->start(ms);
}

// The label is rewritten only when the text changed, and that change also selects the next
// interval through nextTimerIntervalMs.
void CTamselEditorDlg::OnTimer() {
    const QString text = sync.onTimer();
    const bool changed = text != statusText->text();
    if (changed) statusText->setText(text);
    ScheduleTimer(SyncServer::nextTimerIntervalMs(changed));
}

// The timer is stopped before the server shuts down, so OnTimer cannot poll it afterwards; the
// published window title is then withdrawn.
void CTamselEditorDlg::OnDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (timer_) timer_->stop();
    sync.shutdown();
    WithdrawEditorWindowTitle();
}

void CTamselEditorDlg::SetEditorTitle(const QString& eventsFile) {
    const QString title = EditorTitle() + QStringLiteral(": ") + eventsFile;
    setWindowTitle(title);
    PublishEditorWindowTitle(title);
}

// ---- events list ------------------------------------------------------------------------------

void CTamselEditorDlg::LoadEventsFile(const QString& path) {
    // On failure the error is shown, but the list is still refilled from whatever events now
    // holds.
    const EventsList::LoadResult r = events.Load(path);
    if (r.loaded) {
        SetEditorTitle(path);
        sync.setEventsRoot(eventsRoot);
        if (!r.folderMessages.isEmpty()) editorErrorBox(this, r.folderMessages);
    } else {
        editorErrorBox(this, r.error);
    }
    RefillEventList();
    UpdateButtons();
}

// "Error saving events file:\n" + path, and the reason on a line of its own.
static QString savingEventsFileFailed(const QString& path, const QString& why) {
    // Example: path "/x/events.xml" with reason "disk full" gives three lines; an empty reason
    // leaves only the first two.
    QString text = QStringLiteral("Error saving events file:\n") + path;
    if (!why.isEmpty()) text += QLatin1Char('\n') + why;
    return text;
}

void CTamselEditorDlg::SaveEventsFile() {
    QString why;
    // On failure the buttons are not updated, so Save stays enabled for another try.
    if (!events.Save(&why)) {
        editorErrorBox(this, savingEventsFileFailed(eventsPath, why));
        return;
    }
    UpdateButtons();
}

void CTamselEditorDlg::RefillEventList() {
    // Each row's item data is its index in Refill's order, set before AddString sorts it. Signals
    // are blocked so that clearing and filling do not trigger UpdateButtons for every row.
    const QStringList rows = events.Refill();
    const QSignalBlocker quiet(eventList);
    eventList->ResetContent();
    for (int i = 0; i < rows.size(); ++i) eventList->AddString(rows[i], i);
}

void CTamselEditorDlg::UpdateButtons() {
    const MainWindowButtons b =
        ComputeMainWindowButtons(IsEventListModified(), !eventsPath.isEmpty(), eventList->GetCurSel() >= 0);
    saveButton->setEnabled(b.save);
    importButton->setEnabled(b.importEvent);
    createButton->setEnabled(b.createEvent);
    editButton->setEnabled(b.editEvent);
    localSyncButton->setEnabled(b.localSync);
    // The menu's Save item follows the same rule as the Save button.
    if (saveAction) saveAction->setEnabled(b.save);
}

void CTamselEditorDlg::ArrangeControls() {
    // Does nothing until both the list and the menu bar exist.
    if (!eventList || !menuBar) return;
    const int menuHeight = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), menuHeight);
    // The client area lies below the menu bar. The status line is reserved only while the local
    // sync server is set to run.
    const QRect client(0, menuHeight, width(), height() - menuHeight);
    const QSize sizes[5] = {saveButton->size(), importButton->size(), editButton->size(), createButton->size(),
                            localSyncButton->size()};
    const MainWindowLayout l = ComputeMainWindowLayout(client, kMargin, sizes, sync.runLocalSyncServer());
    saveButton->setGeometry(l.save);
    importButton->setGeometry(l.importEvent);
    editButton->setGeometry(l.editEvent);
    createButton->setGeometry(l.createEvent);
    localSyncButton->setGeometry(l.localSync);
    eventList->setGeometry(l.list);
    statusText->setGeometry(l.status);
    statusText->setVisible(l.statusVisible);
    update();
}

// Maps the selected row through its item data back to an index in currentEvents. No selection, or
// an index outside currentEvents, gives -1.
int CTamselEditorDlg::GetSelectedEventIndex() const {
    const int row = eventList->GetCurSel();
    if (row < 0 || row >= eventList->GetCount()) return -1;
    const int index = eventList->GetItemData(row);
    return index >= 0 && index < currentEvents.size() ? index : -1;
}

CEventInfo* CTamselEditorDlg::GetSelectedEvent() { return events.EventAt(GetSelectedEventIndex()); }

void CTamselEditorDlg::SelectEventRow(int eventIndex) {
    // The index check sits inside the loop, so a negative index matches no row. No match clears
    // the selection.
    for (int r = 0; r < eventList->GetCount(); ++r) {
        if (eventList->GetItemData(r) == eventIndex && eventIndex >= 0) {
            eventList->SetCurSel(r);
            return;
        }
    }
    eventList->SetCurSel(-1);
}

// Offers to save a modified list and returns true in every case, so loading goes on after both Yes
// and No.
bool CTamselEditorDlg::AskSaveBeforeLoading(const QString& newPath) {
    if (!IsEventListModified()) return true;
    const QString text =
        newPath.isEmpty()
            ? eventsPath + QStringLiteral(" has changed, do you wish to save it first?")
            : eventsPath + QStringLiteral(" has changed, do you wish to save it before loading events from:\n") +
                  newPath;
    if (showMessage(this, EditorTitle(), text, MbIcon::Question, MbButtons::YesNo) == MbAnswer::Yes) SaveEventsFile();
    return true;
}

void CTamselEditorDlg::OnOpenEventsFile() {
    AskSaveBeforeLoading(QString());
    // The chooser opens in the events root; cancelling it keeps the current list.
    const QString path = ChooseFileToOpen(this, QStringLiteral("Load Events (events.xml) File"),
                                          QStringLiteral("Event settings (events.xml)"), eventsRoot);
    if (path.isEmpty()) return;
    LoadEventsFile(path);
}

void CTamselEditorDlg::OnNewEventsFile() {
    AskSaveBeforeLoading(QString());
    FileDialogRequest r;
    r.mode = FileDialogRequest::Mode::OpenOrNew;
    r.title = QStringLiteral("Create New Events File");
    r.filter = QStringLiteral("Event settings (events.xml)");
    r.folder = eventsRoot;
    r.defaultName = QStringLiteral("events.xml");
    QString path = ChooseFile(this, r);
    if (path.isEmpty()) return;
    // Adds .xml unless the suffix already is xml in any case: "my" becomes "my.xml", and "A.XML"
    // stays as it is.
    if (QFileInfo(path).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xml");
    // An existing file is not replaced here; it is only loaded after a Yes.
    if (QFileInfo::exists(path)) {
        if (showMessage(this, EditorTitle(), QStringLiteral("WARNING: file exists, do you want to load it?"),
                        MbIcon::Question, MbButtons::YesNo) == MbAnswer::Yes)
            LoadEventsFile(path);
        return;
    }
    // Any file name other than exactly events.xml needs confirmation.
    if (QFileInfo(path).fileName() != QLatin1String("events.xml")) {
        if (showMessage(
                this, EditorTitle(),
                QStringLiteral("WARNING: event files should be named events.xml, do you want to continue?\n") + path,
                MbIcon::Question, MbButtons::YesNo) != MbAnswer::Yes)
            return;
    }
    QString why;
    if (!events.CreateNew(path, &why)) editorErrorBox(this, savingEventsFileFailed(eventsPath, why));
    // Afterwards the sync root, title, rows and buttons follow whatever events now holds.
    sync.setEventsRoot(eventsRoot);
    SetEditorTitle(eventsPath);
    RefillEventList();
    UpdateButtons();
}

// ---- closing ----------------------------------------------------------------------------------

bool CTamselEditorDlg::OnCancel() {
    // Cancel keeps the window open and returns false. Yes saves first and No discards; both then
    // end the window.
    if (IsEventListModified()) {
        const MbAnswer a =
            showMessage(this, EditorTitle(), eventsPath + QStringLiteral(" has changed, do you wish to save it first?"),
                        MbIcon::Question, MbButtons::YesNoCancel);
        if (a == MbAnswer::Cancel) return false;
        if (a == MbAnswer::Yes) SaveEventsFile();
    }
    EndWindow();
    return true;
}

void CTamselEditorDlg::CloseBySignalWithoutSaving() {
    // Since no question is asked, a note on stderr records that unsaved changes were lost.
    if (IsEventListModified()) std::fputs("TamselEditor: closed by signal; unsaved changes were discarded\n", stderr);
    EndWindow();
}

void CTamselEditorDlg::EndWindow() {
    // Copies the window's values back into settings and saves them to the editor's settings key
    // before the dialog ends.
    settings.eventsRootFolder = eventsRoot;
    settings.eventsPathname = eventsPath;
    settings.qrCaption = qrCaption;
    settings.QRProcessingTestValue = QRProcessingTestValue;
    settings.TopLeftPhotoPos = TopLeftPhotoPos;
    settings.PrintLayoutShowEffects = PrintLayoutShowEffects;
    settings.PrintLayoutShowSharingCrop = PrintLayoutShowSharingCrop;
    settings.PrintLayoutUndoSteps = PrintLayoutUndoSteps;
    settings.SyncPort = sync.port();
    settings.RunLocalSyncServer = sync.runLocalSyncServer();
    RegKey key = RegKey::open(EditorSettingsKeyPath());
    settings.Save(key);
    // done is called directly because reject is overridden to call OnCancel, which would ask again
    // and come back here.
    QDialog::done(QDialog::Rejected);
    emit closedByUser();
}

void CTamselEditorDlg::reject() { OnCancel(); }

void CTamselEditorDlg::closeEvent(QCloseEvent* event) {
    // The close is ignored so the window stays open if the user cancels; OnCancel ends the dialog
    // itself otherwise.
    event->ignore();
    OnCancel();
}

void CTamselEditorDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // Escape never closes the main window
        return;
    }
    // The help key opens the editor's online help.
    if (takeHelpKey(event, [this] { OnViewHelpOnline(); })) return;
    QDialog::keyPressEvent(event);
}

void CTamselEditorDlg::resizeEvent(QResizeEvent* event) {
    // The base class handles the event first, so width() and height() already hold the new size
    // when the controls are laid out.
    QDialog::resizeEvent(event);
    ArrangeControls();
}

// ---- menu commands ----------------------------------------------------------------------------

void CTamselEditorDlg::OnUpdateSave() {
    if (saveAction) saveAction->setEnabled(IsEventListModified());
}

void CTamselEditorDlg::OnViewHelpOnline() { openHelpPage(EditorHelpUrl()); }

void CTamselEditorDlg::OnAbout() {
    CAboutDlg about(this);
    RunModal(about);
}

void CTamselEditorDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Accepts any drag that carries URLs; which files are usable is decided on drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CTamselEditorDlg::dropEvent(QDropEvent* event) {
    QStringList paths;
    // A URL that is not a local file gives an empty path, which OnDropFiles reports as not found.
    for (const QUrl& url : event->mimeData()->urls()) paths.append(url.toLocalFile());
    event->acceptProposedAction();
    OnDropFiles(paths);
}

void CTamselEditorDlg::OnDropFiles(const QStringList& paths) {
    // Exactly one dropped path is accepted.
    if (paths.size() != 1) {
        warningBox(this, QStringLiteral("Please only drag and drop one file or folder at a time to import an event"));
        return;
    }
    QString path = paths.constFirst();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        warningBox(this, QStringLiteral("File not found: ") + path + kDropHint);
        return;
    }
    // Loading an events file first offers to save the current list.
    auto loadEvents = [this](const QString& file) {
        AskSaveBeforeLoading(file);
        LoadEventsFile(file);
    };
    // A folder imports its event_info.xml if present; otherwise it loads its events.xml; otherwise
    // a warning is shown.
    if (info.isDir()) {
        const QString eventInfo = QDir(path).filePath(QStringLiteral("event_info.xml"));
        const QString eventsXml = QDir(path).filePath(QStringLiteral("events.xml"));
        if (QFileInfo::exists(eventInfo))
            ImportEvent(eventInfo);
        else if (QFileInfo::exists(eventsXml))
            loadEvents(eventsXml);
        else
            warningBox(this, QStringLiteral("Folder does not contain an event_info.xml file: ") + path + kDropHint);
        return;
    }
    const QString name = info.fileName();
    // A file is handled by its name, compared without regard to case.
    if (name.compare(QLatin1String("event_info.xml"), Qt::CaseInsensitive) == 0)
        ImportEvent(path);
    else if (name.compare(QLatin1String("events.xml"), Qt::CaseInsensitive) == 0)
        loadEvents(path);
    else
        warningBox(this, QStringLiteral("Unrecognised file: ") + path + kDropHint);
}

void CTamselEditorDlg::OnQRCodeGenerator() {
    CQRCodeDlg dlg(this);
    // Each f pairs a stored setting in settings with a field of the dialog's settings; f.secret is
    // used for the password fields.
    editInDialog(
        dlg, settings,
        [](auto& s, CQRCodeDlg& d, auto f) {
            AdminQRSettings& q = d.settings;
            f(s.QRcodeUsername, q.username);
            f(s.QRcodeQuality, q.quality);
            f(s.QRcodeOverlay, q.overlay);
            f(s.QRcodeBaseUrl, q.baseUrl);
            f.secret(s.QRcodePassword, q.password);
            f(s.QRcodeSyncUrl, q.syncUrl);
            f(s.QRcodeVendorId, q.vendorId);
            f(s.QRcodeSyncMethod, q.syncMethod);
            f.secret(s.QRcodePostPassword, q.postPassword);
            f(s.QRcodeAutoRun, q.autoRun);
            f(s.QRcodeExpiry, q.expiryEnabled);
            f(s.QRcodeExpiryTime, q.expiryTime);
        },
        RunModal);
}

void CTamselEditorDlg::OnSecureQRCode() {
    CQRSecureCodeDlg dlg(this);
    // Follows the same pattern for the secure code dialog's fields.
    editInDialog(
        dlg, settings,
        [](auto& s, CQRSecureCodeDlg& d, auto f) {
            SecureQRSettings& q = d.settings;
            f(s.SecureQRcodeQuality, q.quality);
            f.secret(s.SecureQRcodePassword, q.password);
            f(s.SecureQRcodeC1, q.command1);
            f(s.SecureQRcodeBaseUrl, q.baseUrl);
            f(s.SecureQRcodeVendorId, q.vendorId);
            f(s.SecureQRcodeAutoEmail, q.autoEmail);
            f(s.SecureQRcodeAutoText, q.autoText);
            f(s.SecureQRcodeExpiryTime, q.expiryTime);
        },
        RunModal);
}

void CTamselEditorDlg::OnLocalSync() {
    // The server runs while the dialog is open, whatever RunLocalSyncServer says.
    if (!sync.isRunning()) sync.start();
    CLocalSyncDialog dlg(sync, this);
    // The dialog gets a pointer to currentEvents and the selected event's index, which is -1 when
    // nothing is selected.
    dlg.events = &currentEvents;
    dlg.selectedEvent = GetSelectedEventIndex();
    dlg.checkboxValue = sync.runLocalSyncServer();
    RunModal(dlg);
    // After the dialog, the checkbox decides both the stored setting and whether the server keeps
    // running. ArrangeControls then shows or hides the status line to match.
    sync.setRunLocalSyncServer(dlg.checkboxValue);
    if (!dlg.checkboxValue) sync.stop();
    ArrangeControls();
}

}  // namespace tamsel::editor
