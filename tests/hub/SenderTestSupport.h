// The fixture the email and text sender tests share: the mail peers, a fresh folder for the
// request files, a sender built from the fixture's service and account with a fixed clock for
// its status entries, and the request files written and read back.
#pragma once

#include "hub/sharing/RequestFile.h"
#include "hub/sharing/RequestStatus.h"
#include "hub/sharing/SendingThread.h"
#include "tests/hub/EmailTestSupport.h"
#include "tests/hub/MailPeers.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>

namespace tamsel::test {

// Sender is EmailSender or TextSender; infoElement the request element its files hold
// (email_info, text_info).
template <class Sender, class Service, class Config>
class SenderFixture : public ::testing::Test {
protected:
    SenderFixture(const char* area, const char* infoElement) : area_(area), info_(infoElement) {}

    // Derived fixtures call this first, stop on a fatal failure, then fill service and config
    // and call makeSender().
    void SetUp() override {
        peers = MailPeers::get();
        ASSERT_NE(peers, nullptr) << "the mail peers did not start";
        peers->clear();
        folder = freshSenderTestFolder(area_);
        ledger = std::make_shared<hub::UnsavedStatusLedger>(folder + "/ledger.json");
    }

    // A sender on the current service, account and save hook; its status entries are dated
    // 2024/05/31 13:14:15.
    void makeSender() {
        typename Sender::Hooks h;
        h.log = [this](const QString& t) { logged << t; };
        h.now = [] { return QDateTime(QDate(2024, 5, 31), QTime(13, 14, 15)); };
        h.ledger = ledger;
        h.save = save;
        sender = std::make_unique<Sender>(h, service);
        sender->setConfig(config);
    }
    // A sender whose n-th write of a request file (from 1) writes only when writes(n) says so.
    void makeSenderWithSaves(std::function<bool(int n)> writes) {
        auto count = std::make_shared<int>(0);
        save = [count, writes](const pugi::xml_document& d, const QString& p, hub::FileStamp& file) {
            return writes(++*count) ? hub::saveRequestFileOver(d, p, file) : hub::RequestWrite::Failed;
        };
        makeSender();
    }

    // Writes a request file in the folder with inner as the content of its request element.
    QString request(const QString& name, const QString& inner) {
        const QString path = folder + "/" + name;
        const QString element = QString::fromLatin1(info_);
        writeFile(path, ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tamsel_systems_photobooth><" + element + ">" +
                         inner + "</" + element + "></tamsel_systems_photobooth>\n")
                            .toUtf8());
        return path;
    }
    hub::SendOutcome send(const QString& path, qint64 firstSight = 1000, qint64 now = 1003) {
        hub::FileStamp file = hub::FileStamp::of(path);
        return sender->SendRequest(path, firstSight, now, file);
    }
    // The texts of the request's status entries, in order ("<unreadable>" when it cannot be read).
    QStringList statuses(const QString& path) const { return requestStatuses(path, info_); }

    MailPeers* peers = nullptr;
    QString folder;
    Service service;
    Config config;
    std::shared_ptr<hub::UnsavedStatusLedger> ledger;
    hub::RequestSaver save;
    std::unique_ptr<Sender> sender;
    QStringList logged;

private:
    const char* area_;
    const char* info_;
};

}  // namespace tamsel::test
