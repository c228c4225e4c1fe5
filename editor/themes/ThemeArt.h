// The suite's own theme, "Tamsel Basic", drawn by code: buttons, screens, backgrounds, menu
// panels, keyboards, animations and sharing texts for every screen event creation looks for,
// laid out with size and position suffixes so that one set fits every device in both
// orientations. The build writes it beside the editor (themes/Tamsel Basic); tests and the
// benchmark write it where they need it.
#pragma once

#include <QString>

namespace tamsel::editor {

inline constexpr const char* kBasicThemeName = "Tamsel Basic";

// Writes the theme into folder (created when missing; existing files replaced). False with
// the reason in *error when a file could not be written.
bool WriteBasicTheme(const QString& folder, QString* error = nullptr);

}  // namespace tamsel::editor
