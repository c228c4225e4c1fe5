// TamselEditor's command-line QR mode: -qr_path and the other -qr_ options write a QR code
// image and end the program without showing a window.
//
// This code is deliberately free of Qt. Scripts call the editor in this mode many times in
// a row, and the program answers without loading the window libraries (main.cpp hands
// every other start to the window program). The texts it builds are the same as the QR
// code dialogs' (the tests check that its cipher, digest and URL encoding agree with the
// editor's shared ones).
#pragma once

#include "editor/model/MakerWebApp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tamsel::editor {

// Placeholder secret of the secure single use code.
inline constexpr const char* kSecureQrPlaceholderPassword = "<user_keyentry>";

struct QrCommandLineOptions {
    std::string username;                   // -qr_username
    std::string vendorId;                   // -qr_vendor_id
    std::string password;                   // -qr_password
    int expiry = -1;                        // -qr_expiry (seconds since 1970)
    std::string cmd;                        // -qr_cmd: secure single use code when not empty
    std::string autoEmail;                  // -qr_auto_email
    std::string autoText;                   // no option sets it
    bool autoRun = false;                   // -qr_auto_run (a flag)
    std::string syncMethod = "get";         // -qr_sync_method
    std::string syncUrl;                    // -qr_sync_url
    std::string postPassword;               // -qr_post_password
    std::string dropboxPrefix;              // -qr_dropbox_prefix
    std::string baseUrl = kMakerWebAppUrl;  // -qr_base_url
    std::string path;                       // -qr_path: output PNG; when set no window is shown
    std::string logoPath;                   // -qr_logo_path
};

// Takes the next argument off the front of a command-line text: blanks separate
// arguments, double quotes group (and are dropped), \" gives a double quote.
std::string SplitCommandLineArg(std::string& line);
// Every argument of a command-line text.
std::vector<std::string> SplitCommandLine(std::string line);

// The options of an argument list (without the program name). Option names are compared
// exactly; other arguments are skipped; an option at the end gets an empty value.
QrCommandLineOptions ParseQrCommandLine(const std::vector<std::string>& args);

// The admin code text: base URL + "?c=" + the URL-encoded cipher hex of the JSON.
std::string BuildAdminQrJson(const QrCommandLineOptions& o);
std::string BuildAdminQrText(const QrCommandLineOptions& o);
// The secure single use code text: base URL + "?auth=" + SHA-1 + "&j=" + URL-encoded JSON.
// now = seconds since 1970, for the default expiry of 24 hours ahead.
std::string BuildSecureQrJson(const QrCommandLineOptions& o, std::int64_t now);
std::string BuildSecureQrText(const QrCommandLineOptions& o, std::int64_t now);

// The text for the options (admin or secure code by -qr_cmd).
std::string BuildQrText(const QrCommandLineOptions& o, std::int64_t now);

// Writes the QR image of the options to o.path. Returns 0 when the file was written;
// otherwise a non-zero code with the reason in *error. A logo that cannot be read is
// left out; *warning then says so.
int RunQrCommandLine(const QrCommandLineOptions& o, std::string* error, std::string* warning = nullptr);

}  // namespace tamsel::editor
