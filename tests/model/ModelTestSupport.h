// Shared bits of the model tests: readable QString output in failures, XML parsing.
#pragma once

#include "editor/model/XmlHelpers.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <clocale>
#include <cstdlib>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tamsel::test {

// The document of the XML text; a failure of the test (showing the text) when it does not parse.
inline pugi::xml_document parseXml(const QByteArray& xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(editor::ParseXmlDocument(xml, doc)) << xml.constData();
    return doc;
}

// Switches LC_NUMERIC to a locale whose decimal point is "," (built once with localedef into
// the test home, as the machine may have none installed). Returns false when that is not
// possible. Restore with the returned previous name.
inline bool UseDecimalCommaLocale(std::string* previous) {
    const char* cur = setlocale(LC_NUMERIC, nullptr);
    *previous = cur ? cur : "C";
    const QString dir = testHome() + QStringLiteral("/locales");
    if (!QFileInfo::exists(dir + QStringLiteral("/comma.UTF-8/LC_NUMERIC"))) {
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty()) return false;
        QDir().mkpath(dir);
        writeFile(dir + QStringLiteral("/comma.src"),
                  "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        QProcess::execute(localedef,
                          {QStringLiteral("-c"), QStringLiteral("-i"), dir + QStringLiteral("/comma.src"),
                           QStringLiteral("-f"), QStringLiteral("UTF-8"), dir + QStringLiteral("/comma.UTF-8")});
    }
    setenv("LOCPATH", dir.toLocal8Bit().constData(), 1);
    const bool ok = setlocale(LC_NUMERIC, "comma.UTF-8") != nullptr && localeconv()->decimal_point[0] == ',';
    unsetenv("LOCPATH");
    if (!ok) setlocale(LC_NUMERIC, previous->c_str());
    return ok;
}

}  // namespace tamsel::test
