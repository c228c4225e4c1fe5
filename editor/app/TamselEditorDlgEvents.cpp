// The main window's event commands: edit, import, clone, copy profile, regenerate
// manifests, remove, delete and create, and the list's context menu.
#include "editor/app/TamselEditorDlg.h"

#include "common/ui/MessageBox.h"
#include "editor/app/CloneEventDialog.h"
#include "editor/app/EventDialog.h"
#include "editor/app/create/CreateEventCommand.h"
#include "editor/appcore/ProfileSettingsFiles.h"
#include "editor/shared/EditorUi.h"
#include "platform/Paths.h"
#include "platform/Trash.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace tamsel::editor {

namespace {

QString withTrailingSlash(QString folder) {
    folder = toLocalPath(folder);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// True when the two folders are the same folder on disk (links resolved); the text
// comparison without regard to case only stands in when neither can be resolved.
bool sameFolder(const QString& a, const QString& b) {
    const QString ra = QFileInfo(toLocalPath(a)).canonicalFilePath();
    const QString rb = QFileInfo(toLocalPath(b)).canonicalFilePath();
    if (!ra.isEmpty() || !rb.isEmpty()) return ra == rb;
    return withTrailingSlash(a).compare(withTrailingSlash(b), Qt::CaseInsensitive) == 0;
}

// The first entry equal to event, or -1.
int indexOfEqual(const QList<CEventInfo>& events, const CEventInfo& event) {
    for (int i = 0; i < events.size(); ++i)
        if (events[i].IsEqual(event)) return i;
    return -1;
}

const QString kOldBetaClone =
    QStringLiteral("ERROR: Old beta style event.\nPlease edit and save the event to update it before cloning");
const QString kOldBetaManifests = QStringLiteral(
    "ERROR: Old beta style event.\nPlease edit and save the event to update it before regenerating the manifests");

QString outsideRootMessage(const QString& folderName) {
    return QStringLiteral("ERROR: the event folder lies outside the events folder:\n") + folderName;
}

// True when the event's folder name leads out of the events root: ".." or absolute names, or
// a link to a folder elsewhere. A folder that does not exist (yet) is judged by its parent.
bool eventFolderLeadsOut(const QString& eventsRoot, const QString& folderName) {
    if (folderName.isEmpty()) return false;
    const std::optional<QString> folder = joinInside(toLocalPath(eventsRoot), folderName);
    if (!folder) return true;
    // A root that is not on disk (a drive taken away) holds no link: the name alone decides.
    if (QFileInfo(toLocalPath(eventsRoot)).canonicalFilePath().isEmpty()) return false;
    return !isInsideRealPath(toLocalPath(eventsRoot), *folder);
}

}  // namespace

// ---- edit ----------------------------------------------------------------------------------

void CTamselEditorDlg::OnEditEvent() {
    const int index = GetSelectedEventIndex();
    if (index < 0) return;
    const int row = eventList->GetCurSel();
    if (eventFolderLeadsOut(eventsRoot, currentEvents[index].folderName)) {
        editorErrorBox(this, outsideRootMessage(currentEvents[index].folderName));
        return;
    }

    CEventDialog dlg(this, &titleMap);
    dlg.event = currentEvents[index];
    if (!dlg.event.isOldBetaStyle) {
        try {
            dlg.event.LoadFile(eventsRoot);
        } catch (const QString& text) {
            editorErrorBox(this, text);
        } catch (...) {
            editorErrorBox(this, QStringLiteral("Error loading XML file:\n") + dlg.event.GetEventInfoPath());
        }
    }
    const CEventInfo before = dlg.event;
    dlg.event.MakeProfilePathsRelative();

    if (RunModal(dlg) == QDialog::Accepted) {
        CEventInfo& entry = currentEvents[index];
        if (!dlg.event.IsEqual(before)) {
            if (dlg.event.folderName.isEmpty()) {
                // An old beta style event without any profile path has no folder to move
                // into: it stays a full entry of events.xml, with the edits kept there.
                CEventInfo kept = dlg.event;
                kept.isOldBetaStyle = true;
                entry = kept;
            } else if (dlg.event.SaveFile()) {
                CEventInfo saved = dlg.event;
                saved.password.clear();
                saved.passwordHint.clear();
                saved.defaultProfile = 0;
                saved.initialProfile = 0;
                saved.profiles.clear();
                saved.isOldBetaStyle = false;
                entry = saved;
            } else {
                editorErrorBox(this, QStringLiteral("Error saving event: '") + dlg.event.title + QStringLiteral("'"));
            }
        }
        RefillEventList();
        eventList->SetCurSel(row);
        UpdateButtons();
        if (IsEventListModified()) SaveEventsFile();
    }
    UpdateButtons();
}

// ---- import --------------------------------------------------------------------------------

void CTamselEditorDlg::OnImportEvent() {
    const QString path = ChooseFileToOpen(this, QStringLiteral("Select an event to import"),
                                          QStringLiteral("Event info (event_info.xml)"), eventsRoot);
    if (path.isEmpty()) return;
    if (QFileInfo(path).fileName() != QLatin1String("event_info.xml")) {
        editorErrorBox(this, QStringLiteral("ERROR: please select an event_info.xml file to import"));
        return;
    }
    ImportEvent(path);
}

void CTamselEditorDlg::SplitEventInfoPath(const QString& path, QString& folderName, QString& parentFolder) {
    QString p = toLocalPath(path);
    const int slash = int(p.lastIndexOf(QLatin1Char('/')));
    QString folder = slash >= 0 ? p.left(slash) : QString();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    const int parentSlash = int(folder.lastIndexOf(QLatin1Char('/')));
    parentFolder = folder.left(parentSlash + 1);
    folderName = folder.mid(parentSlash + 1);
}

void CTamselEditorDlg::ImportEvent(const QString& eventInfoPath) {
    QString name, parent;
    SplitEventInfoPath(eventInfoPath, name, parent);
    if (name.isEmpty() || isReservedFolderName(name)) {
        editorErrorBox(this, QStringLiteral("ERROR: event_info.xml is not inside an event folder:\n") + eventInfoPath);
        return;
    }

    if (!sameFolder(parent, eventsRoot)) {
        // The event lies outside the events root: it is copied in.
        try {
            CEventInfo source;
            source.folderName = name;
            source.LoadFile(parent);
            CCloneEventDialog dlg(this, &currentEvents, CCloneEventDialog::Import);
            dlg.destinationRoot = eventsRoot;
            dlg.sourceEvent = source;
            // OK comes only after a copy that succeeded: a failed or aborted copy adds nothing.
            if (RunModal(dlg) == QDialog::Accepted) {
                AddEventAndSelect(dlg.newEvent);
            }
        } catch (const QString& text) {
            editorErrorBox(this, QStringLiteral("Error cloning event: ") + text);
        } catch (...) {
            editorErrorBox(this, QStringLiteral("Error cloning event"));
        }
        return;
    }

    // The event folder lies in the events root already.
    for (const CEventInfo& e : currentEvents) {
        bool listed = e.folderName.compare(name, Qt::CaseInsensitive) == 0;
        if (!listed && e.isOldBetaStyle) {
            const QString prefix = name + QLatin1Char('/');
            for (const CProfile& p : e.profiles)
                if (p.landscape.startsWith(prefix, Qt::CaseInsensitive) ||
                    p.portrait.startsWith(prefix, Qt::CaseInsensitive))
                    listed = true;
        }
        if (listed) {
            editorErrorBox(this, QStringLiteral("ERROR: this event is already in the event list:\n") + e.title);
            return;
        }
    }
    CEventInfo event;
    event.folderName = name;
    try {
        event.LoadFile(eventsRoot);
    } catch (const QString& text) {
        editorErrorBox(this, text);
        return;
    } catch (...) {
        editorErrorBox(this, QStringLiteral("Error loading XML file:\n") + eventInfoPath);
        return;
    }
    event.title = event.title.trimmed();
    auto titleListed = [this](const QString& title) {
        for (const CEventInfo& e : currentEvents)
            if (e.title.compare(title, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    if (titleListed(event.title)) event.title = titleListed(name) ? event.title + QStringLiteral(" (copy)") : name;
    AddEventAndSelect(event);
}

// ---- clone ---------------------------------------------------------------------------------

void CTamselEditorDlg::AddEventAndSelect(const CEventInfo& event) {
    currentEvents.append(event);
    RefillEventList();
    SelectEventRow(indexOfEqual(currentEvents, event));
    UpdateButtons();
    SaveEventsFile();
}

bool CTamselEditorDlg::GetSelectedDescribedEvent(CEventInfo& event, const QString& notDescribedMessage) {
    const int index = GetSelectedEventIndex();
    if (index < 0) return false;
    event = currentEvents[index];
    event.eventsRoot = eventsRoot;
    if (eventFolderLeadsOut(eventsRoot, event.folderName)) {
        editorErrorBox(this, outsideRootMessage(event.folderName));
        return false;
    }
    const QString path = event.GetEventInfoPath();
    if (event.isOldBetaStyle || event.folderName.isEmpty() || path.isEmpty() || !QFileInfo::exists(path)) {
        editorErrorBox(this, notDescribedMessage);
        return false;
    }
    return true;
}

void CTamselEditorDlg::OnCloneEvent() {
    CEventInfo source;
    if (!GetSelectedDescribedEvent(source, kOldBetaClone)) return;
    CCloneEventDialog dlg(this, &currentEvents, CCloneEventDialog::Clone);
    dlg.destinationRoot = eventsRoot;
    dlg.sourceEvent = source;
    if (RunModal(dlg) != QDialog::Accepted) return;
    AddEventAndSelect(dlg.newEvent);
}

// Copying a profile into an event is offered by the event dialog when a settings file outside
// the event folder is chosen (CCopyProfileDlg); the window has no command of its own for it.
void CTamselEditorDlg::OnCopyProfile() {}

// ---- manifests -----------------------------------------------------------------------------

void CTamselEditorDlg::OnRegenerateManifests() {
    CEventInfo entry;
    if (!GetSelectedDescribedEvent(entry, kOldBetaManifests)) return;
    try {
        // The event folder serves as the description's root, so full paths lie inside it.
        CEventInfo described;
        described.LoadFile(*entry.GetEventFolder());
        QStringList paths;
        for (const CProfile& p : described.profiles) {
            for (const QString* rel : {&p.landscape, &p.portrait}) {
                if (rel->isEmpty()) continue;
                const QString full = described.GetFullPath(*rel);
                const QFileInfo fi(full);
                // A link inside the event folder must not lead the manifest out of it either.
                if (full.isEmpty() ||
                    ((fi.exists() || fi.isSymLink()) && !isInsideRealPath(*entry.GetEventFolder(), full))) {
                    editorErrorBox(this, QStringLiteral("ERROR: ") + outsideEventFolderReason(*rel));
                    return;
                }
                paths << full;
            }
        }
        if (paths.isEmpty())
            editorErrorBox(this, QStringLiteral("Error: the event does not have any profiles"));
        else
            RunManifestDialog(this, paths);
    } catch (const QString& text) {
        editorErrorBox(this, text);
    } catch (...) {
        editorErrorBox(this, QStringLiteral("Error loading event_info.xml file"));
    }
}

// ---- context menu --------------------------------------------------------------------------

QMenu* CTamselEditorDlg::BuildEventContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    connect(menu->addAction(QStringLiteral("Edit event...")), &QAction::triggered, this, [this] { OnEditEvent(); });
    connect(menu->addAction(QStringLiteral("Clone event...")), &QAction::triggered, this, [this] { OnCloneEvent(); });
    connect(menu->addAction(QStringLiteral("Regenerate manifests...")), &QAction::triggered, this,
            [this] { OnRegenerateManifests(); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Remove event")), &QAction::triggered, this, [this] { OnRemoveEvent(); });
    connect(menu->addAction(QStringLiteral("Delete event")), &QAction::triggered, this, [this] { OnDeleteEvent(); });
    return menu;
}

void CTamselEditorDlg::OnListContextMenu(int row, QPoint globalPos) {
    Q_UNUSED(row);
    Q_UNUSED(globalPos);
    QMenu* menu = BuildEventContextMenu(this);
    menu->exec(QCursor::pos());
    delete menu;
}

// ---- remove and delete ---------------------------------------------------------------------

void CTamselEditorDlg::OnRemoveEvent() {
    const int index = GetSelectedEventIndex();
    if (index < 0) return;
    const QString title = currentEvents[index].title;
    if (showMessage(this, EditorTitle(),
                    QStringLiteral("Are you sure you want to remove event '") + title +
                        QStringLiteral("'?\n\nNote: this will remove the event from the list of events but "
                                       "doesn't delete any files."),
                    MbIcon::Question, MbButtons::YesNo) != MbAnswer::Yes)
        return;
    currentEvents.removeAt(index);
    RefillEventList();
    UpdateButtons();
    SaveEventsFile();
}

void CTamselEditorDlg::OnDeleteEvent() {
    const int index = GetSelectedEventIndex();
    if (index < 0) return;
    const CEventInfo entry = currentEvents[index];
    // The folder to delete must be the event's own folder inside the events root: never the
    // root itself (an old beta style event has no folder), never a path that leaves it.
    if (entry.folderName.trimmed().isEmpty()) {
        editorErrorBox(this, QStringLiteral("ERROR: Old beta style event.\nIt has no folder of its own to delete; "
                                            "use Remove event to take it off the list"));
        return;
    }
    const std::optional<QString> joined = joinInside(toLocalPath(eventsRoot), entry.folderName);
    QString folder = joined ? *joined : QString();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    // Compared on resolved paths: "." or "Party/." name the root in another spelling.
    const QString realRoot = QFileInfo(toLocalPath(eventsRoot)).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (folder.isEmpty() || (!realFolder.isEmpty() && realFolder == realRoot) || QFileInfo(folder).isSymLink() ||
        !isInsideRealPath(toLocalPath(eventsRoot), folder)) {
        editorErrorBox(this, outsideRootMessage(entry.folderName));
        return;
    }
    if (showMessage(this, EditorTitle(),
                    QStringLiteral("Are you sure you want to delete event '") + entry.title +
                        QStringLiteral("' and all its files?\n\nFolder to be deleted:\n") + folder,
                    MbIcon::Question, MbButtons::YesNo) != MbAnswer::Yes)
        return;
    currentEvents.removeAt(index);
    RefillEventList();
    UpdateButtons();
    // Into the desktop's trash, so that a mistake can be undone; without a usable trash the
    // folder stays where it is.
    if (!moveToTrash(folder)) editorErrorBox(this, QStringLiteral("Error deleting folder:\n") + folder);
    if (IsEventListModified()) SaveEventsFile();
}

void CTamselEditorDlg::OnCreateEvent() { RunCreateEvent(*this); }

}  // namespace tamsel::editor
