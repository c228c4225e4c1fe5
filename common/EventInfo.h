// The hub's event values, kept in the store key "Event Info" (other software may set them).
//
// Public API (free functions in namespace tamsel; nothing throws, nothing reports):
//   void        ReadEventInfo()             refresh the event values from key "Event Info" (creates it)
//   bool        WriteEventInfo(const EventValues&)  store the values an operator enters (all but
//                                           PrintTemplateName and printedCount); false when the key
//                                           could not be written
//   int         UpdatePrintCounter(int n)   re-read PrintCounter, lower it by n (not below 0) and store it
//                                           when n > 0; always add n to printedCount; returns 0
//   EventValues GetEventValues()            a consistent snapshot, safe from any thread
//   void        SetEventValues(const EventValues&)   replace them (start-up, tests)
//   void        LockPrinterSettings() / UnlockPrinterSettings()   the process-wide printer-settings
//               lock (recursive, entered and left on the same thread); PrinterSettingsLock is its guard
//
// Values of the key: PrintTemplateName, EventName, EventString1..EventString5 (strings, at most
// 102,399 characters; other types are ignored) and PrintCounter (DWORD only, read as signed).
// The values are guarded by one mutex: the hub's timer refreshes them while the print, e-mail
// and text threads read them.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <mutex>

namespace tamsel {

struct EventValues {
    QString printTemplateName;
    QString eventName;
    std::array<QString, 5> eventStrings;  // EventString1 .. EventString5
    std::int32_t printCounter = 0;        // prints left in the quota; 0 or less: used up
    std::int32_t printedCount = 0;        // prints made since the program started
    bool operator==(const EventValues&) const = default;
};

void ReadEventInfo();
bool WriteEventInfo(const EventValues& values);
int UpdatePrintCounter(int count);
EventValues GetEventValues();
void SetEventValues(const EventValues& values);

// The store key path and the longest text taken from it.
inline constexpr const char* kEventInfoKey = "Event Info";
inline constexpr int kEventInfoMaxChars = 102399;

std::recursive_mutex& PrinterSettingsMutex();
void LockPrinterSettings();
void UnlockPrinterSettings();

class PrinterSettingsLock {
public:
    PrinterSettingsLock() { LockPrinterSettings(); }
    ~PrinterSettingsLock() { UnlockPrinterSettings(); }
    PrinterSettingsLock(const PrinterSettingsLock&) = delete;
    PrinterSettingsLock& operator=(const PrinterSettingsLock&) = delete;
};

}  // namespace tamsel
