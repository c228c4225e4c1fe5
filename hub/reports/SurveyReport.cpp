/*
 * Builds the Survey Results table: one row per session file that carries survey answers (or QR
 * strings, when they are included) and one column per distinct question. The scan calls
 * CollectSurvey on each session file and stores the result in that file's slot. run then gathers
 * the question keys and row paths, sorts both, and writes each row's cells in column order, with
 * ten qr columns in front when QR strings are included.
 */
#include "hub/reports/SurveyReport.h"

#include "common/Helpers.h"
#include "hub/sharing/RequestFile.h"

#include <QHash>
#include <QSet>

namespace tamsel::hub {

namespace {
constexpr int kQrColumns = 10;
}

SurveySession CollectSurvey(pugi::xml_node session, bool includeQrStrings) {
    SurveySession s;
    if (const pugi::xml_node data = session.child("survey_data")) {
        // Each element child of survey_data becomes an answer keyed by its name, ":" and its id
        // attribute: <q1 id="7"> gives "q1:7". Non-element children are skipped. found marks a
        // session that earns a row.
        for (pugi::xml_node answer : data.children()) {
            if (answer.type() != pugi::node_element) continue;
            s.found = true;
            s.answers.append({QString::fromUtf8(answer.name()) + QLatin1Char(':') +
                                  QString::fromUtf8(answer.attribute("id").value()),
                              elementText(answer)});
        }
    }
    if (includeQrStrings) {
        if (const pugi::xml_node qr = session.child("qr_strings")) {
            s.found = true;  // also an empty one
            for (pugi::xml_node q : qr.children("qr_string")) {
                const pugi::xml_attribute index = q.attribute("index");
                // Only the number at the start of the index decides whether the entry fits a
                // column from 1 to 10; entries outside that range are dropped.
                const int n = leadingInt(index.value());
                if (n < 1 || n > kQrColumns) continue;
                // The cell key is the index as written: "01" names no column.
                s.qrStrings.append({QStringLiteral("qr") + QString::fromUtf8(index.value()), elementText(q)});
            }
        }
    }
    return s;
}

QString SurveyReport::run(const ScanOptions& options, ScanCounters& counters, const std::atomic<bool>& stop) {
    counters.reset();
    skipped.clear();
    folderError.clear();
    // Copied so the scanning lambda captures a plain value instead of reading the member.
    const bool withQr = includeQrStrings;
    std::vector<SurveySession> records;
    ScanResult scan = scanIntoSlots(options, counters, stop, records,
                                    [withQr](SurveySession& s, const ReportFile&, const ReportFileKind& k) {
                                        if (k.isSession()) s = CollectSurvey(k.element, withQr);
                                    });
    folderError = scan.folderError;
    if (stop || scan.stopped) return QStringLiteral("Aborted");

    // Columns: each question once, sorted ignoring case (the qr columns in front).
    CSortStringArray questions;
    QSet<QString> seen;
    CSortStringArray rows;
    QHash<QString, size_t> slotOfRow;
    for (size_t i = 0; i < records.size(); ++i) {
        // Only sessions with found set give a row. Each new question key is added once, in
        // first-seen order, before sorting.
        if (!records[i].found) continue;
        for (const auto& a : records[i].answers)
            if (!seen.contains(a.first)) {
                seen.insert(a.first);
                questions << a.first;
            }
        rows << scan.files[i].relative;
        // Maps each relative path back to its slot, so rows can be visited in sorted path order.
        slotOfRow.insert(scan.files[i].relative, i);
    }
    questions.Sort();
    rows.Sort();
    QStringList columns;
    if (withQr)
        for (int q = 1; q <= kQrColumns; ++q) columns << QStringLiteral("qr%1").arg(q);
    columns += questions;

    QString text = QStringLiteral("Survey Results\npath");
    for (const QString& c : columns) text += QLatin1Char('\t') + reportCell(c);
    text += QLatin1Char('\n');
    for (const QString& row : rows) {
        const SurveySession& s = records[slotOfRow.value(row)];
        QHash<QString, QString> cells;  // a later answer to the same question replaces the earlier
        for (const auto& a : s.answers) cells.insert(a.first, a.second);
        for (const auto& q : s.qrStrings) cells.insert(q.first, q.second);
        text += reportCell(row);
        // A question this session did not answer gives an empty cell.
        for (const QString& c : columns) text += QLatin1Char('\t') + reportCell(cells.value(c));
        text += QLatin1Char('\n');
    }
    skipped = sortedNotes(std::move(scan.notes));
    return finishReportText(text);
}

}  // namespace tamsel::hub
