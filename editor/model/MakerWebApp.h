// The maker's web-app address, free of Qt: the command-line QR mode and the windows both use it.
#pragma once

namespace tamsel::editor {

// The maker's web-app address: default start of the QR text and of the print layouts'
// QR caption.
inline constexpr const char* kMakerWebAppUrl = "https://app.tamsel.example";

}  // namespace tamsel::editor
