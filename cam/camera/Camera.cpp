/*
 * Decides what a camera can do from its model name, derives its serial from the body id, and
 * implements CCamera's only concrete method, which spreads a settings request over the driver's
 * setters. CapabilitiesForModel normalises the name first and then tests it against name tables,
 * some by substring and some by whole name. The tables tested with contains or == are
 * case-sensitive, so their entries must be written in upper case and without "CANON".
 */
#include "cam/camera/Camera.h"

#include <QStringList>

namespace tamsel::cam {

// For example, "Canon EOS 5D Mark III" becomes "EOS 5D MARK III": "CANON" is removed wherever it
// occurs, and the trim drops the space it leaves behind.
QString NormaliseModelName(const QString& model) {
    QString m = model.toUpper();
    m.remove(QStringLiteral("CANON"));
    return m.trimmed();
}

namespace {

// Case-sensitive substring test: true as soon as one entry occurs anywhere in m.
bool containsAny(const QString& m, const QStringList& names) {
    for (const QString& n : names)
        if (m.contains(n)) return true;
    return false;
}

// Whole-name test that ignores case, so "EOS R" matches "EOS R" but not "EOS R5".
bool isAny(const QString& m, const QStringList& names) {
    for (const QString& n : names)
        if (m.compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

CameraCapabilities CapabilitiesForModel(const QString& model) {
    const QString m = NormaliseModelName(model);
    CameraCapabilities c;
    // Because these entries are matched by substring, "EOS 6D" also matches "EOS 6D MARK II", and
    // "EOS 7D" matches "EOS 7D MARK II".
    static const QStringList containsBodies = {"EOS 7D",  "EOS 50D",        "EOS 60D",         "EOS 70D",
                                               "EOS 77D", "EOS 80D",        "EOS 90D",         "EOS 6D",
                                               "EOS 5DS", "EOS 5D MARK II", "EOS 5D MARK III", "EOS 5D MARK IV"};
    static const QStringList isBodies = {"EOS 500D",  "EOS 550D",  "EOS 600D",  "EOS 650D",  "EOS 700D",
                                         "EOS 750D",  "EOS 760D",  "EOS 800D",  "EOS 850D",  "EOS 100D",
                                         "EOS 200D",  "EOS 250D",  "EOS 1100D", "EOS 1200D", "EOS 1300D",
                                         "EOS 1500D", "EOS 2000D", "EOS 3000D", "EOS 4000D"};
    // Short entries match inside longer names too; "T3", for instance, matches any name that
    // contains "T3I".
    static const QStringList containsNames = {"T1I",   " X3", "T2I",  " X4", "T3I",   " X5", "T4I",  " X6I",  "T5I",
                                              " X7I",  "T6I", " X8I", "T6S", "8000D", "T7I", " X9I", "9000D", "T8I",
                                              " X10I", "SL1", " X7",  "SL3", " X10",  "SL2", " X9",  "X50",   "X80",
                                              "X90",   "T3",  "T5",   "T6",  "T7",    "T100"};
    static const QStringList isNoCase = {"EOS M50",
                                         "EOS M50 MARK II",
                                         "EOS M50M2",
                                         "EOS KISS M",
                                         "EOS KISS M2",
                                         "POWERSHOT SX70 HS",
                                         "POWERSHOT G5 X MARK II",
                                         "POWERSHOT G7 X MARK III",
                                         "EOS R",
                                         "EOS RA",
                                         "EOS R5",
                                         "EOS R6",
                                         "EOS RP",
                                         "EOS M6 MARK II",
                                         "EOS M200",
                                         "EOS-1D MARK IV",
                                         "EOS-1D X",
                                         "EOS-1D X MARK II",
                                         "EOS-1D C"};
    // isBodies compare as written: m is upper case already.
    bool isBody = false;
    for (const QString& n : isBodies)
        if (m == n) isBody = true;
    // "POWERSHOT SX70 HS" fails the X70 clause because of its POWERSHOT, but still gets the
    // shutter button through the whole-name list, and it gets shootingMode below as well.
    c.shutterButton = containsAny(m, containsBodies) || isBody || containsAny(m, containsNames) ||
                      (m.contains(QLatin1String("X70")) && !m.contains(QLatin1String("POWERSHOT"))) ||
                      (m.contains(QLatin1String("EOS 200D")) && m.contains(QLatin1String("II"))) || isAny(m, isNoCase);
    c.shootingMode = isAny(m, {"POWERSHOT SX70 HS", "POWERSHOT G5 X MARK II", "POWERSHOT G7 X MARK III"});

    // The bodies that read the live-view mode back: the more specific name wins, so a
    // 6D Mark II or a 7D (not Mark II) does not.
    if (m.contains(QLatin1String("EOS 5D MARK II")))
        c.liveViewModeReadBack = true;  // Mark II and Mark III
    else if (m.contains(QLatin1String("EOS 6D")) && !m.contains(QLatin1String("MARK II")))
        c.liveViewModeReadBack = true;
    else if (m.contains(QLatin1String("EOS 7D MARK II")) || m.contains(QLatin1String("EOS 70D")) ||
             m.contains(QLatin1String("EOS 80D")))
        c.liveViewModeReadBack = true;
    // Flags not set above stay false. "EOS 5D MARK IV" does not contain "EOS 5D MARK II", so it
    // gets no live-view read-back, while "EOS 5D MARK III" does.
    return c;
}

QString SerialFromBodyId(const QString& previous, std::optional<std::uint32_t> number, std::optional<QString> text) {
    // A number takes precedence over text. For example, 12345 gives "0000012345"; text "AB12"
    // gives "", being only four characters; and with neither present, the previous serial is kept.
    if (number) {
        if (*number == 0) return previous;
        // The largest uint32 has ten digits, so the zero-padded result is always exactly ten
        // characters.
        return QString::asprintf("%010u", *number);
    }
    if (text) {
        if (text->size() < 5) return QString();
        return *text;
    }
    return previous;
}

void CCamera::SetSettings(const CameraSettingsRequest& request) {
    // Without a connection nothing is traced or set. When both evfWB and wb are present, only
    // evfWB is applied.
    if (!IsConnected()) return;
    logs_.traceDebug(QStringLiteral("SetSettings(): ") + request.jsonText);
    if (request.tv) SetTv(*request.tv);
    if (request.av) SetAv(*request.av);
    if (request.iso) SetIso(*request.iso);
    if (request.evfWB)
        SetEvfWhiteBalance(*request.evfWB);
    else if (request.wb)
        SetWhiteBalance(*request.wb);
}

}  // namespace tamsel::cam
