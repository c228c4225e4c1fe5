/*
 * Builds the reply in one pass into a string reserved up front.
 */
#include "common/net/HttpReply.h"

namespace tamsel::net {

std::string BuildHttpReply(int status, std::string_view reason, std::initializer_list<HttpHeaderLine> headers,
                           std::string_view body) {
    std::string r;
    // A size estimate: 32 for the status line and blank line, plus each header's name and value
    // and 4 for ": " and CRLF.
    std::size_t size = 32 + body.size();
    for (const HttpHeaderLine& h : headers) size += h.name.size() + h.value.size() + 4;
    r.reserve(size);
    r += "HTTP/1.1 ";
    r += std::to_string(status);
    if (!reason.empty()) {
        r += ' ';
        r += reason;
    }
    r += "\r\n";
    for (const HttpHeaderLine& h : headers) {
        r += h.name;
        r += ": ";
        r += h.value;
        r += "\r\n";
    }
    r += "\r\n";
    r += body;
    return r;
}

}  // namespace tamsel::net
