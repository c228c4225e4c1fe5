// The mail service's OAuth 2.0 access token: obtained once through the browser
// (authorisation-code flow with PKCE, S256, and a redirect listener on 127.0.0.1), kept in
// the settings store (encrypted, in an owner-only file) so that it survives restarts, and
// refreshed with the refresh token when it is about to expire.
//
// One instance per process (GmailToken()), shared by the Email Settings dialog, its test
// email, the sign-in's wait job and the sending thread. Its lock guards its members for a
// moment at a time and is never held across a request to the token endpoint or a write to the
// store: a caller takes what the request needs, sends it, then stores the result. So the status
// reads (TakeStatusMessage, HasAuthorization, Waiting) never wait for a request under way, nor
// do StartAuthorization and Cancel wait for the sign-in before. A refresh asked for while
// another is under way waits for that one (at most the transfer's own limits) and shares its
// outcome: never ask for one on the window's thread.
//
//   auto token = GmailToken();
//   QString access = token->GetAccessToken(false);   // a blocking job or worker; empty: not authorised
//   token->StartAuthorization();                     // window's thread: opens the browser; outcome
//   token->TakeStatusMessage();                      //   later in the status message
#pragma once

#include "hub/email/MailServiceSettings.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace tamsel::hub {

// The store key and value of the token response.
inline constexpr char kGmailTokenKey[] = "email";
inline constexpr char kGmailTokenValue[] = "gmailSmtp.json";

class CGMailAccessToken {
public:
    // The flow's states.
    enum FlowState { Idle = 0, WaitingForRedirect = 1, WaitingForToken = 2, Granted = 3, Denied = 4, Failed = 5 };

    // Sets up the flow's settings and loads the stored token response.
    explicit CGMailAccessToken(GmailSettings settings);
    virtual ~CGMailAccessToken();  // cancels a running flow and waits for its job
    CGMailAccessToken(const CGMailAccessToken&) = delete;
    CGMailAccessToken& operator=(const CGMailAccessToken&) = delete;

    // On the window's thread: starts the browser flow (throwing away the old authorisation and
    // a flow still waiting); "" when it started, else why it could not. When the desktop's
    // launcher cannot open the page, the flow ends at once with "Unable to open a web browser
    // for the sign-in page:" and the address in the status message.
    QString StartAuthorization();
    // True when a usable access token is there after the call (refreshed when due or forced).
    // Blocks for the request: call it from a job or a worker. Turning *cancel on ends the
    // request (or the wait for another's) early, as a failure.
    bool Refresh(bool force, const std::atomic<bool>* cancel = nullptr);
    QString GetAccessToken(bool force, const std::atomic<bool>* cancel = nullptr);
    // A copy of the status message, which is emptied.
    QString TakeStatusMessage();
    bool HasAuthorization() const;
    bool Waiting() const;
    // Ends a running flow now (no message); its job ends on its own and its outcome is dropped.
    void Cancel();

    // The millisecond clock behind the refresh deadline (tests move it on).
    void setTickClock(std::function<quint64()> clock);
    const GmailSettings& settings() const { return s_; }

    // The page texts the browser gets after the user's decision.
    static const QByteArray kAllowHtml;
    static const QByteArray kDenyHtml;

private:
    struct Flow;
    // What the last refresh came to, for those that waited for it.
    enum class RefreshEnd { Refreshed, Refused, Cancelled };

    void loadStored();
    // Writes the token response as it stands now to the store, or removes it when there is none.
    void persist();
    quint64 tick() const;
    // The wait job's body: up to browserWaitMs for the browser, then the outcome in the status
    // message (unless the flow was cancelled meanwhile).
    void WaitForAuthorization(const std::shared_ptr<Flow>& flow);
    bool exchangeCode(Flow& flow);

    GmailSettings s_;
    mutable std::mutex lock_;  // never held across a request or a store write
    std::condition_variable refreshEnded_;
    QString tokenJson_;
    QString statusMessage_;
    quint64 refreshDeadline_ = 0;
    // Counts the authorisations: a refresh or sign-in whose authorisation was replaced while its
    // request was under way drops what it got.
    quint64 authorisation_ = 0;
    bool refreshing_ = false;
    quint64 refreshRound_ = 0;  // refreshes ended
    RefreshEnd lastRefresh_ = RefreshEnd::Refused;
    std::function<quint64()> clock_;
    std::mutex storeMutex_;  // one store write at a time

    std::shared_ptr<Flow> flow_;               // the browser flow under way; null when none
    std::vector<std::future<void>> flowJobs_;  // the flows' wait jobs (on the blocking-job pool)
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
