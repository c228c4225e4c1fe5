// The mail peers of the hub's email tests (tests/hub/mail_peers.py): a real SMTP server with
// STARTTLS and AUTH, an HTTPS sign-in service and REST send call, and a stalled port, all on
// 127.0.0.1 with a certificate authority made at start. One instance serves a whole test
// program; each test clears what it received.
#pragma once

#include "hub/email/GmailAccessToken.h"
#include "hub/email/MailServiceSettings.h"
#include "platform/RegStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace tamsel::test {

class MailPeers {
public:
    // Started on first use; nullptr when the peers could not start.
    static MailPeers* get() {
        if (!tried()) {
            tried() = true;
            auto p = std::unique_ptr<MailPeers>(new MailPeers);
            if (p->start()) slot() = std::move(p);
        }
        return slot().get();
    }
    // Ends the peers (the test program's end; registered as a test environment).
    static void shutdown() { slot().reset(); }
    ~MailPeers() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    int smtpPort = 0;
    int httpsPort = 0;
    int stallPort = 0;
    QString folder() const { return dir_.path(); }
    QString caFile() const { return dir_.path() + "/ca.pem"; }
    QString httpsUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(httpsPort); }
    static QString apiKey() { return QStringLiteral("test-api-key"); }
    static QString clientId() { return QStringLiteral("test-client.apps.example"); }
    static QString clientSecret() { return QStringLiteral("test-client-secret"); }

    // A port on which nothing listens.
    static int closedPort() {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        const int port = s.serverPort();
        s.close();
        return port;
    }

    void setControl(const nlohmann::json& control) {
        writeFile(folder() + "/control.json", QByteArray::fromStdString(control.dump()));
    }
    void clear() {
        QDir mail(folder() + "/mail");
        for (const QString& f : mail.entryList(QDir::Files)) mail.remove(f);
        QFile::remove(folder() + "/control.json");
        QFile::remove(folder() + "/quit_waiting");
        QFile::remove(folder() + "/quit_release");
        QFile::remove(folder() + "/data_release");
        QFile::remove(folder() + "/token_release");
        QFile::remove(folder() + "/token_answered");
    }
    // With {"stall": command}: the command whose answer is being held now ("" for none).
    QString stalling() const { return QString::fromUtf8(readFile(folder() + "/stalling")); }
    // With {"hold_quit": true}: a QUIT has come and waits for releaseQuit() to be answered.
    bool quitWaiting() const { return QFile::exists(folder() + "/quit_waiting"); }
    void releaseQuit() { writeFile(folder() + "/quit_release", {}); }
    // With {"hold_data": true}: how many messages wait for releaseData() to be taken; after
    // it, every message (those waiting and later ones) is taken at once, until clear().
    int dataWaiting() const { return readFile(folder() + "/data_waiting").trimmed().toInt(); }
    void releaseData() { writeFile(folder() + "/data_release", {}); }
    // With {"hold_token": true}: how many requests to the token endpoint wait for releaseToken()
    // to be answered; after it, every request is answered at once, until clear().
    int tokenWaiting() const { return readFile(folder() + "/token_waiting").trimmed().toInt(); }
    void releaseToken() { writeFile(folder() + "/token_release", {}); }
    // The answers the token endpoint has given since clear() (counted before each goes out).
    int tokenAnswered() const { return readFile(folder() + "/token_answered").trimmed().toInt(); }
    // The messages received so far, in order (their summaries).
    std::vector<nlohmann::json> received() const {
        std::vector<nlohmann::json> out;
        QDir mail(folder() + "/mail");
        for (const QString& f : mail.entryList({"*.json"}, QDir::Files, QDir::Name))
            out.push_back(nlohmann::json::parse(readFile(mail.filePath(f)).toStdString(), nullptr, false));
        return out;
    }
    // The recipients of every message received, sorted.
    QStringList guestsReached() const {
        QStringList out;
        for (const auto& m : received())
            for (const auto& to : m.value("rcpt_tos", nlohmann::json::array()))
                out << QString::fromStdString(to.get<std::string>());
        std::sort(out.begin(), out.end());
        return out;
    }
    QByteArray rawMessage(int index) const {
        QDir mail(folder() + "/mail");
        const QStringList files = mail.entryList({"*.eml"}, QDir::Files, QDir::Name);
        return index < files.size() ? readFile(mail.filePath(files[index])) : QByteArray();
    }

private:
    static std::unique_ptr<MailPeers>& slot() {
        static std::unique_ptr<MailPeers> peers;
        return peers;
    }
    static bool& tried() {
        static bool t = false;
        return t;
    }
    MailPeers() = default;
    bool start() {
        const QString script = sourceDir() + "/tests/hub/mail_peers.py";
        process_.setProgram("/usr/bin/python3");
        process_.setArguments({script, dir_.path(), apiKey()});
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(5000)) return false;
        QByteArray out;
        while (!out.contains('\n')) {
            if (!process_.waitForReadyRead(20000)) return false;
            out += process_.readAllStandardOutput();
        }
        const QList<QByteArray> words = out.trimmed().split(' ');
        for (const QByteArray& w : words) {
            if (w.startsWith("smtp=")) smtpPort = w.mid(5).toInt();
            if (w.startsWith("https=")) httpsPort = w.mid(6).toInt();
            if (w.startsWith("stall=")) stallPort = w.mid(6).toInt();
        }
        return smtpPort && httpsPort && stallPort;
    }
    QTemporaryDir dir_;
    QProcess process_;
};

// Ends the peers when the test program ends (one registration for the whole program).
class MailPeersEnvironment : public ::testing::Environment {
public:
    void TearDown() override { MailPeers::shutdown(); }
};
inline const auto* const kMailPeersEnvironment = ::testing::AddGlobalTestEnvironment(new MailPeersEnvironment);

// The peers as the hub's settings would name them.
inline hub::MailServiceSettings serviceFor(const MailPeers& peers) {
    hub::MailServiceSettings s;
    s.transport.caFile = peers.caFile();
    s.transport.connectTimeoutSeconds = 5;
    s.transport.stallSeconds = 2;
    hub::GmailSettings& g = s.gmail;
    g.authEndpoint = peers.httpsUrl() + "/auth";
    g.tokenEndpoint = peers.httpsUrl() + "/token";
    g.apiUrl = peers.httpsUrl();
    g.apiKey = MailPeers::apiKey();
    g.clientId = MailPeers::clientId();
    g.clientSecret = MailPeers::clientSecret();
    g.transport = s.transport;
    return s;
}

// The stored token response of the mail service's sign-in (empty: none).
inline void storeGmailToken(const QString& json) {
    RegKey key = RegKey::open(hub::kGmailTokenKey);
    if (json.isEmpty())
        key.deleteValue(hub::kGmailTokenValue);
    else
        key.setString(hub::kGmailTokenValue, json);
}

}  // namespace tamsel::test
