// A writer of the settings store in a process of its own, for the tests of writers in several
// programs at once:
//
//   regstore_writer WAIT_MS OVERDUE_WAIT_MS KEY NAME...
//
// sets the store's lock waits to WAIT_MS (its lock) and OVERDUE_WAIT_MS (the second lock), says "ready" on standard
// output, waits for a line on standard input (so that several writers start together) and then writes each NAME into
// KEY as a DWORD of its place in the list, one write each. Ends with 0 when every write succeeded.
#include "platform/RegStore.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: regstore_writer WAIT_MS OVERDUE_WAIT_MS KEY NAME...\n");
        return 2;
    }
    tamsel::setRegStoreLockWaits(
        {std::chrono::milliseconds(args[1].toInt()), std::chrono::milliseconds(args[2].toInt())});
    tamsel::RegKey key = tamsel::RegKey::open(args[3]);
    if (!key.isValid()) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 1;
    int failed = 0;
    for (int i = 4; i < args.size(); ++i)
        if (!key.setDword(args[i], std::uint32_t(i - 4))) ++failed;
    return failed == 0 ? 0 : 1;
}
