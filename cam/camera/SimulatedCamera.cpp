/*
 * Simulates a camera in memory. It keeps a property map, an ordered record of property writes and
 * commands, and a script that decides whether the camera is attached, how many live-view downloads
 * fail, what TakePhoto returns and whether it delivers a photo. State is guarded by mutex_. Frames
 * and photos are JPEGs drawn with a moving disc, grain and a caption of the settings in force.
 * Shots taken on the camera wait in onCamera_ until PollEvents hands them to events_, and unplug
 * makes the next poll disconnect and report the loss. Events are raised after the lock is
 * released.
 */
#include "cam/camera/SimulatedCamera.h"

#include "cam/camera/SettingNames.h"
#include "platform/Locked.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace tamsel::cam {

namespace {

QByteArray encodeJpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// A picture of the camera's view: a sky that the white balance tints, a disc that moves across
// from frame to frame, and the settings in force.
QImage drawScene(QSize size, int frame, int frames, const QString& caption, std::uint32_t wb) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The white-balance code picks one of eight tints, 12 apart; a code of 3 turns the top of the
    // sky to (76, 90, 124).
    const int tint = int(wb % 8) * 12;
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(40 + tint, 90, 160 - tint));
    sky.setColorAt(1, QColor(220, 200 + tint / 2, 150));
    p.fillRect(image.rect(), sky);
    const int d = qMax(8, size.height() / 4);
    const int travel = qMax(1, size.width() - d);
    // The disc's left edge steps from 0 at the first frame to width minus diameter at the last. At
    // 640x480 with 10 frames, d is 120 and travel 520, so frame 3 sits at 173.
    const int x = frames > 1 ? travel * frame / (frames - 1) : 0;
    p.setBrush(QColor(250, 210, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(x, size.height() / 2 - d / 2, d, d));
    p.setPen(Qt::white);
    QFont font;
    font.setPixelSize(qMax(8, size.height() / 24));
    p.setFont(font);
    p.drawText(image.rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop, caption);
    p.end();
    // Grain, as a sensor has: it gives the frames the size of a camera's.
    QRandomGenerator grain(quint32(frame) * 2654435761u + 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Adds noise from -12 to 11 to each pixel, the same for every channel, clamped to
            // 0..255.
            const int n = int(grain.bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

// A shot as the camera hands it over: its JPEG bytes, its file name on the card, now.
std::unique_ptr<CDownloadedImage> downloadedShot(QByteArray jpeg, int number) {
    auto image = std::make_unique<CDownloadedImage>();
    image->data = std::move(jpeg);
    image->size = std::uint64_t(image->data.size());
    // Shot 7 becomes IMG_0007.JPG; numbers past 9999 simply get longer.
    image->fileName = QString::asprintf("IMG_%04d.JPG", number);
    image->format = 0xB801;  // JPEG
    image->dateTime = QDateTime::currentDateTime();
    return image;
}

}  // namespace

// These values hold before any connect and survive Disconnect and reconnecting, except the
// live-view output device, which Connect resets.
CSimulatedCamera::CSimulatedCamera(SimulatedCameraScript script) : script_(std::move(script)) {
    props_[kPropTv] = 0x70;
    props_[kPropAv] = 0x30;
    props_[kPropIso] = 0x00;
    props_[kPropWhiteBalance] = 0;
    props_[kPropEvfWhiteBalance] = 0;
    props_[kPropEvfOutputDevice] = 0;
    props_[kPropEvfMode] = 0;
}

CSimulatedCamera::~CSimulatedCamera() { Disconnect(); }

// Each write changes the property and is also recorded, in order, for writes(); setProperty
// changes a property without a record.
void CSimulatedCamera::writeLocked(std::uint32_t property, std::uint32_t value) {
    props_[property] = value;
    writes_.push_back({property, value});
}

void CSimulatedCamera::commandLocked(std::uint32_t command, std::uint32_t parameter, bool status) {
    commands_.push_back({command, parameter, status});
}

// Every attempt is counted, including those made while the script has no camera attached; a failed
// attempt leaves the earlier state as it was.
bool CSimulatedCamera::Connect() {
    std::lock_guard lock(mutex_);
    ++connectAttempts_;
    if (!script_.attached) return false;
    connected_ = true;
    lost_ = false;
    props_[kPropEvfOutputDevice] = 0;  // a new session starts without live view
    writeLocked(kPropSaveTo, 2);       // shots go to the host
    writeLocked(0x01000000, 0x00000C53);
    capabilities_ = CapabilitiesForModel(script_.model);
    return true;
}

// Only a connected camera restores the shutter speed and drops its cached frames; the live-view
// values in the map stay until the next Connect.
void CSimulatedCamera::Disconnect() {
    std::lock_guard lock(mutex_);
    if (!connected_) return;
    if (props_[kPropTv] == 0x0C) writeLocked(kPropTv, 0x70);  // bulb is not left behind
    connected_ = false;
    frames_.clear();
}

bool CSimulatedCamera::IsConnected() const { return lockedCopy(mutex_, connected_); }

QString CSimulatedCamera::GetModel() const {
    std::lock_guard lock(mutex_);
    return connected_ ? script_.model : QString();
}

QString CSimulatedCamera::GetArtist() const {
    std::lock_guard lock(mutex_);
    return connected_ ? script_.artist : QString();
}

QString CSimulatedCamera::GetSerialNumber() const {
    std::lock_guard lock(mutex_);
    return connected_ ? SerialFromBodyId(QString(), std::nullopt, script_.serial) : QString();
}

// Live view counts as on only while connected and while the output device has the kEvfOutputPc
// bit.
bool CSimulatedCamera::liveViewOnLocked() const {
    if (!connected_) return false;
    const auto it = props_.find(kPropEvfOutputDevice);
    return it != props_.end() && (it->second & kEvfOutputPc);
}

bool CSimulatedCamera::IsLiveViewOn() {
    std::lock_guard lock(mutex_);
    return liveViewOnLocked();
}

// Turning off records, in order, the depth-of-field preview write, the focus command, the output
// device write and a UI unlock. Turning on writes the mode, the output device, then the
// depth-of-field preview. Asking for the state already in force records nothing.
bool CSimulatedCamera::setLiveViewLocked(bool on) {
    if (!connected_) return false;
    if (liveViewOnLocked()) {
        if (on) return true;
        if (props_[kPropEvfOutputDevice] == 0) return false;
        writeLocked(kPropEvfDepthOfFieldPreview, 0);
        commandLocked(kCmdDoEvfAf, 0);
        writeLocked(kPropEvfOutputDevice, 0);
        commandLocked(kStatusUiUnlock, 0, true);
        return true;
    }
    if (!on) return true;
    writeLocked(kPropEvfMode, 1);
    writeLocked(kPropEvfOutputDevice, kEvfOutputPc);
    writeLocked(kPropEvfDepthOfFieldPreview, 0);
    return true;
}

bool CSimulatedCamera::SetLiveView(bool on) {
    std::lock_guard lock(mutex_);
    return setLiveViewLocked(on);
}

QByteArray CSimulatedCamera::evfFrameLocked() {
    const QString caption =
        QStringLiteral("%1\nTv %2  Av %3  ISO %4  WB %5")
            .arg(script_.model, FindNameByValue(kShutterSpeedNames, props_[kPropTv]),
                 FindNameByValue(kApertureNames, props_[kPropAv]), FindNameByValue(kIsoNames, props_[kPropIso]),
                 FindNameByValue(kWhiteBalanceNames, props_[kPropEvfWhiteBalance]));
    // A cycle below 1 is treated as 1, so there is always a frame to pick.
    const int cycle = qMax(1, script_.evfFrameCycle);
    // The key holds the caption, size and cycle, so changing any setting shown or the script's
    // frame size throws away every cached frame.
    const QString key =
        caption + QStringLiteral("|%1x%2|%3").arg(script_.evfSize.width()).arg(script_.evfSize.height()).arg(cycle);
    if (key != framesKey_) {
        frames_.assign(size_t(cycle), QByteArray());
        framesKey_ = key;
    }
    // Frames repeat every cycle downloads, and each is drawn and encoded only once; with a cycle
    // of 4, the fifth download reuses frame 0.
    const int index = evfDownloads_ % cycle;
    QByteArray& frame = frames_[size_t(index)];
    if (frame.isEmpty())
        frame = encodeJpeg(drawScene(script_.evfSize, index, cycle, caption, props_[kPropEvfWhiteBalance]), 80);
    return frame;
}

bool CSimulatedCamera::DownloadEvfFrame(QByteArray& jpeg) {
    std::lock_guard lock(mutex_);
    if (!connected_) return false;
    // Scripted failures come first, one per call and before the live-view check, and they do not
    // count as downloads.
    if (script_.evfFailures > 0) {
        --script_.evfFailures;
        logs_.traceDebug(QString::asprintf("Live view download failed, err=0x%04x", 0x2));
        return false;
    }
    if (!liveViewOnLocked()) {
        // The camera has no frame while its live view is off: turn it on for the next one.
        logs_.traceDebug(QString::asprintf("Live view download failed, err=0x%04x", kErrObjectNotReady));
        // In mode 1 the output device gets the PC bit directly and is logged with the mode;
        // otherwise setLiveViewLocked turns live view on. Either way this call still fails, and
        // the next one can deliver a frame.
        const std::uint32_t mode = props_[kPropEvfMode];
        if (mode == 1) {
            std::uint32_t device = props_[kPropEvfOutputDevice];
            if (!(device & kEvfOutputPc)) {
                writeLocked(kPropEvfOutputDevice, kEvfOutputPc);
                device = kEvfOutputPc;
            }
            logs_.traceDebug(QString::asprintf("Live view mode=%u, device=%u", mode, device));
        }
        if (!liveViewOnLocked()) setLiveViewLocked(true);
        return false;
    }
    jpeg = evfFrameLocked();
    // Only successful downloads advance the counter that chooses the frame.
    ++evfDownloads_;
    return true;
}

// Photos place the disc by shot number over ten positions, with no white-balance tint and at
// quality 90.
QByteArray CSimulatedCamera::photoJpeg(const SimulatedCameraScript& s, int number) const {
    const QString caption = QStringLiteral("%1\nPhoto %2").arg(s.model).arg(number);
    return encodeJpeg(drawScene(s.photoSize, number % 10, 10, caption, 0), 90);
}

std::uint32_t CSimulatedCamera::TakePhoto() {
    SimulatedCameraScript s;
    std::uint32_t result = 0;
    int number = 0;
    {
        std::lock_guard lock(mutex_);
        if (!connected_) return kErrCommDisconnected;
        // A camera with a shutter button records the press command with parameters 1, 3 and 0,
        // taking the scripted result between them; other cameras record a single take-picture
        // command.
        if (capabilities_.shutterButton) {
            commandLocked(kCmdPressShutterButton, 1);
            commandLocked(kCmdPressShutterButton, 3);
            result = script_.takePhotoResult;
            commandLocked(kCmdPressShutterButton, 0);
        } else {
            commandLocked(kCmdTakePicture, 0);
            result = script_.takePhotoResult;
        }
        // A failed result, or a script that delivers nothing, returns before a shot number is
        // used. On success the script is copied so the JPEG can be drawn after the lock is
        // released.
        if (result != 0 || !script_.deliverPhoto) return result;
        s = script_;
        number = ++photoNumber_;
    }
    // The event is raised outside the lock, so a handler that calls back into this camera does not
    // block on mutex_.
    if (events_) events_->cameraImageDownloaded(downloadedShot(photoJpeg(s, number), number));
    return 0;
}

// The name is looked up before locking. An unknown name or a disconnected camera writes nothing
// and records nothing.
void CSimulatedCamera::setTableValue(std::uint32_t property, const SettingName* table, const QString& name) {
    const auto value = FindValueByName(table, name);
    if (!value) return;
    std::lock_guard lock(mutex_);
    if (connected_) writeLocked(property, *value);
}

void CSimulatedCamera::SetTv(const QString& name) { setTableValue(kPropTv, kShutterSpeedNames, name); }

void CSimulatedCamera::SetAv(const QString& name) { setTableValue(kPropAv, kApertureNames, name); }

void CSimulatedCamera::SetIso(const QString& name) { setTableValue(kPropIso, kIsoNames, name); }

void CSimulatedCamera::SetWhiteBalance(const QString& name) {
    setTableValue(kPropWhiteBalance, kWhiteBalanceNames, name);
}

void CSimulatedCamera::SetEvfWhiteBalance(const QString& name) {
    setTableValue(kPropEvfWhiteBalance, kWhiteBalanceNames, name);
}

void CSimulatedCamera::SendShootingModeCommand() {
    std::lock_guard lock(mutex_);
    if (connected_) commandLocked(kCmdSetShootingMode, 0);
}

// Takes at most eight queued shots out under the lock, and none once the camera is marked lost;
// the images are handed on after the lock is released.
void CSimulatedCamera::PollEvents() {
    std::vector<std::unique_ptr<CDownloadedImage>> downloaded;
    bool lost = false;
    {
        std::lock_guard lock(mutex_);
        if (!connected_) return;
        for (int i = 0; i < 8 && !lost_ && !onCamera_.empty(); ++i) {
            const ShotOnCamera& shot = onCamera_.front();
            downloaded.push_back(downloadedShot(QByteArray(shot.jpeg.constData(), shot.jpeg.size()), shot.number));
            onCamera_.pop_front();
        }
        lost = lost_;
    }
    // When the camera is lost, the loop took nothing, so queued shots stay in onCamera_ through
    // the disconnect.
    if (!lost) {
        for (auto& image : downloaded)
            if (events_) events_->cameraImageDownloaded(std::move(image));
        return;
    }
    // Disconnect takes the lock itself, so it runs only after the block above has released it.
    Disconnect();
    if (events_) events_->cameraConnectionLost();
}

// Shot numbers are reserved under the lock, and the JPEG is drawn outside it. Every shot queued by
// one call shares the first shot's picture but keeps its own number.
void CSimulatedCamera::shootOnCamera(int count) {
    const SimulatedCameraScript s = script();
    int first = 0;
    {
        std::lock_guard lock(mutex_);
        first = photoNumber_ + 1;
        photoNumber_ += count;
    }
    const QByteArray jpeg = photoJpeg(s, first);
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i) onCamera_.push_back({first + i, jpeg});
}

std::vector<CSimulatedCamera::Write> CSimulatedCamera::writes() const { return lockedCopy(mutex_, writes_); }

std::vector<CSimulatedCamera::Command> CSimulatedCamera::commands() const { return lockedCopy(mutex_, commands_); }

// Clears only the write and command records; properties and counters stay.
void CSimulatedCamera::clearRecords() {
    std::lock_guard lock(mutex_);
    writes_.clear();
    commands_.clear();
}

std::optional<std::uint32_t> CSimulatedCamera::property(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    const auto it = props_.find(id);
    if (it == props_.end()) return std::nullopt;
    return it->second;
}

int CSimulatedCamera::evfDownloads() const { return lockedCopy(mutex_, evfDownloads_); }

int CSimulatedCamera::connectAttempts() const { return lockedCopy(mutex_, connectAttempts_); }

SimulatedCameraScript CSimulatedCamera::script() const { return lockedCopy(mutex_, script_); }

void CSimulatedCamera::setScript(const SimulatedCameraScript& script) { lockedAssign(mutex_, script_, script); }

// Detaches the camera for later Connect calls. If a session is open, it is marked lost so the next
// PollEvents disconnects and reports it; connected_ stays true until then.
void CSimulatedCamera::unplug() {
    std::lock_guard lock(mutex_);
    script_.attached = false;
    if (connected_) lost_ = true;
}

// Unlike writeLocked, this sets a property without adding to the write record.
void CSimulatedCamera::setProperty(std::uint32_t id, std::uint32_t value) {
    std::lock_guard lock(mutex_);
    props_[id] = value;
}

}  // namespace tamsel::cam
