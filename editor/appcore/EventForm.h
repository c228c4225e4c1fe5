// What the "Event" dialog edits, without the dialog: its fields, the checks of OK and the store
// into the event, and the profile rows of an event (the dialog: editor/app/EventDialog.h).
#pragma once

#include "editor/model/EventInfo.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <array>

namespace tamsel::editor {

inline constexpr int kProfileRows = 30;

// What the dialog's fields hold when OK is pressed.
struct EventDialogFields {
    QString name;
    QString description;
    QString galleryId;
    QString password;  // plain
    QString passwordHint;
    int defaultProfile = 0;
    int initialProfile = 0;
    std::array<CProfile, kProfileRows> rows;  // row i = profile i + 1
};

// The reason a row's settings file fails the OK check (empty when it passes): a path that
// leads outside the event folder, or the settings file check.
QString checkProfileRowPath(const CEventInfo& event, const QString& rowPath);

// The OK checks in their order, then the store: returns the message to show (the event is
// unchanged) or an empty text after the fields were stored into event.
QString checkEventDialogOk(const EventDialogFields& fields, const QMap<QString, QString>* titleMap, CEventInfo& event);

// The rows of an event's profiles (numbers 1..30; the last entry of a number wins).
std::array<CProfile, kProfileRows> profileRowsOf(const CEventInfo& event);
// True when the event opens in the simple layout (one profile with exactly one path).
bool usesSimpleLayout(const CEventInfo& event);
// The settings files of the stored profiles (landscape then portrait, each when set), full paths.
QStringList storedProfileSettingsPaths(const CEventInfo& event);

}  // namespace tamsel::editor
