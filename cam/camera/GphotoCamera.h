// The camera driver on libgphoto2: any camera the library supports. Properties are set through
// the library's configuration widgets, matched to the booth app's setting names; live view is
// the library's capture preview; photos are captured and downloaded at once.
#pragma once

#include "cam/camera/Camera.h"
#include "cam/camera/SettingNames.h"

#include <QStringList>
#include <atomic>

struct _Camera;
struct _GPContext;

namespace tamsel::cam {

struct GphotoOptions {
    // Empty: the first camera the library detects. Else a port path ("usb:001,005",
    // "ptpip:192.168.1.10", "disk:/media/card") and, optionally, the model to open it as.
    QString port;
    QString model;
};

class CGphotoCamera : public CCamera {
public:
    explicit CGphotoCamera(GphotoOptions options = {});
    ~CGphotoCamera() override;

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
    void PollEvents() override;

private:
    void close();
    // The widget's current text value; empty when the camera has no such widget.
    QString configText(const QStringList& names);
    // Sets the first existing widget of names to the choice matching the setting name.
    void setChoice(const QStringList& names, const SettingName* table, const QString& name);
    bool setConfigValue(const char* name, const QString& text);
    bool setToggle(const char* name, int value);
    // Notes a failure of a call; true when it means the camera has gone away.
    bool noteFailure(int result, const char* what);
    bool downloadShot(const QString& folder, const QString& name);

    GphotoOptions options_;
    _GPContext* context_ = nullptr;
    _Camera* camera_ = nullptr;
    bool liveView_ = false;
    bool gone_ = false;
    QString model_, serial_, artist_, owner_;
    QString contextError_;  // the library's last error text, read by TakePhoto's focus check
};

// The index of the choice of a camera's widget that stands for a setting name: the same text
// (any case), or the same number ("5" for "5.0", "f/5.6" for "5.6", "1/125s" for "1/125");
// -1 when none does. The name must be in its table.
int MatchSettingChoice(const SettingName* table, const QString& name, const QStringList& choices);

// True for a libgphoto2 result that means the camera is no longer there.
bool IsCameraGoneResult(int result);

}  // namespace tamsel::cam
