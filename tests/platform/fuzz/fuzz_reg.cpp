// Fuzz entry point: the settings store's .reg reader. What it reads, written back and read
// again, gives the same values (a string ends at its first NUL, as the registry's do), and what
// the store writes is read whole (else every write would keep a copy of the store's own file).
#include "platform/RegStore.h"

#include <cstdint>
#include <cstdlib>

namespace {

QString upToNul(const QString& s) {
    const qsizetype nul = s.indexOf(QChar(0));
    return nul < 0 ? s : s.left(nul);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    tamsel::RegValueMap values;
    if (!tamsel::parseRegFile(text, values)) return 0;
    tamsel::RegValueMap again;
    bool whole = false;
    if (!tamsel::parseRegFile(tamsel::formatRegFile(QStringLiteral("Fuzz\\100"), values), again, &whole) || !whole)
        std::abort();
    if (again.size() != values.size()) std::abort();
    for (const auto& [name, v] : values) {
        const auto it = again.find(name);
        if (it == again.end() || it->second.type != v.type) std::abort();
        tamsel::RegValue a = v, b = it->second;
        if (v.type == tamsel::RegType::String || v.type == tamsel::RegType::ExpandString) {
            a.text = upToNul(a.text);
            b.text = upToNul(b.text);
        }
        if (!(a == b)) std::abort();
    }
    return 0;
}
