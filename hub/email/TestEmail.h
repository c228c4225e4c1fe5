// The settings dialog's test email: a short message with the maker's picture, sent with the
// account values as they stand in the dialog, the way every email goes (deliverMail).
#pragma once

#include "hub/email/MailServiceSettings.h"

#include <QString>
#include <functional>

namespace tamsel::hub {

// What the test email is sent with.
struct TestEmailValues {
    QString host;
    int port = 587;
    QString username;
    QString password;  // plain
    QString fromAddress;
    QString testAddress;
};

// Sends the test email, reporting each step as a line (on the calling thread). imageFolder
// holds email_test.jpg, the picture of the HTML body. The cancel flag of service.gmail's
// transport also ends a refresh of the Gmail access token under way for it.
void SendTestEmailNow(const TestEmailValues& values, const MailServiceSettings& service, const QString& imageFolder,
                      const std::function<void(const QString&)>& addLine);

}  // namespace tamsel::hub
