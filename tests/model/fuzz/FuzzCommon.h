// Shared checks of the model's fuzz targets: whatever a reader accepted, the writer's output
// must parse again.
#pragma once

#include "editor/model/XmlHelpers.h"

#include <cstdio>
#include <cstdlib>

namespace tamsel::editor::fuzz {

inline bool parseInput(const uint8_t* data, size_t size, pugi::xml_document& doc) {
    return ParseXmlDocument(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), doc);
}

inline void requireWellFormed(const pugi::xml_document& written, const char* what) {
    pugi::xml_document again;
    if (!ParseXmlDocument(XmlDocumentBytes(written), again)) {
        std::fprintf(stderr, "%s: written document does not parse again\n", what);
        std::abort();
    }
}

}  // namespace tamsel::editor::fuzz
