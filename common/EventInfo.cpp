#include "common/EventInfo.h"

#include "platform/RegStore.h"

#include <optional>

namespace tamsel {

namespace {

std::mutex& valuesMutex() {
    static std::mutex m;
    return m;
}

EventValues& values() {
    static EventValues v;
    return v;
}

// Serialises the read-lower-write of PrintCounter between threads of this program.
std::mutex& counterMutex() {
    static std::mutex m;
    return m;
}

std::optional<QString> readText(const tamsel::RegKey& key, const QString& name) {
    const tamsel::RegType type = key.typeOf(name);
    if (type != tamsel::RegType::String && type != tamsel::RegType::ExpandString) return std::nullopt;
    // Only a string stored whole: empty, or of even length ending in its zero character.
    const std::optional<tamsel::RegValue> value = key.value(name);
    if (!value || !value->terminated) return std::nullopt;
    if (value->text.size() > kEventInfoMaxChars) return std::nullopt;
    return value->text;  // an expandable string is taken as written
}

std::optional<std::int32_t> readCounter(const tamsel::RegKey& key) {
    const std::optional<std::uint32_t> v = key.dword(QStringLiteral("PrintCounter"));
    if (!v) return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

}  // namespace

void ReadEventInfo() {
    tamsel::RegKey key = tamsel::RegKey::open(QString::fromLatin1(kEventInfoKey));
    if (!key.isValid()) return;
    const std::optional<QString> templateName = readText(key, QStringLiteral("PrintTemplateName"));
    const std::optional<QString> eventName = readText(key, QStringLiteral("EventName"));
    const std::optional<std::int32_t> counter = readCounter(key);
    std::array<std::optional<QString>, 5> strings;
    for (int i = 0; i < 5; ++i) strings[i] = readText(key, QStringLiteral("EventString%1").arg(i + 1));

    std::lock_guard lock(valuesMutex());
    EventValues& v = values();
    if (templateName) v.printTemplateName = *templateName;
    if (eventName) v.eventName = *eventName;
    if (counter) v.printCounter = *counter;
    for (int i = 0; i < 5; ++i)
        if (strings[i]) v.eventStrings[i] = *strings[i];
}

int UpdatePrintCounter(int count) {
    std::lock_guard counterLock(counterMutex());
    tamsel::RegKey key = tamsel::RegKey::open(QString::fromLatin1(kEventInfoKey));
    if (key.isValid()) {
        const std::optional<std::int32_t> stored = readCounter(key);
        std::int32_t counter;
        {
            std::lock_guard lock(valuesMutex());
            if (stored) values().printCounter = *stored;
            if (count > 0) {
                const std::int64_t lowered = std::int64_t(values().printCounter) - count;
                values().printCounter = static_cast<std::int32_t>(lowered < 0 ? 0 : lowered);
            }
            counter = values().printCounter;
        }
        if (count > 0) key.setDword(QStringLiteral("PrintCounter"), static_cast<std::uint32_t>(counter));
    }
    std::lock_guard lock(valuesMutex());
    values().printedCount += count;
    return 0;
}

EventValues GetEventValues() {
    std::lock_guard lock(valuesMutex());
    return values();
}

void SetEventValues(const EventValues& v) {
    std::lock_guard lock(valuesMutex());
    values() = v;
}

std::recursive_mutex& PrinterSettingsMutex() {
    static std::recursive_mutex m;
    return m;
}

void LockPrinterSettings() { PrinterSettingsMutex().lock(); }
void UnlockPrinterSettings() { PrinterSettingsMutex().unlock(); }

}  // namespace tamsel
