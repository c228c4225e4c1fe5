/*
 * Builds the hub's About box and its two label texts by passing the hub's title, with the build
 * date or year, to the shared About box code.
 */
#include "hub/app/AboutDlg.h"

#include "common/Helpers.h"
#include "hub/core/HubLogic.h"

namespace tamsel::hub {

QString aboutVersionText(const QString& programVersion, const QString& buildDate) {
    return AboutBoxVersionText(kHubTitle, programVersion, buildDate);
}

QString aboutNoticeText(const QString& buildYear) { return AboutBoxNoticeText(buildYear); }

// The build date comes from GetBuildDate, not from the caller.
CAboutDlg::CAboutDlg(const QString& programVersion, QWidget* parent)
    : CAboutBox(kHubTitle, programVersion, GetBuildDate(), parent) {}

}  // namespace tamsel::hub
