/*
 * Builds the hub's three report dialogs on CReportDialog and runs them modally on a folder setting
 * taken by reference. Each dialog supplies its title and a makeJob that creates the report job for
 * a scan. The survey dialog adds a QR check box, kept in step with includeQrStrings through
 * takeControls and showMembers, and reports four scan counters as its progress text.
 */
#include "hub/app/ReportDialogs.h"

#include "hub/reports/SharingLogsReport.h"
#include "hub/reports/StatsReport.h"
#include "hub/reports/SurveyReport.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>

namespace tamsel::hub {

CSharingLogsDialog::CSharingLogsDialog(QWidget* parent) : CReportDialog(QStringLiteral("Sharing Logs"), parent) {
    setTableTabStops();
}

std::unique_ptr<ReportJob> CSharingLogsDialog::makeJob() { return std::make_unique<SharingLogsReport>(); }

CStatsDialog::CStatsDialog(QWidget* parent) : CReportDialog(QStringLiteral("Statistics"), parent) {
    setTableTabStops();
}

std::unique_ptr<ReportJob> CStatsDialog::makeJob() {
    auto job = std::make_unique<StatsReport>();
    // The job keeps its own clock unless a now function was set on the dialog.
    if (now) job->now = now;
    return job;
}

CSurveyDialog::CSurveyDialog(QWidget* parent) : CReportDialog(QStringLiteral("Survey Results"), parent) {
    includeQrCheck = new QCheckBox(QStringLiteral("Include QR code strings"), this);
    // Both inserts use index 1, so the spacing added second lands before the box: the first item,
    // a 24-pixel gap, the check box, then the rest of the row.
    optionsRow()->insertWidget(1, includeQrCheck);
    optionsRow()->insertSpacing(1, 24);
    // A click reads every control at once, so includeQrStrings follows the box as soon as it
    // changes.
    connect(includeQrCheck, &QCheckBox::clicked, this, &CSurveyDialog::OnIncludeQrStrings);
}

void CSurveyDialog::OnIncludeQrStrings() { takeControls(); }

void CSurveyDialog::takeControls() {
    CReportDialog::takeControls();
    includeQrStrings = includeQrCheck->isChecked();
}

void CSurveyDialog::showMembers() {
    CReportDialog::showMembers();
    includeQrCheck->setChecked(includeQrStrings);
}

std::unique_ptr<ReportJob> CSurveyDialog::makeJob() {
    auto job = std::make_unique<SurveyReport>();
    job->includeQrStrings = includeQrStrings;  // this scan's, whatever the box says meanwhile
    return job;
}

QString CSurveyDialog::progressText() const {
    // Each counter is loaded on its own, so the four numbers need not come from the same moment of
    // the scan.
    return QStringLiteral("Scanning XML files: %1\r\nGIFs: %2, photos: %3, videos: %4")
        .arg(counters_.xmlFiles.load())
        .arg(counters_.gifSessions.load())
        .arg(counters_.photoSessions.load())
        .arg(counters_.videoSessions.load());
}

namespace {

// Runs a report dialog on a folder setting: the folder shown when it opens is the one kept.
void runOnFolder(CReportDialog& dlg, QString& folder, ReportLog log) {
    dlg.log = std::move(log);
    dlg.folder = folder;
    dlg.exec();
    // The folder is copied back after exec whether the dialog was accepted or cancelled.
    folder = dlg.folder;
}

}  // namespace

void RunSharingLogsDialog(QWidget* parent, QString& sharingDir, ReportLog log) {
    CSharingLogsDialog dlg(parent);
    runOnFolder(dlg, sharingDir, std::move(log));
}

void RunStatsDialog(QWidget* parent, QString& statsDir, ReportLog log) {
    CStatsDialog dlg(parent);
    runOnFolder(dlg, statsDir, std::move(log));
}

void RunSurveyDialog(QWidget* parent, QString& surveyDir, bool& includeQrStrings, ReportLog log) {
    CSurveyDialog dlg(parent);
    // Set before running so the dialog starts from the stored choice, and read back afterwards
    // however it closed.
    dlg.includeQrStrings = includeQrStrings;
    runOnFolder(dlg, surveyDir, std::move(log));
    includeQrStrings = dlg.includeQrStrings;
}

}  // namespace tamsel::hub
