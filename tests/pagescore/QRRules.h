// QR code processing rules for the tests: a rule of a type, and the types of a list of rules.
#pragma once

#include "editor/sync/QRProcessing.h"

#include <QList>
#include <QString>

namespace tamsel::test {

inline editor::CQRRegexEntry rule(int type, const char* regex = "(.*)", const char* value = "{1}") {
    editor::CQRRegexEntry e;
    e.type = type;
    e.regex = QString::fromUtf8(regex);
    e.value = QString::fromUtf8(value);
    return e;
}

inline QList<int> types(const QList<editor::CQRRegexEntry>& rules) {
    QList<int> t;
    for (const editor::CQRRegexEntry& r : rules) t << r.type;
    return t;
}

}  // namespace tamsel::test
