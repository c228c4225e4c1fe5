/*
 * Drives a camera through libgphoto2. Connect either detects a camera or opens the configured
 * port, initialises it, and reads its identity and capabilities. The setters turn the app's
 * setting names into the choices the camera's widgets offer. Live view pulls capture previews, and
 * TakePhoto captures and then downloads the shot. PollEvents handles a few pending events and
 * downloads shots taken on the camera. Failed writes, previews, captures and downloads go through
 * noteFailure, which can mark the camera gone; the next PollEvents then closes it and reports the
 * lost connection. The identity getters answer empty unless a camera is open and not gone.
 */
#include "cam/camera/GphotoCamera.h"

#include <gphoto2/gphoto2.h>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace tamsel::cam {

namespace {

// A setting's number: "1/125" -> 0.008, "f/5.6" -> 5.6, "1/125s" -> 0.008, "30\"" -> 30.
std::optional<double> settingNumber(QString text) {
    // Trimming and lower-casing come first, so 'F/5.6' and ' 1/125S ' reduce like their plain
    // forms; the loop that follows strips any run of trailing s and quote marks, so '30"' becomes
    // '30'.
    text = text.trimmed().toLower();
    if (text.startsWith(QLatin1String("f/"))) text = text.mid(2);
    while (text.endsWith(QLatin1Char('s')) || text.endsWith(QLatin1Char('"'))) text.chop(1);
    bool ok = false;
    const int slash = text.indexOf(QLatin1Char('/'));
    // Only a slash after the first character splits a fraction: '1/125' gives 1/125 = 0.008. A
    // zero or unreadable denominator gives nothing, so there is no division by zero.
    if (slash > 0) {
        const double a = text.left(slash).toDouble(&ok);
        if (!ok) return std::nullopt;
        const double b = text.mid(slash + 1).toDouble(&ok);
        if (!ok || b == 0) return std::nullopt;
        return a / b;
    }
    const double v = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// The library's list of the cameras it supports: loaded once for the program (it is read only
// from then on) and kept.
CameraAbilitiesList* supportedCameras() {
    // A function-local static, so the list is built once, by the first caller, even when two
    // threads call at once; it is never freed.
    static CameraAbilitiesList* list = [] {
        CameraAbilitiesList* l = nullptr;
        gp_abilities_list_new(&l);
        GPContext* context = gp_context_new();
        gp_abilities_list_load(l, context);
        gp_context_unref(context);
        return l;
    }();
    return list;
}

// Frees a fetched widget tree when its scope ends, so every early return and continue in the
// readers and setters lets go of the widget.
struct WidgetRef {
    CameraWidget* root = nullptr;
    ~WidgetRef() {
        if (root) gp_widget_free(root);
    }
};

}  // namespace

int MatchSettingChoice(const SettingName* table, const QString& name, const QStringList& choices) {
    // A name outside the table matches nothing, even when a choice has the same text.
    if (!FindValueByName(table, name)) return -1;
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].trimmed().compare(name, Qt::CaseInsensitive) == 0) return i;
    // Numbers are compared only when no choice has the same text; a name that is not a number,
    // such as 'Daylight', then finds nothing.
    const auto wanted = settingNumber(name);
    if (!wanted) return -1;
    for (int i = 0; i < choices.size(); ++i) {
        const auto have = settingNumber(choices[i]);
        // Allows a difference of 0.5% of the wanted value, and the first close choice wins. For
        // '1/125' (0.008) the limit is 0.00004, so '1/125s' matches while '1/120' (0.00833) does
        // not; a wanted 0 needs an exact 0.
        if (have && std::fabs(*have - *wanted) <= 0.005 * std::fabs(*wanted)) return i;
    }
    return -1;
}

// Lists I/O, USB, port and model-not-found results. Any other failure, such as a timeout or a busy
// camera, leaves the camera counted as present.
bool IsCameraGoneResult(int result) {
    switch (result) {
    case GP_ERROR_IO:
    case GP_ERROR_IO_INIT:
    case GP_ERROR_IO_READ:
    case GP_ERROR_IO_WRITE:
    case GP_ERROR_IO_UPDATE:
    case GP_ERROR_IO_USB_CLEAR_HALT:
    case GP_ERROR_IO_USB_FIND:
    case GP_ERROR_IO_USB_CLAIM:
    case GP_ERROR_IO_LOCK:
    case GP_ERROR_MODEL_NOT_FOUND:
    case GP_ERROR_UNKNOWN_PORT: return true;
    default: return false;
    }
}

CGphotoCamera::CGphotoCamera(GphotoOptions options) : options_(std::move(options)) {}

CGphotoCamera::~CGphotoCamera() { Disconnect(); }

// Logs the call's name with the library's text for the result. gone_ stays set until Connect
// clears it, so the return is also true when an earlier failure marked the camera gone.
bool CGphotoCamera::noteFailure(int result, const char* what) {
    logs_.traceDebug(QStringLiteral("%1 failed: %2 (%3)")
                         .arg(QLatin1String(what), QString::fromUtf8(gp_result_as_string(result)))
                         .arg(result));
    if (IsCameraGoneResult(result)) gone_ = true;
    return gone_;
}

bool CGphotoCamera::Connect() {
    // Starts from nothing: any earlier camera and context are let go, and the gone mark and the
    // last error text are reset before a new context is made.
    close();
    gone_ = false;
    contextError_.clear();
    context_ = gp_context_new();
    // The callback receives this object as its data pointer and overwrites contextError_ with each
    // message the library reports on this context.
    gp_context_set_error_func(
        context_,
        [](GPContext*, const char* text, void* self) {
            static_cast<CGphotoCamera*>(self)->contextError_ = QString::fromUtf8(text);
        },
        this);

    // The list of supported cameras is loaded once (it is large); the ports afresh each time,
    // as cameras come and go.
    CameraAbilitiesList* const abilities = supportedCameras();
    GPPortInfoList* ports = nullptr;
    gp_port_info_list_new(&ports);
    gp_port_info_list_load(ports);
    struct PortsRef {
        GPPortInfoList* list;
        ~PortsRef() { gp_port_info_list_free(list); }
    } portsRef{ports};

    QString port = options_.port;
    QString model = options_.model;
    // With no port configured, the first detected camera supplies both the model and the port. If
    // none is detected, the attempt fails before any camera object is made.
    if (port.isEmpty()) {
        CameraList* list = nullptr;
        gp_list_new(&list);
        if (gp_abilities_list_detect(abilities, ports, list, context_) == GP_OK && gp_list_count(list) > 0) {
            const char* name = nullptr;
            const char* value = nullptr;
            gp_list_get_name(list, 0, &name);
            gp_list_get_value(list, 0, &value);
            model = QString::fromUtf8(name);
            port = QString::fromUtf8(value);
        }
        gp_list_free(list);
        if (port.isEmpty()) {
            close();
            return false;
        }
    }

    gp_camera_new(&camera_);
    // An empty model (a configured port given without one) skips setting abilities. A model the
    // list does not know fails the connect.
    if (!model.isEmpty()) {
        const int index = gp_abilities_list_lookup_model(abilities, model.toUtf8().constData());
        CameraAbilities a;
        if (index < 0 || gp_abilities_list_get_abilities(abilities, index, &a) != GP_OK ||
            gp_camera_set_abilities(camera_, a) != GP_OK) {
            close();
            return false;
        }
    }
    {
        // The port must be in the list loaded just above, so a path that has vanished since
        // detection fails here.
        const int index = gp_port_info_list_lookup_path(ports, port.toUtf8().constData());
        GPPortInfo info;
        if (index < 0 || gp_port_info_list_get_info(ports, index, &info) != GP_OK ||
            gp_camera_set_port_info(camera_, info) != GP_OK) {
            close();
            return false;
        }
    }
    if (gp_camera_init(camera_, context_) != GP_OK) {
        close();
        return false;
    }
    // The camera must answer: a folder behind a storage port may be gone already.
    CameraList* folders = nullptr;
    gp_list_new(&folders);
    const int listed = gp_camera_folder_list_folders(camera_, "/", folders, context_);
    gp_list_free(folders);
    if (listed != GP_OK) {
        close();
        return false;
    }

    CameraAbilities a;
    gp_camera_get_abilities(camera_, &a);
    // The camera's own model text, from the first of the two widgets that has one, wins over the
    // library's model name.
    QString reported = configText({"cameramodel", "model"});
    model_ = reported.isEmpty() ? QString::fromUtf8(a.model) : reported;
    // The serial is the text of the first of the two serial widgets that has one, and it is the
    // only present argument passed to SerialFromBodyId.
    serial_ = SerialFromBodyId(QString(), std::nullopt, [&]() -> std::optional<QString> {
        const QString t = configText({"eosserialnumber", "serialnumber"});
        if (t.isEmpty()) return std::nullopt;
        return t;
    }());
    owner_ = configText({"ownername"});
    artist_ = configText({"artist"});
    // Shots go to the computer, not the card, when the camera lets us choose.
    setConfigValue("capturetarget", QStringLiteral("Internal RAM"));
    // Capabilities follow model_, which may be the camera's reported text rather than the
    // library's name.
    capabilities_ = CapabilitiesForModel(model_);
    liveView_ = false;
    return true;
}

// Ends the session, then lets go of the camera before the context that the exit call is given.
// gone_ and the identity strings are left as they are.
void CGphotoCamera::close() {
    if (camera_) {
        gp_camera_exit(camera_, context_);
        gp_camera_unref(camera_);
        camera_ = nullptr;
    }
    if (context_) {
        gp_context_unref(context_);
        context_ = nullptr;
    }
    liveView_ = false;
}

void CGphotoCamera::Disconnect() {
    // Settings are restored only on a camera still counted as present; a gone camera is closed
    // straight away.
    if (camera_ && !gone_) {
        // A camera is never left in bulb.
        if (configText({"shutterspeed"}).compare(QLatin1String("bulb"), Qt::CaseInsensitive) == 0)
            setConfigValue("shutterspeed", QStringLiteral("1/125"));
        // The viewfinder is switched off only when this object turned live view on or received a
        // preview frame.
        if (liveView_) setToggle("viewfinder", 0);
    }
    close();
    model_.clear();
    serial_.clear();
    artist_.clear();
    owner_.clear();
}

bool CGphotoCamera::IsConnected() const { return camera_ != nullptr && !gone_; }

QString CGphotoCamera::GetModel() const { return IsConnected() ? model_ : QString(); }

QString CGphotoCamera::GetArtist() const { return IsConnected() ? artist_ : QString(); }

QString CGphotoCamera::GetSerialNumber() const { return IsConnected() ? serial_ : QString(); }

// Tries names in order and returns the first trimmed value of a text, radio or menu widget. Other
// widget types, such as toggles, are passed over.
QString CGphotoCamera::configText(const QStringList& names) {
    if (!camera_) return {};
    for (const QString& n : names) {
        CameraWidget* widget = nullptr;
        if (gp_camera_get_single_config(camera_, n.toUtf8().constData(), &widget, context_) != GP_OK) continue;
        WidgetRef ref{widget};
        CameraWidgetType type;
        gp_widget_get_type(widget, &type);
        if (type == GP_WIDGET_TEXT || type == GP_WIDGET_RADIO || type == GP_WIDGET_MENU) {
            const char* value = nullptr;
            if (gp_widget_get_value(widget, &value) == GP_OK && value) return QString::fromUtf8(value).trimmed();
        }
    }
    return {};
}

// Reads the widget fresh, changes it, and writes only that widget back. A read or value failure
// returns false without logging, while a failed write goes through noteFailure.
bool CGphotoCamera::setConfigValue(const char* name, const QString& text) {
    if (!camera_) return false;
    CameraWidget* widget = nullptr;
    if (gp_camera_get_single_config(camera_, name, &widget, context_) != GP_OK) return false;
    WidgetRef ref{widget};
    const QByteArray value = text.toUtf8();
    if (gp_widget_set_value(widget, value.constData()) != GP_OK) return false;
    const int r = gp_camera_set_single_config(camera_, name, widget, context_);
    if (r != GP_OK) noteFailure(r, name);
    return r == GP_OK;
}

bool CGphotoCamera::setToggle(const char* name, int value) {
    if (!camera_) return false;
    CameraWidget* widget = nullptr;
    if (gp_camera_get_single_config(camera_, name, &widget, context_) != GP_OK) return false;
    WidgetRef ref{widget};
    // Toggle widgets take a pointer to an int, so the address of value is passed.
    if (gp_widget_set_value(widget, &value) != GP_OK) return false;
    const int r = gp_camera_set_single_config(camera_, name, widget, context_);
    if (r != GP_OK) noteFailure(r, name);
    return r == GP_OK;
}

// Only the first of names that the camera has is used: once it is found, the method returns
// whether or not a choice matched, so later names are never tried.
void CGphotoCamera::setChoice(const QStringList& names, const SettingName* table, const QString& name) {
    if (!IsConnected() || !FindValueByName(table, name)) return;
    for (const QString& n : names) {
        CameraWidget* widget = nullptr;
        const QByteArray widgetName = n.toUtf8();
        if (gp_camera_get_single_config(camera_, widgetName.constData(), &widget, context_) != GP_OK) continue;
        WidgetRef ref{widget};
        QStringList choices;
        // A null choice becomes an empty string, which keeps the indexes in step with the widget's
        // choices.
        for (int i = 0, count = gp_widget_count_choices(widget); i < count; ++i) {
            const char* choice = nullptr;
            gp_widget_get_choice(widget, i, &choice);
            choices << QString::fromUtf8(choice ? choice : "");
        }
        const int index = MatchSettingChoice(table, name, choices);
        if (index < 0) return;
        // The widget's own spelling of the choice is written back rather than the app's name, so
        // the camera gets '1/125s' when that is what it offers.
        const QByteArray value = choices[index].toUtf8();
        if (gp_widget_set_value(widget, value.constData()) != GP_OK) return;
        const int r = gp_camera_set_single_config(camera_, widgetName.constData(), widget, context_);
        if (r != GP_OK) noteFailure(r, widgetName.constData());
        return;
    }
}

void CGphotoCamera::SetTv(const QString& name) {
    setChoice({"shutterspeed", "shutterspeed2"}, kShutterSpeedNames, name);
}

void CGphotoCamera::SetAv(const QString& name) { setChoice({"aperture", "f-number"}, kApertureNames, name); }

void CGphotoCamera::SetIso(const QString& name) { setChoice({"iso", "isospeed"}, kIsoNames, name); }

void CGphotoCamera::SetWhiteBalance(const QString& name) { setChoice({"whitebalance"}, kWhiteBalanceNames, name); }

void CGphotoCamera::SetEvfWhiteBalance(const QString& name) {
    // The library has one white balance for live view and photos.
    setChoice({"whitebalance"}, kWhiteBalanceNames, name);
}

bool CGphotoCamera::IsLiveViewOn() { return IsConnected() && liveView_; }

// Asking for the state already recorded does nothing and succeeds. Otherwise the recorded state
// follows the request whether or not the viewfinder write worked.
bool CGphotoCamera::SetLiveView(bool on) {
    if (!IsConnected()) return false;
    if (on == liveView_) return true;
    // Cameras without a viewfinder switch start live view with the first preview.
    setToggle("viewfinder", on ? 1 : 0);
    liveView_ = on;
    return true;
}

bool CGphotoCamera::DownloadEvfFrame(QByteArray& jpeg) {
    if (!IsConnected()) return false;
    CameraFile* file = nullptr;
    gp_file_new(&file);
    const int r = gp_camera_capture_preview(camera_, file, context_);
    bool ok = false;
    if (r == GP_OK) {
        const char* data = nullptr;
        unsigned long size = 0;
        if (gp_file_get_data_and_size(file, &data, &size) == GP_OK && data && size > 0) {
            jpeg = QByteArray(data, qsizetype(size));
            ok = true;
            // A delivered preview marks live view as running, which lets Disconnect switch it off
            // later.
            liveView_ = true;
        }
    } else {
        noteFailure(r, "capture preview");
    }
    gp_file_unref(file);
    return ok;
}

// Fetches the whole file, then its info for the time the shot was taken; without a recorded
// modification time, the shot is stamped with the current time. An empty file returns false and
// reaches no one.
bool CGphotoCamera::downloadShot(const QString& folder, const QString& name) {
    CameraFile* file = nullptr;
    gp_file_new(&file);
    const int r = gp_camera_file_get(camera_, folder.toUtf8().constData(), name.toUtf8().constData(),
                                     GP_FILE_TYPE_NORMAL, file, context_);
    bool ok = false;
    if (r == GP_OK) {
        const char* data = nullptr;
        unsigned long size = 0;
        if (gp_file_get_data_and_size(file, &data, &size) == GP_OK && data && size > 0) {
            auto image = std::make_unique<CDownloadedImage>();
            image->data = QByteArray(data, qsizetype(size));
            image->size = size;
            image->fileName = name;
            CameraFileInfo info;
            if (gp_camera_file_get_info(camera_, folder.toUtf8().constData(), name.toUtf8().constData(), &info,
                                        context_) == GP_OK &&
                (info.file.fields & GP_FILE_INFO_MTIME))
                image->dateTime = QDateTime::fromSecsSinceEpoch(info.file.mtime);
            else
                image->dateTime = QDateTime::currentDateTime();
            if (events_) events_->cameraImageDownloaded(std::move(image));
            ok = true;
        }
    } else {
        noteFailure(r, "file download");
    }
    gp_file_unref(file);
    return ok;
}

std::uint32_t CGphotoCamera::TakePhoto() {
    // A disconnected camera gives the negated model-not-found result as an unsigned code, the same
    // form as any other failure.
    if (!IsConnected()) return std::uint32_t(-GP_ERROR_MODEL_NOT_FOUND);
    contextError_.clear();
    CameraFilePath path{};
    const int r = gp_camera_capture(camera_, GP_CAPTURE_IMAGE, &path, context_);
    liveView_ = false;  // a capture ends the preview on most cameras
    if (r != GP_OK) {
        noteFailure(r, "capture");
        // A failed capture whose library message mentions focus is reported as
        // kTakePhotoFocusFailed; any other failure is reported as the negated result.
        if (contextError_.contains(QLatin1String("focus"), Qt::CaseInsensitive)) return kTakePhotoFocusFailed;
        return std::uint32_t(-r);
    }
    // The download's result is not passed on: a capture that worked returns 0 even when its
    // download failed.
    downloadShot(QString::fromUtf8(path.folder), QString::fromUtf8(path.name));
    return 0;
}

void CGphotoCamera::PollEvents() {
    if (!camera_) return;
    if (!gone_) {
        // Handles at most eight events per call; a timeout event ends the loop sooner.
        for (int i = 0; i < 8; ++i) {
            CameraEventType type = GP_EVENT_UNKNOWN;
            void* data = nullptr;
            // A timeout of 0 ms asks for what is already pending without waiting.
            const int r = gp_camera_wait_for_event(camera_, 0, &type, &data, context_);
            if (r == GP_ERROR_NOT_SUPPORTED) {
                // No events from this camera: ask it for its folders instead, afresh.
                gp_filesystem_reset(camera_->fs);
                CameraList* folders = nullptr;
                gp_list_new(&folders);
                // A camera that cannot list its root folder is taken as gone.
                const int listed = gp_camera_folder_list_folders(camera_, "/", folders, context_);
                gp_list_free(folders);
                if (listed != GP_OK) gone_ = true;
                break;
            }
            if (r != GP_OK) {
                // Timeout and busy end this poll but keep the camera; any other failure marks it
                // gone.
                if (r != GP_ERROR_TIMEOUT && r != GP_ERROR_CAMERA_BUSY) gone_ = true;
                break;
            }
            if (type == GP_EVENT_FILE_ADDED && data) {
                // A shot taken on the camera itself.
                const auto* added = static_cast<CameraFilePath*>(data);
                downloadShot(QString::fromUtf8(added->folder), QString::fromUtf8(added->name));
            }
            // Event data is freed for every event kind once it has been used, including the
            // added-file path that was just downloaded.
            if (data) free(data);
            if (type == GP_EVENT_TIMEOUT) break;
        }
    }
    // gone_ may have been set by this loop or by an earlier failing call. Either way the camera is
    // closed and the loss reported. Afterwards camera_ is null, so later polls return at once.
    if (gone_) {
        Disconnect();
        if (events_) events_->cameraConnectionLost();
    }
}

}  // namespace tamsel::cam
