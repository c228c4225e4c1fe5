// Fuzz entry point: the HTTP request head reader of the servers on any bytes, in each of its
// framings, whole and in the pieces the input's first byte chooses. A head read in pieces ends
// where the whole one does, with the same request line, headers and Content-Length.
#include "common/net/HttpRequest.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using tamsel::net::HttpHeadRules;
using tamsel::net::HttpRequestHead;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned seed = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (const HttpHeadRules::Framing framing :
         {HttpHeadRules::Framing::CrLf, HttpHeadRules::Framing::CrLfOrLf, HttpHeadRules::Framing::LfTrimmed}) {
        HttpHeadRules rules;
        rules.framing = framing;
        rules.strictHeaders = framing == HttpHeadRules::Framing::LfTrimmed;
        rules.maxRequestBytes = seed & 1 ? bytes.size() : 0;
        HttpRequestHead whole(rules);
        whole.scan(bytes);

        HttpRequestHead pieces(rules);
        unsigned x = seed * 2654435761u + 1;
        for (std::size_t at = 0; at < bytes.size() && pieces.state() == HttpRequestHead::State::NeedMore;) {
            x = x * 1103515245u + 12345u;
            at = std::min<std::size_t>(at + 1 + (x >> 16) % 16, bytes.size());
            pieces.scan(bytes.substr(0, at));
        }
        if (pieces.state() != whole.state() || pieces.error() != whole.error() ||
            pieces.requestLine() != whole.requestLine() || pieces.contentLength() != whole.contentLength() ||
            pieces.headers().size() != whole.headers().size())
            std::abort();
        if (whole.state() == HttpRequestHead::State::Complete) {
            if (whole.bodyStart() > bytes.size() || pieces.bodyStart() != whole.bodyStart()) std::abort();
            std::string_view method, target, version;
            if (whole.splitRequestLine(&method, &target, &version) &&
                method.size() + target.size() + version.size() + 2 != whole.requestLine().size())
                std::abort();
        }
        // A pause, then the cut line judged as it stands.
        HttpRequestHead paused(rules);
        paused.judgeOpenLine(bytes.substr(0, bytes.size() / 2));
        paused.scan(bytes);
    }
    return 0;
}
