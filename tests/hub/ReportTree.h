// Booth files as the reports read them, and one downloads tree made of them: two iPads with
// photo, GIF and video sessions, emails sent, failed and pending, texts sent and queued,
// survey answers and QR strings, a prints folder, and files the scan must leave out (not XML,
// another root, a request without a recipient, a pipe, a link loop, a link out of the tree).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace tamsel::test::reports {

inline QByteArray root(const QByteArray& inner, const QByteArray& name = "", const QByteArray& id = "") {
    QByteArray attrs;
    if (!name.isEmpty()) attrs += " name=\"" + name + "\"";
    if (!id.isEmpty()) attrs += " id=\"" + id + "\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tamsel_systems_photobooth" + attrs + ">\n" + inner +
           "</tamsel_systems_photobooth>\n";
}

// A session element (photo_information, gif_information, video_information) with its date
// and time and whatever else it holds.
inline QByteArray session(const QByteArray& tag, const QByteArray& date, const QByteArray& time,
                          const QByteArray& inner = "") {
    return "  <" + tag + ">\n    <date>" + date + "</date>\n    <time>" + time + "</time>\n" + inner + "  </" + tag +
           ">\n";
}

// The root's date, time and photobooth_summary of a request, then the request element.
inline QByteArray request(const QByteArray& date, const QByteArray& time, const QByteArray& summary,
                          const QByteArray& element) {
    QByteArray r;
    if (!date.isEmpty()) r += "  <date>" + date + "</date>\n";
    if (!time.isEmpty()) r += "  <time>" + time + "</time>\n";
    if (!summary.isEmpty()) r += "  <photobooth_summary>" + summary + "</photobooth_summary>\n";
    return r + element;
}

inline QByteArray emailInfo(const QByteArray& inner) {
    return "  <email_info>\n    <subject>Your photos</subject>\n    <html_text>&lt;p&gt;Hi&lt;/p&gt;</html_text>\n" +
           inner + "    <attachments/>\n  </email_info>\n";
}

inline QByteArray textInfo(const QByteArray& inner) {
    return "  <text_info>\n    <message>Your photo: {url}</message>\n" + inner + "  </text_info>\n";
}

inline QByteArray statuses(const QByteArrayList& entries) {
    QByteArray s = "    <send_status>";
    for (const QByteArray& e : entries) s += "<status date=\"2024/05/01\" time=\"14:10:00\">" + e + "</status>";
    return s + "</send_status>\n";
}

inline bool put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The downloads tree under folder (made afresh). Returns the encrypted form of e2's address.
struct DownloadsTree {
    QString folder;
    QString outside;  // a folder beside it that only a followed link could reach

    void make(const QString& encryptedGuest5) {
        QDir(folder).removeRecursively();
        QDir(outside).removeRecursively();
        const QByteArray pad1 = "Didav 1", id1 = "5F2A", pad2 = "Didav 10", id2 = "5F2A1";
        const QString p1 = folder + "/pad1/", p2 = folder + "/pad2/";

        put(p1 + "s1.xml", root(session("photo_information", "2024/05/01", "14:03:07",
                                        "    <prints>1</prints>\n    <survey_data><chkbox id=\"1\">true</chkbox>"
                                        "<text_input id=\"2\">hello</text_input></survey_data>\n"
                                        "    <qr_strings><qr_string index=\"2\">ABC</qr_string></qr_strings>\n"),
                                pad1, id1));
        put(p1 + "s2.xml", root(session("gif_information", "2024/05/01", "14:20:00"), pad1, id1));
        put(p1 + "s3.xml", root(session("video_information", "2024/05/02", "09:00:00",
                                        "    <photos><photo>a.jpg</photo></photos>\n"
                                        "    <survey_data><Rating id=\"1\">5</Rating></survey_data>\n"),
                                pad1, id1));
        put(p1 + "s4.xml", root(session("video_information", "2024/05/02", "09:30:00"), pad1, id1));
        put(p1 + "e1.xml",
            root(request("2024/05/01", "14:05:00", "s1.xml",
                         emailInfo("    <to>guest1@example.com</to>\n    <cc> guest2 </cc>\n"
                                   "    <cc><a>guest3</a><b>guest4</b></cc>\n" +
                                   statuses({"error: timeout", "SENT"}) +
                                   "    <user_data><chkbox index=\"1\">TRUE</chkbox><text_input id=\"2\">hello"
                                   "</text_input></user_data>\n")),
                 pad1, id1));
        put(p1 + "e2.xml", root(request("2024/04/30", "23:59:59", "",
                                        emailInfo("    <to>" + encryptedGuest5.toLatin1() + "</to>\n" +
                                                  statuses({"error: 550 mailbox unavailable"}))),
                                pad1, id1));
        put(p1 + "e3.xml", root(request("2024/05/01", "09:00:00", "",
                                        emailInfo("    <to>guest6</to>\n    <to>guest7</to>\n"
                                                  "    <user_data><text_input>x</text_input></user_data>\n")),
                                pad1, id1));
        put(p1 + "t1.xml", root(request("2024/05/01", "14:06:00", "s1.xml",
                                        textInfo("    <to>+15551234567</to>\n" + statuses({"sent"}))),
                                pad1, id1));
        put(p1 + "t2.xml",
            root(request("2024/05/01", "14:07:00", "", textInfo("    <to>+15550000000</to>\n" + statuses({"queued"}))),
                 pad1, id1));
        // An older booth keeps a text's statuses beside text_info.
        put(p1 + "t3.xml", root(request("", "", "", textInfo("    <to>+15559990000</to>\n")) +
                                    "  <send_status><status>sent</status></send_status>\n",
                                pad1, id1));

        put(p2 + "s5.xml",
            root(session("photo_information", "2024/05/02", "09:15:00",
                         "    <survey_data><text_input id=\"2\">first</text_input>"
                         "<text_input id=\"2\">second</text_input></survey_data>\n"
                         "    <qr_strings><qr_string index=\"11\">X</qr_string><qr_string index=\"0\">Y</qr_string>"
                         "<qr_string index=\"01\">W</qr_string><qr_string index=\"3\">Z3</qr_string></qr_strings>\n"),
                 pad2, id2));
        put(p2 + "s6.xml", root(session("photo_information", "2024/05/02", "09:45:00"), pad2, id2));
        put(p2 + "both.xml",
            root(session("photo_information", "2024/05/02", "09:55:00") + emailInfo("    <to>nobody</to>\n"), pad2,
                 id2));
        put(p2 + "e4.xml", root(request("2024/05/02", "10:30:00", "", emailInfo("")), pad2, id2));
        put(p2 + "bad.xml", "<tamsel_systems_photobooth><photo_information>");
        put(p2 + "other.xml", "<tamsel_didav><photo_information/></tamsel_didav>");
        put(p2 + "notes.txt", "not a report file");
        put(p2 + "prints/p1.xml",
            root(session("photo_information", "2024/05/02", "09:20:00", "    <qr_strings/>\n"), pad2, id2));
        ::mkfifo(QFile::encodeName(p2 + "pipe.xml").constData(), 0600);
        ::symlink("..", QFile::encodeName(p2 + "loop").constData());
        put(outside + "/secret.xml", root(session("photo_information", "2024/05/02", "09:00:00")));
        ::symlink(QFile::encodeName(outside + "/secret.xml").constData(),
                  QFile::encodeName(p2 + "outside.xml").constData());
        ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(p2 + "elsewhere").constData());
    }
};

// The tree's notes, as every report lists them at its end (reason, path below the folder).
inline QStringList treeNotes() {
    return {"invalid XML file\tpad2/bad.xml", "symbolic link, not followed\tpad2/elsewhere",
            "symbolic link, not followed\tpad2/loop", "symbolic link, not followed\tpad2/outside.xml",
            "not a regular file\tpad2/pipe.xml"};
}

}  // namespace tamsel::test::reports
