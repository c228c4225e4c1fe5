#include "editor/sync/QRProcessing.h"

#include "common/UrlEncoding.h"
#include "common/Utf8.h"

#include <exception>
#include <functional>
#include <regex>
#include <string>

#include <pthread.h>

namespace tamsel::editor {

namespace {

using ordered_json = nlohmann::ordered_json;

// Texts longer than this are not matched: the regular-expression engine recurses per
// character and a huge text could exhaust the stack. Scanned QR texts are far shorter.
constexpr qsizetype kMaxMatchText = 16384;
// Patterns longer than this are neither compiled nor run: the engine's compiler recurses per
// nested group, and a pattern from an imported file could be built to be arbitrarily deep.
constexpr qsizetype kMaxPattern = 4096;

const QString kUndefined = QStringLiteral("Undefined error in regex");

QString patternTooLongText() {
    return QStringLiteral("Regular expression is longer than %1 characters").arg(kMaxPattern);
}

// The engine's recursion depth grows with the text and with the pattern's states per
// character: "(a|b)*" on 16384 characters overflows a thread's usual 8 MB, and so does
// compiling a pattern of thousands of nested groups. Compiling and matching run on a thread of
// their own with this much stack (address space only; pages are used as touched).
// The rules are written in the ECMAScript grammar and must keep meaning what they mean:
// PCRE2 (QRegularExpression), whose matcher keeps its backtracking on the heap, is not that
// grammar: it takes (?i), named groups, \Z and possessive quantifiers that std::regex refuses,
// refuses \u0041 that std::regex takes, and words its errors (shown to the operator) otherwise.
// So the engine stays, and this thread with it.
constexpr size_t kMatchStackBytes = size_t(512) << 20;

struct StackCall {
    const std::function<void()>* work = nullptr;
    std::exception_ptr error;
};

void* runCall(void* arg) {
    auto* call = static_cast<StackCall*>(arg);
    try {
        (*call->work)();
    } catch (...) {
        call->error = std::current_exception();
    }
    return nullptr;
}

// Runs work on a thread with a large stack and waits for it; its exception reaches the caller.
void onLargeStack(const std::function<void()>& work) {
    StackCall call;
    call.work = &work;
    pthread_attr_t attr;
    pthread_t thread;
    const bool made = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, kMatchStackBytes) == 0 &&
                      pthread_create(&thread, &attr, runCall, &call) == 0;
    pthread_attr_destroy(&attr);
    if (made)
        pthread_join(thread, nullptr);
    else
        runCall(&call);  // no thread to be had: run here
    if (call.error) std::rethrow_exception(call.error);
}

// Compiles the pattern (ECMAScript) and matches the whole subject, on the large stack.
// Throws what the engine throws (std::regex_error for a pattern that does not compile).
struct Match {
    std::wsmatch m;
    size_t groups = 0;
    bool matched = false;
};
void fullMatch(const QString& pattern, const std::wstring& subject, Match& out) {
    onLargeStack([&] {
        const std::wregex re(pattern.toStdWString(), std::regex::ECMAScript);
        out.groups = re.mark_count();
        out.matched = std::regex_match(subject, out.m, re);
    });
}

std::wstring wide(const QString& s) { return s.toStdWString(); }
QString fromWide(const std::wstring& s) { return QString::fromStdWString(s); }

// Replaces "{n}" by group n for every group of the pattern, 0 first.
QString substitute(const QString& value, const std::wsmatch& m, size_t groups) {
    QString out = value;
    for (size_t n = 0; n <= groups; ++n) {
        const QString text = n < m.size() && m[n].matched ? fromWide(m[n].str()) : QString();
        out.replace(QStringLiteral("{%1}").arg(n), text);
    }
    return out;
}

}  // namespace

QString QRProcessingTypeName(int type) {
    if (type >= qrp_qr1 && type <= qrp_qr10) return QStringLiteral("qr%1").arg(type - qrp_qr1 + 1);
    if (type >= qrp_es1 && type <= qrp_es5) return QStringLiteral("es%1").arg(type - qrp_es1 + 1);
    switch (type) {
    case qrp_email: return QStringLiteral("email");
    case qrp_autoemail: return QStringLiteral("autoemail");
    case qrp_cc: return QStringLiteral("cc");
    case qrp_text: return QStringLiteral("text");
    case qrp_autotext: return QStringLiteral("autotext");
    default: break;
    }
    if (type >= qrp_c1 && type <= qrp_c5) return QStringLiteral("c%1").arg(type - qrp_c1 + 1);
    return QStringLiteral("???");
}

QString QRProcessingTypeDescription(int type) {
    if (type >= qrp_qr1 && type <= qrp_qr10)
        return QStringLiteral("Assign value to QR string %1").arg(type - qrp_qr1 + 1);
    if (type >= qrp_es1 && type <= qrp_es5)
        return QStringLiteral("Assign value to event string %1").arg(type - qrp_es1 + 1);
    switch (type) {
    case qrp_email: return QStringLiteral("Assign value to email");
    case qrp_autoemail: return QStringLiteral("Assign value to autoemail");
    case qrp_cc: return QStringLiteral("Assign value to email cc");
    case qrp_text: return QStringLiteral("Assign value to text");
    case qrp_autotext: return QStringLiteral("Assign value to autotext");
    default: break;
    }
    if (type >= qrp_c1 && type <= qrp_c5) return QStringLiteral("Assign value to command %1").arg(type - qrp_c1 + 1);
    return QString();
}

int QRProcessingTypeFromName(const QString& name) {
    for (int t = 0; t < qrp_count; ++t)
        if (QRProcessingTypeName(t) == name) return t;
    return -1;
}

QString QRProcessingTypeName(const CQRRegexEntry& entry) { return QRProcessingTypeName(entry.type); }

bool CQRRegexEntry::ReadJson(const ordered_json& object) {
    if (!object.is_object()) return false;
    const int t = QRProcessingTypeFromName(jsonString(object, "type"));
    if (t < 0) return false;
    const QString r = jsonString(object, "regex");
    if (r.isEmpty()) return false;
    type = t;
    regex = r;
    value = jsonString(object, "value");
    return true;
}

void CQRRegexEntry::WriteJson(ordered_json& entries) const {
    ordered_json o = ordered_json::object();
    if (type >= 0 && type < qrp_count) o["type"] = utf8(QRProcessingTypeName(type));
    o["regex"] = utf8(regex);
    o["value"] = utf8(value);
    entries.push_back(std::move(o));
}

QString ExpandQRValue(const CQRRegexEntry& entry, const QString& text, bool* matched) {
    *matched = false;
    if (entry.regex.isEmpty() || entry.regex.size() > kMaxPattern || text.size() > kMaxMatchText) return QString();
    try {
        const std::wstring subject = wide(text);
        Match match;
        fullMatch(entry.regex, subject, match);
        if (!match.matched) return QString();
        *matched = true;
        return substitute(entry.value, match.m, match.groups);
    } catch (...) {
        return QString();
    }
}

QString CQRRegexEntry::Apply(const QString& text) const {
    bool matched = false;
    const QString v = ExpandQRValue(*this, text, &matched);
    if (!matched) return QString();
    return QRProcessingTypeName(type) + QLatin1Char('=') + tamsel::urlEncodeUtf8(v);
}

QString CQRRegexEntry::ValidateRegex(const QString& pattern) {
    if (pattern.isEmpty()) return kUndefined;
    if (pattern.size() > kMaxPattern) return patternTooLongText();
    try {
        onLargeStack([&] { const std::wregex re(wide(pattern), std::regex::ECMAScript); });
    } catch (const std::regex_error& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return kUndefined;
    }
    regex = pattern;
    return QString();
}

QString TestQRRegexEntry(const CQRRegexEntry& entry, const QString& text) {
    QString report = QStringLiteral("Testing regex: ") + entry.regex + QStringLiteral("\nwith string: ") + text +
                     QStringLiteral("\nValue: ") + entry.value + QStringLiteral("\n");
    if (entry.regex.isEmpty()) return report + QStringLiteral("\n\n") + kUndefined;
    if (entry.regex.size() > kMaxPattern) return report + QStringLiteral("\n\n") + patternTooLongText();
    if (text.size() > kMaxMatchText) return report + QStringLiteral("\n\n") + kUndefined;
    try {
        const std::wstring subject = wide(text);
        Match match;
        fullMatch(entry.regex, subject, match);
        if (!match.matched) return report + QStringLiteral("\n\nResult: no matches found");
        const std::wsmatch& m = match.m;
        report += QStringLiteral("\nPattern matches:");
        for (size_t n = 0; n <= match.groups && n < m.size(); ++n) {
            const QString g = m[n].matched ? fromWide(m[n].str()) : QString();
            if (!g.isEmpty()) report += QStringLiteral("\n{%1}=").arg(n) + g;
        }
        report += QStringLiteral("\n\nResult: ") + QRProcessingTypeName(entry.type) + QLatin1Char('=') +
                  substitute(entry.value, m, match.groups);
        return report;
    } catch (const std::regex_error& e) {
        return report + QStringLiteral("\n\n") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return report + QStringLiteral("\n\n") + kUndefined;
    }
}

QString WriteQRProcessingSettings(const CQRProcessingSettings& settings) {
    ordered_json entries = ordered_json::array();
    for (const CQRRegexEntry& e : settings.entries) e.WriteJson(entries);
    ordered_json inner = ordered_json::object();
    inner["version"] = "1.0";
    inner["enable"] = settings.enable;
    inner["entries"] = std::move(entries);
    ordered_json root = ordered_json::object();
    root["tamsel photobooth QR processing settings"] = std::move(inner);
    const std::string s = root.dump();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

void ReadQRProcessingSettings(CQRProcessingSettings& settings, const QString& json) {
    settings.entries.clear();
    settings.enable = false;
    const ordered_json root = ordered_json::parse(utf8(json), nullptr, /*allow_exceptions=*/false);
    if (!root.is_object()) return;
    const auto it = root.find("tamsel photobooth QR processing settings");
    if (it == root.end() || !it->is_object()) return;
    const ordered_json& inner = *it;
    if (const auto en = inner.find("enable"); en != inner.end()) {
        if (en->is_boolean())
            settings.enable = en->get<bool>();
        else if (en->is_number())
            settings.enable = en->get<double>() != 0;
        else if (en->is_string())
            settings.enable = en->get_ref<const std::string&>() == "true";
    }
    const auto entries = inner.find("entries");
    if (entries == inner.end() || !entries->is_array()) return;
    for (const ordered_json& element : *entries) {
        CQRRegexEntry e;
        if (e.ReadJson(element)) settings.entries.push_back(e);
    }
}

}  // namespace tamsel::editor
