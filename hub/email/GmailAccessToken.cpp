#include "hub/email/GmailAccessToken.h"

#include "common/JobPool.h"

#include "common/Cipher.h"
#include "common/UrlLauncher.h"
#include "common/Utf8.h"
#include "common/Waiter.h"
#include "hub/email/OAuthRedirectListener.h"
#include "platform/RegStore.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <nlohmann/json.hpp>
#include <system_error>

namespace tamsel::hub {

using nlohmann::ordered_json;

const QByteArray CGMailAccessToken::kAllowHtml =
    "<html><head><title>GMail Authentication</title></head><body><h1>GMail Authentication Granted</h1><p>The app can "
    "now send emails using GMail. You may close this browser window.</p></body></html";
const QByteArray CGMailAccessToken::kDenyHtml =
    "<html><head><title>GMail Authentication</title></head><body><h1>GMail Authentication Denied</h1><p>Permission "
    "to send emails using GMail was denied. Please try again or use a different email service to send emails. You "
    "may close this browser window.</p></body></html";

namespace {

constexpr qsizetype kMaxStoredChars = 102400;

ordered_json parseJson(const QString& text) {
    const std::string s = text.toStdString();
    return ordered_json::parse(s, nullptr, false);
}

// A number, or a number written as text.
qint64 intOf(const ordered_json& j, const char* key) {
    if (!j.is_object()) return 0;
    const auto it = j.find(key);
    if (it == j.end()) return 0;
    if (it->is_number_integer()) return it->get<qint64>();
    if (it->is_number()) return qint64(it->get<double>());
    if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed().toLongLong();
    return 0;
}

// A token response the hub can live with: something to send with and something to renew it.
bool usable(const ordered_json& j, qint64 minExpiresIn) {
    return j.is_object() && intOf(j, "expires_in") > minExpiresIn && !jsonString(j, "access_token").isEmpty() &&
           !jsonString(j, "refresh_token").isEmpty();
}

QByteArray formBody(std::initializer_list<std::pair<const char*, QString>> fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) body += '&';
        body += name;
        body += '=';
        body += QUrl::toPercentEncoding(value);
    }
    return body;
}

QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomText(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return base64Url(raw);
}

}  // namespace

QString makeCodeVerifier() {
    return randomText(32);  // 43 characters of the unreserved set
}

QString codeChallengeS256(const QString& verifier) {
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

// One browser sign-in: what its wait job, its redirect listener and the launcher's end share.
// A new sign-in replaces it without waiting for its job: the job then drops what it finds.
struct CGMailAccessToken::Flow {
    std::atomic<bool> cancel{false};  // also ends the code-for-token request under way
    std::atomic<bool> launcherFailed{false};
    std::atomic<int> state{WaitingForRedirect};
    Waiter wait;      // woken by the redirect and the launcher's failure, stopped by Cancel
    QString address;  // the sign-in page, as opened (set before the flow starts)

    std::mutex mutex;  // the redirect's values, below
    QString verifier;
    QString stateParam;
    QString code;
    QByteArray accessTokenResponse;
    QString failureInfo;

    // Closes the redirect listener, whoever gets there first (Cancel, the job's end); the port is
    // free again once this returns.
    void stopListening() {
        std::lock_guard lock(listenerMutex);
        if (listener) listener->stop();
        listener.reset();
    }
    // The listener's handler (a network thread).
    std::pair<int, QByteArray> onRedirect(const QString& target);

    std::mutex listenerMutex;
    std::unique_ptr<OAuthRedirectListener> listener;  // last: stopped before the rest goes
};

CGMailAccessToken::CGMailAccessToken(GmailSettings settings) : s_(std::move(settings)) {
    loadStored();
    refreshDeadline_ = 0;  // the first use refreshes
}

CGMailAccessToken::~CGMailAccessToken() {
    Cancel();
    // The jobs use this object; a cancelled one ends within its transfer's cancel check.
    std::vector<std::future<void>> jobs;
    {
        std::lock_guard lock(lock_);
        jobs.swap(flowJobs_);
    }
    for (std::future<void>& job : jobs)
        if (job.valid()) job.wait();
}

void CGMailAccessToken::setTickClock(std::function<quint64()> clock) {
    std::lock_guard lock(lock_);
    clock_ = std::move(clock);
}

quint64 CGMailAccessToken::tick() const {
    if (clock_) return clock_();
    return quint64(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void CGMailAccessToken::loadStored() {
    const RegKey key = RegKey::open(QString::fromLatin1(kGmailTokenKey));
    const std::optional<QString> value = key.string(QString::fromLatin1(kGmailTokenValue));
    if (!value || value->size() > kMaxStoredChars) return;
    const QString json = DecryptIfEncrypted(*value);
    if (usable(parseJson(json), 10)) tokenJson_ = json;
}

void CGMailAccessToken::persist() {
    // The writes take turns, each with the response as it stands when its turn comes, so the
    // store ends with the last one whichever thread wrote last. The token response is a
    // secret: kept in the cipher's form, in the owner's store.
    std::lock_guard writing(storeMutex_);
    QString json;
    {
        std::lock_guard lock(lock_);
        json = tokenJson_;
    }
    RegKey key = RegKey::open(QString::fromLatin1(kGmailTokenKey));
    if (!key.isValid()) return;
    if (json.isEmpty())
        key.deleteValue(QString::fromLatin1(kGmailTokenValue));
    else
        key.setString(QString::fromLatin1(kGmailTokenValue), QStringLiteral(":") + EncryptString(json));
}

bool CGMailAccessToken::HasAuthorization() const {
    std::lock_guard lock(lock_);
    return !tokenJson_.isEmpty();
}

QString CGMailAccessToken::TakeStatusMessage() {
    std::lock_guard lock(lock_);
    QString m;
    m.swap(statusMessage_);
    return m;
}

bool CGMailAccessToken::Waiting() const {
    std::lock_guard lock(lock_);
    return flow_ != nullptr;
}

bool CGMailAccessToken::Refresh(bool force, const std::atomic<bool>* cancel) {
    return !GetAccessToken(force, cancel).isEmpty();
}

QString CGMailAccessToken::GetAccessToken(bool force, const std::atomic<bool>* cancel) {
    auto cancelled = [cancel] { return cancel && cancel->load(); };
    std::unique_lock lock(lock_);
    ordered_json j;
    for (;;) {
        if (tokenJson_.isEmpty()) return {};
        j = parseJson(tokenJson_);
        if (!usable(j, 0)) {
            tokenJson_.clear();
            return {};
        }
        if (!force && tick() < refreshDeadline_) return jsonString(j, "access_token");
        if (!refreshing_) break;
        // Another caller's refresh is under way (the sending thread's, the dialog's): its outcome
        // is this one's too. Its transfer's limits bound the wait; a caller with a cancel flag
        // looks at it now and then.
        const quint64 round = refreshRound_;
        while (refreshRound_ == round && !cancelled()) {
            if (cancel)
                refreshEnded_.wait_for(lock, std::chrono::milliseconds(200));
            else
                refreshEnded_.wait(lock);
        }
        if (refreshRound_ == round) return {};  // cancelled
        if (lastRefresh_ == RefreshEnd::Refreshed) {
            if (tokenJson_.isEmpty()) return {};
            return jsonString(parseJson(tokenJson_), "access_token");
        }
        if (lastRefresh_ == RefreshEnd::Refused) return {};  // the authorisation stays; a later call tries again
        // That one was cancelled before it got an answer: this caller asks itself.
    }

    refreshing_ = true;
    const quint64 authorisation = authorisation_;
    HttpRequest r;
    r.url = s_.tokenEndpoint;
    r.contentType = "application/x-www-form-urlencoded";
    r.body = formBody({{"grant_type", QStringLiteral("refresh_token")},
                       {"refresh_token", jsonString(j, "refresh_token")},
                       {"client_id", s_.clientId},
                       {"client_secret", s_.clientSecret}});
    HttpSettings transport = s_.transport;
    if (cancel) transport.cancel = cancel;
    lock.unlock();

    const HttpResponse reply = httpRequest(r, transport);
    QString access;
    if (reply.received && reply.status == 200) {
        const ordered_json answer =
            ordered_json::parse(reply.body.constData(), reply.body.constData() + reply.body.size(), nullptr, false);
        access = jsonString(answer, "access_token");
    }

    lock.lock();
    RefreshEnd end = RefreshEnd::Refused;
    if (!reply.received && cancelled()) {
        end = RefreshEnd::Cancelled;
    } else if (!access.isEmpty() && authorisation_ == authorisation) {
        // The authorisation is still the one refreshed (no sign-in replaced it meanwhile).
        j["access_token"] = access.toStdString();
        tokenJson_ = QString::fromStdString(j.dump());
        refreshDeadline_ = tick() + quint64(intOf(j, "expires_in")) * 1000 - 10000;
        end = RefreshEnd::Refreshed;
    }
    refreshing_ = false;
    ++refreshRound_;
    lastRefresh_ = end;
    refreshEnded_.notify_all();
    lock.unlock();
    if (end != RefreshEnd::Refreshed) return {};
    persist();
    return access;
}

void CGMailAccessToken::Cancel() {
    std::shared_ptr<Flow> flow;
    {
        std::lock_guard lock(lock_);
        flow.swap(flow_);
    }
    if (!flow) return;
    flow->cancel = true;
    flow->wait.stop();
    flow->stopListening();
}

namespace {

// The sign-in page's address as the operator may see it: a client secret, were one ever in
// it, is left out.
QString shownAddress(const QString& address) {
    QUrl url(address);
    QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("client_secret"))) return address;
    query.removeAllQueryItems(QStringLiteral("client_secret"));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace

QString CGMailAccessToken::StartAuthorization() {
    // A flow still waiting is thrown away with the old authorisation; its job ends on its own.
    Cancel();
    auto flow = std::make_shared<Flow>();
    flow->verifier = makeCodeVerifier();
    flow->stateParam = randomText(16);
    {
        std::lock_guard lock(lock_);
        // The old authorisation goes for good, also when the new one then fails: a denied or
        // unfinished sign-in must not bring the old account back at the next start.
        tokenJson_.clear();
        ++authorisation_;
        statusMessage_.clear();
        std::erase_if(flowJobs_, [](const std::future<void>& job) {
            return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
    }
    persist();

    auto listener = std::make_unique<OAuthRedirectListener>();
    QString error;
    OAuthRedirectListener::Options listening;
    listening.requestTime = std::chrono::milliseconds(qMax(1, s_.redirectRequestMs));
    // The listener is the flow's and stops before the flow goes: the handler may use it.
    Flow* const heard = flow.get();
    if (!listener->start(
            quint16(s_.redirectPort),
            [heard](const QString& target) {
                const auto [status, html] = heard->onRedirect(target);
                return OAuthRedirectListener::Page{status, html};
            },
            &error, listening))
        return error;
    flow->listener = std::move(listener);

    QUrlQuery q;
    auto add = [&](const char* name, const QString& value) {
        q.addQueryItem(QString::fromLatin1(name), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add("response_type", QStringLiteral("code"));
    add("client_id", s_.clientId);
    add("redirect_uri", s_.redirectUri());
    add("scope", s_.scope);
    add("code_challenge", codeChallengeS256(flow->verifier));
    add("code_challenge_method", QStringLiteral("S256"));
    add("state", flow->stateParam);
    add("access_type", QStringLiteral("offline"));
    add("prompt", QStringLiteral("consent"));
    const QString url = s_.authEndpoint + (s_.authEndpoint.contains(u'?') ? u'&' : u'?') + q.query(QUrl::FullyEncoded);
    flow->address = url;

    {
        std::lock_guard lock(lock_);
        flow_ = flow;
    }
    try {
        // The destructor waits for the job, so the job may use this.
        std::future<void> job = runBlockingJobToWait([this, flow] { WaitForAuthorization(flow); });
        std::lock_guard lock(lock_);
        flowJobs_.push_back(std::move(job));
    } catch (const std::system_error& e) {
        Cancel();
        return QStringLiteral("Unable to start the sign-in: ") + QString::fromLocal8Bit(e.what());
    }
    // A launcher that cannot be started, or that ends with a failure (it found no browser),
    // ends the wait at once.
    const std::weak_ptr<Flow> launched = flow;
    openUrl(url, nullptr, [launched] {
        if (const std::shared_ptr<Flow> f = launched.lock()) {
            f->launcherFailed = true;
            f->wait.wake();
        }
    });
    return {};
}

std::pair<int, QByteArray> CGMailAccessToken::Flow::onRedirect(const QString& target) {
    const QUrl url(QStringLiteral("http://127.0.0.1") + target);
    const QUrlQuery q(url);
    std::lock_guard lock(mutex);
    // Only the browser that carries this flow's state may end it.
    if (state != WaitingForRedirect || q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != stateParam ||
        stateParam.isEmpty())
        return {404, "<html><body>Not found</body></html>"};
    if (q.hasQueryItem(QStringLiteral("error"))) {
        ordered_json j = ordered_json::object();
        for (const auto& [name, value] : q.queryItems(QUrl::FullyDecoded))
            if (name != QLatin1String("state")) j[name.toStdString()] = value.toStdString();
        accessTokenResponse = QByteArray::fromStdString(j.dump());
        state = Denied;
        wait.wake();
        return {200, kDenyHtml};
    }
    const QString received = q.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (received.isEmpty()) return {400, "<html><body>Bad request</body></html>"};
    code = received;
    state = WaitingForToken;
    wait.wake();
    return {200, kAllowHtml};
}

bool CGMailAccessToken::exchangeCode(Flow& flow) {
    QString code, verifier;
    {
        std::lock_guard lock(flow.mutex);
        code = flow.code;
        verifier = flow.verifier;
    }
    HttpRequest r;
    r.url = s_.tokenEndpoint;
    r.contentType = "application/x-www-form-urlencoded";
    r.body = formBody({{"code", code},
                       {"client_id", s_.clientId},
                       {"client_secret", s_.clientSecret},
                       {"redirect_uri", s_.redirectUri()},
                       {"grant_type", QStringLiteral("authorization_code")},
                       {"code_verifier", verifier}});
    // A new sign-in or Cancel ends the request at once; no lock is held across it.
    HttpSettings transport = s_.transport;
    transport.cancel = &flow.cancel;
    const HttpResponse reply = httpRequest(r, transport);
    std::lock_guard lock(flow.mutex);
    if (!reply.received) {
        flow.failureInfo = reply.error;
        return false;
    }
    flow.accessTokenResponse = reply.body;
    if (reply.status != 200) {
        flow.failureInfo = QStringLiteral("HTTP status %1").arg(reply.status) + u'\n' + QString::fromUtf8(reply.body);
        return false;
    }
    return true;
}

void CGMailAccessToken::WaitForAuthorization(const std::shared_ptr<Flow>& flow) {
    const quint64 start = tick();
    for (;;) {
        if (flow->cancel) break;
        if (flow->state == WaitingForToken) {
            flow->state = exchangeCode(*flow) ? Granted : Failed;
            break;
        }
        if (flow->state >= Granted || flow->launcherFailed) break;
        // A redirect or the launcher's failure (wake) or Cancel (stop) ends the wait early.
        const quint64 waited = tick() - start;
        if (waited >= quint64(s_.browserWaitMs)) break;
        flow->wait.waitFor(int(quint64(s_.browserWaitMs) - waited));
    }
    flow->stopListening();
    if (flow->cancel) return;  // a new flow or the end of the program took over

    const int state = flow->state;
    QByteArray response;
    QString failure;
    {
        std::lock_guard lock(flow->mutex);
        response = flow->accessTokenResponse;
        failure = flow->failureInfo;
    }
    QString message;
    if (state < Granted && flow->launcherFailed) {
        message = QStringLiteral("Unable to open a web browser for the sign-in page:\n") + shownAddress(flow->address);
    } else if (state < Granted) {
        message = QStringLiteral("No response from the browser!");
    } else if (state == Granted) {
        const ordered_json j =
            ordered_json::parse(response.constData(), response.constData() + response.size(), nullptr, false);
        if (j.is_discarded()) {
            message = QStringLiteral("Error: unable to read response from server");
        } else if (usable(j, 30)) {
            {
                std::lock_guard lock(lock_);
                if (flow_ != flow) return;  // cancelled meanwhile
                tokenJson_ = QString::fromUtf8(response);
                ++authorisation_;
                refreshDeadline_ = tick() + quint64(intOf(j, "expires_in")) * 1000 - 10000;
            }
            // Stored before the flow is seen to end.
            persist();
            message = QStringLiteral("Access granted");
        } else {
            message = QStringLiteral("Error parsing response from server");
        }
    } else if (state == Denied) {
        message = QStringLiteral("GMail access was denied.") + u'\n' + QString::fromUtf8(response);
    } else if (state == Failed) {
        message = QStringLiteral("GMail access request failed to complete.") + u'\n' + failure;
    } else {
        message = QStringLiteral("Unexpected AuthFlowState:") + QString::number(state) + u'\n';
    }
    std::lock_guard lock(lock_);
    if (flow_ != flow) return;  // cancelled meanwhile
    flow_.reset();
    statusMessage_ = message;
}

namespace {
std::mutex instanceMutex;
std::shared_ptr<CGMailAccessToken>& instanceSlot() {
    static std::shared_ptr<CGMailAccessToken> slot;
    return slot;
}
}  // namespace

std::shared_ptr<CGMailAccessToken> GmailToken() {
    std::lock_guard lock(instanceMutex);
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_shared<CGMailAccessToken>(MailServiceSettings::fromStore().gmail);
    return slot;
}

std::shared_ptr<CGMailAccessToken> GmailTokenIfCreated() {
    std::lock_guard lock(instanceMutex);
    return instanceSlot();
}

void ResetGmailToken(const GmailSettings& settings) {
    std::shared_ptr<CGMailAccessToken> old;
    {
        std::lock_guard lock(instanceMutex);
        old = std::move(instanceSlot());
        instanceSlot() = std::make_shared<CGMailAccessToken>(settings);
    }
}

}  // namespace tamsel::hub
