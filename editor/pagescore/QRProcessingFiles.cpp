/*
 * Keeps QR processing rules sorted by type with one rule per type, builds the Test button's
 * report, and moves the rules to and from a JSON file of their own. Import parses the file and
 * checks its shape itself before handing the document, as text, to ReadQRProcessingSettings.
 * Export runs the output of WriteQRProcessingSettings back through the JSON parser so it can be
 * written indented, then writes it atomically.
 */
#include "editor/pagescore/QRProcessingFiles.h"

#include "platform/AtomicFile.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace tamsel::editor {

namespace {

using ordered_json = nlohmann::ordered_json;

const QString kRootMember = QStringLiteral("tamsel photobooth QR processing settings");

// Decodes as form data: '+' becomes a space before the percent escapes are decoded, so "a+b%20c"
// becomes "a b c".
QString UrlDecodeUtf8(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

}  // namespace

// The scan relies on the list already being sorted by type. For types 1 and 3 and a new type 2,
// the rule goes in at index 1 and 1 is returned. A second type 3 stops at the equal rule and
// returns -1.
int InsertQRRule(QList<CQRRegexEntry>& rules, const CQRRegexEntry& rule) {
    for (qsizetype i = 0; i < rules.size(); ++i) {
        if (rules[i].type == rule.type) return -1;
        if (rules[i].type > rule.type) {
            rules.insert(i, rule);
            return int(i);
        }
    }
    rules.append(rule);
    return int(rules.size() - 1);
}

QString QRProcessingTestReport(const QList<CQRRegexEntry>& rules, const QString& text) {
    QString report = QStringLiteral("Testing QR processing with:\n") + text + QStringLiteral("\n");
    for (const CQRRegexEntry& rule : rules) report += QStringLiteral("\n") + UrlDecodeUtf8(rule.Apply(text));
    return report;
}

QString ImportQRProcessingFile(const QString& path, CQRProcessingSettings& rules) {
    const QString unreadable = QStringLiteral("Error reading QR processing settings from file:\n") + path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return unreadable;
    // Parsing without exceptions turns a broken document into the same "unreadable" message as a
    // file that won't open.
    const ordered_json doc = ordered_json::parse(file.readAll().toStdString(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return unreadable;
    // A rules file holds the rules object, and in it, when present, an array of entries.
    const std::string member = kRootMember.toStdString();
    const bool isRules = doc.is_object() && doc.contains(member) && doc[member].is_object() &&
                         (!doc[member].contains("entries") || doc[member]["entries"].is_array());
    if (!isRules) return QStringLiteral("Error: this does not appear to be a QR processing settings file");
    // The whole document goes back as text, root member included, so the reader gets what it would
    // have read from the file.
    ReadQRProcessingSettings(rules, QString::fromStdString(doc.dump()));
    return {};
}

QString ExportQRProcessingFile(const CQRProcessingSettings& rules, const QString& path) {
    const ordered_json doc =
        ordered_json::parse(WriteQRProcessingSettings(rules).toStdString(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return QStringLiteral("Error reading QR processing settings");
    // dump(4) indents by four spaces, and ordered_json keeps the members in the order the writer
    // produced them.
    const std::string text = doc.dump(4) + "\n";
    if (!writeFileAtomically(path, QByteArray::fromStdString(text)))
        return QStringLiteral("Error writing QR processing settings to file:\n") + path;
    return {};
}

}  // namespace tamsel::editor
