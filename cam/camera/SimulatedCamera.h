// A camera without hardware: live-view JPEGs drawn on the fly, every property write and command
// recorded by its code and value, and scripted results (no camera attached, focus failure,
// failing live view, a camera that goes away). Chosen by a setting or the command line so an
// operator can try the bridge without a camera; the tests and the benchmark drive it.
#pragma once

#include "cam/camera/Camera.h"
#include "cam/camera/SettingNames.h"

#include <QSize>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tamsel::cam {

// Property and command codes the simulated camera records.
inline constexpr std::uint32_t kPropSaveTo = 0xB;
inline constexpr std::uint32_t kPropBodyId = 0x15;
inline constexpr std::uint32_t kPropEvfOutputDevice = 0x500;
inline constexpr std::uint32_t kPropEvfMode = 0x501;
inline constexpr std::uint32_t kPropEvfDepthOfFieldPreview = 0x504;
inline constexpr std::uint32_t kEvfOutputPc = 2;
inline constexpr std::uint32_t kCmdTakePicture = 0x0;
inline constexpr std::uint32_t kCmdExtendShutDownTimer = 0x1;
inline constexpr std::uint32_t kCmdPressShutterButton = 0x4;
inline constexpr std::uint32_t kCmdDoEvfAf = 0x102;
inline constexpr std::uint32_t kCmdSetShootingMode = 0x10F;
inline constexpr std::uint32_t kStatusUiUnlock = 0x1;
inline constexpr std::uint32_t kErrObjectNotReady = 0xA102;
inline constexpr std::uint32_t kErrCommDisconnected = 0xC0;  // a call without a camera

struct SimulatedCameraScript {
    bool attached = true;  // Connect finds a camera
    QString model = QStringLiteral("Simulated Camera");
    QString serial = QStringLiteral("0000012345");
    QString artist;
    std::uint32_t takePhotoResult = 0;  // e.g. kTakePhotoFocusFailed
    bool deliverPhoto = true;           // a successful shot arrives as an image
    QSize photoSize{1600, 1064};
    QSize evfSize{1024, 680};
    int evfFailures = 0;     // the next this many live-view downloads fail
    int evfFrameCycle = 30;  // distinct live-view frames before they repeat
};

class CSimulatedCamera : public CCamera {
public:
    explicit CSimulatedCamera(SimulatedCameraScript script = {});
    ~CSimulatedCamera() override;

    bool Connect() override;
    void Disconnect() override;
    bool IsConnected() const override;
    QString GetModel() const override;
    QString GetArtist() const override;
    QString GetSerialNumber() const override;
    bool IsLiveViewOn() override;
    bool SetLiveView(bool on) override;
    bool DownloadEvfFrame(QByteArray& jpeg) override;
    std::uint32_t TakePhoto() override;
    void SetTv(const QString& name) override;
    void SetAv(const QString& name) override;
    void SetIso(const QString& name) override;
    void SetWhiteBalance(const QString& name) override;
    void SetEvfWhiteBalance(const QString& name) override;
    void SendShootingModeCommand() override;
    void PollEvents() override;

    // What happened, by code (thread-safe; tests read them while the link runs).
    struct Write {
        std::uint32_t property;
        std::uint32_t value;
        bool operator==(const Write&) const = default;
    };
    struct Command {
        std::uint32_t command;
        std::uint32_t parameter;
        bool status = false;  // a status command (user-interface lock and unlock)
        bool operator==(const Command&) const = default;
    };
    std::vector<Write> writes() const;
    std::vector<Command> commands() const;
    void clearRecords();
    std::optional<std::uint32_t> property(std::uint32_t id) const;
    int evfDownloads() const;
    int connectAttempts() const;

    // Scripting (thread-safe).
    SimulatedCameraScript script() const;
    void setScript(const SimulatedCameraScript& script);
    // Unplugs the camera: the next PollEvents reports the connection lost.
    void unplug();
    // Shots taken with the camera's own shutter button, count of one picture: the next
    // PollEvents downloads them as a real camera's are (at most 8 a poll, oldest first, the
    // bytes copied anew for each).
    void shootOnCamera(int count = 1);
    void setProperty(std::uint32_t id, std::uint32_t value);

private:
    void writeLocked(std::uint32_t property, std::uint32_t value);
    void commandLocked(std::uint32_t command, std::uint32_t parameter, bool status = false);
    bool setLiveViewLocked(bool on);
    bool liveViewOnLocked() const;
    void setTableValue(std::uint32_t property, const SettingName* table, const QString& name);
    QByteArray evfFrameLocked();
    QByteArray photoJpeg(const SimulatedCameraScript& s, int number) const;

    mutable std::mutex mutex_;
    SimulatedCameraScript script_;
    bool connected_ = false;
    bool lost_ = false;
    std::map<std::uint32_t, std::uint32_t> props_;
    std::vector<Write> writes_;
    std::vector<Command> commands_;
    int evfDownloads_ = 0;
    int connectAttempts_ = 0;
    int photoNumber_ = 0;
    struct ShotOnCamera {
        int number;
        QByteArray jpeg;
    };
    std::deque<ShotOnCamera> onCamera_;  // not yet downloaded
    // Encoded live-view frames of the current settings, made on first use.
    std::vector<QByteArray> frames_;
    QString framesKey_;
};

}  // namespace tamsel::cam
