/*
 * Builds the sharing-logs report from the email and text request files that the folder scan finds.
 * SharingLogsReport::run resets its state and lets scanIntoSlots call ReadShare for each email or
 * text file on the reading threads. It then goes through the slots in walk order, counting unsent
 * shares, noting requests without a to element and gathering the rest into two lists.
 * BuildSharingLogsText writes the totals (or "Aborted"). For each list it then sorts the shares by
 * date and time, collects the user-data keys as extra columns, and appends a header and one
 * tab-separated row per share.
 */
#include "hub/reports/SharingLogsReport.h"

#include "hub/sharing/RequestFile.h"

#include <algorithm>

namespace tamsel::hub {

namespace {

// A missing child gives an empty string instead of passing a null node to elementText.
QString childText(pugi::xml_node parent, const char* tag) {
    const pugi::xml_node n = parent.child(tag);
    return n ? elementText(n) : QString();
}

// pugixml gives "" for a missing attribute, so this yields an empty string then.
QString attr(pugi::xml_node n, const char* name) { return QString::fromUtf8(n.attribute(name).value()); }

}  // namespace

// Gives nothing when the table's info element or its to child is missing; run notes such a file as
// "<to> tag not found". Date, time and summary are read from children of the root.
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
    // Only emails have copy addresses, joined with ", "; texts leave cc empty.
    if (table == ShareTable::Email) s.cc = readCopyAddresses(info).join(QStringLiteral(", "));

    // The statuses of a text stand under text_info, or (when it has none) under the root, as
    // the text sender reads them.
    pugi::xml_node status = info.child("send_status");
    if (!status && table == ShareTable::Text) status = root.child("send_status");
    if (status) {
        // A text counts as sent with either a "sent" or a "queued" entry; an email needs "sent".
        s.sent = hasStatusEntry(status, QStringLiteral("sent")) ||
                 (table == ShareTable::Text && hasStatusEntry(status, QStringLiteral("queued")));
        // A booth that records the moment it sent the share puts it on send_status itself.
        const QString date = attr(status, "date"), time = attr(status, "time");
        // Replaced only when the share was sent and both attributes are present; a half-filled
        // pair keeps the root's date and time.
        if (s.sent && !date.isEmpty() && !time.isEmpty()) {
            s.date = date;
            s.time = time;
        }
    }

    if (const pugi::xml_node data = info.child("user_data")) {
        for (pugi::xml_node c : data.children()) {
            // Text and comment nodes between the elements are skipped.
            if (c.type() != pugi::node_element) continue;
            // The key is the element name, a colon and its index (or, failing that, its id). For
            // example, <chkbox1 index="2">true</chkbox1> gives key "chkbox1:2" with value "true".
            QString index = attr(c, "index");
            if (index.isEmpty()) index = attr(c, "id");
            s.userData.insert(QString::fromUtf8(c.name()) + QLatin1Char(':') + index, elementText(c));
        }
    }
    return s;
}

// Orders shares by date followed by time, compared through CompareNoCaseAscii; the stable sort
// keeps walk order for equal keys. Each key is built once, and the shares are moved into a new
// list that is swapped in.
void CSharingList::SortByDateTime() {
    // Each share's text made once, not at every comparison.
    std::vector<std::pair<QString, qsizetype>> order;
    order.reserve(size_t(size()));
    for (qsizetype i = 0; i < size(); ++i) order.emplace_back(at(i).date + at(i).time, i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return CompareNoCaseAscii(a.first, b.first) < 0; });
    CSharingList sorted;
    sorted.reserve(size());
    // The moved-from entries of this list are discarded by the swap below.
    for (const auto& o : order) sorted.append(std::move((*this)[o.second]));
    swap(sorted);
}

// The distinct keys of all shares, sorted. The set makes each membership test cheap instead of a
// scan of keys.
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

// Column order matches appendRow; the email header has a CC column and the text header does not.
QString BuildShareHeader(ShareTable table, const CSortStringArray& keys) {
    QString h =
        table == ShareTable::Email
            ? QStringLiteral("Email Summary\nDate\tTime\tTo\tCC\tXML Email file\tPhoto booth summary file\tSent")
            : QStringLiteral("Text Summary\nDate\tTime\tPhone\tXML Text file\tPhoto booth summary file\tSent");
    for (const QString& k : keys) h += QLatin1Char('\t') + reportCell(k);
    return h;
}

namespace {

// Appends value as one cell (see reportCell) without a copy of its own.
void appendCell(QString& out, const QString& value) {
    const qsizetype at = out.size();
    out += value;
    for (qsizetype i = at; i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
        if (c == u'\t' || c == u'\n' || c == u'\r') out[i] = u' ';
    }
}

// The fixed cells, then Sent as 1 or 0, then one cell per key in the header's order. A share
// without a key leaves that cell empty, so the columns stay aligned.
void appendRow(QString& out, const CSharingInfo& s, ShareTable table, const CSortStringArray& keys) {
    // The text cells, each with the tab after it; cc only in the email table.
    const QString* cc = table == ShareTable::Email ? &s.cc : nullptr;
    // The null cc pointer of the text table is skipped, giving text rows one column fewer, as in
    // their header.
    for (const QString* cell : {&s.date, &s.time, &s.to, cc, &s.requestFile, &s.photoboothSummary}) {
        if (!cell) continue;
        appendCell(out, *cell);
        out += QLatin1Char('\t');
    }
    out += QLatin1Char(s.sent ? '1' : '0');
    for (const QString& key : keys) {
        out += QLatin1Char('\t');
        const auto it = s.userData.constFind(key);
        if (it == s.userData.cend()) continue;
        // For keys starting with "chkbox", "true" and "false" in any case become 1 and 0; any
        // other value is written as text.
        if (key.startsWith(QLatin1String("chkbox"))) {
            if (it->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('1');
                continue;
            }
            if (it->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('0');
                continue;
            }
        }
        appendCell(out, *it);
    }
}

}  // namespace

// One row without a line end, built just as the report builds it.
QString CSharingInfo::FormatRow(ShareTable table, const CSortStringArray& keys) const {
    QString row;
    appendRow(row, *this, table, keys);
    return row;
}

// The lists are taken by value because SortByDateTime reorders them; the caller's lists keep their
// order.
QString BuildSharingLogsText(bool aborted, const SharingLogsTotals& t, CSharingList emails, CSharingList texts) {
    QString text;
    if (aborted) {
        text = QStringLiteral("Aborted");
    } else {
        // For example, 3 photo, 2 GIF and 1 video session give "Total sessions\t6".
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
    // About the length of the rows, so that the text grows once or twice, not at every row.
    qsizetype length = 0;
    // A rough size: 16 characters for separators and the sent flag, the length of each cell and 2
    // per user-data entry. The reserve adds a quarter on top and 1024 for headers.
    for (const CSharingList* list : {&emails, &texts})
        for (const CSharingInfo& s : *list)
            length += 16 + s.date.size() + s.time.size() + s.to.size() + s.cc.size() + s.requestFile.size() +
                      s.photoboothSummary.size() + 2 * s.userData.size();
    text.reserve(text.size() + length + length / 4 + 1024);
    // The header starts after a line break; after the totals, which end in "\n", this leaves a
    // blank line.
    const auto table = [&text](ShareTable kind, CSharingList& list) {
        list.SortByDateTime();
        const CSortStringArray keys = CollectUserDataKeys(list);
        text += QLatin1Char('\n') + BuildShareHeader(kind, keys) + QLatin1Char('\n');
        for (const CSharingInfo& s : list) {
            appendRow(text, s, kind, keys);
            text += QLatin1Char('\n');
        }
    };
    table(ShareTable::Email, emails);
    table(ShareTable::Text, texts);
    return text;
}

// All member state is reset first, so nothing from a previous run is carried over.
QString SharingLogsReport::run(const ScanOptions& options, ScanCounters& counters, const std::atomic<bool>& stop) {
    counters.reset();
    skipped.clear();
    folderError.clear();
    totals = {};
    emailShares.clear();
    textShares.clear();

    struct Slot {
        ReportFileType type = ReportFileType::None;
        std::optional<CSharingInfo> share;
    };
    std::vector<Slot> records;
    ScanResult scan =
        scanIntoSlots(options, counters, stop, records, [](Slot& s, const ReportFile& f, const ReportFileKind& k) {
            s.type = k.type;
            if (k.type == ReportFileType::Email)
                s.share = ReadShare(ShareTable::Email, f.path, k.root);
            else if (k.type == ReportFileType::Text)
                s.share = ReadShare(ShareTable::Text, f.path, k.root);
        });
    folderError = scan.folderError;

    // Read once the scan has finished, so these are the final counts.
    totals.photoSessions = counters.photoSessions;
    totals.gifSessions = counters.gifSessions;
    totals.videoSessions = counters.videoSessions;
    totals.emails = counters.emails;
    totals.texts = counters.texts;
    // Walk order, so the unsent counts and notes do not depend on the threads; rows are reordered
    // by date later anyway.
    for (size_t i = 0; i < records.size(); ++i) {
        Slot& s = records[i];
        if (s.type != ReportFileType::Email && s.type != ReportFileType::Text) continue;
        const bool email = s.type == ReportFileType::Email;
        // The counters already counted this file among the emails or texts.
        if (!s.share) {
            // Counted among the shares, but without a row.
            scan.notes.push_back({QStringLiteral("<to> tag not found"), scan.files[i].path});
            continue;
        }
        // Unsent shares are counted only among those that have a row.
        if (!s.share->sent) ++(email ? totals.unsentEmails : totals.unsentTexts);
        (email ? emailShares : textShares).append(std::move(*s.share));
    }
    // On abort the totals become "Aborted" and no skipped list is kept.
    const bool aborted = stop || scan.stopped;
    const QString text = BuildSharingLogsText(aborted, totals, emailShares, textShares);
    skipped = aborted ? std::vector<ScanNote>{} : sortedNotes(std::move(scan.notes));
    return finishReportText(text);
}

}  // namespace tamsel::hub
