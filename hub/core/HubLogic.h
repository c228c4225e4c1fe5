// Small rules of the hub's main window, kept apart from the widgets so tests can check them.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace tamsel::hub {

// The display name of the program and the caption of its message boxes.
inline const QString kHubTitle = QStringLiteral("Tamsel Hub");

// Button and label of the sending state; sendingActive is forced off when neither
// sendEmails nor sendTexts is on.
struct SendingState {
    QString buttonText;
    QString labelText;
    bool buttonEnabled = true;
};
SendingState sendingStateFor(bool sendEmails, bool sendTexts, bool& sendingActive);
// The sending button: toggles sendingActive (on only when something may be sent).
void toggleSending(bool sendEmails, bool sendTexts, bool& sendingActive);

// "Log: " and the counters and print state of the status line.
struct StatusLineInput {
    int sessionPrintCount = 0;
    bool print = false;
    bool suppressPrintingWhenQuotaUsed = false;
    int printCounter = 0;
    int sessionEmailCount = 0;
    int sessionTextCount = 0;
};
QString buildStatusLine(const StatusLineInput& in);

// The devices label.
QString devicesLabelText(bool enableSyncService, int rowCount);

// The window title.
QString hubWindowTitle(const QString& programVersion, const QString& expandedServerName);

// A setting's text with the standard tokens expanded (the stored setting keeps its tokens).
// The short-link function token is left as written: it would block on a web service.
QString expandHubTokens(const QString& text);
// A folder setting as the hub's workers scan it: its tokens expanded, then as a local path.
QString expandHubFolder(const QString& folder);

// The online help pages.
inline const QString kHubHelpUrl = QStringLiteral("https://help.tamselsystems.com/hub");
inline const QString kEventInfoHelpUrl = QStringLiteral("https://help.tamselsystems.com/hub/sharing-event-information");
// The page of the Email Settings and Text Message Settings dialogs.
inline const QString kMessageSettingsHelpUrl =
    QStringLiteral("https://help.tamselsystems.com/hub/email-and-text-settings");

// The hub opens addresses in the user's browser through the desktop's launcher (tamsel::openUrl,
// common/UrlLauncher.h). Tests install an opener that takes every address in its place and
// opens it (nullptr restores the launcher), and get the previous one back; one that answers
// whether it could is tamsel::setUrlOpenHook.
using UrlOpener = std::function<void(const QString&)>;
UrlOpener setUrlOpener(UrlOpener opener);

}  // namespace tamsel::hub
