// The Statistics report: the sessions and shares with a valid date and time found under a
// folder (sub-folders named "prints" left out), counted by day and by hour: totals, the busiest
// day and hour overall and for one iPad, the hours of the busiest day, and the last 30 days.
//
//   StatsReport report;             // report.now = ... in tests
//   QString text = report.run(options, counters, stop);   // on a worker thread
#pragma once

#include "hub/reports/ReportScan.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <pugixml.hpp>

namespace tamsel::hub {

// Seconds since 1970 of the local time that element's date ("2024/05/01") and time ("14:03:07")
// children give; 0 when either is missing or not valid. A day beyond the month's end rolls over
// (2024/04/31 is 2024/05/01).
qint64 ReadSessionTime(pugi::xml_node element);

// The date and time as written, when they pass ReadSessionTime's checks.
struct SessionTimeParts {
    int year, month, day, hour, minute, second;
};
std::optional<SessionTimeParts> ReadSessionTimeParts(pugi::xml_node element);
// Seconds since 1970 of those parts as a local time (0 when they do not convert).
qint64 LocalSessionTime(const SessionTimeParts& parts);

// The day and hour keys of written times, each hour of the calendar converted once: where the
// clock runs evenly through an hour (checked at both its ends) every time in it has that hour's
// keys; any other hour (a clock change, a day past the month's end) is converted time by time.
class SessionHourKeys {
public:
    // False when the time does not convert (or is the time 0).
    bool keys(const SessionTimeParts& parts, QString& day, QString& hour);

private:
    struct Hour {
        bool even = false;
        qint64 start = 0;
        QString day, hour;
    };
    QHash<quint64, Hour> hours_;
};
// "%Y/%m/%d" and "%Y/%m/%d\t%H" of a time, local.
QString ReportDayKey(qint64 time);
QString ReportHourKey(qint64 time);

// Counts by text key. Among keys with the same highest count the busiest is the one the hub's
// table lists first: 17 buckets by an FNV-1 hash of some of the key's UTF-16 units, and within
// a bucket the key added last first. So a tie never depends on the threads or the folder order,
// only on the keys and the order they were first counted in.
class CountMap {
public:
    // Adds 1 to key; device is kept beside a new key (the iPad id of a device key).
    void add(const QString& key, const QString& device = QString());
    int value(const QString& key) const;
    bool isEmpty() const { return entries_.isEmpty(); }
    int total() const;
    void clear();

    struct Busiest {
        QString key;
        QString device;
        int count = 0;
    };
    Busiest busiest() const;

    static int bucketOf(const QString& key);

private:
    struct Entry {
        int count = 0;
        int order = 0;
        QString device;
    };
    QHash<QString, Entry> entries_;
    int added_ = 0;
};

enum class SessionType { Photo = 0, Gif = 1, Video = 2 };
enum class ShareType { Email = 0, Text = 1 };

// The counting maps of one scan and the text built from them.
class StatsCounts {
public:
    void clear();
    // Both do nothing for the time 0 (no valid date and time).
    void CountSession(qint64 time, const QString& ipadId, SessionType type);
    void CountShare(qint64 time, ShareType type);
    // The iPad's name and id, e.g. "Didav 1 (id=5F2A)"; the bare id when its name is unknown.
    QString DeviceLabel(const QString& ipadId) const;
    // The report text before its end is tidied (empty when no session has a valid time).
    QString BuildText(const QDateTime& now) const;

    QHash<QString, QString> deviceNames;  // iPad id -> name
    CountMap sessionsByHour, photosByHour, gifsByHour, videosByHour, sharesByHour, emailsByHour, textsByHour;
    CountMap sessionsByDay, photosByDay, gifsByDay, videosByDay, sharesByDay, emailsByDay, textsByDay;
    CountMap deviceSessionsByHour, deviceSessionsByDay;

private:
    void count(const QString& day, const QString& hour, const QString& ipadId, int what);
    friend class StatsReport;
};

class StatsReport : public ReportJob {
public:
    StatsReport();
    QString run(const ScanOptions& options, ScanCounters& counters, const std::atomic<bool>& stop) override;

    std::function<QDateTime()> now;  // the time the 30-day table ends at; default: the clock
    StatsCounts counts;              // what the last run counted
};

}  // namespace tamsel::hub
