// The mail service's OAuth 2.0 access token: obtained once through the browser
// (authorisation-code flow with PKCE, S256, and a redirect listener on 127.0.0.1), kept in
// the settings store (encrypted, in an owner-only file) so that it survives restarts, and
// refreshed with the refresh token when it is about to expire.
//
// One instance per process (GmailToken()), shared by the Email Settings dialog, its test
// email, the sign-in's wait thread and the sending thread; every member is guarded by the
// instance's own lock, and a refresh holds it for its whole duration.
//
//   auto token = GmailToken();
//   QString access = token->GetAccessToken(false);   // empty: not authorised
//   token->StartAuthorization();                     // opens the browser; outcome later in
//   token->TakeStatusMessage();                      //   the status message
#pragma once

#include "common/Waiter.h"

#include "hub/email/MailServiceSettings.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace tamsel::hub {

class OAuthRedirectListener;

// The store key and value of the token response.
inline constexpr char kGmailTokenKey[] = "email";
inline constexpr char kGmailTokenValue[] = "gmailSmtp.json";

class CGMailAccessToken {
public:
    // The flow's states.
    enum FlowState { Idle = 0, WaitingForRedirect = 1, WaitingForToken = 2, Granted = 3, Denied = 4, Failed = 5 };

    // Sets up the flow's settings and loads the stored token response.
    explicit CGMailAccessToken(GmailSettings settings);
    virtual ~CGMailAccessToken();  // cancels a running flow
    CGMailAccessToken(const CGMailAccessToken&) = delete;
    CGMailAccessToken& operator=(const CGMailAccessToken&) = delete;

    // Starts the browser flow (throwing away the old authorisation); "" when it started,
    // else why it could not.
    QString StartAuthorization();
    // The wait thread's body: up to 60 s for the browser, then the outcome in the status message.
    void WaitForAuthorization();
    // True when a usable access token is there after the call (refreshed when due or forced).
    bool Refresh(bool force);
    QString GetAccessToken(bool force);
    // A copy of the status message, which is emptied.
    QString TakeStatusMessage();
    bool HasAuthorization() const;
    bool Waiting() const;
    // Ends a running flow now (no message).
    void Cancel();

    // The millisecond clock behind the refresh deadline (tests move it on).
    void setTickClock(std::function<quint64()> clock);
    const GmailSettings& settings() const { return s_; }

    // The page texts the browser gets after the user's decision.
    static const QByteArray kAllowHtml;
    static const QByteArray kDenyHtml;

private:
    void loadStored();
    void store(const QString& json);
    void forgetStored();
    quint64 tick() const;
    // The listener's handler.
    std::pair<int, QByteArray> onRedirect(const QString& target);
    bool exchangeCode();

    GmailSettings s_;
    mutable std::recursive_mutex lock_;
    QString tokenJson_;
    QString statusMessage_;
    quint64 refreshDeadline_ = 0;
    std::function<quint64()> clock_;

    // The running flow.
    std::future<void> waitJob_;  // the wait for the browser, on the blocking-job pool
    std::atomic<std::thread::id> waitJobThread_{};
    Waiter flowWait_;  // woken by the redirect, stopped by Cancel
    std::atomic<bool> waiting_{false};
    std::atomic<int> flowState_{Idle};
    std::atomic<bool> cancel_{false};
    std::unique_ptr<OAuthRedirectListener> listener_;
    mutable std::mutex flowMutex_;
    QString verifier_;
    QString state_;
    QString code_;
    QByteArray accessTokenResponse_;
    QString failureInfo_;
};

// The process's one instance, created on first use with the settings from the store.
std::shared_ptr<CGMailAccessToken> GmailToken();
// The instance when one was made, else nullptr (nothing is created).
std::shared_ptr<CGMailAccessToken> GmailTokenIfCreated();
// Replaces the instance (new settings; tests). Holders of the old one keep it until done.
void ResetGmailToken(const GmailSettings& settings);

// PKCE (RFC 7636): a fresh verifier of 43 characters and its S256 challenge.
QString makeCodeVerifier();
QString codeChallengeS256(const QString& verifier);

}  // namespace tamsel::hub
