#include "hub/email/GmailAccessToken.h"

#include "common/JobPool.h"

#include "common/Cipher.h"
#include "common/UrlLauncher.h"
#include "common/Utf8.h"
#include "hub/email/OAuthRedirectListener.h"
#include "platform/RegStore.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <nlohmann/json.hpp>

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

CGMailAccessToken::CGMailAccessToken(GmailSettings settings) : s_(std::move(settings)) {
    loadStored();
    refreshDeadline_ = 0;  // the first use refreshes
}

CGMailAccessToken::~CGMailAccessToken() { Cancel(); }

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

void CGMailAccessToken::store(const QString& json) {
    // The token response is a secret: kept in the cipher's form, in the owner's store.
    RegKey key = RegKey::open(QString::fromLatin1(kGmailTokenKey));
    if (key.isValid()) key.setString(QString::fromLatin1(kGmailTokenValue), QStringLiteral(":") + EncryptString(json));
}

void CGMailAccessToken::forgetStored() {
    RegKey key = RegKey::open(QString::fromLatin1(kGmailTokenKey));
    if (key.isValid()) key.deleteValue(QString::fromLatin1(kGmailTokenValue));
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

bool CGMailAccessToken::Waiting() const { return waiting_; }

bool CGMailAccessToken::Refresh(bool force) {
    std::lock_guard lock(lock_);
    if (tokenJson_.isEmpty()) return false;
    ordered_json j = parseJson(tokenJson_);
    if (!usable(j, 0)) {
        tokenJson_.clear();
        return false;
    }
    if (!force && tick() < refreshDeadline_) return true;

    HttpRequest r;
    r.url = s_.tokenEndpoint;
    r.contentType = "application/x-www-form-urlencoded";
    r.body = formBody({{"grant_type", QStringLiteral("refresh_token")},
                       {"refresh_token", jsonString(j, "refresh_token")},
                       {"client_id", s_.clientId},
                       {"client_secret", s_.clientSecret}});
    const HttpResponse reply = httpRequest(r, s_.transport);
    if (!reply.received || reply.status != 200) return false;  // the authorisation stays; a later call tries again
    const ordered_json answer =
        ordered_json::parse(reply.body.constData(), reply.body.constData() + reply.body.size(), nullptr, false);
    const QString access = jsonString(answer, "access_token");
    if (access.isEmpty()) return false;
    j["access_token"] = access.toStdString();
    tokenJson_ = QString::fromStdString(j.dump());
    refreshDeadline_ = tick() + quint64(intOf(j, "expires_in")) * 1000 - 10000;
    store(tokenJson_);
    return true;
}

QString CGMailAccessToken::GetAccessToken(bool force) {
    std::lock_guard lock(lock_);
    if (!Refresh(force)) return {};
    return jsonString(parseJson(tokenJson_), "access_token");
}

void CGMailAccessToken::Cancel() {
    cancel_ = true;
    flowWait_.stop();
    std::future<void> old;
    std::unique_ptr<OAuthRedirectListener> listener;
    {
        std::lock_guard lock(lock_);
        old = std::move(waitJob_);
        listener.swap(listener_);
    }
    if (listener) listener->stop();
    // The wait itself may end the flow; it cannot wait for its own end.
    if (old.valid() && waitJobThread_ != std::this_thread::get_id()) old.wait();
}

QString CGMailAccessToken::StartAuthorization() {
    // A flow still waiting is thrown away with the old authorisation.
    Cancel();
    std::lock_guard lock(lock_);
    // The old authorisation goes for good, also when the new one then fails: a denied or
    // unfinished sign-in must not bring the old account back at the next start.
    tokenJson_.clear();
    forgetStored();
    statusMessage_.clear();
    cancel_ = false;
    flowWait_.restart();
    {
        std::lock_guard flow(flowMutex_);
        verifier_ = makeCodeVerifier();
        state_ = randomText(16);
        code_.clear();
        accessTokenResponse_.clear();
        failureInfo_.clear();
    }
    flowState_ = WaitingForRedirect;
    auto listener = std::make_unique<OAuthRedirectListener>();
    QString error;
    OAuthRedirectListener::Options listening;
    listening.requestTime = std::chrono::milliseconds(qMax(1, s_.redirectRequestMs));
    if (!listener->start(
            quint16(s_.redirectPort),
            [this](const QString& target) {
                const auto [status, html] = onRedirect(target);
                return OAuthRedirectListener::Page{status, html};
            },
            &error, listening)) {
        flowState_ = Idle;
        return error;
    }
    listener_ = std::move(listener);

    QUrlQuery q;
    auto add = [&](const char* name, const QString& value) {
        q.addQueryItem(QString::fromLatin1(name), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    QString challenge;
    QString state;
    {
        std::lock_guard flow(flowMutex_);
        challenge = codeChallengeS256(verifier_);
        state = state_;
    }
    add("response_type", QStringLiteral("code"));
    add("client_id", s_.clientId);
    add("redirect_uri", s_.redirectUri());
    add("scope", s_.scope);
    add("code_challenge", challenge);
    add("code_challenge_method", QStringLiteral("S256"));
    add("state", state);
    add("access_type", QStringLiteral("offline"));
    add("prompt", QStringLiteral("consent"));
    const QString url = s_.authEndpoint + (s_.authEndpoint.contains(u'?') ? u'&' : u'?') + q.query(QUrl::FullyEncoded);
    waiting_ = true;
    // Cancel (also from the destructor) waits for the job, so the job may use this.
    waitJobThread_ = std::thread::id();
    waitJob_ = runBlockingJobToWait([this] {
        waitJobThread_ = std::this_thread::get_id();
        WaitForAuthorization();
    });
    openUrl(url);
    return {};
}

std::pair<int, QByteArray> CGMailAccessToken::onRedirect(const QString& target) {
    const QUrl url(QStringLiteral("http://127.0.0.1") + target);
    const QUrlQuery q(url);
    std::lock_guard flow(flowMutex_);
    // Only the browser that carries this flow's state may end it.
    if (flowState_ != WaitingForRedirect || q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state_ ||
        state_.isEmpty())
        return {404, "<html><body>Not found</body></html>"};
    if (q.hasQueryItem(QStringLiteral("error"))) {
        ordered_json j = ordered_json::object();
        for (const auto& [name, value] : q.queryItems(QUrl::FullyDecoded))
            if (name != QLatin1String("state")) j[name.toStdString()] = value.toStdString();
        accessTokenResponse_ = QByteArray::fromStdString(j.dump());
        flowState_ = Denied;
        flowWait_.wake();
        return {200, kDenyHtml};
    }
    const QString code = q.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) return {400, "<html><body>Bad request</body></html>"};
    code_ = code;
    flowState_ = WaitingForToken;
    flowWait_.wake();
    return {200, kAllowHtml};
}

bool CGMailAccessToken::exchangeCode() {
    QString code, verifier;
    {
        std::lock_guard flow(flowMutex_);
        code = code_;
        verifier = verifier_;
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
    const HttpResponse reply = httpRequest(r, s_.transport);
    std::lock_guard flow(flowMutex_);
    if (!reply.received) {
        failureInfo_ = reply.error;
        return false;
    }
    accessTokenResponse_ = reply.body;
    if (reply.status != 200) {
        failureInfo_ = QStringLiteral("HTTP status %1").arg(reply.status) + u'\n' + QString::fromUtf8(reply.body);
        return false;
    }
    return true;
}

void CGMailAccessToken::WaitForAuthorization() {
    const quint64 start = tick();
    while (flowState_ < Granted && !cancel_) {
        if (flowState_ == WaitingForToken) {
            flowState_ = exchangeCode() ? Granted : Failed;
            break;
        }
        // A redirect (wake) or Cancel (stop) ends the wait early.
        const quint64 waited = tick() - start;
        if (waited >= quint64(s_.browserWaitMs)) break;
        flowWait_.waitFor(int(quint64(s_.browserWaitMs) - waited));
    }
    if (cancel_) {
        waiting_ = false;
        return;  // a new flow or the end of the program took over
    }
    std::unique_ptr<OAuthRedirectListener> listener;
    {
        std::lock_guard lock(lock_);
        listener.swap(listener_);
    }
    if (listener) listener->stop();

    const int state = flowState_;
    QByteArray response;
    QString failure;
    {
        std::lock_guard flow(flowMutex_);
        response = accessTokenResponse_;
        failure = failureInfo_;
    }
    std::lock_guard lock(lock_);
    if (state < Granted) {
        flowState_ = Idle;
        statusMessage_ = QStringLiteral("No response from the browser!");
    } else if (state == Granted) {
        const ordered_json j =
            ordered_json::parse(response.constData(), response.constData() + response.size(), nullptr, false);
        if (j.is_discarded()) {
            statusMessage_ = QStringLiteral("Error: unable to read response from server");
        } else if (usable(j, 30)) {
            tokenJson_ = QString::fromUtf8(response);
            refreshDeadline_ = tick() + quint64(intOf(j, "expires_in")) * 1000 - 10000;
            store(tokenJson_);
            statusMessage_ = QStringLiteral("Access granted");
        } else {
            statusMessage_ = QStringLiteral("Error parsing response from server");
        }
    } else if (state == Denied) {
        statusMessage_ = QStringLiteral("GMail access was denied.") + u'\n' + QString::fromUtf8(response);
    } else if (state == Failed) {
        statusMessage_ = QStringLiteral("GMail access request failed to complete.") + u'\n' + failure;
    } else {
        statusMessage_ = QStringLiteral("Unexpected AuthFlowState:") + QString::number(state) + u'\n';
    }
    waiting_ = false;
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
