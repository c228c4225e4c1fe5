/*
 * Pure functions behind the main window's texts: the sending button and label, the status line,
 * the devices label and the window title. They also expand tokens in settings and adapt a test
 * opener to the URL hook. Only the two sending functions change anything, namely the caller's
 * sendingActive flag.
 */
#include "hub/core/HubLogic.h"

#include "common/Helpers.h"
#include "common/Tokens.h"
#include "platform/Paths.h"

#include <QDateTime>

namespace tamsel::hub {

// Three cases. With nothing enabled, the button is disabled and the flag cleared. When active, the
// button gets a Stop text naming what is enabled; when paused, a Start text. For example, emails
// on, texts off and active gives "Stop emails".
SendingState sendingStateFor(bool sendEmails, bool sendTexts, bool& sendingActive) {
    if (!sendEmails && !sendTexts) {
        sendingActive = false;
        return {QStringLiteral("Start"), QStringLiteral("Sending of emails and texts disabled"), false};
    }
    if (sendingActive) {
        if (sendEmails && sendTexts)
            return {QStringLiteral("Stop email/text"), QStringLiteral("Scanning for emails and texts to send..."),
                    true};
        if (sendTexts) return {QStringLiteral("Stop texts"), QStringLiteral("Scanning for texts to send..."), true};
        return {QStringLiteral("Stop emails"), QStringLiteral("Scanning for emails to send..."), true};
    }
    if (sendEmails && sendTexts)
        return {QStringLiteral("Start email/text"), QStringLiteral("Sending of emails and texts paused"), true};
    if (sendTexts) return {QStringLiteral("Start texts"), QStringLiteral("Sending of texts paused"), true};
    return {QStringLiteral("Start emails"), QStringLiteral("Sending of emails paused"), true};
}

// Stopping is always allowed. Starting is allowed only when emails or texts are enabled, so the
// flag never turns on with nothing to send.
void toggleSending(bool sendEmails, bool sendTexts, bool& sendingActive) {
    if (sendingActive)
        sendingActive = false;
    else if (sendEmails || sendTexts)
        sendingActive = true;
}

// Zero session counters are left out, and the quota part appears only when printing and
// suppression are both on. For example, 3 prints, quota 0 and 2 emails give "Log: 3 prints,
// PRINTING DISABLED: Print quota used, 2 emails". With nothing to show, the result is "Log: ".
QString buildStatusLine(const StatusLineInput& in) {
    QStringList parts;
    if (in.sessionPrintCount != 0) parts << QStringLiteral("%1 prints").arg(in.sessionPrintCount);
    if (!in.print)
        parts << QStringLiteral("Printing disabled");
    else if (in.suppressPrintingWhenQuotaUsed)
        parts << (in.printCounter > 0 ? QStringLiteral("%1 prints remaining in quota").arg(in.printCounter)
                                      : QStringLiteral("PRINTING DISABLED: Print quota used"));
    if (in.sessionEmailCount != 0) parts << QStringLiteral("%1 emails").arg(in.sessionEmailCount);
    if (in.sessionTextCount != 0) parts << QStringLiteral("%1 texts").arg(in.sessionTextCount);
    return QStringLiteral("Log: ") + parts.join(QStringLiteral(", ")).trimmed();
}

QString devicesLabelText(bool enableSyncService, int rowCount) {
    if (!enableSyncService) return QStringLiteral("Connected devices (service disabled)");
    if (rowCount == 0) return QStringLiteral("Connected devices:");
    return QStringLiteral("Connected devices (%1):").arg(rowCount);
}

QString hubWindowTitle(const QString& programVersion, const QString& expandedServerName) {
    return kHubTitle + QStringLiteral(" v") + programVersion + QStringLiteral(", Server name: ") + expandedServerName;
}

// Two passes over the standard tokens, so a token whose value contains another token is expanded
// as well. Entries with an empty key are skipped.
QString expandHubTokens(const QString& text) {
    TokenMap map;
    AddStandardTokens(map);
    QString out = text;
    for (int pass = 0; pass < 2; ++pass)
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!it.key().isEmpty()) out.replace(it.key(), it.value());
    // The short-link token would ask a web service and block the window (the timer expands the
    // server name ten times a second): it stays as written here.
    static const QString shortLink = QStringLiteral("{tinyUrl,");
    // A private-use character after the brace hides the short-link token from
    // EvaluateFunctionTokens. It is swapped back to the written form afterwards.
    static const QString parked = QStringLiteral("{\uE000tinyUrl,");
    const bool hasShortLink = out.contains(shortLink);
    if (hasShortLink) out.replace(shortLink, parked);
    EvaluateFunctionTokens(out);
    if (hasShortLink) out.replace(parked, shortLink);
    return out;
}

QString expandHubFolder(const QString& folder) { return toLocalPath(expandHubTokens(folder)); }

}  // namespace tamsel::hub

#include "common/UrlLauncher.h"

namespace tamsel::hub {

// Wraps the opener as a hook that reports every address as handled; a null opener installs an
// empty hook. The previous hook comes back as an opener that drops its result, or empty when there
// was none.
UrlOpener setUrlOpener(UrlOpener opener) {
    UrlOpenHook previous = setUrlOpenHook(opener ? UrlOpenHook([opener = std::move(opener)](const QString& url) {
        opener(url);
        return true;
    })
                                                 : UrlOpenHook());
    if (!previous) return {};
    return [previous = std::move(previous)](const QString& url) { previous(url); };
}

}  // namespace tamsel::hub
