// Md5HexOfFile on a 256 MB file against OpenSSL's MD5 of the same bytes (read the same way), and
// Base64Decode of 64 MB against OpenSSL's EVP_DecodeBlock. Prints each as a throughput ratio
// (ours / OpenSSL; above 1 means faster than OpenSSL).
#include "common/Cipher.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace tamsel;

namespace {

// 256 MiB (268,435,456 bytes) for the MD5 file and 64 MiB of Base64 characters; 64 MiB of text is
// 48 MiB of raw bytes.
constexpr qint64 kFileBytes = 256LL << 20;
constexpr qint64 kBase64Bytes = 64LL << 20;

// Fills n bytes eight at a time from a 64-bit state that is shifted and xored before each write,
// so one seed always gives the same bytes. For example, n = 16 gives two words, at offsets 0 and
// 8.
QByteArray pseudoRandom(qint64 n, quint64 seed) {
    QByteArray b(n, Qt::Uninitialized);
    quint64 x = seed;
    for (qint64 i = 0; i + 8 <= n; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(b.data() + i, &x, 8);
    }
    return b;
}

// Built once, through data(), the first time main asks for it, so making the file and the text is
// never inside a timed loop.
struct Data {
    QString file;
    QByteArray base64;  // kBase64Bytes characters of Base64 text
    Data() {
        file = QDir::tempPath() + "/tamsel-bench-md5.bin";
        QFile f(file);
        // A file already on disk is reused only at exactly kFileBytes. Otherwise it is written as
        // 16 chunks of 16 MiB, each from its own seed, so only one chunk is ever held in memory.
        if (!f.exists() || f.size() != kFileBytes) {
            f.open(QIODevice::WriteOnly);
            for (int i = 0; i < 16; ++i) f.write(pseudoRandom(kFileBytes / 16, quint64(i) * 7919 + 1));
            f.close();
        }
        // 64 MiB / 4 * 3 = 48 MiB of raw bytes. That is divisible by 3, so it encodes to exactly
        // kBase64Bytes characters with no padding.
        base64 = Base64Encode(pseudoRandom(kBase64Bytes / 4 * 3, 42)).toLatin1();
    }
    // Runs when the static in data() is destroyed at a normal exit, including main's early return
    // 1.
    ~Data() { QFile::remove(file); }
};

Data& data() {
    static Data d;
    return d;
}

// Hashes the file in 1 MiB read() calls, so it gives the same digest as Md5HexOfFile. Returns an
// empty string when the file cannot be opened.
QString openSslMd5OfFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return QString();
    std::unique_ptr<unsigned char[]> buf(new unsigned char[1 << 20]);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    ssize_t n;
    while ((n = ::read(fd, buf.get(), 1 << 20)) > 0) EVP_DigestUpdate(ctx, buf.get(), size_t(n));
    ::close(fd);
    unsigned char d[16];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, d, &len);
    EVP_MD_CTX_free(ctx);
    // toHex gives 32 lowercase hex digits. main compares this text to Md5HexOfFile's character for
    // character, so both must use the same form.
    return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(d), int(len)).toHex());
}

void BM_Md5HexOfFile(benchmark::State& state) {
    const QString path = data().file;
    // Each iteration hashes the whole file. SetBytesProcessed then turns the iteration count into
    // a throughput figure.
    for (auto _ : state) benchmark::DoNotOptimize(Md5HexOfFile(path));
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_OpenSslMd5OfFile(benchmark::State& state) {
    const QString path = data().file;
    for (auto _ : state) benchmark::DoNotOptimize(openSslMd5OfFile(path));
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_Base64Decode(benchmark::State& state) {
    const QByteArray& in = data().base64;
    // The output buffer is as long as the input, more than the 3/4 that decoding needs.
    QByteArray out(in.size(), Qt::Uninitialized);
    for (auto _ : state) {
        // Reset before every call, because Base64Decode gets the size through a pointer and may
        // change it.
        std::size_t size = std::size_t(out.size());
        benchmark::DoNotOptimize(Base64Decode(in.constData(), std::size_t(in.size()), out.data(), &size));
        // Makes the decoded bytes count as used, so the decode cannot be dropped as dead work.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_OpenSslDecodeBlock(benchmark::State& state) {
    const QByteArray& in = data().base64;
    QByteArray out(in.size(), Qt::Uninitialized);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                                 reinterpret_cast<const unsigned char*>(in.constData()),
                                                 int(in.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * in.size());
}

// These options also set the full benchmark names, such as
// "BM_Md5HexOfFile/min_time:2.000/real_time". main looks the names up in exactly that form.
BENCHMARK(BM_Md5HexOfFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_OpenSslMd5OfFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_OpenSslDecodeBlock)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Prints as usual and keeps each run's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the wall seconds per iteration of every plain run. Aggregate rows are skipped, and so
    // are runs with zero iterations, to avoid dividing by zero. A later run of the same name
    // overwrites the earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Both MD5s must agree before their speed means anything.
    const QString ours = Md5HexOfFile(data().file);
    const QString theirs = openSslMd5OfFile(data().file);
    if (ours.isEmpty() || ours != theirs) {
        std::fprintf(stderr, "MD5 mismatch: %s vs %s\n", qPrintable(ours), qPrintable(theirs));
        return 1;
    }
    // The ratios below are printed only after every benchmark has been reported.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b, const char* what, double goal) {
        if (!reporter.seconds.count(a) || !reporter.seconds.count(b)) return;
        // This is OpenSSL's time over ours, which equals our throughput over OpenSSL's. For
        // example, ours 0.50 s and OpenSSL 0.40 s gives 0.80. If either name is missing, for
        // instance filtered out on the command line, no line is printed.
        const double r = reporter.seconds[b] / reporter.seconds[a];
        std::printf("%s: throughput ratio to OpenSSL %.2f (goal >= %.2f)\n", what, r, goal);
    };
    ratio("BM_Md5HexOfFile/min_time:2.000/real_time", "BM_OpenSslMd5OfFile/min_time:2.000/real_time",
          "Md5HexOfFile 256 MB", 0.9);
    ratio("BM_Base64Decode/min_time:2.000/real_time", "BM_OpenSslDecodeBlock/min_time:2.000/real_time",
          "Base64Decode 64 MB", 0.8);
    benchmark::Shutdown();
    return 0;
}
