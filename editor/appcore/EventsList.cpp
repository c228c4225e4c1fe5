/*
 * Keeps the event list in two copies, the edited currentEvents and the savedEvents of the last
 * load or save, and decides whether it was modified by comparing them entry by entry at the same
 * index. Because of that index comparison, Save sorts before comparing, and Load, Refill and Save
 * all sort by title. Load and CreateNew bind eventsPath and eventsRoot. Save writes only when the
 * lists differ, and Refill rebuilds titleMap for the dialog's unique-name check.
 */
#include "editor/appcore/EventsList.h"

#include "common/Helpers.h"
#include "editor/model/XmlHelpers.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace tamsel::editor {

bool EventsList::IsEventListModified() const {
    // Order counts: the same events in another order compare as modified.
    if (currentEvents.size() != savedEvents.size()) return true;
    for (qsizetype i = 0; i < currentEvents.size(); ++i)
        if (!currentEvents[i].IsEqual(savedEvents[i])) return true;
    return false;
}

void EventsList::SortEventsByTitle(QList<CEventInfo>& events) {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (qsizetype i = 0; i + 1 < events.size(); ++i) {
            if (CompareNoCaseAscii(events[i].title, events[i + 1].title) > 0) {
                events.swapItemsAt(i, i + 1);
                swapped = true;
            }
        }
    }
}

EventsList::LoadResult EventsList::Load(const QString& path) {
    LoadResult result;
    try {
        pugi::xml_document doc;
        if (!LoadXmlDocument(path, doc)) throw QStringLiteral("Error loading XML file:\n") + path;
        const QString root = EventsRootOf(path);
        // Parsed into a list of its own: a refused document leaves the loaded list and its
        // file as they were, so a later save can never replace that file with nothing.
        QList<CEventInfo> loaded = ParseEventsXmlEntries(doc.document_element(), root);

        // The lists and the binding change only after the file was read and parsed; a throw before
        // this leaves them as they were.
        currentEvents = loaded;
        eventsPath = path;
        eventsRoot = root;
        // savedEvents is copied before the folder fixes and the sort below, so a renamed folder or
        // a file not sorted by title makes the list count as modified, and the next Save writes
        // it.
        savedEvents = currentEvents;
        result.loaded = true;

        // Event folders: a name that matches only without regard to letter case takes the
        // name found on disk; a missing folder is reported and the entry kept.
        QString messages;
        for (CEventInfo& e : currentEvents) {
            // Entries marked isOldBetaStyle and entries without a folder name are not checked.
            if (e.isOldBetaStyle || e.folderName.isEmpty()) continue;
            const QString found = findNoCase(eventsRoot, e.folderName);
            // A match must be a folder; a plain file of that name counts as not found.
            if (!found.isEmpty() && QFileInfo(QDir(eventsRoot).filePath(found)).isDir()) {
                if (found != e.folderName) {
                    e.folderName = found;
                    messages += QStringLiteral("\nWARNING: Event '") + e.title +
                                QStringLiteral("' subfolder updated (upper/lower case mismatch)");
                }
            } else {
                messages += QStringLiteral("\nERROR: Event '") + e.title + QStringLiteral("' subfolder not found: ") +
                            e.folderName;
            }
        }
        result.folderMessages = messages.trimmed();
    } catch (const QString& text) {
        result.error = text;
    } catch (const char* text) {
        result.error = QString::fromUtf8(text);
    } catch (...) {
        result.error = QStringLiteral("Error loading XML file:\n") + path;
    }
    // Runs after a failed load too, sorting whatever list was already there.
    SortEventsByTitle();
    return result;
}

bool EventsList::Save(QString* error) {
    SortEventsByTitle();
    // Unchanged lists return true without writing, even when no file is bound.
    if (!IsEventListModified()) return true;
    QString why;
    // With no bound path the result is false and *error is set to an empty text.
    if (eventsPath.isEmpty() || !SaveEventsXml(eventsPath, currentEvents, &why)) {
        if (error) *error = why;
        return false;
    }
    // The saved copy follows only a successful write.
    savedEvents = currentEvents;
    return true;
}

bool EventsList::CreateNew(const QString& path, QString* error) {
    // The binding happens before the write, so it stays even when the write fails.
    eventsPath = path;
    eventsRoot = EventsRootOf(path);
    currentEvents.clear();
    savedEvents.clear();
    QString why;
    if (!SaveEventsXml(eventsPath, currentEvents, &why)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

QString EventsList::RowText(const CEventInfo& event) {
    return event.description.isEmpty() ? event.title : event.title + QStringLiteral(" - ") + event.description;
}

QStringList EventsList::Refill() {
    titleMap.clear();
    SortEventsByTitle();
    QStringList rows;
    rows.reserve(currentEvents.size());
    for (const CEventInfo& e : currentEvents) {
        rows.append(RowText(e));
        // Duplicate titles collapse into one key.
        titleMap.insert(e.title, e.title);
    }
    return rows;
}

CEventInfo* EventsList::EventAt(int index) {
    if (index < 0 || index >= currentEvents.size()) return nullptr;
    // The pointer refers to a slot of currentEvents, so after a later sort another event may be in
    // that slot.
    return &currentEvents[index];
}

}  // namespace tamsel::editor
