#include "common/EventInfo.h"

#include "platform/Locked.h"
#include "platform/RegSettings.h"
#include "platform/RegStore.h"

#include <optional>

namespace tamsel {

namespace {

Locked<EventValues>& values() {
    static Locked<EventValues> v;
    return v;
}

// Serialises the read-lower-write of PrintCounter between threads of this program.
std::mutex& counterMutex() {
    static std::mutex m;
    return m;
}

// Only strings stored whole (empty, or of even length ending in their zero character);
// expandable ones are taken as written.
constexpr RegSettingTexts kEventInfoTexts{.longest = kEventInfoMaxChars, .expandStrings = true, .wholeOnly = true};

const QString kPrintCounter = QStringLiteral("PrintCounter");

QString eventStringName(int i) { return QStringLiteral("EventString%1").arg(i + 1); }

void readEventStrings(const RegKey& key, EventValues& v) {
    for (int i = 0; i < 5; ++i)
        if (std::optional<QString> t = readRegSettingText(key, eventStringName(i), kEventInfoTexts, {}))
            v.eventStrings[i] = *t;
}

void writeEventStrings(const EventValues& v, RegValueMap& values) {
    for (int i = 0; i < 5; ++i) values[eventStringName(i)] = RegValue::fromString(v.eventStrings[i]);
}

// The values of the key (the prints made are the program's own, never stored). The print
// template is set by other software: read, never written.
const RegSettingsTable<EventValues>& eventInfoTable() {
    static const RegSettingsTable<EventValues> table{
        {
            {"PrintTemplateName", &EventValues::printTemplateName, kReadOnlySetting},
            {"EventName", &EventValues::eventName},
            {"EventString1 .. EventString5", RegSettingAccessor<EventValues>{readEventStrings, writeEventStrings}},
            {"PrintCounter", &EventValues::printCounter},  // read as signed
        },
        kEventInfoTexts};
    return table;
}

}  // namespace

void ReadEventInfo() {
    const RegKey key = RegKey::open(QString::fromLatin1(kEventInfoKey));
    if (!key.isValid()) return;
    values().with([&](EventValues& v) { eventInfoTable().read(key, v); });
}

bool WriteEventInfo(const EventValues& v) { return eventInfoTable().writeKey(QString::fromLatin1(kEventInfoKey), v); }

int UpdatePrintCounter(int count) {
    std::lock_guard counterLock(counterMutex());
    tamsel::RegKey key = tamsel::RegKey::open(QString::fromLatin1(kEventInfoKey));
    if (key.isValid()) {
        const std::optional<std::int32_t> stored = readRegSettingNumber(key, kPrintCounter);
        const std::int32_t counter = values().with([&](EventValues& v) {
            if (stored) v.printCounter = *stored;
            if (count > 0) {
                const std::int64_t lowered = std::int64_t(v.printCounter) - count;
                v.printCounter = static_cast<std::int32_t>(lowered < 0 ? 0 : lowered);
            }
            return v.printCounter;
        });
        if (count > 0) key.setDword(kPrintCounter, static_cast<std::uint32_t>(counter));
    }
    values().with([&](EventValues& v) { v.printedCount += count; });
    return 0;
}

EventValues GetEventValues() { return values().get(); }

void SetEventValues(const EventValues& v) { values().set(v); }

std::recursive_mutex& PrinterSettingsMutex() {
    static std::recursive_mutex m;
    return m;
}

void LockPrinterSettings() { PrinterSettingsMutex().lock(); }
void UnlockPrinterSettings() { PrinterSettingsMutex().unlock(); }

}  // namespace tamsel
