// The hub's three report dialogs on the shared frame: "Sharing Logs", "Statistics" and
// "Survey Results", and the menu commands' way of running them on the hub's settings.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "hub/app/ReportDialog.h"
#include "platform/LogSink.h"

#include <QDateTime>
#include <functional>

namespace tamsel::hub {

class CSharingLogsDialog : public CReportDialog {
    Q_OBJECT
public:
    explicit CSharingLogsDialog(QWidget* parent = nullptr);

protected:
    std::unique_ptr<ReportJob> makeJob() override;
};

class CStatsDialog : public CReportDialog {
    Q_OBJECT
public:
    explicit CStatsDialog(QWidget* parent = nullptr);
    // The time the 30-day table ends at (tests); default: the clock at the end of the scan.
    std::function<QDateTime()> now;

protected:
    std::unique_ptr<ReportJob> makeJob() override;
};

class CSurveyDialog : public CReportDialog {
    Q_OBJECT
public:
    explicit CSurveyDialog(QWidget* parent = nullptr);

    bool includeQrStrings = true;
    QCheckBox* includeQrCheck;

    void OnIncludeQrStrings();

protected:
    std::unique_ptr<ReportJob> makeJob() override;
    QString progressText() const override;
    void takeControls() override;
    void showMembers() override;
};

// Run a report dialog modally on the given setting(s) and hand back what it holds when it
// closes, whatever closed it. log: where the files a scan left out are listed.
using ReportLog = LogSink;
void RunSharingLogsDialog(QWidget* parent, QString& sharingDir, ReportLog log = {});
void RunStatsDialog(QWidget* parent, QString& statsDir, ReportLog log = {});
void RunSurveyDialog(QWidget* parent, QString& surveyDir, bool& includeQrStrings, ReportLog log = {});

}  // namespace tamsel::hub
