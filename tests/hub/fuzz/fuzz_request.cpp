// Fuzz entry point: the upload port's request recogniser on any bytes, fed in the pieces the
// input's first byte chooses (as reads would bring them), with pauses between some.
#include "hub/server/RequestReader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using tamsel::hub::RequestReader;

namespace {

struct Outcome {
    RequestReader::State state;
    RequestReader::Kind kind;
    QString error, name, id, path, md5, key;
    std::string data;
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const RequestReader& r) {
    Outcome o{r.state(), r.kind(), r.error(), {}, {}, {}, {}, {}, {}};
    if (r.state() == RequestReader::State::Complete && r.kind() == RequestReader::Kind::File) {
        const auto& f = r.file();
        o.name = f.name;
        o.id = f.id;
        o.path = f.path;
        o.md5 = f.md5;
        o.key = f.key;
        o.data = f.predecoded ? std::string(f.decoded.constData(), std::size_t(f.decoded.size())) : std::string(f.data);
    }
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned seed = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    // In one piece.
    RequestReader whole(1 << 20);
    whole.feed(bytes);
    const bool wholeDone = whole.state() != RequestReader::State::NeedMore;
    const Outcome wholeOutcome = outcomeOf(whole);

    // In pieces of 1 to 16 bytes, without pauses: a bare JSON request that completed in one
    // piece completes alike in any pieces.
    RequestReader pieces(1 << 20);
    unsigned x = seed * 2654435761u + 1;
    for (std::size_t at = 0; at < bytes.size() && pieces.state() == RequestReader::State::NeedMore;) {
        x = x * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(1 + (x >> 16) % 16, bytes.size() - at);
        pieces.feed(bytes.substr(at, n));
        at += n;
    }
    const bool bare = !bytes.empty() && (bytes[0] == '{' || bytes.substr(0, 4) == "\xEF\xBB\xBF{");
    if (bare && wholeDone && !(outcomeOf(pieces) == wholeOutcome)) std::abort();

    // With a pause after some pieces, then the end of the data.
    RequestReader paused(1 << 20);
    x = seed + 7;
    for (std::size_t at = 0; at < bytes.size() && paused.state() == RequestReader::State::NeedMore;) {
        x = x * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(1 + (x >> 16) % 64, bytes.size() - at);
        paused.feed(bytes.substr(at, n));
        at += n;
        if ((x >> 8) % 3 == 0) paused.onIdle(false);
    }
    paused.onIdle(true);
    if (paused.state() == RequestReader::State::Complete && paused.size() > bytes.size()) std::abort();
    (void)paused.incompleteError();
    return 0;
}
