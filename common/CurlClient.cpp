/*
 * Wraps one libcurl easy handle per CurlTransfer. The constructor runs libcurl's process-wide
 * set-up once, then sets the handle's time-outs, certificate checks and progress callback. The
 * setters add the URL, headers, recipients and body sink or reader, and perform runs the transfer
 * and turns libcurl's code into a CurlResult. A Watch owned by the transfer is the progress
 * callback's data: it checks the cancel flag and stop check and, when the stall limit is kept
 * here, ends a transfer that moved nothing for too long. The lists, sink and reader are members
 * because libcurl holds only pointers to them during perform.
 */
#include "common/CurlClient.h"

#include <curl/curl.h>
#include <QFile>
#include <chrono>
#include <mutex>

namespace tamsel {

namespace {

// errorText_ is declared with 256 chars in the header, and CURLOPT_ERRORBUFFER needs
// CURL_ERROR_SIZE bytes, so the build stops if the two ever differ.
static_assert(CURL_ERROR_SIZE == 256, "the transfer's error buffer is sized for libcurl's");

// Write callback whose user data is sink_. Returning fewer bytes than offered makes libcurl fail
// with a write error, so an over-long reply ends the transfer instead of being cut silently: with
// a 65536 limit and 65000 stored, a 1000-byte chunk is refused.
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* into = static_cast<std::pair<QByteArray*, qsizetype>*>(user);
    const size_t n = size * count;
    if (into->first->size() + qsizetype(n) > into->second) return 0;  // ends the transfer
    into->first->append(data, qsizetype(n));
    return n;
}

// Forwards to the stored Reader; its count goes back to libcurl unchanged (0 ends the upload), and
// a negative one becomes CURL_READFUNC_ABORT.
size_t readBody(char* buffer, size_t size, size_t count, void* user) {
    const qint64 n = (*static_cast<CurlTransfer::Reader*>(user))(buffer, qint64(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

// An empty input gives nullptr; the caller owns the list and frees it through ListDeleter.
curl_slist* listOf(const QList<QByteArray>& lines) {
    curl_slist* list = nullptr;
    for (const QByteArray& line : lines) {
        curl_slist* longer = curl_slist_append(list, line.constData());
        if (!longer) break;  // out of memory: the lines so far
        list = longer;
    }
    return list;
}

}  // namespace

// What libcurl's progress callback (at least once a second, and whenever bytes move) checks.
struct CurlTransfer::Watch {
    CURL* curl = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    std::function<bool()> stop;
    // The stall limit kept here (stallCountsEveryByte); zero: not kept here.
    std::chrono::seconds stallLimit{0};
    std::chrono::steady_clock::time_point lastActivity;
    curl_off_t down = 0, up = 0;
    bool connected = false;
    bool longWait = false;
    bool cancelled = false;
    bool stalled = false;

    // Run by perform before every transfer, so flags and byte totals from an earlier perform on
    // the same handle do not carry over.
    void start() {
        lastActivity = std::chrono::steady_clock::now();
        down = up = 0;
        connected = longWait = cancelled = stalled = false;
    }
    // False ends the transfer.
    bool progress(curl_off_t downNow, curl_off_t upNow) {
        // Checked on every call, even when no stall limit is kept here; cancelled lets perform
        // tell a requested abort from other callback aborts.
        if ((cancel && cancel->load()) || (stop && stop())) {
            cancelled = true;
            return false;
        }
        if (stallLimit.count() == 0) return true;
        const auto now = std::chrono::steady_clock::now();
        if (!connected) {
            // Reaching the server is the connect time-out's; the limit runs from the connection.
            curl_off_t us = 0;
            connected = curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &us) == CURLE_OK && us > 0;
            if (!connected) lastActivity = now;
        }
        // Changed byte totals or an allowed long wait restart the clock, as noteActivity does from
        // outside. With a 30-second limit and totals frozen since the connection at 10 s, the
        // first call at 40 s or later sets stalled.
        if (downNow != down || upNow != up || longWait) {
            down = downNow;
            up = upNow;
            lastActivity = now;
        }
        if (now - lastActivity < stallLimit) return true;
        stalled = true;
        return false;
    }
    // A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK.
    static int onProgress(void* user, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow) {
        return static_cast<Watch*>(user)->progress(downNow, upNow) ? 0 : 1;
    }
};

// A stall that perform rewrites as CURLE_OPERATION_TIMEDOUT is counted here too.
bool CurlResult::unreachable() const {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return true;
    default: return false;
    }
}

bool CurlResult::notConnected() const {
    return code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT;
}

void CurlTransfer::ListDeleter::operator()(curl_slist* l) const { curl_slist_free_all(l); }

CurlTransfer::CurlTransfer(const CurlSettings& settings) {
    // call_once runs libcurl's global set-up once per process, before the first handle, even when
    // transfers start on several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
    // With no handle, watch_ stays null, so valid() must be checked before any other call.
    if (!curl_) return;
    watch_ = std::make_unique<Watch>();
    watch_->curl = curl_;
    watch_->cancel = settings.cancel;
    // Stops libcurl from using signals for its time-outs, which is needed when transfers run off
    // the main thread.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    if (settings.connectTimeoutSeconds > 0)
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
    if (settings.totalTimeoutSeconds > 0) curl_easy_setopt(curl_, CURLOPT_TIMEOUT, settings.totalTimeoutSeconds);
    // The stall limit is kept either by the Watch, which counts every byte and noted activity, or
    // by libcurl's rule of at least one byte per second for stallSeconds. It is never kept by
    // both.
    if (settings.stallSeconds > 0 && settings.stallCountsEveryByte) {
        watch_->stallLimit = std::chrono::seconds(settings.stallSeconds);
    } else if (settings.stallSeconds > 0) {
        curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);
    }
    if (!settings.caFile.isEmpty())
        curl_easy_setopt(curl_, CURLOPT_CAINFO, QFile::encodeName(settings.caFile).constData());
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    // The progress callback is off by default; without it the Watch never sees cancellation or
    // stalls.
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, Watch::onProgress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, watch_.get());
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorText_);
}

CurlTransfer::~CurlTransfer() {
    if (curl_) curl_easy_cleanup(curl_);  // before the lists it may still point to
}

void CurlTransfer::setUrl(const QByteArray& url, const char* protocols) {
    curl_easy_setopt(curl_, CURLOPT_URL, url.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, protocols);
#else
    long mask = 0;
    for (const QByteArray& name : QByteArray(protocols).split(',')) {
        if (name == "http")
            mask |= CURLPROTO_HTTP;
        else if (name == "https")
            mask |= CURLPROTO_HTTPS;
        else if (name == "smtp")
            mask |= CURLPROTO_SMTP;
        else if (name == "smtps")
            mask |= CURLPROTO_SMTPS;
    }
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS, mask);
#endif
}

void CurlTransfer::setUserAgent(const QByteArray& agent) {
    if (!agent.isEmpty()) curl_easy_setopt(curl_, CURLOPT_USERAGENT, agent.constData());
}

void CurlTransfer::setHeaders(const QList<QByteArray>& headers) {
    // A later call frees the old list and installs the new one.
    headers_.reset(listOf(headers));
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_.get());
}

void CurlTransfer::setMailRecipients(const QList<QByteArray>& recipients) {
    recipients_.reset(listOf(recipients));
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, recipients_.get());
}

void CurlTransfer::collectBody(QByteArray* body, qsizetype maxBytes) {
    sink_ = {body, maxBytes};
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &sink_);
}

void CurlTransfer::setReader(Reader reader) {
    reader_ = std::move(reader);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(curl_, CURLOPT_READDATA, &reader_);
}

void CurlTransfer::setStopCheck(std::function<bool()> stop) { watch_->stop = std::move(stop); }

// Lets protocol lines that libcurl does not count as body bytes keep the stall clock running
// fresh.
void CurlTransfer::noteActivity() { watch_->lastActivity = std::chrono::steady_clock::now(); }

void CurlTransfer::allowLongWait(bool on) {
    watch_->longWait = on;
    // Restarting the clock here means that turning a long wait off gives a full stall limit from
    // that moment.
    noteActivity();
}

CurlResult CurlTransfer::perform() {
    CurlResult out;
    // Cleared so that, after a failure, an empty buffer means libcurl wrote no detail and its
    // generic text for the code is used.
    errorText_[0] = 0;
    watch_->start();
    const CURLcode rc = curl_easy_perform(curl_);
    out.code = int(rc);
    if (rc == CURLE_OK) return out;
    out.error = QString::fromUtf8(errorText_[0] ? errorText_ : curl_easy_strerror(rc));
    curl_easy_getinfo(curl_, CURLINFO_OS_ERRNO, &out.osError);
    // A stall abort is reported as a time-out, so unreachable() treats it as one, with text such
    // as "nothing moved for 30 seconds".
    if (rc == CURLE_ABORTED_BY_CALLBACK && watch_->stalled) {
        out.code = int(CURLE_OPERATION_TIMEDOUT);
        out.error = QStringLiteral("nothing moved for %1 seconds").arg(watch_->stallLimit.count());
    }
    // A Reader returning -1 also aborts by callback but leaves cancelled false.
    out.cancelled = rc == CURLE_ABORTED_BY_CALLBACK && watch_->cancelled;
    return out;
}

long CurlTransfer::responseCode() const {
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace tamsel
