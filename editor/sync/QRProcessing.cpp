#include "editor/sync/QRProcessing.h"

#include "editor/sync/UrlEncode.h"

#include <exception>
#include <regex>
#include <string>

#include <pthread.h>

namespace {

using ordered_json = nlohmann::ordered_json;

// Texts longer than this are not matched: the regular-expression engine recurses per
// character and a huge text could exhaust the stack. Scanned QR texts are far shorter.
constexpr qsizetype kMaxMatchText = 16384;

const QString kUndefined = QStringLiteral("Undefined error in regex");

// The engine's recursion depth grows with the text and with the pattern's states per
// character: "(a|b)*" on 16384 characters overflows a thread's usual 8 MB. Matching runs on a
// thread of its own with this much stack (address space only; pages are used as touched).
constexpr size_t kMatchStackBytes = size_t(512) << 20;

struct MatchCall {
    const std::wstring* subject = nullptr;
    std::wsmatch* m = nullptr;
    const std::wregex* re = nullptr;
    bool matched = false;
    std::exception_ptr error;
};

void* runMatch(void* arg) {
    auto* call = static_cast<MatchCall*>(arg);
    try {
        call->matched = std::regex_match(*call->subject, *call->m, *call->re);
    } catch (...) {
        call->error = std::current_exception();
    }
    return nullptr;
}

// std::regex_match on a thread with a large stack; exceptions reach the caller.
bool fullMatch(const std::wstring& subject, std::wsmatch& m, const std::wregex& re) {
    MatchCall call;
    call.subject = &subject;
    call.m = &m;
    call.re = &re;
    pthread_attr_t attr;
    pthread_t thread;
    const bool made = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, kMatchStackBytes) == 0 &&
                      pthread_create(&thread, &attr, runMatch, &call) == 0;
    pthread_attr_destroy(&attr);
    if (made)
        pthread_join(thread, nullptr);
    else
        runMatch(&call);  // no thread to be had: match here
    if (call.error) std::rethrow_exception(call.error);
    return call.matched;
}

std::wstring wide(const QString& s) { return s.toStdWString(); }
QString fromWide(const std::wstring& s) { return QString::fromStdWString(s); }
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

QString stringMember(const ordered_json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return QString();
    const std::string& s = it->get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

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
    if (type >= qrp_qr1 && type <= qrp_qr10) return QStringLiteral("Assign value to QR string %1").arg(type - qrp_qr1 + 1);
    if (type >= qrp_es1 && type <= qrp_es5) return QStringLiteral("Assign value to event string %1").arg(type - qrp_es1 + 1);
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
    const int t = QRProcessingTypeFromName(stringMember(object, "type"));
    if (t < 0) return false;
    const QString r = stringMember(object, "regex");
    if (r.isEmpty()) return false;
    type = t;
    regex = r;
    value = stringMember(object, "value");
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
    if (entry.regex.isEmpty() || text.size() > kMaxMatchText) return QString();
    try {
        const std::wregex re(wide(entry.regex), std::regex::ECMAScript);
        const std::wstring subject = wide(text);
        std::wsmatch m;
        if (!fullMatch(subject, m, re)) return QString();
        *matched = true;
        return substitute(entry.value, m, re.mark_count());
    } catch (...) {
        return QString();
    }
}

QString CQRRegexEntry::Apply(const QString& text) const {
    bool matched = false;
    const QString v = ExpandQRValue(*this, text, &matched);
    if (!matched) return QString();
    return QRProcessingTypeName(type) + QLatin1Char('=') + QRUrlEncode(v);
}

QString CQRRegexEntry::ValidateRegex(const QString& pattern) {
    if (pattern.isEmpty()) return kUndefined;
    try {
        const std::wregex re(wide(pattern), std::regex::ECMAScript);
        (void)re;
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
    if (text.size() > kMaxMatchText) return report + QStringLiteral("\n\n") + kUndefined;
    try {
        const std::wregex re(wide(entry.regex), std::regex::ECMAScript);
        const std::wstring subject = wide(text);
        std::wsmatch m;
        if (!fullMatch(subject, m, re)) return report + QStringLiteral("\n\nResult: no matches found");
        report += QStringLiteral("\nPattern matches:");
        const size_t groups = re.mark_count();
        for (size_t n = 0; n <= groups && n < m.size(); ++n) {
            const QString g = m[n].matched ? fromWide(m[n].str()) : QString();
            if (!g.isEmpty()) report += QStringLiteral("\n{%1}=").arg(n) + g;
        }
        report += QStringLiteral("\n\nResult: ") + QRProcessingTypeName(entry.type) + QLatin1Char('=') +
                  substitute(entry.value, m, groups);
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
