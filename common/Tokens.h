// Text tokens: named placeholders ("{yearNow}", "%H", ...) and function tokens ({left,3,text},
// {if,cond,then,else}, ...) in operators' texts, file names, paths and commands.
//
// Public API (free functions in namespace tamsel; nothing throws):
//   using TokenMap = QMap<QString, QString>      key = exact placeholder text (case-sensitive),
//                                                value = its replacement; built per use, then dropped
//   enum class TokenFlavor { Hub, Editor }       the hub's full form, or the editor's reduced one:
//                                                Editor adds no {date}/{dateNow}/event tokens, its
//                                                {urlencode,} encodes UTF-8 bytes, {tinyUrl,} stays
//   void AddStandardTokens(TokenMap&, TokenFlavor = Hub)          date/time, folders, computer, event
//   void AddStandardTokensAt(TokenMap&, std::time_t now, TokenFlavor = Hub)   same, at a given time
//   void ExpandTextTokens(const TokenMap&, QString& text, TokenFlavor = Hub)  map twice, then functions
//   void EvaluateFunctionTokens(QString& text, TokenFlavor = Hub)              innermost first
//   QString UrlEncode(const QString&)            per UTF-16 unit: letters, digits, "-", "_" kept, else %XX
//   QString ToUpperInvariant(const QString&)     locale-free upper case (1..2047 units, else unchanged)
//   QString ShortenUrl(const QString& url)       short link from the shortening service (blocking;
//                                                worker threads only); the url itself on any failure
//   ShortenerSettings / SetShortenerSettings / GetShortenerSettings / ShortenerSettingsFromStore
//                                                the shortener's address and the product hosts
//   void SetTokenTimeLocale(TokenTimeLocale)     Classic (default) or EnUs forms of %x %X %l %L
//
// Call order used by every caller: TokenMap m; AddStandardTokens(m); m["{ipadName}"] = ...;
// ExpandTextTokens(m, copyOfText). Peer values that go into a shell command must stay literal
// wherever the operator's text puts them (bare, inside "..." or '...'): ShellQuote (Helpers.h)
// protects only a value that stands outside any quotes; the hub's upload command places marked
// peer values after expansion (hub/server/UploadStore.cpp).
//
// Date and time values are formatted by this module itself (English names, fixed forms), so they
// are the same whatever the machine's locale.
#pragma once

#include <QMap>
#include <QString>
#include <ctime>

namespace tamsel {

using TokenMap = QMap<QString, QString>;

enum class TokenFlavor { Hub, Editor };
enum class TokenTimeLocale { Classic, EnUs };

void AddStandardTokens(TokenMap& map, TokenFlavor flavor = TokenFlavor::Hub);
void AddStandardTokensAt(TokenMap& map, std::time_t now, TokenFlavor flavor = TokenFlavor::Hub);
void ExpandTextTokens(const TokenMap& map, QString& text, TokenFlavor flavor = TokenFlavor::Hub);
void EvaluateFunctionTokens(QString& text, TokenFlavor flavor = TokenFlavor::Hub);

QString UrlEncode(const QString& text);
QString ToUpperInvariant(const QString& text);

void SetTokenTimeLocale(TokenTimeLocale locale);
// strftime-like formatting of a local time as the tokens use it ("%#c" and "%#x" are the long
// forms); an empty text when the result would exceed 127 characters.
QString FormatTokenTime(const QString& format, const std::tm& time, TokenTimeLocale locale);

struct ShortenerSettings {
    // The create endpoint, asked with GET ?url=<UTF-8 percent-encoded url>.
    QString apiUrl = QStringLiteral("https://tinyurl.com/api-create.php");
    // The host whose links the service answers with.
    QString shortenerHost = QStringLiteral("tinyurl.com");
    // The product's two web hosts whose "/viewer?id=" links get their short links on a product host.
    QString productHost1 = QStringLiteral("gallery.tamselsystems.com");
    QString productHost2 = QStringLiteral("www.tamseldidav.com");
    // The hub setting map2TamselDidav: short links of first-host viewer links go to the second host.
    bool map2TamselDidav = false;
    long timeoutSeconds = 30;
    // Certificates that sign the service's (empty: the system's).
    QString caFile;
};

void SetShortenerSettings(const ShortenerSettings& settings);
ShortenerSettings GetShortenerSettings();
void SetMap2TamselDidav(bool on);
// The defaults overridden by the string values ShortenerApiUrl, ShortenerHost, ProductHost1,
// ProductHost2, ShortenerCaFile and the DWORD map2TamselDidav of a store key (the hub's, which
// the hub passes in).
ShortenerSettings ShortenerSettingsFromStore(const QString& keyPath);
QString ShortenUrl(const QString& url);

}  // namespace tamsel
