// Fuzz entry point: token evaluation (both forms) and peer path sanitising on any text.
#include "common/Helpers.h"
#include "common/Tokens.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace tamsel;

// Each input goes through editor-form function-token evaluation, hub-form text-token expansion and
// path sanitising. Only the sanitised path is checked, and std::abort turns a broken rule into a
// reported crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static's initialiser runs on the first input only, so the shortener settings are set
    // once per process. The one-second timeout keeps a token that asks for a short link from
    // stalling a run.
    static const bool once = [] {
        ShortenerSettings s;
        s.apiUrl = QStringLiteral("http://127.0.0.1:9/api-create.php");  // refused at once
        s.timeoutSeconds = 1;
        SetShortenerSettings(s);
        return true;
    }();
    (void)once;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString editor = text;
    EvaluateFunctionTokens(editor, TokenFlavor::Editor);
    QString hub = text;
    TokenMap map;
    // The replacement text has the function-token form, so input that names this token brings that
    // text into the expansion.
    map.insert(QStringLiteral("{ipadName}"), QStringLiteral("{left,2,ab}"));
    ExpandTextTokens(map, hub, TokenFlavor::Hub);

    const QString clean = SanitizePath(text);
    // An empty result is accepted as it is. Any other result must be relative, must hold no
    // backslash or NUL, and must have no part that is exactly "..".
    if (!clean.isEmpty()) {
        if (clean.startsWith(u'/') || clean.contains(u'\\') || clean.contains(QChar(0))) std::abort();
        for (const QString& part : clean.split(u'/'))
            if (part == QLatin1String("..")) std::abort();
    }
    return 0;
}
