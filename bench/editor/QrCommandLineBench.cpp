// Whole-process time of TamselEditor's command-line QR mode against `qrencode -o` for the
// same text: N runs each, alternating, and the ratio of the medians (goal: at most 2).
#include "bench/common/Median.h"
#include "editor/qrcli/QrCommandLine.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

// Passed to posix_spawnp, so each child inherits this process's environment, including PATH.
extern char** environ;

namespace {

// Times the whole child from spawn to reaping, so start-up and exit count too. Returns -1 if the
// spawn fails or the child does not exit with status 0.
double runOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to /dev/null so printing to a terminal is not part of the time;
    // standard error is left as it is.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawnp searches PATH, which is how the bare name "qrencode" is found.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Counts a PNG as written only if it exists and is not empty.
bool fileOk(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

}  // namespace

int main(int argc, char** argv) {
    // At least 3 runs, 20 by default.
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    // mkdtemp rewrites the X's in place, so the template must be a writable array, not a string
    // literal.
    char folderTemplate[] = "/tmp/bench_editor_qr.XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (!folder) return 1;
    const std::string editorPng = std::string(folder) + "/editor.png";
    const std::string qrencodePng = std::string(folder) + "/qrencode.png";

    // A typical admin code: user, password, sync address, vendor id, expiry.
    const std::vector<std::string> options = {
        "-qr_username",  "booth1",   "-qr_password", "s3cret",     "-qr_sync_url", "https://events.example/sync/ev42",
        "-qr_vendor_id", "VENDOR-7", "-qr_expiry",   "1900000000", "-qr_auto_run"};
    // qrencode is given the text built from these options by the parsing and building functions,
    // so both programs encode the same content.
    const std::string text =
        tamsel::editor::BuildQrText(tamsel::editor::ParseQrCommandLine(options), std::time(nullptr));

    std::vector<std::string> editorArgs = {TAMSEL_EDITOR_PROGRAM};
    editorArgs.insert(editorArgs.end(), options.begin(), options.end());
    editorArgs.push_back("-qr_path");
    editorArgs.push_back(editorPng);
    const std::vector<std::string> qrencodeArgs = {"qrencode", "-o", qrencodePng, text};

    // Warm the caches, then alternate.
    if (runOnce(editorArgs) < 0 || runOnce(qrencodeArgs) < 0 || !fileOk(editorPng) || !fileOk(qrencodePng)) {
        // The warm-up pair also checks that both programs wrote a non-empty PNG before any timing
        // counts.
        std::fprintf(stderr, "bench_editor_qr: a run failed (is qrencode installed?)\n");
        return 1;
    }
    std::vector<double> editor, qrencode;
    // Each editor run is followed by a qrencode run, so drift in load hits both equally.
    for (int i = 0; i < runs; ++i) {
        editor.push_back(runOnce(editorArgs));
        qrencode.push_back(runOnce(qrencodeArgs));
    }
    // runOnce returns exactly -1 on failure, so an exact compare finds it.
    if (std::count(editor.begin(), editor.end(), -1.0) || std::count(qrencode.begin(), qrencode.end(), -1.0)) {
        std::fprintf(stderr, "bench_editor_qr: a run failed\n");
        return 1;
    }
    // An even count takes the upper middle run; with 20 runs that is index 10 after sorting.
    const double e = tamsel::bench::median(editor), q = tamsel::bench::median(qrencode);
    std::printf("QR text: %zu characters, %d runs each (median whole-process time)\n", text.size(), runs);
    std::printf("TamselEditor -qr_path: %.2f ms\n", e);
    std::printf("qrencode -o:           %.2f ms\n", q);
    // For example, 30 ms against 15 ms prints 2.00. A zero qrencode median prints 0 instead of
    // dividing.
    std::printf("ratio TamselEditor/qrencode: %.2f (goal <= 2)\n", q > 0 ? e / q : 0.0);
    ::unlink(editorPng.c_str());
    ::unlink(qrencodePng.c_str());
    ::rmdir(folder);
    // The temporary PNGs and folder are removed only on this path.
    return 0;
}
