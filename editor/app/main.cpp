// TamselEditor: start-up.
//
// With -qr_path (and the other -qr_ options) the program writes a QR code image and ends
// without any window (editor/qrcli/QrCommandLine.h). Every other start opens the Event Editor
// window.
// The program built as TamselEditor carries only the QR mode and starts the window program
// TamselEditorWindow beside it for the window, so that scripts calling the QR mode never
// wait for the window libraries to load.
#include "editor/qrcli/QrCommandLine.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef TAMSEL_EDITOR_WINDOW
#include "editor/app/TamselEditorApp.h"
#else
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>
#endif

namespace {

#ifndef TAMSEL_EDITOR_WINDOW
int startWindowProgram(char** argv) {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program;
    if (n > 0) {
        const std::string path(self, size_t(n));
        program = path.substr(0, path.find_last_of('/') + 1) + "TamselEditorWindow";
    } else {
        program = "TamselEditorWindow";
    }
    ::execv(program.c_str(), argv);
    std::cerr << "Tamsel Didav Event Editor: cannot start " << program << ": " << std::strerror(errno) << '\n';
    return 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::vector<std::string> args(argv + 1, argv + argc);
        const tamsel::editor::QrCommandLineOptions options = tamsel::editor::ParseQrCommandLine(args);
        if (!options.path.empty()) {
            std::string error, warning;
            const int rc = tamsel::editor::RunQrCommandLine(options, &error, &warning);
            if (!warning.empty()) std::cerr << warning << '\n';
            if (rc != 0) std::cerr << error << '\n';
            return rc;
        }
    }
#ifdef TAMSEL_EDITOR_WINDOW
    return tamsel::editor::RunEditorWindow(argc, argv);
#else
    return startWindowProgram(argv);
#endif
}
