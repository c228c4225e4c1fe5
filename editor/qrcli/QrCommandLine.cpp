/*
 * Turns a command-line text into QR options, builds the code's text from them and saves its image
 * as a PNG. SplitCommandLine cuts the text into arguments, and ParseQrCommandLine maps the known
 * option names onto fields. BuildQrText then picks one of two texts. With an empty cmd it builds
 * the admin text: the cipher hex of a JSON object, placed after "?c=". Otherwise it builds the
 * secure text: a SHA-1 over the JSON and a secret, then the URL-encoded JSON. RunQrCommandLine
 * renders and writes that text, and the JSON is assembled by hand from "{", one member after
 * another, and a closing "}".
 */
#include "editor/qrcli/QrCommandLine.h"

#include "common/UrlEncoding.h"
#include "editor/qrcli/QrCliSupport.h"
#include "editor/sync/QRModules.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace tamsel::editor {

namespace {

// The whole string is compared without regard to case: the loop stops at the shorter end and both
// must end together, so "post" matches "POST" but "posts" and "pos" do not.
bool equalsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// atoi's reading (leading blanks, a sign, the digits that follow), kept inside int.
int atoiSaturated(const std::string& text) {
    errno = 0;
    // strtoll stops at the first non-digit and gives 0 when no digits lead: "12abc" gives 12, and
    // "99999999999" is held at INT_MAX.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

void addMember(std::string& json, const char* name, const std::string& jsonValue) {
    // A comma is written only once something follows the opening brace: while json is still "{"
    // (size 1) there is none, and after a first member there is one.
    json += json.size() > 1 ? "," : "";
    json += '"';
    json += name;
    json += "\":";
    json += jsonValue;
}

void addString(std::string& json, const char* name, const std::string& value) {
    addMember(json, name, qrcli::jsonString(value));
}

void addInt(std::string& json, const char* name, long long value) { addMember(json, name, std::to_string(value)); }

// Times travel as the low 32 bits, read as a signed number.
std::int32_t payloadTime(std::int64_t t) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(t)); }

}  // namespace

// Blanks are trimmed from both ends first, so an all-blank line is emptied and yields an empty
// argument. Only a space outside quotes ends an argument, so a tab inside stays in it. The rest,
// starting with that space, stays in line for the next call to trim. Example: 'a "b c" d' gives a
// and leaves ' "b c" d'.
std::string SplitCommandLineArg(std::string& line) {
    const char* ws = " \t\r\n\v\f";
    const size_t b = line.find_first_not_of(ws);
    if (b == std::string::npos) {
        line.clear();
        return {};
    }
    line.erase(0, b);
    line.erase(line.find_last_not_of(ws) + 1);

    std::string result;
    bool quoted = false;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
            result += '"';
            ++i;
        } else if (c == ' ' && !quoted) {
            break;  // the blank stays at the front of the rest
        } else {
            result += c;
        }
        ++i;
    }
    line.erase(0, i);
    return result;
}

std::vector<std::string> SplitCommandLine(std::string line) {
    std::vector<std::string> args;
    for (;;) {
        // The loop ends on a line of blanks alone, which holds no further argument.
        if (line.find_first_not_of(" \t\r\n\v\f") == std::string::npos) break;
        args.push_back(SplitCommandLineArg(line));
    }
    return args;
}

QrCommandLineOptions ParseQrCommandLine(const std::vector<std::string>& args) {
    QrCommandLineOptions o;
    size_t i = 0;
    // value() takes the following argument whatever it is: "-qr_path -qr_auto_run" makes the path
    // "-qr_auto_run", and an option at the very end gets an empty string.
    auto value = [&]() -> std::string { return i < args.size() ? args[i++] : std::string(); };
    while (i < args.size()) {
        const std::string& a = args[i++];
        if (a == "-qr_auto_run")
            o.autoRun = true;
        else if (a == "-qr_username")
            o.username = value();
        else if (a == "-qr_vendor_id")
            o.vendorId = value();
        else if (a == "-qr_password")
            o.password = value();
        else if (a == "-qr_expiry")
            o.expiry = atoiSaturated(value());
        else if (a == "-qr_cmd")
            o.cmd = value();
        else if (a == "-qr_auto_email")
            o.autoEmail = value();
        else if (a == "-qr_sync_method")
            o.syncMethod = value();
        else if (a == "-qr_sync_url")
            o.syncUrl = value();
        else if (a == "-qr_post_password")
            o.postPassword = value();
        else if (a == "-qr_dropbox_prefix")
            o.dropboxPrefix = value();
        else if (a == "-qr_base_url")
            o.baseUrl = value();
        else if (a == "-qr_path")
            o.path = value();
        else if (a == "-qr_logo_path")
            o.logoPath = value();
        // anything else is no option and is skipped
    }
    return o;
}

std::string BuildAdminQrJson(const QrCommandLineOptions& o) {
    std::string json = "{";
    // Credentials go in only as a pair; a user name without a password leaves both out.
    if (!o.username.empty() && !o.password.empty()) {
        addString(json, "user", o.username);
        const std::string hex = qrcli::encryptStringHex(o.password);
        // The password's cipher hex is stored reversed character by character, so "a1b2" becomes
        // "2b1a".
        addString(json, "pw", std::string(hex.rbegin(), hex.rend()));
    }
    // Only one sync member is written. POST needs a URL, and the second method is written even
    // with an empty prefix. Any other method, the default "get" included, gives "sync" when a URL
    // is set.
    if (equalsNoCase(o.syncMethod, "POST")) {
        if (!o.syncUrl.empty()) {
            addString(json, "post", o.syncUrl);
            if (!o.postPassword.empty()) addString(json, "post_pw", o.postPassword);
        }
    } else if (equalsNoCase(o.syncMethod, "Dropbox")) {
        addString(json, "dropbox", o.dropboxPrefix);
    } else if (!o.syncUrl.empty()) {
        addString(json, "sync", o.syncUrl);
    }
    if (o.autoRun) addInt(json, "autorun", 1);
    if (!o.vendorId.empty()) addString(json, "id", o.vendorId);
    // A non-positive expiry leaves the member out; that covers the -1 default and a value that
    // parsed as 0.
    if (o.expiry > 0) addInt(json, "expiry", o.expiry);
    json += '}';
    return json;
}

std::string BuildAdminQrText(const QrCommandLineOptions& o) {
    return o.baseUrl + "?c=" + tamsel::urlEncodeUtf8(qrcli::encryptStringHex(BuildAdminQrJson(o)));
}

std::string BuildSecureQrJson(const QrCommandLineOptions& o, std::int64_t now) {
    std::string json = "{";
    addString(json, "c1", o.cmd);
    if (!o.vendorId.empty()) addString(json, "id", o.vendorId);
    if (!o.autoEmail.empty()) addString(json, "autoemail", o.autoEmail);
    if (!o.autoText.empty()) addString(json, "autotext", o.autoText);
    // Without a positive expiry the code runs out 86400 seconds after now, cut to a signed 32-bit
    // value: now = 1,700,000,000 gives 1,700,086,400.
    addInt(json, "expiry", o.expiry > 0 ? o.expiry : payloadTime(now + 86400));
    json += '}';
    return json;
}

std::string BuildSecureQrText(const QrCommandLineOptions& o, std::int64_t now) {
    const std::string json = BuildSecureQrJson(o, now);
    const std::string secret = o.password.empty() ? std::string(kSecureQrPlaceholderPassword) : o.password;
    // The digest is taken over the JSON before URL encoding, with the secret appended directly and
    // no separator; what follows "&j=" is that same JSON, URL-encoded.
    return o.baseUrl + "?auth=" + qrcli::sha1Hex(json + secret) + "&j=" + tamsel::urlEncodeUtf8(json);
}

std::string BuildQrText(const QrCommandLineOptions& o, std::int64_t now) {
    return o.cmd.empty() ? BuildAdminQrText(o) : BuildSecureQrText(o, now);
}

int RunQrCommandLine(const QrCommandLineOptions& o, std::string* error, std::string* warning) {
    // Code 2 marks a missing output path, checked before anything is built; code 1 marks a failed
    // render or save.
    if (o.path.empty()) {
        if (error) *error = "No output file: -qr_path is missing";
        return 2;
    }
    const std::string text = BuildQrText(o, static_cast<std::int64_t>(std::time(nullptr)));
    std::string logoError;
    const qrcli::QrImage image = qrcli::renderQrImage(text, 1, o.logoPath, &logoError);
    if (image.empty()) {
        if (error) *error = qr::tooLongToEncodeText(text.size(), o.path);
        return 1;
    }
    // The logo warning is set only once an image exists, and it does not stop the file from being
    // written.
    if (!logoError.empty() && warning)
        *warning = "Warning: the logo was left out, it could not be read (" + logoError + "):\n" + o.logoPath;
    std::string why;
    if (!qrcli::writePngAtomically(image, o.path, &why)) {
        if (error) *error = "Error saving QR code as:\n" + o.path + "\n" + why;
        return 1;
    }
    return 0;
}

}  // namespace tamsel::editor
