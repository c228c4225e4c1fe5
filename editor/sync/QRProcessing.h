// QR processing rules of a booth profile: each rule is a regular expression that must match
// the whole scanned text, a target type and a value template with "{1}", "{2}"... for the
// expression's groups. Stored as compact JSON in the profile setting `qrProcessing` and in
// exported .json files.
//
// How callers use it: the settings pages' "QR Code Processing" dialog reads the profile's
// `qrProcessing` with ReadQRProcessingSettings, shows CQRRegexEntry::Apply of every rule on
// the program-wide test text (the editor's global QRProcessingTestValue, which the main
// window loads from and saves to its registry value of that name), and on OK stores
// WriteQRProcessingSettings back. The "Edit QR Code Regex Item" dialog checks a new pattern
// with ValidateRegex and shows TestQRRegexEntry.
#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace tamsel::editor {

// The 25 targets, in stored order (qr1..qr10 are 0..9, es1..es5 10..14, c1..c5 20..24).
enum qr_processing_type {
    qrp_qr1 = 0,
    qrp_qr10 = 9,
    qrp_es1 = 10,
    qrp_es5 = 14,
    qrp_email = 15,
    qrp_autoemail = 16,
    qrp_cc = 17,
    qrp_text = 18,
    qrp_autotext = 19,
    qrp_c1 = 20,
    qrp_c5 = 24,
    qrp_count = 25
};

// "qr1".."qr10", "es1".."es5", "email", "autoemail", "cc", "text", "autotext", "c1".."c5";
// "???" for any other value.
QString QRProcessingTypeName(int type);
// "Assign value to QR string 1", ... "Assign value to command 5"; empty for other values.
QString QRProcessingTypeDescription(int type);
// The type with that exact name (case-sensitive), -1 when none.
int QRProcessingTypeFromName(const QString& name);

class CQRRegexEntry {
public:
    CQRRegexEntry() = default;

    // True when the object of "entries" gave a usable rule: "type" one of the 25 names exactly,
    // "regex" not empty. The rule is changed only then.
    bool ReadJson(const nlohmann::ordered_json& object);
    // Appends {"type","regex","value"} to the array ("type" left out outside the table).
    void WriteJson(nlohmann::ordered_json& entries) const;
    // The type's name, "=" and the URL-encoded value for the text; empty when the pattern is
    // empty, does not compile or does not match the whole text.
    QString Apply(const QString& text) const;
    // "" and the pattern taken over, or the error text ("Undefined error in regex" for an
    // empty pattern, "Regular expression is longer than 4096 characters" beyond the bound);
    // the rule is unchanged on error. Patterns beyond the bound are never compiled or matched.
    QString ValidateRegex(const QString& pattern);

    bool operator==(const CQRRegexEntry&) const = default;

    QString regex = QStringLiteral("(.*)");
    int type = qrp_qr1;
    QString value = QStringLiteral("{1}");
};

QString QRProcessingTypeName(const CQRRegexEntry& entry);

class CQRProcessingSettings {
public:
    bool operator==(const CQRProcessingSettings&) const = default;
    QList<CQRRegexEntry> entries;
    bool enable = false;
};

QString WriteQRProcessingSettings(const CQRProcessingSettings& settings);
// Replaces list and flag with what the text holds (empty and disabled when it is not a rule list).
void ReadQRProcessingSettings(CQRProcessingSettings& settings, const QString& json);

// The value template with every "{n}" of the match's groups replaced; nullopt-like empty
// result through *matched = false when the text does not match.
QString ExpandQRValue(const CQRRegexEntry& entry, const QString& text, bool* matched);

// The report of the rule editor's test button.
QString TestQRRegexEntry(const CQRRegexEntry& entry, const QString& text);

}  // namespace tamsel::editor
