// A claim on one request file, held while the request is sent and its status written, so that
// two hubs (a hub started again while the one before still ends its last send, or two copies at
// once) never send the same request. The claim is an advisory lock (flock) on the folder that
// holds the file: the file itself is replaced by every status write (temporary file and
// rename), the folder stays. Each claim opens the folder anew, so two claims exclude each other
// also inside one process.
//
//   RequestClaim claim(path);
//   if (claim.state() == RequestClaim::State::Busy) ...;  // another sender has it: later
//   if (claim.held()) { read its status again, send, write the status }
//   // the claim ends with the object
#pragma once

#include <QString>

namespace tamsel::hub {

class RequestClaim {
public:
    enum class State {
        Held,    // this claim holds the request
        Busy,    // another claim holds it now
        Failed,  // the request's folder could not be opened or locked (error() says why)
    };
    // Tries once, without waiting.
    explicit RequestClaim(const QString& requestPath);
    ~RequestClaim();
    RequestClaim(const RequestClaim&) = delete;
    RequestClaim& operator=(const RequestClaim&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    QString error() const { return error_; }

private:
    int fd_ = -1;
    State state_ = State::Failed;
    QString error_;
};

}  // namespace tamsel::hub
