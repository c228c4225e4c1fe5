// The Survey Results report: one row per session summary that holds survey answers (and, with
// the option on, QR code strings), one column per question, rows named by the summary's path
// below the folder.
//
//   SurveyReport report;  report.includeQrStrings = true;
//   QString text = report.run(options, counters, stop);   // on a worker thread
#pragma once

#include "hub/reports/ReportScan.h"

#include <QList>
#include <QPair>
#include <QString>
#include <pugixml.hpp>

namespace tamsel::hub {

// What one session brings to the table.
struct SurveySession {
    bool found = false;                        // it has a row
    QList<QPair<QString, QString>> answers;    // question key (tag:id) -> answer, in order
    QList<QPair<QString, QString>> qrStrings;  // "qr" + index as written -> QR code string
};

// Reads the survey_data (and, when includeQrStrings, qr_strings) of a session element.
SurveySession CollectSurvey(pugi::xml_node session, bool includeQrStrings);

class SurveyReport : public ReportJob {
public:
    QString run(const ScanOptions& options, ScanCounters& counters, const std::atomic<bool>& stop) override;

    bool includeQrStrings = true;
};

}  // namespace tamsel::hub
