#include "hub/reports/SharingLogsReport.h"

#include "hub/sharing/RequestFile.h"

#include <algorithm>

namespace tamsel::hub {

namespace {

QString childText(pugi::xml_node parent, const char* tag) {
    const pugi::xml_node n = parent.child(tag);
    return n ? elementText(n) : QString();
}

QString attr(pugi::xml_node n, const char* name) {
    return QString::fromUtf8(n.attribute(name).value());
}

}  // namespace

std::optional<CSharingInfo> ReadShare(ShareTable table, const QString& path, pugi::xml_node root) {
    const pugi::xml_node info = root.child(table == ShareTable::Email ? "email_info" : "text_info");
    if (!info) return std::nullopt;
    const pugi::xml_node to = info.child("to");
    if (!to) return std::nullopt;

    CSharingInfo s;
    s.requestFile = path;
    s.date = childText(root, "date");
    s.time = childText(root, "time");
    s.photoboothSummary = childText(root, "photobooth_summary");
    // Addresses as the senders read them: white space at both ends is not part of them.
    s.to = elementText(to).trimmed();
    if (table == ShareTable::Email) s.cc = readCopyAddresses(info).join(QStringLiteral(", "));

    // The statuses of a text stand under text_info, or (when it has none) under the root, as
    // the text sender reads them.
    pugi::xml_node status = info.child("send_status");
    if (!status && table == ShareTable::Text) status = root.child("send_status");
    if (status) {
        s.sent = hasStatusEntry(status, QStringLiteral("sent")) ||
                 (table == ShareTable::Text && hasStatusEntry(status, QStringLiteral("queued")));
        // A booth that records the moment it sent the share puts it on send_status itself.
        const QString date = attr(status, "date"), time = attr(status, "time");
        if (s.sent && !date.isEmpty() && !time.isEmpty()) {
            s.date = date;
            s.time = time;
        }
    }

    if (const pugi::xml_node data = info.child("user_data")) {
        for (pugi::xml_node c : data.children()) {
            if (c.type() != pugi::node_element) continue;
            QString index = attr(c, "index");
            if (index.isEmpty()) index = attr(c, "id");
            s.userData.insert(QString::fromUtf8(c.name()) + QLatin1Char(':') + index, elementText(c));
        }
    }
    return s;
}

void CSharingList::SortByDateTime() {
    std::stable_sort(begin(), end(), [](const CSharingInfo& a, const CSharingInfo& b) {
        return CompareNoCaseAscii(a.date + a.time, b.date + b.time) < 0;
    });
}

CSortStringArray CollectUserDataKeys(const CSharingList& list) {
    CSortStringArray keys;
    QSet<QString> seen;
    for (const CSharingInfo& s : list)
        for (auto it = s.userData.cbegin(); it != s.userData.cend(); ++it)
            if (!seen.contains(it.key())) {
                seen.insert(it.key());
                keys << it.key();
            }
    keys.Sort();
    return keys;
}

QString BuildShareHeader(ShareTable table, const CSortStringArray& keys) {
    QString h = table == ShareTable::Email
                    ? QStringLiteral("Email Summary\nDate\tTime\tTo\tCC\tXML Email file\tPhoto booth summary file\tSent")
                    : QStringLiteral("Text Summary\nDate\tTime\tPhone\tXML Text file\tPhoto booth summary file\tSent");
    for (const QString& k : keys) h += QLatin1Char('\t') + reportCell(k);
    return h;
}

QString CSharingInfo::FormatRow(ShareTable table, const CSortStringArray& keys) const {
    QStringList cells{date, time, to};
    if (table == ShareTable::Email) cells << cc;
    cells << requestFile << photoboothSummary;
    for (QString& c : cells) c = reportCell(c);
    cells << QString::fromLatin1(sent ? "1" : "0");
    for (const QString& key : keys) {
        QString value = userData.value(key);
        if (key.startsWith(QLatin1String("chkbox"))) {
            if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) value = QStringLiteral("1");
            else if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) value = QStringLiteral("0");
        }
        cells << reportCell(value);
    }
    return cells.join(QLatin1Char('\t'));
}

QString BuildSharingLogsText(bool aborted, const SharingLogsTotals& t, CSharingList emails, CSharingList texts) {
    QString text;
    if (aborted) {
        text = QStringLiteral("Aborted");
    } else {
        text = QStringLiteral("Total sessions\t%1\nPhoto sessions\t%2\nGIF sessions\t%3\nVideo sessions\t%4\n")
                   .arg(t.photoSessions + t.gifSessions + t.videoSessions)
                   .arg(t.photoSessions)
                   .arg(t.gifSessions)
                   .arg(t.videoSessions);
        text += QStringLiteral("\nShares\t%1\nEmails\t%2\tUnsent\t%3\nTexts\t%4\tUnsent\t%5\n")
                    .arg(t.emails + t.texts)
                    .arg(t.emails)
                    .arg(t.unsentEmails)
                    .arg(t.texts)
                    .arg(t.unsentTexts);
    }
    const auto table = [&text](ShareTable kind, CSharingList& list) {
        list.SortByDateTime();
        const CSortStringArray keys = CollectUserDataKeys(list);
        text += QLatin1Char('\n') + BuildShareHeader(kind, keys) + QLatin1Char('\n');
        for (const CSharingInfo& s : list) text += s.FormatRow(kind, keys) + QLatin1Char('\n');
    };
    table(ShareTable::Email, emails);
    table(ShareTable::Text, texts);
    return text;
}

QString SharingLogsReport::run(const ScanOptions& options, ScanCounters& counters, const std::atomic<bool>& stop) {
    counters.reset();
    totals = {};
    emailShares.clear();
    textShares.clear();

    struct Slot {
        ReportFileType type = ReportFileType::None;
        std::optional<CSharingInfo> share;
    };
    std::vector<Slot> records;
    ScanResult scan = scanIntoSlots(options, counters, stop, records,
                                    [](Slot& s, const ReportFile& f, const ReportFileKind& k) {
                                        s.type = k.type;
                                        if (k.type == ReportFileType::Email)
                                            s.share = ReadShare(ShareTable::Email, f.path, k.root);
                                        else if (k.type == ReportFileType::Text)
                                            s.share = ReadShare(ShareTable::Text, f.path, k.root);
                                    });

    totals.photoSessions = counters.photoSessions;
    totals.gifSessions = counters.gifSessions;
    totals.videoSessions = counters.videoSessions;
    totals.emails = counters.emails;
    totals.texts = counters.texts;
    for (size_t i = 0; i < records.size(); ++i) {
        Slot& s = records[i];
        if (s.type != ReportFileType::Email && s.type != ReportFileType::Text) continue;
        const bool email = s.type == ReportFileType::Email;
        if (!s.share) {
            // Counted among the shares, but without a row.
            scan.notes.push_back({QStringLiteral("<to> tag not found"), scan.files[i].path});
            continue;
        }
        if (!s.share->sent) ++(email ? totals.unsentEmails : totals.unsentTexts);
        (email ? emailShares : textShares).append(std::move(*s.share));
    }
    const bool aborted = stop || scan.stopped;
    const QString text = BuildSharingLogsText(aborted, totals, emailShares, textShares);
    return finishReportText(text, aborted ? std::vector<ScanNote>{} : std::move(scan.notes));
}

}  // namespace tamsel::hub
