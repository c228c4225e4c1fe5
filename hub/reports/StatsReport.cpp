/*
 * Counts the sessions and shares under a folder by local day and hour, and writes the Statistics
 * report from those counts. StatsReport::run scans the files into one slot per file, reading each
 * file's kind, iPad name and id, and its written date and time. Afterwards, on one thread and in
 * slot order, SessionHourKeys turns each time into a day key and an hour key, and
 * StatsCounts::count adds it to the CountMap of each matching kind. Each CountMap keeps a count
 * and a first-counted order per key, and busiest() breaks ties by bucket and then by that order.
 * BuildText reads totals, busiest keys and per-key values back out, looking rows up by the same
 * key formats that ReportDayKey and ReportHourKey write.
 */
#include "hub/reports/StatsReport.h"

#include "hub/sharing/RequestFile.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace tamsel::hub {

namespace {

// The 32-bit FNV-1 offset basis and prime used by bucketOf; kBuckets is the number of tie-breaking
// buckets that busiest() sorts by.
constexpr quint32 kFnvOffset = 2166136261u;
constexpr quint32 kFnvPrime = 16777619u;
constexpr int kBuckets = 17;

// The position of c in text, or -1.
int find(const QByteArray& text, char c) { return int(text.indexOf(c)); }

// Splits seconds since 1970 into local calendar parts with POSIX localtime_r, which writes into
// the caller's tm. It returns false when the time cannot be converted, and both key formatters
// then return an empty string.
bool localParts(qint64 time, std::tm& out) {
    const std::time_t t = std::time_t(time);
    return ::localtime_r(&t, &out) != nullptr;
}

// The row label of an hour in the hourly table: 9 gives "09:00".
QString hourCell(int h) { return QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')); }

// Three numbers parted by sep: at least firstWidth characters before the first separator and
// two before the second. False when a separator is missing or comes too early.
bool readThreeNumbers(const QByteArray& text, char sep, int firstWidth, int& first, int& second, int& third) {
    first = leadingInt(text.constData());
    // A missing separator makes find return -1, which is below any width, so the read fails. Trace
    // for "2024/05/01" with '/' and width 4: the first "/" is at 4, the rest is "05/01", its "/"
    // is at 2, and the parts are 2024, 5 and 1.
    const int sep1 = find(text, sep);
    if (sep1 < firstWidth) return false;
    const QByteArray rest = text.mid(sep1 + 1);
    second = leadingInt(rest.constData());
    const int sep2 = find(rest, sep);
    // sep2 is counted from the start of rest, so "14:3:07" fails here: rest is "3:07" and its
    // separator is at 1.
    if (sep2 < 2) return false;
    third = leadingInt(rest.constData() + sep2 + 1);
    return true;
}

}  // namespace

std::optional<SessionTimeParts> ReadSessionTimeParts(pugi::xml_node element) {
    const pugi::xml_node dateNode = element.child("date");
    const pugi::xml_node timeNode = element.child("time");
    // Both children must exist. The range checks below ignore month length, so 2024/04/31 passes
    // and mktime rolls it over later.
    if (!dateNode || !timeNode) return std::nullopt;
    const QByteArray date = elementText(dateNode).toUtf8();
    const QByteArray time = elementText(timeNode).toUtf8();

    // Four characters before the first "/", two before each further separator.
    SessionTimeParts p{};
    if (!readThreeNumbers(date, '/', 4, p.year, p.month, p.day)) return std::nullopt;
    if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31) return std::nullopt;
    if (!readThreeNumbers(time, ':', 2, p.hour, p.minute, p.second)) return std::nullopt;
    // tm_year counts from 1900, so the year is held to 1900 or later before LocalSessionTime
    // subtracts it.
    if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59 || p.year < 1900)
        return std::nullopt;
    return p;
}

qint64 LocalSessionTime(const SessionTimeParts& p) {
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // mktime normalizes out-of-range fields, which is how day 31 of April becomes May 1.
    tm.tm_isdst = -1;  // the system decides whether daylight saving time applies
    const std::time_t t = std::mktime(&tm);
    // mktime's failure value maps to 0, the value every caller reads as "no valid time". A time
    // that really falls on the epoch is therefore handled like a failed one.
    if (t == std::time_t(-1)) return 0;
    return qint64(t);
}

qint64 ReadSessionTime(pugi::xml_node element) {
    const std::optional<SessionTimeParts> p = ReadSessionTimeParts(element);
    return p ? LocalSessionTime(*p) : 0;
}

bool SessionHourKeys::keys(const SessionTimeParts& p, QString& day, QString& hour) {
    // Packs the date and hour into one id. Each field fits below its multiplier (month ≤ 12 < 16,
    // day ≤ 31 < 32, hour ≤ 23 < 32), so distinct hours get distinct ids: 2024/05/01 14h gives
    // ((2024·16+5)·32+1)·32+14 = 33166382.
    const quint64 id =
        ((quint64(quint32(p.year)) * 16 + quint64(p.month)) * 32 + quint64(p.day)) * 32 + quint64(p.hour);
    auto it = hours_.find(id);
    // An hour is converted only when it is first seen. Its result is cached whether or not it is
    // even, so an uneven hour is never rechecked; only its individual times are converted again.
    if (it == hours_.end()) {
        Hour h;
        const qint64 start = LocalSessionTime({p.year, p.month, p.day, p.hour, 0, 0});
        std::tm first, last;
        const auto is = [&p](const std::tm& tm, int minute, int second) {
            return tm.tm_year + 1900 == p.year && tm.tm_mon + 1 == p.month && tm.tm_mday == p.day &&
                   tm.tm_hour == p.hour && tm.tm_min == minute && tm.tm_sec == second;
        };
        // The hour is even only when its start reads back as the written hour at 00:00 and
        // start+3599 reads back as that same hour at 59:59. For 2024/04/31 14h, mktime gives May
        // 1, which reads back as month 5 day 1, so that hour is cached as uneven.
        if (start != 0 && localParts(start, first) && localParts(start + 3599, last) && is(first, 0, 0) &&
            is(last, 59, 59)) {
            h.even = true;
            h.start = start;
            h.day = ReportDayKey(start);
            h.hour = ReportHourKey(start);
        }
        it = hours_.insert(id, h);
    }
    if (it->even) {
        // Inside an even hour a time is the start plus the written minutes and seconds; 14:03:07
        // is start + 187. A sum of 0 is refused, to keep the rule that 0 means no time.
        if (it->start + p.minute * 60 + p.second == 0) return false;
        day = it->day;
        hour = it->hour;
        return true;
    }
    // An uneven hour converts each time on its own, so its keys follow whatever mktime makes of
    // that time.
    const qint64 t = LocalSessionTime(p);
    if (t == 0) return false;
    day = ReportDayKey(t);
    hour = ReportHourKey(t);
    return true;
}

// The formats match the keys BuildText looks up: "2024/05/01", and for hours the same date plus a
// tab and the two-digit hour, as in "2024/05/01\t14".
QString ReportDayKey(qint64 time) {
    std::tm tm;
    if (!localParts(time, tm)) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return QString::fromLatin1(buf);
}

QString ReportHourKey(qint64 time) {
    std::tm tm;
    if (!localParts(time, tm)) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d\t%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour);
    return QString::fromLatin1(buf);
}

// CountMap

int CountMap::bucketOf(const QString& key) {
    // FNV-1 runs over a sample of the key's UTF-16 units. With step = size/10 + 1, at most 10
    // units are read; "2024/05/01" (10 units) has step 2 and reads units 0, 2, 4, 6 and 8. Each
    // step multiplies by the prime and then XORs the unit, and the unsigned product wraps modulo
    // 2^32.
    quint32 hash = kFnvOffset;
    const qsizetype step = key.size() / 10 + 1;
    for (qsizetype i = 0; i < key.size(); i += step) {
        hash *= kFnvPrime;
        hash ^= key[i].unicode();
    }
    return int(hash % kBuckets);
}

// A new key starts at 1 with the next first-seen order. The device is stored only on that first
// add, so later adds only raise the count.
void CountMap::add(const QString& key, const QString& device) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.insert(key, Entry{1, added_++, device});
        return;
    }
    ++it->count;
}

int CountMap::value(const QString& key) const {
    const auto it = entries_.constFind(key);
    return it == entries_.cend() ? 0 : it->count;
}

int CountMap::total() const {
    int sum = 0;
    for (const Entry& e : entries_) sum += e.count;
    return sum;
}

void CountMap::clear() {
    entries_.clear();
    added_ = 0;
}

// Sorts the keys by bucket ascending and, within a bucket, by first-seen order descending. It then
// keeps the first key with a strictly higher count, so among equal counts the earliest key in that
// sort wins. An empty map gives an empty key with count 0.
CountMap::Busiest CountMap::busiest() const {
    struct Item {
        int bucket;
        int order;
        QString key;
        const Entry* entry;
    };
    std::vector<Item> items;
    items.reserve(size_t(entries_.size()));
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        items.push_back({bucketOf(it.key()), it->order, it.key(), &*it});
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.bucket != b.bucket ? a.bucket < b.bucket : a.order > b.order;
    });
    Busiest best;
    for (const Item& i : items)
        if (i.entry->count > best.count) best = {i.key, i.entry->device, i.entry->count};
    return best;
}

// StatsCounts

void StatsCounts::clear() {
    // Clears the names and all sixteen maps. Each map's order counter also restarts, so a new
    // run's ties never depend on an earlier run.
    deviceNames.clear();
    for (CountMap* m : {&sessionsByHour, &photosByHour, &gifsByHour, &videosByHour, &sharesByHour, &emailsByHour,
                        &textsByHour, &sessionsByDay, &photosByDay, &gifsByDay, &videosByDay, &sharesByDay,
                        &emailsByDay, &textsByDay, &deviceSessionsByHour, &deviceSessionsByDay})
        m->clear();
}

namespace {
// Values 0 to 2 line up with SessionType's Photo, Gif and Video, so CountSession passes int(type)
// unchanged; shares are mapped to kEmail or kText explicitly.
enum What { kPhoto, kGif, kVideo, kEmail, kText };
}

void StatsCounts::count(const QString& day, const QString& hour, const QString& ipadId, int what) {
    // Values 3 and 4 count a share; 0 to 2 are used below as indexes into byDay and byHour.
    if (what >= kEmail) {
        sharesByDay.add(day);
        sharesByHour.add(hour);
        (what == kEmail ? emailsByDay : textsByDay).add(day);
        (what == kEmail ? emailsByHour : textsByHour).add(hour);
        return;
    }
    sessionsByDay.add(day);
    sessionsByHour.add(hour);
    // A device key appends ":" and the id to the day or hour key, as in "2024/05/01:5F2A". The id
    // is kept beside the key so BuildText can cut it off again. A session without an id counts
    // toward no device.
    if (!ipadId.isEmpty()) {
        deviceSessionsByDay.add(day + QLatin1Char(':') + ipadId, ipadId);
        deviceSessionsByHour.add(hour + QLatin1Char(':') + ipadId, ipadId);
    }
    CountMap* byDay[] = {&photosByDay, &gifsByDay, &videosByDay};
    CountMap* byHour[] = {&photosByHour, &gifsByHour, &videosByHour};
    byDay[what]->add(day);
    byHour[what]->add(hour);
}

void StatsCounts::CountSession(qint64 time, const QString& ipadId, SessionType type) {
    if (time == 0) return;
    count(ReportDayKey(time), ReportHourKey(time), ipadId, int(type));
}

void StatsCounts::CountShare(qint64 time, ShareType type) {
    if (time == 0) return;
    count(ReportDayKey(time), ReportHourKey(time), QString(), type == ShareType::Email ? kEmail : kText);
}

QString StatsCounts::DeviceLabel(const QString& ipadId) const {
    // Each iPad by its own id: an id that holds another one (5F2A and 5F2A1) keeps its own name.
    const auto it = deviceNames.constFind(ipadId);
    if (it == deviceNames.cend()) return ipadId;
    return *it + QStringLiteral(" (id=") + ipadId + QLatin1Char(')');
}

QString StatsCounts::BuildText(const QDateTime& now) const {
    if (sessionsByDay.isEmpty()) return {};
    const int photos = photosByDay.total(), gifs = gifsByDay.total(), videos = videosByDay.total();
    const int emails = emailsByDay.total(), texts = textsByDay.total();
    QString t;
    // Total sessions is the sum of the three kinds' totals, read from the day maps.
    t += QStringLiteral("Total sessions\t%1\n").arg(photos + gifs + videos);
    t += QStringLiteral("Photo sessions\t%1\nGIF sessions\t%2\nVideo sessions\t%3\n").arg(photos).arg(gifs).arg(videos);
    t += QStringLiteral("\nShares\t%1\nEmails\t%2\nTexts\t%3\n").arg(emails + texts).arg(emails).arg(texts);

    // Keys and labels go in as they stand (QString::arg would read "%1" in an iPad's name).
    const CountMap::Busiest day = sessionsByDay.busiest();
    const CountMap::Busiest hour = sessionsByHour.busiest();
    t += QStringLiteral("\nBusiest day\t") + day.key + QLatin1Char('\t') + QString::number(day.count) +
         QLatin1Char('\n');
    t += QStringLiteral("Busiest hour\t") + hour.key + QStringLiteral(":00\t") + QString::number(hour.count) +
         QLatin1Char('\n');
    if (!deviceSessionsByDay.isEmpty()) {
        const CountMap::Busiest d = deviceSessionsByDay.busiest();
        // Cuts ":" and the id off the device key: "2024/05/01:5F2A" (15 units) with id "5F2A"
        // keeps its first 10 units, "2024/05/01".
        const QString date = d.key.left(d.key.size() - d.device.size() - 1);
        t += QStringLiteral("Busiest device day\t") + date + QLatin1Char('\t') + reportCell(DeviceLabel(d.device)) +
             QLatin1Char('\t') + QString::number(d.count) + QLatin1Char('\n');
    }
    if (!deviceSessionsByHour.isEmpty()) {
        const CountMap::Busiest h = deviceSessionsByHour.busiest();
        // Makes the same cut on an hour key: "2024/05/01\t14:5F2A" becomes "2024/05/01\t14", which
        // is printed with ":00" after it.
        const QString dateHour = h.key.left(h.key.size() - h.device.size() - 1);
        t += QStringLiteral("Busiest device hour\t") + dateHour + QStringLiteral(":00\t") +
             reportCell(DeviceLabel(h.device)) + QLatin1Char('\t') + QString::number(h.count) + QLatin1Char('\n');
    }

    // Adds one tab-led cell per map, holding that map's count for the key, or 0 when the map lacks
    // the key.
    const auto cells = [](const QString& key, std::initializer_list<const CountMap*> maps) {
        QString row;
        for (const CountMap* m : maps) row += QLatin1Char('\t') + QString::number(m->value(key));
        return row;
    };
    t += QStringLiteral("\nBusiest day hourly summary\t") + day.key;
    t += QStringLiteral("\nHour\tSessions\tPhotos\tGIFs\tVideos\tShares\tEmails\tTexts");
    for (int h = 0; h < 24; ++h) {
        // Builds each key in ReportHourKey's form (the busiest day, a tab and the two-digit hour),
        // so every hour 00 to 23 gets a row even when it has no counts.
        const QString key = day.key + QLatin1Char('\t') + QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
        t += QLatin1Char('\n') + hourCell(h) +
             cells(key, {&sessionsByHour, &photosByHour, &gifsByHour, &videosByHour, &sharesByHour, &emailsByHour,
                         &textsByHour});
    }

    // The last 30 calendar days up to today (a day of 23 or 25 hours neither skips nor repeats one).
    const QDate today = now.toLocalTime().date();
    // Going back 29 days and including today gives the 30 rows. Keys in "yyyy/MM/dd" match
    // ReportDayKey's "%04d/%02d/%02d".
    const QDate first = today.addDays(-29);
    const auto dateText = [](const QDate& d) { return d.toString(QStringLiteral("yyyy/MM/dd")); };
    t += QStringLiteral("\n\nSummary of last 30 days\t") + dateText(first) + QStringLiteral("\tto\t") + dateText(today);
    t += QStringLiteral("\nDate\tSessions\tPhotos\tGIFs\tVideos\tShares\tEmails\tTexts");
    for (int i = 0; i < 30; ++i) {
        const QString d = dateText(first.addDays(i));
        t +=
            QLatin1Char('\n') + d +
            cells(d, {&sessionsByDay, &photosByDay, &gifsByDay, &videosByDay, &sharesByDay, &emailsByDay, &textsByDay});
    }
    return t;
}

// StatsReport

StatsReport::StatsReport() : now([] { return QDateTime::currentDateTime(); }) {}

QString StatsReport::run(const ScanOptions& options, ScanCounters& counters, const std::atomic<bool>& stop) {
    // Counters, notes, folder error and counts all live on the object, so the previous run's
    // values are cleared first.
    counters.reset();
    skipped.clear();
    folderError.clear();
    counts.clear();

    struct Slot {
        int what = -1;  // What; -1: nothing to count
        std::optional<SessionTimeParts> time;
        QString name, id;
    };
    ScanOptions o = options;
    o.skipFolders << QStringLiteral("prints");  // copies of summaries made for printing
    std::vector<Slot> records;
    ScanResult scan =
        scanIntoSlots(o, counters, stop, records, [](Slot& s, const ReportFile&, const ReportFileKind& k) {
            s.name = QString::fromUtf8(k.root.attribute("name").value());
            s.id = QString::fromUtf8(k.root.attribute("id").value());
            switch (k.type) {
            case ReportFileType::Photo: s.what = kPhoto; break;
            case ReportFileType::Gif:
            case ReportFileType::GifFromVideo: s.what = kGif; break;
            case ReportFileType::Video: s.what = kVideo; break;
            case ReportFileType::Email: s.what = kEmail; break;
            case ReportFileType::Text: s.what = kText; break;
            case ReportFileType::None: break;
            }
            if (s.what < 0) return;
            // Sessions are dated by their own element, requests by the root.
            s.time = ReadSessionTimeParts(s.what >= kEmail ? k.root : k.element);
        });
    folderError = scan.folderError;

    // Counted in the order the files were found, so that the busiest figures of two scans of
    // one tree always agree.
    // The local times are worked out here, an hour of the calendar at a time: the C library
    // converts under one lock, so the reading threads would only wait for each other.
    SessionHourKeys hours;
    QString day, hour;
    for (const Slot& s : records) {
        // Any record with both a name and an id names its iPad. A later record with the same id
        // replaces the earlier name.
        if (!s.name.isEmpty() && !s.id.isEmpty()) counts.deviceNames.insert(s.id, s.name);
        // A record is counted only when it has a known kind, date and time parts that passed the
        // checks, and keys that convert.
        if (s.what >= 0 && s.time && hours.keys(*s.time, day, hour)) counts.count(day, hour, s.id, s.what);
    }
    // Stop is checked after the counting loop. On a stop, counts hold a partial tally, the
    // returned text is "Aborted", and skipped stays empty.
    if (stop || scan.stopped) return QStringLiteral("Aborted");
    skipped = sortedNotes(std::move(scan.notes));
    return finishReportText(counts.BuildText(now()));
}

}  // namespace tamsel::hub
