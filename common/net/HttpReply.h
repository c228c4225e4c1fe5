// One HTTP reply as bytes: the status line ("HTTP/1.1 <code>[ <reason>]"), the header lines in
// the order given, an empty line and the body. No header is added of its own accord: a server
// that sends a Content-Length names it, so each server's replies stay exactly as they are.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tamsel::net {

struct HttpHeaderLine {
    std::string_view name;
    std::string_view value;
};

// reason empty: the status line ends after the code.
std::string BuildHttpReply(int status, std::string_view reason, std::initializer_list<HttpHeaderLine> headers,
                           std::string_view body = {});

}  // namespace tamsel::net
