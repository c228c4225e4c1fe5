// The QR code processing rules of a profile without their dialogs: their order (sorted by type,
// at most one per type), the report of a test against a text, and their file of their own.
#pragma once

#include "editor/sync/QRProcessing.h"

#include <QList>
#include <QString>

namespace tamsel::editor {

// Inserts a rule before the first rule of a greater type (at the end when there is none) and
// returns its index; -1, with nothing inserted, when a rule of its type exists.
int InsertQRRule(QList<CQRRegexEntry>& rules, const CQRRegexEntry& rule);
// The report of the Test button: the text, then each rule's result (empty when it does not
// match), URL-decoded, one a line.
QString QRProcessingTestReport(const QList<CQRRegexEntry>& rules, const QString& text);
// Reads a rules file into rules (list and flag). Returns the message to show, rules unchanged,
// when the file is refused; else empty.
QString ImportQRProcessingFile(const QString& path, CQRProcessingSettings& rules);
// Writes the rules (with their own flag) to path as indented JSON. Returns the message to
// show when that fails; else empty.
QString ExportQRProcessingFile(const CQRProcessingSettings& rules, const QString& path);

}  // namespace tamsel::editor
