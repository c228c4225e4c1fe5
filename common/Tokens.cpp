#include "common/Tokens.h"

#include "common/CurlClient.h"
#include "common/EventInfo.h"
#include "common/Helpers.h"
#include "common/UrlEncoding.h"
#include "platform/Locked.h"
#include "platform/Paths.h"
#include "platform/RegSettings.h"
#include "platform/RegStore.h"

#include <curl/curl.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tamsel {

namespace {

// ---------------------------------------------------------------- time formatting

const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

std::atomic<TokenTimeLocale> g_timeLocale{TokenTimeLocale::Classic};

QString two(int v) { return QString::asprintf("%02d", v); }

QString longDate(const std::tm& t, TokenTimeLocale locale) {
    const QString day = locale == TokenTimeLocale::EnUs ? QString::number(t.tm_mday) : two(t.tm_mday);
    return QStringLiteral("%1, %2 %3, %4")
        .arg(QLatin1String(kDays[t.tm_wday % 7]), QLatin1String(kMonths[t.tm_mon % 12]), day)
        .arg(t.tm_year + 1900);
}

QString timeOfDay(const std::tm& t, TokenTimeLocale locale) {
    if (locale == TokenTimeLocale::Classic) return two(t.tm_hour) + u':' + two(t.tm_min) + u':' + two(t.tm_sec);
    const int h12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    return QStringLiteral("%1:%2:%3 %4")
        .arg(h12)
        .arg(two(t.tm_min), two(t.tm_sec), t.tm_hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

}  // namespace

QString FormatTokenTime(const QString& format, const std::tm& t, TokenTimeLocale locale) {
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format[i];
        if (ch != u'%' || i + 1 >= format.size()) {
            out += ch;
            continue;
        }
        QChar f = format[++i];
        bool alt = false;
        if (f == u'#' && i + 1 < format.size()) {
            alt = true;
            f = format[++i];
        }
        switch (f.unicode()) {
        case 'Y': out += QString::number(t.tm_year + 1900); break;
        case 'y': out += two((t.tm_year + 1900) % 100); break;
        case 'm': out += two(t.tm_mon + 1); break;
        case 'd': out += alt ? QString::number(t.tm_mday) : two(t.tm_mday); break;
        case 'b': out += QLatin1String(kMonths[t.tm_mon % 12]).left(3); break;
        case 'B': out += QLatin1String(kMonths[t.tm_mon % 12]); break;
        case 'a': out += QLatin1String(kDays[t.tm_wday % 7]).left(3); break;
        case 'A': out += QLatin1String(kDays[t.tm_wday % 7]); break;
        case 'H': out += two(t.tm_hour); break;
        case 'I': out += two(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12); break;
        case 'M': out += two(t.tm_min); break;
        case 'S': out += two(t.tm_sec); break;
        case 'p': out += t.tm_hour < 12 ? QLatin1String("AM") : QLatin1String("PM"); break;
        case 'j': out += QString::asprintf("%03d", t.tm_yday + 1); break;
        case 'W': out += two((t.tm_yday + 7 - (t.tm_wday + 6) % 7) / 7); break;
        case 'z':
        case 'Z': out += QString::fromLocal8Bit(t.tm_zone ? t.tm_zone : ""); break;
        case 'x':
            if (alt)
                out += longDate(t, locale);
            else if (locale == TokenTimeLocale::EnUs)
                out += QStringLiteral("%1/%2/%3").arg(t.tm_mon + 1).arg(t.tm_mday).arg(t.tm_year + 1900);
            else
                out += two(t.tm_mon + 1) + u'/' + two(t.tm_mday) + u'/' + two((t.tm_year + 1900) % 100);
            break;
        case 'X': out += timeOfDay(t, locale); break;
        case 'c':
            if (alt)
                out += longDate(t, locale) + u' ' + timeOfDay(t, locale);
            else
                out += FormatTokenTime(QStringLiteral("%x %X"), t, locale);
            break;
        case '%': out += u'%'; break;
        default:
            out += u'%';
            if (alt) out += u'#';
            out += f;
        }
    }
    return out.size() > 127 ? QString() : out;
}

void SetTokenTimeLocale(TokenTimeLocale locale) { g_timeLocale = locale; }

// ---------------------------------------------------------------- standard tokens

void AddStandardTokensAt(TokenMap& map, std::time_t now, TokenFlavor flavor) {
    std::tm t{};
    localtime_r(&now, &t);
    const TokenTimeLocale loc = g_timeLocale;
    auto fmt = [&](const char* f, const std::tm& tm) { return FormatTokenTime(QString::fromLatin1(f), tm, loc); };

    static const char* const percentKeys[][2] = {
        {"%d", "%y%m%d"}, {"%Y", "%Y"}, {"%y", "%y"},  {"%m", "%m"},  {"%b", "%b"},     {"%B", "%B"},
        {"%a", "%a"},     {"%A", "%A"}, {"%D", "%d"},  {"%W", "%W"},  {"%t", "%H%M%S"}, {"%H", "%H"},
        {"%I", "%I"},     {"%j", "%j"}, {"%p", "%p"},  {"%M", "%M"},  {"%S", "%S"},     {"%x", "%x"},
        {"%X", "%X"},     {"%z", "%z"}, {"%l", "%#c"}, {"%L", "%#x"},
    };
    for (const auto& k : percentKeys) map.insert(QString::fromLatin1(k[0]), fmt(k[1], t));

    map.insert(QStringLiteral("{yearNow}"), fmt("%Y", t));
    map.insert(QStringLiteral("{monthNow}"), fmt("%m", t));
    map.insert(QStringLiteral("{dayNow}"), fmt("%d", t));
    if (flavor == TokenFlavor::Hub) {
        map.insert(QStringLiteral("{date}"), fmt("%Y%m%d", t));
        map.insert(QStringLiteral("{dateNow}"), fmt("%Y%m%d", t));
    }
    map.insert(QStringLiteral("{timeNow}"), fmt("%H%M%S", t));
    map.insert(QStringLiteral("{hourNow}"), fmt("%H", t));
    map.insert(QStringLiteral("{hour}"), fmt("%H", t));
    const std::time_t earlier = now - 28800;
    std::tm e{};
    localtime_r(&earlier, &e);
    map.insert(QStringLiteral("{yearLess8h}"), fmt("%Y", e));
    map.insert(QStringLiteral("{monthLess8h}"), fmt("%m", e));
    map.insert(QStringLiteral("{dayLess8h}"), fmt("%d", e));
    map.insert(QStringLiteral("{dateLess8h}"), fmt("%Y-%m-%d", e));

    auto addFolder = [&](const char* key, QString folder) {
        while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))) folder.chop(1);
        if (!folder.isEmpty()) map.insert(QString::fromLatin1(key), folder);
    };
    addFolder("{documents}", tamsel::documentsFolder());
    addFolder("{desktop}", tamsel::desktopFolder());
    addFolder("{profile}", tamsel::profileFolder());
    const QString computer = tamsel::computerName();
    map.insert(QStringLiteral("{computerName}"), computer.isEmpty() ? QStringLiteral("Unknown") : computer);

    if (flavor == TokenFlavor::Hub) {
        const EventValues ev = GetEventValues();
        map.insert(QStringLiteral("{printTemplateName}"), ev.printTemplateName);
        map.insert(QStringLiteral("{eventName}"), ev.eventName);
        for (int i = 0; i < 5; ++i) map.insert(QStringLiteral("{eventString%1}").arg(i + 1), ev.eventStrings[i]);
        map.insert(QStringLiteral("{printQuotaUsed}"),
                   ev.printCounter <= 0 ? QStringLiteral("1") : QStringLiteral("0"));
        map.insert(QStringLiteral("{eventPrintCounter}"), QString::number(ev.printCounter));
    }
}

void AddStandardTokens(TokenMap& map, TokenFlavor flavor) { AddStandardTokensAt(map, std::time(nullptr), flavor); }

void ExpandTextTokens(const TokenMap& map, QString& text, TokenFlavor flavor) {
    for (int pass = 0; pass < 2; ++pass)
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!it.key().isEmpty()) text.replace(it.key(), it.value());
    EvaluateFunctionTokens(text, flavor);
}

// ---------------------------------------------------------------- encoders

QString UrlEncode(const QString& text) {
    QString out;
    out.reserve(text.size() * 3);
    for (const QChar ch : text) {
        if (ch.isLetter() || ch.isDigit() || ch == u'-' || ch == u'_')
            out += ch;
        else
            out += QString::asprintf("%%%02X", unsigned(ch.unicode()));
    }
    return out;
}

QString ToUpperInvariant(const QString& text) {
    if (text.isEmpty() || text.size() >= 2048) return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            const char32_t up = QChar::toUpper(QChar::surrogateToUcs4(c, out[i + 1]));
            if (QChar::requiresSurrogates(up)) {
                out[i] = QChar(QChar::highSurrogate(up));
                out[i + 1] = QChar(QChar::lowSurrogate(up));
            }
            ++i;
            continue;
        }
        const char32_t up = QChar::toUpper(char32_t(c.unicode()));
        if (!QChar::requiresSurrogates(up)) out[i] = QChar(char16_t(up));
    }
    return out;
}

// ---------------------------------------------------------------- function tokens

namespace {

bool isWordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

QString lowerAscii(QString s) {
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return s;
}

// scanf "%d" at position pos: leading white space, a sign, at least one digit.
std::optional<int> scanInt(const QString& s, qsizetype& pos) {
    qsizetype i = pos;
    while (i < s.size() && s[i].isSpace()) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        neg = s[i] == u'-';
        ++i;
    }
    const qsizetype digits = i;
    long long v = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        v = v * 10 + (s[i].unicode() - '0');
        if (v > INT_MAX) v = INT_MAX + 1LL;
        ++i;
    }
    if (i == digits) return std::nullopt;
    pos = i;
    v = neg ? -v : v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return static_cast<int>(v);
}

// The part of the token between `start` and its closing brace.
QString inner(const QString& token, qsizetype start) {
    const qsizetype len = token.size() - 1 - start;
    return len > 0 ? token.mid(start, len) : QString();
}

QString fieldOf(int n, QString work, const std::function<bool(QChar)>& isSep) {
    QString result;
    for (int i = 0; i < n; ++i) {
        if (work.isEmpty()) return QString();  // no fields left: every further one is empty
        qsizetype b = 0, e = work.size();
        while (b < e && isSep(work[b])) ++b;
        while (e > b && isSep(work[e - 1])) --e;
        work = work.mid(b, e - b);
        qsizetype at = -1;
        for (qsizetype k = 1; k < work.size(); ++k)
            if (isSep(work[k])) {
                at = k;
                break;
            }
        if (at > 0) {
            result = work.left(at);
            work = work.mid(at);
        } else {
            result = work;
            work.clear();
        }
    }
    return result;
}

// ---- The functions, each evaluating one token from its "{" to its "}"

// A token being evaluated; its arguments start right after the comma of its prefix.
struct TokenCall {
    const QString& token;
    qsizetype argsAt;
    TokenFlavor flavor;
    // Everything between the prefix and the closing brace.
    QString args() const { return inner(token, argsAt); }
};

using TokenResult = std::optional<QString>;  // nothing: the token stays as written

// {left,n,text} and {right,n,text}.
TokenResult leftOrRight(const TokenCall& call, bool left) {
    const QString& token = call.token;
    const qsizetype at = call.argsAt;
    qsizetype pos = at;
    const std::optional<int> n = scanInt(token, pos);
    if (!n) return std::nullopt;
    if (token.size() <= at) return std::nullopt;
    const qsizetype comma = token.indexOf(u',', at);
    if (comma < 0) return std::nullopt;
    const QString text = inner(token, comma + 1);
    if (*n <= 0) return QString();
    return left ? text.left(*n) : text.right(*n);
}

TokenResult evalLeft(const TokenCall& call) { return leftOrRight(call, true); }
TokenResult evalRight(const TokenCall& call) { return leftOrRight(call, false); }

// {mid,start,count,text}.
TokenResult evalMid(const TokenCall& call) {
    const QString& token = call.token;
    const qsizetype at = call.argsAt;
    qsizetype pos = at;
    const std::optional<int> s = scanInt(token, pos);
    if (!s || pos >= token.size() || token[pos] != u',') return std::nullopt;
    ++pos;
    const std::optional<int> n = scanInt(token, pos);
    if (!n || token.size() <= at) return std::nullopt;
    const qsizetype c1 = token.indexOf(u',', at);
    const qsizetype c2 = c1 >= 0 ? token.indexOf(u',', c1 + 1) : -1;
    if (c2 < 0) return std::nullopt;
    const QString text = inner(token, c2 + 1);
    const qsizetype start = std::max(0, *s);
    const qsizetype count = std::max(0, *n);
    if (start >= text.size()) return QString();
    return text.mid(start, count);
}

// {field,n,text}: the n-th part between blanks, "_", "-", ".", "/" and "\".
TokenResult evalField(const TokenCall& call) {
    const QString& token = call.token;
    const qsizetype at = call.argsAt;
    qsizetype pos = at;
    const std::optional<int> n = scanInt(token, pos);
    if (!n || token.size() <= at) return std::nullopt;
    const qsizetype comma = token.indexOf(u',', at);
    if (comma < 0) return std::nullopt;
    if (*n < 1) return QString();
    return fieldOf(*n, inner(token, comma + 1),
                   [](QChar c) { return c == u' ' || c == u'_' || c == u'-' || c == u'.' || c == u'/' || c == u'\\'; });
}

// {field2,n,separator,text}.
TokenResult evalField2(const TokenCall& call) {
    const QString& token = call.token;
    const qsizetype at = call.argsAt;
    qsizetype pos = at;
    const std::optional<int> n = scanInt(token, pos);
    if (!n || pos + 1 >= token.size() || token[pos] != u',') return std::nullopt;
    const qsizetype comma = token.indexOf(u',', at);
    if (comma < 0 || comma + 1 >= token.size()) return std::nullopt;
    const QChar sep = token[comma + 1];
    const QString text = inner(token, comma + 3);
    if (*n < 1) return QString();
    return fieldOf(*n, text, [sep](QChar c) { return c == sep; });
}

// {first,text} and {last,text}: the first or last run of ASCII letters and digits.
TokenResult evalFirst(const TokenCall& call) {
    const QString arg = call.args();
    qsizetype i = 0;
    while (i < arg.size() && (arg[i].unicode() <= 32 || !isWordChar(arg[i]))) ++i;
    qsizetype e = i;
    while (e < arg.size() && isWordChar(arg[e])) ++e;
    return arg.mid(i, e - i);
}

TokenResult evalLast(const TokenCall& call) {
    const QString arg = call.args();
    qsizetype e = arg.size();
    while (e > 0 && (arg[e - 1].unicode() <= 32 || !isWordChar(arg[e - 1]))) --e;
    qsizetype b = e;
    while (b > 0 && isWordChar(arg[b - 1])) --b;
    return arg.mid(b, e - b);
}

// {urlencode,text}: the editor encodes UTF-8 bytes, the hub UTF-16 units.
TokenResult evalUrlEncode(const TokenCall& call) {
    return call.flavor == TokenFlavor::Editor ? tamsel::urlEncodeUtf8(call.args()) : UrlEncode(call.args());
}

// {hulaencode,text}: lower case and trimmed, each run of characters other than letters and digits
// one "-".
TokenResult evalHulaEncode(const TokenCall& call) {
    const QString lowered = lowerAscii(call.args()).trimmed();
    QString out;
    for (const QChar c : lowered) out += (c.isLetter() || c.isDigit()) ? c : QChar(u'-');
    while (out.contains(QLatin1String("--"))) out.replace(QLatin1String("--"), QLatin1String("-"));
    return out;
}

TokenResult evalLower(const TokenCall& call) { return lowerAscii(call.args()); }
TokenResult evalUpper(const TokenCall& call) { return ToUpperInvariant(call.args()); }

// {capitalize,text}: lower case with its first letter upper case.
TokenResult evalCapitalize(const TokenCall& call) {
    QString out = lowerAscii(call.args());
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - 32);
            break;
        }
    return out;
}

// {default,value,fallback}.
TokenResult evalDefault(const TokenCall& call) {
    const QString arg = call.args();
    const qsizetype c = arg.indexOf(u',');
    if (arg.isEmpty() || c < 0) return std::nullopt;
    const QString value = arg.left(c).trimmed();
    return value.isEmpty() ? arg.mid(c + 1) : value;
}

// {if,condition,then,else}: a condition other than empty or "0" holds.
TokenResult evalIf(const TokenCall& call) {
    const QString arg = call.args();
    const qsizetype c1 = arg.indexOf(u',');
    const qsizetype c2 = c1 >= 0 ? arg.indexOf(u',', c1 + 1) : -1;
    if (arg.isEmpty() || c2 < 0) return std::nullopt;
    const QString cond = arg.left(c1).trimmed();
    return (!cond.isEmpty() && cond != QLatin1String("0")) ? arg.mid(c1 + 1, c2 - c1 - 1) : arg.mid(c2 + 1);
}

// {compare,a,b} and {contains,a,b}: "1" when a equals or contains b, else empty.
TokenResult compareOrContain(const TokenCall& call, bool compare) {
    const QString arg = call.args();
    const qsizetype c = arg.indexOf(u',');
    if (arg.isEmpty() || c < 0) return std::nullopt;
    const QString a = arg.left(c).trimmed();
    const QString b = arg.mid(c + 1).trimmed();
    const bool yes = compare ? a == b : a.contains(b);
    return yes ? QStringLiteral("1") : QString();
}

TokenResult evalCompare(const TokenCall& call) { return compareOrContain(call, true); }
TokenResult evalContains(const TokenCall& call) { return compareOrContain(call, false); }

// {tinyUrl,url}: the service's short link.
TokenResult evalTinyUrl(const TokenCall& call) { return ShortenUrl(call.args()); }

// ---- The table of functions

// One function token: the prefix that starts it (brace, name and comma, matched with its case)
// and how it is evaluated. Adding a function is adding its row.
struct TokenFunction {
    const char* prefix;
    // Null: the token stays as written; nested inside another token it is still scanned
    // first, as every function is.
    TokenResult (*evaluate)(const TokenCall&);
    // The editor leaves the token as written.
    bool hubOnly = false;
};

constexpr TokenFunction kTokenFunctions[] = {
    {"{left,", evalLeft},
    {"{mid,", evalMid},
    {"{right,", evalRight},
    {"{random,", nullptr},
    {"{field,", evalField},
    {"{field2,", evalField2},
    {"{first,", evalFirst},
    {"{last,", evalLast},
    {"{urlencode,", evalUrlEncode},
    {"{urlEncode,", evalUrlEncode},
    {"{hulaencode,", evalHulaEncode},
    {"{riduEncode,", evalHulaEncode},
    {"{lower,", evalLower},
    {"{upper,", evalUpper},
    {"{capitalize,", evalCapitalize},
    {"{default,", evalDefault},
    {"{if,", evalIf},
    {"{compare,", evalCompare},
    {"{contains,", evalContains},
    {"{tinyUrl,", evalTinyUrl, true},
};

// Each prefix is "{", a name without "," or "}", then ","; so a token's first comma ends its
// prefix, a "}" never cuts one short, and no prefix begins another: a token is at most one
// function, and the order of the rows never decides.
constexpr bool prefixesAreWellFormed() {
    for (const TokenFunction& f : kTokenFunctions) {
        const std::string_view p(f.prefix);
        if (p.size() < 3 || p.front() != '{' || p.back() != ',') return false;
        if (p.substr(1, p.size() - 2).find_first_of(",}") != std::string_view::npos) return false;
        for (const TokenFunction& g : kTokenFunctions)
            if (&f != &g && p.starts_with(std::string_view(g.prefix))) return false;
    }
    return true;
}
static_assert(prefixesAreWellFormed());

// The function whose prefix text starts with, or null.
const TokenFunction* functionAt(QStringView text) {
    for (const TokenFunction& f : kTokenFunctions)
        if (text.startsWith(QLatin1String(f.prefix))) return &f;
    return nullptr;
}

// A function token starts at n (evaluated or not): a token around it waits for it.
bool startsWithInnermostPrefix(const QString& text, qsizetype n) {
    return functionAt(QStringView(text).mid(n)) != nullptr;
}

// The token's value by its function f; nothing when f leaves it as written in this flavour.
TokenResult evaluateToken(const TokenFunction& f, const QString& token, TokenFlavor flavor) {
    if (f.hubOnly && flavor != TokenFlavor::Hub) return std::nullopt;
    return f.evaluate(TokenCall{token, qsizetype(std::strlen(f.prefix)), flavor});
}

// Guards against a text whose results keep producing new tokens for ever.
constexpr int kMaxEvaluations = 100000;

// Replaces every occurrence of token in text from position `from` on; the text before it stays.
void replaceFrom(QString& text, qsizetype from, const QString& token, const QString& result) {
    if (from == 0) {
        text.replace(token, result);
        return;
    }
    QString tail = text.mid(from);
    tail.replace(token, result);
    text.truncate(from);
    text += tail;
}

// One scan of the text from `base` to its end. A nested function token is evaluated first as
// a scan of its own over the rest of the text (the text before it stays as it is meanwhile),
// so a scan never sees or changes anything before its base. The scans live on a stack of
// their own rather than the call stack: any nesting depth that fits in memory is evaluated.
struct Scan {
    qsizetype base;
    qsizetype p;
    qsizetype close = -1;  // the first "}" at or after the last o, while the text is unchanged
    qsizetype o = -1;      // the token waiting for its nested scan
    bool waiting = false;  // a nested scan started at a "{" inside the token at o runs above
};

void evaluate(QString& text, TokenFlavor flavor) {
    int budget = kMaxEvaluations;
    std::vector<Scan> scans{Scan{0, 0}};
    while (!scans.empty() && budget > 0) {
        Scan& s = scans.back();
        qsizetype o = 0;
        qsizetype c = 0;
        if (s.waiting) {
            // The nested scan is done: the token is looked for again, once.
            s.waiting = false;
            o = text.indexOf(u'{', s.o);
            c = o < 0 ? -1 : text.indexOf(u'}', o);
            if (c < 0) {
                scans.pop_back();
                continue;
            }
            s.close = c;
        } else {
            o = s.p < text.size() ? text.indexOf(u'{', s.p) : -1;
            if (o >= 0 && s.close < o) s.close = text.indexOf(u'}', o);
            if (o < 0 || s.close < 0) {
                scans.pop_back();
                continue;
            }
            c = s.close;
            const qsizetype n = text.indexOf(u'{', o + 1);
            if (n >= 0 && n < c && startsWithInnermostPrefix(text, n)) {
                s.o = o;
                s.waiting = true;
                scans.push_back(Scan{n, n});  // s is not used past this point
                continue;
            }
        }
        // No function that is evaluated starts this way: the token stays (the fast path for
        // plain braces).
        const TokenFunction* f = functionAt(QStringView(text).mid(o));
        if (!f || !f->evaluate) {
            s.p = o + 1;
            continue;
        }
        const QString token = text.mid(o, c - o + 1);
        --budget;
        const std::optional<QString> result = evaluateToken(*f, token, flavor);
        if (result) {
            replaceFrom(text, s.base, token, *result);
            s.close = -1;
            s.p = o;
        } else {
            s.p = o + 1;
        }
    }
}

}  // namespace

void EvaluateFunctionTokens(QString& text, TokenFlavor flavor) { evaluate(text, flavor); }

// ---------------------------------------------------------------- URL shortening

namespace {

Locked<ShortenerSettings>& shortenerSettings() {
    static Locked<ShortenerSettings> s;
    return s;
}

}  // namespace

void SetShortenerSettings(const ShortenerSettings& settings) { shortenerSettings().set(settings); }

ShortenerSettings GetShortenerSettings() { return shortenerSettings().get(); }

void SetMap2TamselDidav(bool on) {
    shortenerSettings().with([&](ShortenerSettings& s) { s.map2TamselDidav = on; });
}

ShortenerSettings ShortenerSettingsFromStore(const QString& keyPath) {
    // Every value is only read: texts trimmed unless blank, the flag on for any value but 0.
    using T = ShortenerSettings;
    static const tamsel::RegSettingsTable<T> table{
        {
            {"ShortenerApiUrl", &T::apiUrl, tamsel::kReadOnlyTrimmedText},
            {"ShortenerHost", &T::shortenerHost, tamsel::kReadOnlyTrimmedText},
            {"ProductHost1", &T::productHost1, tamsel::kReadOnlyTrimmedText},
            {"ProductHost2", &T::productHost2, tamsel::kReadOnlyTrimmedText},
            {"ShortenerCaFile", &T::caFile, tamsel::kReadOnlyTrimmedText},
            {"map2TamselDidav", &T::map2TamselDidav, tamsel::kReadOnlySetting},
        },
        tamsel::kAnyLengthTexts};
    ShortenerSettings s;
    table.read(tamsel::RegKey::open(keyPath), s);
    return s;
}

QString ShortenUrl(const QString& url) {
    const ShortenerSettings s = GetShortenerSettings();
    const QString viewer1 = QStringLiteral("https://") + s.productHost1 + QStringLiteral("/viewer?id=");
    const QString viewer2 = QStringLiteral("https://") + s.productHost2 + QStringLiteral("/viewer?id=");
    const bool firstHost = url.startsWith(viewer1);
    const bool secondHost = !firstHost && url.startsWith(viewer2);

    tamsel::CurlSettings transfer;
    transfer.caFile = s.caFile;
    transfer.connectTimeoutSeconds = 10;
    transfer.totalTimeoutSeconds = s.timeoutSeconds;
    tamsel::CurlTransfer t(transfer);
    if (!t.valid()) return url;
    const QByteArray request = s.apiUrl.toUtf8() + (s.apiUrl.contains(u'?') ? "&url=" : "?url=") +
                               tamsel::urlEncodeUtf8(url, tamsel::UrlComma::Encoded).toLatin1();
    t.setUrl(request, "http,https");
    curl_easy_setopt(t.handle(), CURLOPT_HTTPGET, 1L);
    t.setUserAgent(GetUserAgent().toUtf8());
    t.setHeaders({"Cache-Control: no-cache", "Pragma: no-cache"});
    QByteArray body;
    t.collectBody(&body, 64 * 1024);  // no answer of the service is this long
    if (!t.perform().ok() || t.responseCode() != 200) return url;

    QString result = QString::fromLatin1(body);  // one character per byte
    const QString httpsShort = QStringLiteral("https://") + s.shortenerHost + u'/';
    const QString httpShort = QStringLiteral("http://") + s.shortenerHost + u'/';
    if (result.startsWith(httpsShort)) {
    } else if (result.startsWith(httpShort)) {
        result.replace(httpShort, httpsShort);
    } else {
        return url;
    }
    const QString shortBase = QStringLiteral("https://") + s.shortenerHost;
    if (firstHost)
        result.replace(shortBase, QStringLiteral("https://") + (s.map2TamselDidav ? s.productHost2 : s.productHost1));
    else if (secondHost)
        result.replace(shortBase, QStringLiteral("https://") + s.productHost2);
    return result;
}

}  // namespace tamsel
