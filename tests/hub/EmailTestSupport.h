// Photos, clips and request files for the hub's email tests.
#pragma once

#include "hub/sharing/AttachmentImages.h"
#include "hub/sharing/PrivateTempFolder.h"
#include "hub/sharing/RequestFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

namespace tamsel::test {

// An empty folder for the running test, testHome()/area/<test name>, with the hub's private
// temporary folder emptied (so a test can see what a sender leaves there).
inline QString freshSenderTestFolder(const QString& area) {
    const QString folder = testHome() + "/" + area + "/" +
                           QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (const QString made = hub::PrivateTempFolder(); !made.isEmpty()) {
        QDir temp(made);
        for (const QString& f : temp.entryList(QDir::Files)) temp.remove(f);
    }
    return folder;
}

// The system's temporary folder (TMPDIR) is folder for the life of the object: the process's
// private temporary folder is made again there on its next use (none when nothing can be made
// there, a file, say), and again in the system's own after.
class TempPathAt {
public:
    explicit TempPathAt(const QString& folder) : before_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR")) {
        removePrivateFolder();
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TempPathAt() {
        removePrivateFolder();
        if (had_)
            qputenv("TMPDIR", before_);
        else
            qunsetenv("TMPDIR");
    }
    TempPathAt(const TempPathAt&) = delete;
    TempPathAt& operator=(const TempPathAt&) = delete;

private:
    static void removePrivateFolder() {
        if (const QString made = hub::PrivateTempFolder(); !made.isEmpty()) QDir(made).removeRecursively();
    }
    QByteArray before_;
    bool had_;
};

// The texts of a request's status entries under its info element, in order ("<unreadable>" when
// the file cannot be read).
inline QStringList requestStatuses(const QString& path, const char* info = "email_info") {
    pugi::xml_document doc;
    if (hub::loadRequestFile(doc, path) != hub::RequestLoad::Ok) return {"<unreadable>"};
    QStringList out;
    for (pugi::xml_node n : doc.document_element().child(info).child("send_status").children("status"))
        out << hub::elementText(n);
    return out;
}

// A photo in four quadrants: red top left, green top right, blue bottom left, white bottom
// right, so every turn and flip shows in its corners.
inline QImage quadrantImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
    return img;
}

// The EXIF block of a camera photo holding only its orientation tag (0x0112, SHORT).
inline QByteArray exifOrientationSegment(int orientation) {
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                    // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);  // 0x0112, SHORT, count 1
    tiff += char(orientation);
    tiff += QByteArray("\0\0\0", 3);
    tiff += QByteArray("\0\0\0\0", 4);  // no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(body.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body;
}

// Writes img as a JPEG at path, with an orientation tag when orientation is not 0.
inline bool writeJpeg(const QString& path, const QImage& img, int orientation = 0, int quality = 92) {
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!img.save(&buffer, "JPEG", quality)) return false;
    }
    if (orientation) jpeg.insert(2, exifOrientationSegment(orientation));  // right after SOI
    return writeFile(path, jpeg);
}

enum class Hue { Red, Green, Blue, White, Other };
inline Hue hueOf(const QColor& c) {
    if (c.red() > 180 && c.green() < 80 && c.blue() < 80) return Hue::Red;
    if (c.green() > 90 && c.red() < 80 && c.blue() < 80) return Hue::Green;
    if (c.blue() > 180 && c.red() < 80 && c.green() < 80) return Hue::Blue;
    if (c.red() > 200 && c.green() > 200 && c.blue() > 200) return Hue::White;
    return Hue::Other;
}
// The hue a quarter of the way in from each corner: top left, top right, bottom left, bottom right.
inline QList<Hue> cornerHues(const QImage& img) {
    const int x1 = img.width() / 4, x2 = img.width() * 3 / 4, y1 = img.height() / 4, y2 = img.height() * 3 / 4;
    return {hueOf(img.pixelColor(x1, y1)), hueOf(img.pixelColor(x2, y1)), hueOf(img.pixelColor(x1, y2)),
            hueOf(img.pixelColor(x2, y2))};
}

// Red for the first second, green for the second, blue for the third (320 x 240).
inline QString colourClip() {
    QStringList a;
    for (const char* c : {"red", "green", "blue"})
        a << "-f"
          << "lavfi"
          << "-i" << QString("color=c=%1:s=320x240:r=10:d=1").arg(c);
    a << "-filter_complex"
      << "[0][1][2]concat=n=3:v=1:a=0"
      << "-c:v"
      << "libx264"
      << "-preset"
      << "ultrafast"
      << "-pix_fmt"
      << "yuv420p";
    return makeClip("colours.mp4", a);
}

}  // namespace tamsel::test
