// TamselEditor's main window: the list of events of the loaded events.xml, five buttons,
// the local sync status line, the File and Help menus and the list's context menu; it holds
// the editor's settings and owns the local sync server.
//
// The event commands (edit, import, clone, regenerate manifests, remove, delete, create and
// the list's context menu) are in TamselEditorDlgEvents.cpp; everything else of the window
// is in TamselEditorDlg.cpp. Both work on the members below through the list operations
// (RefillEventList, UpdateButtons, SaveEventsFile, ...).
#pragma once

#include "common/ui/AboutBox.h"
#include "common/ui/WidgetForwards.h"
#include "editor/appcore/EditorSettings.h"
#include "editor/appcore/EventsList.h"
#include "editor/sync/SyncServer.h"

#include <QDialog>
#include <QListWidget>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVector>

class QAction;
class QTimer;

namespace tamsel::editor {

// The main window's error box, captioned with the editor's title.
void editorErrorBox(QWidget* parent, const QString& text);
// The editor's online help page (F1 and Help > View help online).
QString EditorHelpUrl();

// The events list box: rows are kept in order of their text without regard to case; each
// row carries the index of its event in currentEvents. A right click on a row selects it
// (without a selection-change signal) and asks for the context menu.
class CMyListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CMyListBox(QWidget* parent = nullptr);

    int GetCount() const { return count(); }
    int GetCurSel() const;           // -1 when no row is selected
    void SetCurSel(int row);         // -1 clears the selection
    int GetItemData(int row) const;  // -1 for a row that does not exist
    // Adds a row at its sorted place and returns that row.
    int AddString(const QString& text, int itemData);
    void ResetContent() { clear(); }

signals:
    // A right click released on a row: the row and the global position.
    void contextMenuRequested(int row, QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The About box.
class CAboutDlg : public CAboutBox {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    QString versionText() const;  // the first text as shown
    QString yearText() const;     // the second text as shown
};

// The placement of the main window's controls for one client size (ArrangeControls).
struct MainWindowLayout {
    QRect save, importEvent, editEvent, createEvent, localSync;
    QRect list;
    QRect status;
    bool statusVisible = false;
};
// buttonSizes: Save, Import event..., Edit event..., Create event..., Local sync...;
// client: the client area (below the menu bar); margin: the list's left coordinate.
MainWindowLayout ComputeMainWindowLayout(const QRect& client, int margin, const QSize (&buttonSizes)[5],
                                         bool showStatus);

// Which buttons are enabled.
struct MainWindowButtons {
    bool save = false, importEvent = false, editEvent = false, createEvent = false, localSync = true;
};
MainWindowButtons ComputeMainWindowButtons(bool listModified, bool haveEventsFile, bool rowSelected);

class CTamselEditorDlg : public QDialog {
    Q_OBJECT
public:
    // Builds the window and runs its opening sequence (settings, events.xml, sync server).
    explicit CTamselEditorDlg(QWidget* parent = nullptr);
    ~CTamselEditorDlg() override;

    // ---- the events list (events.xml) ------------------------------------------------------
    EventsList events;
    QString& eventsPath = events.eventsPath;
    QString& eventsRoot = events.eventsRoot;
    QMap<QString, QString>& titleMap = events.titleMap;
    QList<CEventInfo>& currentEvents = events.currentEvents;
    QList<CEventInfo>& savedEvents = events.savedEvents;

    // Loads an events.xml, binds the window to it (title, sync root), checks the event
    // folders; shows failures and folder warnings; always sorts, refills and updates.
    void LoadEventsFile(const QString& path);
    // Sorts; when the list changed, writes events.xml ("Error saving events file:\n" + path
    // when that fails).
    void SaveEventsFile();
    bool IsEventListModified() const { return events.IsEventListModified(); }
    void SortEventsByTitle() { events.SortEventsByTitle(); }
    // Sorts and rebuilds the list rows and titleMap.
    void RefillEventList();
    // Enables the buttons by the list's state.
    void UpdateButtons();
    // Lays the controls out for the current size.
    void ArrangeControls();
    void OnNewEventsFile();   // File > New...
    void OnOpenEventsFile();  // File > Open...

    // The selected row's event: its index in currentEvents (-1 when no row is selected or
    // its data is no index), or a pointer to it (nullptr).
    int GetSelectedEventIndex() const;
    CEventInfo* GetSelectedEvent();
    // Selects the row whose item data is the index (none when -1 or not listed).
    void SelectEventRow(int eventIndex);

    CMyListBox* eventList = nullptr;  // control 1001
    QLabel* statusText = nullptr;     // control 1207
    QPushButton* saveButton = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* createButton = nullptr;
    QPushButton* localSyncButton = nullptr;
    QMenuBar* menuBar = nullptr;
    QAction* saveAction = nullptr;

    // ---- settings -------------------------------------------------------------------------
    // The values of the store key (QR code settings, sync port and run flag, ...); the
    // program-wide ones are copied to EditorGlobals.h when the window opens.
    EditorSettings settings;

    // ---- local sync server ------------------------------------------------------------------
    SyncServer sync;

    // ---- commands of this window (TamselEditorDlg.cpp) ----------------------------------------
    // Closing: save question, settings written, window ended. Returns false when the user
    // chose Cancel (the window stays open).
    bool OnCancel();
    // Closing when a further SIGTERM or SIGINT came while the save question was open: an
    // unsaved list stays unsaved, and standard error says so; then as OnCancel after its question.
    void CloseBySignalWithoutSaving();
    void OnExit() { OnCancel(); }
    void OnUpdateSave();
    void OnViewHelpOnline();
    void OnAbout();
    // Dropped items (local paths).
    void OnDropFiles(const QStringList& paths);
    void OnQRCodeGenerator();
    void OnSecureQRCode();
    void OnLocalSync();
    // The 1 s status timer of the local sync server.
    void OnTimer();

    // ---- event commands (TamselEditorDlgEvents.cpp) ---------------------------------------
    void OnEditEvent();
    void OnImportEvent();
    // Adds the event of an event_info.xml (copied into the events root when it lies outside).
    void ImportEvent(const QString& eventInfoPath);
    // The folder name of the event that holds an event_info.xml and the folder above it
    // (with a trailing separator).
    static void SplitEventInfoPath(const QString& path, QString& folderName, QString& parentFolder);
    // Appends the event, refills the list, selects its row, updates the buttons and saves.
    void AddEventAndSelect(const CEventInfo& event);
    // The selected event with the events root set, when it has a folder inside the root and
    // an event_info.xml there; otherwise false, after an error box (outside the root, or
    // notDescribedMessage) unless no row is selected.
    bool GetSelectedDescribedEvent(CEventInfo& event, const QString& notDescribedMessage);
    void OnCloneEvent();
    void OnCopyProfile();
    void OnRegenerateManifests();
    // The list's context menu (row and global point of the right click).
    void OnListContextMenu(int row, QPoint globalPos);
    void OnRemoveEvent();
    void OnDeleteEvent();
    void OnCreateEvent();

    // The context menu's commands, for OnListContextMenu: "Edit event...", "Clone event...",
    // "Regenerate manifests...", separator, "Remove event", "Delete event".
    QMenu* BuildEventContextMenu(QWidget* parent);

    // Title while an events file is loaded: "Tamsel Didav Event Editor: " + path.
    void SetEditorTitle(const QString& eventsFile);

    // The window's own version of the program (set by the constructor).
    static QString ProgramVersionText();
    // email_template.xml beside the program, read when the window opens (tests point it
    // elsewhere; empty restores the default).
    static QString EmailTemplatePath();
    static void SetEmailTemplatePath(const QString& path);

signals:
    // The window ended (after OnCancel wrote the settings).
    void closedByUser();

protected:
    void OnInitDialog();
    void OnDestroy();
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void LoadEmailTemplateAtStart();
    void ScheduleTimer(int ms);
    bool AskSaveBeforeLoading(const QString& newPath);
    // The end of closing: settings written, window ended.
    void EndWindow();

    QTimer* timer_ = nullptr;
    bool destroyed_ = false;
};

}  // namespace tamsel::editor
