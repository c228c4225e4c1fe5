// The editor's list of events and its events.xml: the list as edited and as last saved,
// loading (with the check of the event folders), saving, a new empty file, the sort by title
// and the row texts. The main window shows it; the tests drive it without a window.
#pragma once

#include "editor/model/EventInfo.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tamsel::editor {

class EventsList {
public:
    // Full path of the loaded events.xml; empty when no file is loaded.
    QString eventsPath;
    // After a load or a new file the folder of eventsPath with a trailing "/"; before that
    // the folder from the settings or the default, without one.
    QString eventsRoot;
    // Each listed title mapped to itself (rebuilt by RowTexts' callers through RebuildTitleMap).
    QMap<QString, QString> titleMap;
    QList<CEventInfo> currentEvents;  // as edited, kept sorted by title
    QList<CEventInfo> savedEvents;    // as last loaded or saved

    // True when the two lists differ (count, or any entry at the same index).
    bool IsEventListModified() const;

    // Repeated passes swapping neighbours whose titles compare greater without regard to
    // (ASCII) case; equal titles keep their order.
    static void SortEventsByTitle(QList<CEventInfo>& events);
    void SortEventsByTitle() { SortEventsByTitle(currentEvents); }

    struct LoadResult {
        bool loaded = false;
        QString error;           // the message of a failed load
        QString folderMessages;  // warnings and errors of the folder check, trimmed
    };
    // Loads an events.xml into both lists and binds the list to it. A file that cannot be
    // read or has the wrong root changes nothing (the previous list and file stay). After a
    // load, entries whose folder differs from the disk only in letter case take the disk's
    // name, and missing folders are reported; savedEvents is the list as read.
    LoadResult Load(const QString& path);

    // Sorts; when the list changed, writes events.xml (atomically) and makes savedEvents
    // equal to currentEvents. False with *error when writing failed (nothing else changes).
    bool Save(QString* error = nullptr);

    // Binds the list to a new, empty events.xml at path (both lists emptied) and writes it.
    // False with *error when the file could not be written (the list is bound all the same).
    bool CreateNew(const QString& path, QString* error = nullptr);

    // The row of one event: the title, then " - " and the description when there is one.
    static QString RowText(const CEventInfo& event);
    // Sorts and rebuilds titleMap; returns the row texts in list order.
    QStringList Refill();

    // The entry whose list index is row data; nullptr when out of range.
    CEventInfo* EventAt(int index);
};

}  // namespace tamsel::editor
