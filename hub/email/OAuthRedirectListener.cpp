#include "hub/email/OAuthRedirectListener.h"

namespace tamsel::hub {

struct OAuthRedirectListener::Impl {};

OAuthRedirectListener::OAuthRedirectListener() = default;
OAuthRedirectListener::~OAuthRedirectListener() {
    stop();
}

bool OAuthRedirectListener::start(quint16 port, Handler handler, QString* error) {
    (void)port;
    (void)handler;
    if (error) *error = QStringLiteral("The sign-in listener is not available");
    return false;
}

void OAuthRedirectListener::stop() {}

}  // namespace tamsel::hub
