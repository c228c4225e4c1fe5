// bench_sync: serves one events folder from the editor's local sync server and from nginx
// (started here as a child on a loopback port) to 8 concurrent clients, and prints the
// throughput and requests per second of both and their ratios.
//
//   100 KB files: 200 files of 100 KB (requests per second count)
//   small files: 200 files of 100 KB to 5 MB (sizes spread evenly on a log scale)
//   large files: two videos of 200 MB
//
// The clients are plain threads with blocking sockets, one connection per request (both
// servers close after each reply), and check every body's length.
#include "editor/sync/SyncServer.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Number of client threads runLoad starts, also printed in the summary.
constexpr int kClients = 8;

struct File {
    // Starts with "/" and is used both as the request path and, appended to the events root, as
    // the file's path on disk.
    std::string path;  // request path, "/..."
    // Expected body length. A fetch counts only if exactly this many bytes arrive.
    std::uint64_t size;
};

struct Result {
    double seconds = 0;
    std::uint64_t bytes = 0;
    int requests = 0;
    int failures = 0;
    // MB here is 10^6 bytes, while the files are sized in units of 1024 bytes. A Result with zero
    // seconds reports 0 instead of dividing by zero.
    double mbPerSecond() const { return seconds > 0 ? double(bytes) / 1e6 / seconds : 0; }
    double requestsPerSecond() const { return seconds > 0 ? requests / seconds : 0; }
};

// Binding to port 0 on loopback lets the kernel choose an unused port. The port is read back with
// getsockname and the socket is closed, so a server can bind that port next.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A single connection attempt, used to poll until nginx is listening.
bool canConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// One GET; the number of body bytes received, -1 on failure.
std::int64_t fetch(int port, const std::string& path, std::vector<char>& buffer) {
    // SOCK_CLOEXEC keeps the socket from being passed to a program started by exec.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // With "Connection: close" the server ends the connection after the reply. recv returning 0
    // then marks the end of the body, so Content-Length is never parsed.
    const std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL makes a closed peer give an error return instead of a signal. A partial send
    // counts as a failure.
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != ssize_t(req.size())) {
        ::close(fd);
        return -1;
    }
    std::string header;
    std::int64_t body = 0;
    bool inBody = false;
    for (;;) {
        // The caller's buffer is reused for every request made by that client.
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        if (inBody) {
            body += n;
            continue;
        }
        // Header bytes are gathered until the blank line. Bytes after it in the same chunk are the
        // first body bytes.
        header.append(buffer.data(), size_t(n));
        const size_t end = header.find("\r\n\r\n");
        if (end != std::string::npos) {
            inBody = true;
            // For example, with 1000 bytes received and the blank line at 180, the body already
            // holds 1000 - 180 - 4 = 816 bytes.
            body = std::int64_t(header.size() - end - 4);
            // Only a status line of exactly "HTTP/1.1 200 OK" counts. Anything else sets the
            // result to -1.
            if (header.compare(0, 15, "HTTP/1.1 200 OK") != 0) body = -1;
        }
    }
    ::close(fd);
    // A connection that closed before the headers ended returns -1.
    return inBody ? body : -1;
}

// kClients threads; client c fetches files[(c * stride + k) % n] for k < perClient.
Result runLoad(int port, const std::vector<File>& files, int perClient, int stride) {
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<int> requests{0}, failures{0};
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            std::vector<char> buffer(1 << 18);
            for (int k = 0; k < perClient; ++k) {
                // With stride 25, client 3 starts at index 75, so eight clients begin 25 files
                // apart across 200 files. With stride 1 over the two videos, client c starts at
                // video c % 2 and alternates.
                const File& f = files[size_t(c * stride + k) % files.size()];
                const std::int64_t got = fetch(port, f.path, buffer);
                // A wrong length, including -1, counts as a failure and adds no bytes.
                if (got != std::int64_t(f.size)) {
                    ++failures;
                    continue;
                }
                bytes += std::uint64_t(got);
                ++requests;
            }
        });
    for (auto& t : clients) t.join();
    Result r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.bytes = bytes;
    r.requests = requests;
    r.failures = failures;
    return r;
}

// Writes the same block repeatedly until size bytes are written, with a shorter last write. A 200
// MB video takes 200 writes of 1 MiB, and a 100 KB file takes one write of 102,400 bytes.
bool writeFileOfSize(const std::string& path, std::uint64_t size, const std::vector<char>& block) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::uint64_t left = size;
    while (left > 0) {
        const size_t n = size_t(std::min<std::uint64_t>(left, block.size()));
        if (::write(fd, block.data(), n) != ssize_t(n)) {
            ::close(fd);
            return false;
        }
        left -= n;
    }
    return ::close(fd) == 0;
}

// Writes a config into dir, forks, and execs nginx in the child with dir as its prefix. It returns
// the child's pid, or -1 if fork failed. If exec fails the child exits with 127, and the caller
// sees that only because nothing ever listens.
pid_t startNginx(const std::string& dir, const std::string& root, int port) {
    const std::string conf = dir + "/nginx.conf";
    ::mkdir((dir + "/logs").c_str(), 0755);
    std::ofstream out(conf);
    // With daemon off, the forked pid stays the nginx master, which stopChild signals.
    out << "daemon off;\nmaster_process on;\nworker_processes auto;\n";
    // When running as root, this keeps the workers as root, so they can read files this process
    // created.
    if (::geteuid() == 0) out << "user root root;\n";
    // The pid file, log and temp paths all sit under dir. keepalive_timeout 0 closes each
    // connection after one reply, as the sync server does.
    out << "pid " << dir << "/nginx.pid;\nerror_log " << dir << "/logs/error.log warn;\n"
        << "events { worker_connections 1024; }\n"
        << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  keepalive_timeout 0;\n"
        << "  client_body_temp_path " << dir << "/t1;\n  proxy_temp_path " << dir << "/t2;\n"
        << "  fastcgi_temp_path " << dir << "/t3;\n  uwsgi_temp_path " << dir << "/t4;\n"
        << "  scgi_temp_path " << dir << "/t5;\n"
        << "  types { application/xml xml; image/jpeg jpg; video/mp4 mp4; }\n"
        << "  server { listen 127.0.0.1:" << port << "; root " << root << "; }\n}\n";
    out.close();
    // Both the child and the parent call setpgid, so the process group exists whichever one runs
    // first, before stopChild may signal it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // Only stdout goes to /dev/null. stderr is left as it is.
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::execlp("nginx", "nginx", "-c", conf.c_str(), "-p", dir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid > 0) ::setpgid(pid, pid);
    return pid;
}

// Sends SIGQUIT for a graceful stop, then polls up to 100 times at 20 ms intervals, about 2 s. If
// the child has still not exited, it kills the whole process group, workers included, and reaps
// the child.
void stopChild(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGQUIT);  // nginx: graceful stop of master and workers
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Prints our figures, and when nginx figures are given, nginx's line and the ratios. A ratio is 0
// if nginx's figure is 0.
void print(const char* what, const Result& ours, const Result* nginx) {
    std::printf("%-12s sync server: %8.1f MB/s %8.1f req/s (%d requests, %d failed, %.2f s)\n", what,
                ours.mbPerSecond(), ours.requestsPerSecond(), ours.requests, ours.failures, ours.seconds);
    if (nginx) {
        std::printf("%-12s nginx:       %8.1f MB/s %8.1f req/s (%d requests, %d failed, %.2f s)\n", what,
                    nginx->mbPerSecond(), nginx->requestsPerSecond(), nginx->requests, nginx->failures, nginx->seconds);
        std::printf("%-12s ratio to nginx: throughput %.2f, requests per second %.2f\n", what,
                    nginx->mbPerSecond() > 0 ? ours.mbPerSecond() / nginx->mbPerSecond() : 0,
                    nginx->requestsPerSecond() > 0 ? ours.requestsPerSecond() / nginx->requestsPerSecond() : 0);
    }
}

// Keeps the Result with the higher MB/s, with a tie going to a. One that has never run (zero
// seconds) never beats a measured one, so the default-constructed starting value is replaced by
// the first round.
Result best(const Result& a, const Result& b) {
    return a.seconds > 0 && (b.seconds <= 0 || a.mbPerSecond() >= b.mbPerSecond()) ? a : b;
}

}  // namespace

// SIGPIPE is ignored for the whole process, so a write to a closed socket returns an error instead
// of ending the benchmark.
int main() {
    ::signal(SIGPIPE, SIG_IGN);
    // mkdtemp replaces the XXXXXX in place, so tmpl then holds the directory name.
    char tmpl[] = "/tmp/bench_sync.XXXXXX";
    if (!::mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = tmpl;
    const std::string root = dir + "/events";
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "/ev").c_str(), 0755);

    // A 1 MiB block filled from a fixed seed, so the file contents are the same on every run.
    std::vector<char> block(1 << 20);
    std::mt19937 rng(42);
    for (char& c : block) c = char(rng());

    std::vector<File> tiny, small, large;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "/ev/thumb" + std::to_string(i) + ".jpg";
        if (!writeFileOfSize(root + name, 100 * 1024, block)) return 1;
        tiny.push_back({name, 100 * 1024});
    }
    for (int i = 0; i < 200; ++i) {
        const double f = double(i) / 199.0;
        // f runs from 0 to 1, so the size runs from 102,400 bytes (i = 0) to 102,400 * 50 =
        // 5,120,000 bytes (i = 199). At i = 99 it is about 717 KB.
        const auto size = std::uint64_t(100.0 * 1024 * std::pow(50.0, f));  // 100 KB .. 5 MB
        const std::string name = "/ev/photo" + std::to_string(i) + ".jpg";
        if (!writeFileOfSize(root + name, size, block)) return 1;
        small.push_back({name, size});
    }
    for (int i = 0; i < 2; ++i) {
        const std::string name = "/ev/video" + std::to_string(i) + ".mp4";
        const std::uint64_t size = 200ull * 1024 * 1024;
        if (!writeFileOfSize(root + name, size, block)) return 1;
        large.push_back({name, size});
    }
    // Shuffling with the same generator spreads the sizes, so neighbouring indexes are not in size
    // order.
    std::shuffle(small.begin(), small.end(), rng);

    SyncServer server;
    server.setDebugOutput([](const QString&) {});
    server.setEventsRoot(QString::fromStdString(root + "/"));
    server.setPort(freePort());
    server.start();
    // Waits up to 100 * 10 ms = 1 s for the server to report its port.
    for (int i = 0; i < 100 && server.listeningPort() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int ourPort = server.listeningPort();
    if (ourPort == 0) {
        std::fprintf(stderr, "sync server did not start: %s\n", server.errorText().toStdString().c_str());
        return 1;
    }

    const int nginxPort = freePort();
    const pid_t nginx = startNginx(dir, root, nginxPort);
    bool haveNginx = false;
    // Polls up to 200 * 10 ms = 2 s, and not at all if fork failed.
    for (int i = 0; i < 200 && nginx > 0; ++i) {
        if (canConnect(nginxPort)) {
            haveNginx = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!haveNginx) std::printf("nginx could not be started; sync server figures only\n");

    // Warm-up (page cache, both servers), then five rounds each, taking the best round.
    runLoad(ourPort, small, 25, 25);
    // Eight clients making 25 requests each with stride 25 fetch indexes 0 to 199 exactly once
    // each, so every small and tiny file is read once. The videos are not warmed up.
    runLoad(ourPort, tiny, 25, 25);
    if (haveNginx) runLoad(nginxPort, small, 25, 25);
    if (haveNginx) runLoad(nginxPort, tiny, 25, 25);

    Result ourTiny, ngxTiny, ourSmall, ngxSmall, ourLarge, ngxLarge;
    // The two servers take turns going first, so neither always meets a busier machine.
    for (int round = 0; round < 5; ++round) {
        const bool oursFirst = round % 2 == 0;
        // Each round makes 400 * 8 = 3200 tiny requests, 200 * 8 = 1600 small requests and 4 * 8 =
        // 32 video fetches, which is 6400 MiB per server.
        if (oursFirst) ourTiny = best(ourTiny, runLoad(ourPort, tiny, 400, 25));
        if (haveNginx) ngxTiny = best(ngxTiny, runLoad(nginxPort, tiny, 400, 25));
        if (!oursFirst) ourTiny = best(ourTiny, runLoad(ourPort, tiny, 400, 25));
        if (oursFirst) ourSmall = best(ourSmall, runLoad(ourPort, small, 200, 25));
        if (haveNginx) ngxSmall = best(ngxSmall, runLoad(nginxPort, small, 200, 25));
        if (!oursFirst) ourSmall = best(ourSmall, runLoad(ourPort, small, 200, 25));
        if (oursFirst) ourLarge = best(ourLarge, runLoad(ourPort, large, 4, 1));
        if (haveNginx) ngxLarge = best(ngxLarge, runLoad(nginxPort, large, 4, 1));
        if (!oursFirst) ourLarge = best(ourLarge, runLoad(ourPort, large, 4, 1));
    }

    std::printf(
        "%d clients, 200 files of 100 KB, 200 files of 100 KB .. 5 MB and two 200 MB videos, one connection per "
        "request\n",
        kClients);
    // A null pointer prints only the sync server's line.
    print("100 KB files", ourTiny, haveNginx ? &ngxTiny : nullptr);
    print("small files", ourSmall, haveNginx ? &ngxSmall : nullptr);
    print("large files", ourLarge, haveNginx ? &ngxLarge : nullptr);

    // nginx is stopped and reaped before the sync server shuts down.
    stopChild(nginx);
    server.shutdown();
    // The whole temporary tree, including the two 200 MB videos, is removed through the shell.
    std::system(("rm -rf '" + dir + "'").c_str());
    // The exit status reflects only the sync server's failures, not nginx's.
    const bool failed = ourTiny.failures || ourSmall.failures || ourLarge.failures;
    return failed ? 1 : 0;
}
