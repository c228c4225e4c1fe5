// The one camera of TamselCam behind a small interface, with two drivers: libgphoto2 (any camera
// it supports) and a simulated camera. The window owns the camera through a CameraHost, which
// serialises every call from the window's camera job and the link.
#pragma once

#include "cam/camera/CamLogSinks.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace tamsel::cam {

// Result codes of TakePhoto besides 0 (success).
inline constexpr std::uint32_t kTakePhotoFocusFailed = 0x8D01;

// A photo downloaded from the camera, with the camera's information about the file.
struct CDownloadedImage {
    std::uint64_t size = 0;
    bool isFolder = false;
    std::uint32_t groupId = 0;
    std::uint32_t option = 0;
    QString fileName;
    std::uint32_t format = 0;
    QDateTime dateTime;
    QByteArray data;  // size bytes
    virtual ~CDownloadedImage() = default;
};

// What a camera tells its owner. Calls may come from either thread; the owner passes them on.
class CameraEvents {
public:
    virtual ~CameraEvents() = default;
    // The camera went away (unplugged, switched off); it has already disconnected itself.
    virtual void cameraConnectionLost() = 0;
    // A shot arrived; the owner takes the image.
    virtual void cameraImageDownloaded(std::unique_ptr<CDownloadedImage> image) = 0;
};

// What a camera can do, judged from its model name.
struct CameraCapabilities {
    bool shutterButton = false;         // photos by half and full presses of the shutter button
    bool shootingMode = false;          // needs the shooting-mode command after connecting
    bool liveViewModeReadBack = false;  // reads the live-view mode back when it changes
    bool operator==(const CameraCapabilities&) const = default;
};

// The model name upper-cased, without "CANON", trimmed.
QString NormaliseModelName(const QString& model);
CameraCapabilities CapabilitiesForModel(const QString& model);

// The serial text from the camera's body id: a number other than 0 gives ten digits; a text
// of fewer than five characters gives an empty serial; otherwise the text. A body id read as
// 0, or not read at all, keeps the previous serial.
QString SerialFromBodyId(const QString& previous, std::optional<std::uint32_t> number, std::optional<QString> text);

// Settings a message asks for (each only when present as text), with the message's JSON text.
struct CameraSettingsRequest {
    std::optional<QString> tv, av, iso, evfWB, wb;
    QString jsonText;
};

class CCamera {
public:
    virtual ~CCamera() = default;

    void setEvents(CameraEvents* events) { events_ = events; }
    // Where the camera writes its lines; set before the camera is used, like its events.
    void setLogSinks(CamLogSinks logs) { logs_ = std::move(logs); }

    // Opens the first camera found; true when connected.
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    // Identity while connected, else empty.
    virtual QString GetModel() const = 0;
    virtual QString GetArtist() const = 0;
    virtual QString GetSerialNumber() const = 0;

    virtual bool IsLiveViewOn() = 0;
    virtual bool SetLiveView(bool on) = 0;
    // One live-view JPEG; false when none could be had.
    virtual bool DownloadEvfFrame(QByteArray& jpeg) = 0;
    // 0 on success, else the camera's error code (kTakePhotoFocusFailed when focus failed).
    // The shot itself arrives through CameraEvents::cameraImageDownloaded.
    virtual std::uint32_t TakePhoto() = 0;

    // Setting names of the booth app; names their table lacks change nothing.
    virtual void SetTv(const QString& name) = 0;
    virtual void SetAv(const QString& name) = 0;
    virtual void SetIso(const QString& name) = 0;
    virtual void SetWhiteBalance(const QString& name) = 0;
    virtual void SetEvfWhiteBalance(const QString& name) = 0;
    // Applies what the request carries: tv, av, iso, then evfWB when present, else wb.
    void SetSettings(const CameraSettingsRequest& request);

    // The shooting-mode command, sent after connecting to cameras that need it.
    virtual void SendShootingModeCommand() {}
    // Called by the window's camera job each tick while connected: takes the camera's events
    // (shots taken on the camera, each downloaded in full; the camera going away).
    virtual void PollEvents() {}

    const CameraCapabilities& capabilities() const { return capabilities_; }

protected:
    CameraEvents* events_ = nullptr;
    CamLogSinks logs_;
    CameraCapabilities capabilities_;
};

}  // namespace tamsel::cam
