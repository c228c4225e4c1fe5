// The Sharing Logs report: the sessions and shares found under a folder, then one table row per
// email request and per text request with its recipient, files, whether it was sent and the
// user data the booth collected with it. Addresses and phone numbers are shown as stored: an
// encrypted one (":" + hex) stays encrypted.
//
//   SharingLogsReport report;
//   QString text = report.run(options, counters, stop);   // on a worker thread
#pragma once

#include "common/Helpers.h"
#include "hub/reports/ReportScan.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <pugixml.hpp>

namespace tamsel::hub {

enum class ShareTable { Email, Text };

// One email or text share found by the scan.
class CSharingInfo {
public:
    bool sent = false;
    QString requestFile;              // full path as found by the scan
    QString date;                     // as written by the booth ("%Y/%m/%d")
    QString time;                     // "%H:%M:%S"
    QString photoboothSummary;        // as written
    QString to;                       // address or phone number, as stored
    QString cc;                       // copy addresses joined by ", " (emails only)
    QMap<QString, QString> userData;  // tag:index (or tag:id) -> value

    // One table row: the share's cells, then a cell per user-data key of the table.
    QString FormatRow(ShareTable table, const CSortStringArray& keys) const;
};

class CSharingList : public QList<CSharingInfo> {
public:
    // Ascending by date and time (one text, compared ignoring case); equal ones keep their order.
    void SortByDateTime();
};

// Reads the share of a request file (root and its email_info or text_info); nothing when the
// request has no to element.
std::optional<CSharingInfo> ReadShare(ShareTable table, const QString& path, pugi::xml_node root);
// The sorted union of the user-data keys of a list.
CSortStringArray CollectUserDataKeys(const CSharingList& list);
QString BuildShareHeader(ShareTable table, const CSortStringArray& keys);

struct SharingLogsTotals {
    int photoSessions = 0;
    int gifSessions = 0;
    int videoSessions = 0;
    int emails = 0;
    int unsentEmails = 0;
    int texts = 0;
    int unsentTexts = 0;
};

// The report text before its end is tidied (finishReportText). The lists are sorted here.
QString BuildSharingLogsText(bool aborted, const SharingLogsTotals& totals, CSharingList emails, CSharingList texts);

class SharingLogsReport : public ReportJob {
public:
    QString run(const ScanOptions& options, ScanCounters& counters, const std::atomic<bool>& stop) override;

    // What the last run found, in scan order.
    SharingLogsTotals totals;
    CSharingList emailShares;
    CSharingList textShares;
};

}  // namespace tamsel::hub
