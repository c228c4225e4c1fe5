// The text sender: turns each due text request into one message of the messaging service (an
// SMS, an SMS with a link to the guest's photo, or an MMS carrying the photo), after putting
// the photo on the media upload server, and writes the outcome back into the request file.
//
// Runs on the sending thread (SendingThread, hub/sharing), one request at a time. The window
// pushes the account settings with setConfig() whenever they change; each request works on a
// copy taken when it starts. Phone numbers appear in the log masked but for their last three
// digits; the auth token is never logged.
#pragma once

#include "hub/sharing/ConfiguredSender.h"
#include "hub/text/TextService.h"

#include <QString>

namespace tamsel::hub {

struct TextRequest;

// The hub settings the sender reads.
struct TextConfig {
    QString MmsTwilioFrom;
    QString MmsTwilioAccountSID;
    QString MmsTwilioAuthToken;  // cipher hex, as stored
    QString MmsCountryPrefix = QStringLiteral("+1");
};

class TextSender : public ConfiguredSender<TextConfig, TextServiceSettings> {
public:
    TextSender(Hooks hooks, TextServiceSettings service);

    // First look: a text request without 5 status entries and without a "sent" or "queued" one.
    bool CheckRequest(const QString& path) override;
    SendOutcome SendRequest(const QString& path, qint64 firstSight, qint64 now, FileStamp& file) override;

private:
    SendOutcome send(const QString& path, qint64 firstSight, qint64 now, const TextConfig& cfg, FileStamp& file);
    OrFailure<QString> photoUrl(const TextRequest& r, const QString& path, qint64 firstSight, qint64 now) const;
};

}  // namespace tamsel::hub
