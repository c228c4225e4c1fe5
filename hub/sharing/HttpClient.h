// HTTPS requests of the sharing services (mail service, sign-in, messaging), on libcurl.
//
//   HttpRequest r;  r.url = "https://..."; r.contentType = "application/json"; r.body = ...;
//   r.bearerToken = token;                          // "Authorization: Bearer ..." when not empty
//   HttpResponse a = httpRequest(r, settings);      // settings: CA file and timeouts
//   if (!a.received) ... a.error ...                // no reply at all; a.unreachable when the
//                                                   // server could not be reached in time
//   r.form = {{"name", "x"}, {"photo", {}, "/path/of/file.jpg"}};  // a multipart/form-data body instead
// Only https addresses are asked; a reply body is kept up to 16 MB.
#pragma once

#include "common/CurlClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>

namespace tamsel::hub {

struct HttpSettings {
    QString caFile;  // certificates that sign the server's; empty: the system's
    int connectTimeoutSeconds = 30;
    // A transfer that moves no byte for this long is given up.
    int stallSeconds = 60;
    // When set, turning it on ends a transfer under way (a dialog that closes).
    const std::atomic<bool>* cancel = nullptr;
};

// One part of a multipart/form-data body: a field, or a file (its content read while sent).
struct HttpFormPart {
    QByteArray name;
    QByteArray value;
    QString filePath;  // when set, the part is this file (file name and content type from its name)
};

struct HttpRequest {
    QByteArray method = "POST";
    QString url;
    QByteArray contentType;
    QList<QByteArray> headers;  // "Name: value"
    QByteArray body;
    QString bodyFile;          // when set, the body is streamed from this file
    QList<HttpFormPart> form;  // when not empty, the body is these parts in this order
    QString bearerToken;
    QString userAgent;
};

struct HttpResponse {
    bool received = false;  // the server replied
    long status = 0;
    QByteArray statusText;  // the reason phrase of the status line (HTTP/2 has none)
    QByteArray body;
    QString error;              // why there is no reply
    bool unreachable = false;   // no connection, host unknown, or no answer in time
    bool notConnected = false;  // the server was never reached: nothing of the request left
    int errorCode = 0;          // the system's error number when there is one, else the transfer's result code
};

HttpResponse httpRequest(const HttpRequest& request, const HttpSettings& settings);

// The transfer settings of the HTTPS and SMTP clients: the CA file, the connect timeout and
// the stall limit (each at least a second) and the cancel flag.
CurlSettings curlSettings(const HttpSettings& settings);

}  // namespace tamsel::hub
