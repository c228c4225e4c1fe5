// A claim on one request file, held while the request is sent and its status written, so that
// two hubs (a hub started again while the one before still ends its last send, or two copies at
// once) never send the same request. The claim is two advisory locks (flock), each on a small
// file opened for writing (a lock that a descriptor opened for reading cannot take on every file
// system: NFS takes it as a write lock):
// - the hub's own lock, in a folder of the hub's settings, named after the request's path: it
//   holds between the hubs of this computer's user wherever the request lies;
// - the folder's lock, ".tamselhub-claim.lock" in the request's folder: it holds between hubs
//   that share the folder from other computers too, where that folder's file system locks.
// A claim removes the files it locked when it ends (a claim that took a file removed meanwhile
// takes the new one); a file it could not lock it leaves alone, as a hub on another computer,
// whose mount of the folder locks, may hold it. The request file itself is no place for the
// lock: every status write replaces it (temporary file and rename). Each claim opens its files
// anew, so two claims exclude each other also inside one process.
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
        Held,    // this claim holds the request (its folder's lock too unless folderError() says why not)
        Busy,    // another claim holds it now
        Failed,  // neither lock could be taken (failures() says why): nothing keeps another hub off it
    };
    // Tries once, without waiting. ownFolder: where the hub's own locks lie (default:
    // defaultOwnFolder()).
    explicit RequestClaim(const QString& requestPath, const QString& ownFolder = QString());
    ~RequestClaim();
    RequestClaim(const RequestClaim&) = delete;
    RequestClaim& operator=(const RequestClaim&) = delete;

    // <settings store>/TamselHub/claims
    static QString defaultOwnFolder();

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // Why the lock in the request's folder could not be taken ("" when it was, or when the
    // claim is busy).
    QString folderError() const { return folder_.error; }
    // Each lock that could not be taken, as "<its file>: <why>", the folder's first, joined
    // with "; " ("" when both were taken, or when the claim is busy).
    QString failures() const;

private:
    struct Lock {
        int fd = -1;
        QByteArray path;  // of the file
        QString error;    // why it could not be taken
    };
    enum class Take { Held, Busy, Failed };
    static Take take(Lock& lock, const QByteArray& path);
    static void release(Lock& lock);

    Lock own_, folder_;
    State state_ = State::Failed;
};

}  // namespace tamsel::hub
