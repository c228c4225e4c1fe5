// The local relay without a window: what a sender gets back for each message, what reaches the
// handler, and the socket's place and mode.
#include "cam/service/RelayServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <future>

using namespace tamsel::cam;

namespace {

// Drives a RelayServer listening on a local socket inside a fresh temporary folder, with a handler
// that records each command and answers with the refusal text a case sets. Commands arrive in two
// ways: through sendRelayCommand on a worker thread while this thread's event loop serves the
// server, or as raw relayMessage bytes written straight to the socket. The cases cover forwarded
// and refused commands, empty, overlong and foreign messages, the socket's mode, replacing a
// leftover file, and a sender with no server.
class RelayServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("relay");
    }

    // Sends text as `TamselCam --touch` does; the server answers on this thread's event loop.
    RelayResult send(const QString& text) {
        // sendRelayCommand blocks until answered, so it runs on another thread; waitUntil keeps
        // this thread's event loop turning so the server can accept and reply, and wait_for with
        // zero seconds only polls the future.
        auto sent = std::async(std::launch::async, [&] { return sendRelayCommand(path, text); });
        EXPECT_TRUE(tamsel::test::waitUntil(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return sent.get();
    }

    // Writes raw bytes and returns the answer line.
    QByteArray deliver(const QByteArray& message) {
        QLocalSocket s;
        s.connectToServer(path);
        EXPECT_TRUE(s.waitForConnected(2000));
        s.write(message);
        QByteArray answer;
        // Reads until a full answer line arrives or the server drops the connection; on a timeout
        // the partial answer is returned and the comparison fails.
        tamsel::test::waitUntil(
            [&] {
                answer += s.readAll();
                return answer.contains('\n') || s.state() == QLocalSocket::UnconnectedState;
            },
            5000);
        return answer;
    }

    QTemporaryDir dir;
    QString path;
    QStringList handled;
    QString refusal;  // what the handler answers
    // Each command that reaches the handler is recorded; an empty refusal means the command was
    // taken.
    RelayServer::Handler handler = [this](const QString& command) {
        handled << command;
        return refusal;
    };
};

TEST_F(RelayServerTest, SendersLearnWhetherTheCommandWasForwarded) {
    RelayServer server(handler);
    ASSERT_TRUE(server.listen(path));
    struct Case {
        const char* name;
        QString text;
        QString refusal;  // the handler's
        bool forwarded;
        QString reason;
        QStringList handled;
    };
    const QString longest(2047, 'a');  // 4094 bytes
    const Case cases[] = {
        {"taken", "paymentCancelled", "", true, "", {"paymentCancelled"}},
        {"the longest command", longest, "", true, "", {longest}},
        {"the handler refuses",
         "paymentCancelled",
         "no iPad is connected",
         false,
         "The command was not forwarded: no iPad is connected",
         {"paymentCancelled"}},
        {"empty: never sent", "", "", false, "The command was not forwarded: the command is empty", {}},
        {"too long: never sent",
         QString(2048, 'a'),
         "",
         false,
         "The command was not forwarded: the command is too long (at most 2047 characters)",
         {}},
    };
    // handled and refusal are fixture members the handler reads, so each case resets them before
    // sending.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handled.clear();
        refusal = c.refusal;
        const RelayResult r = send(c.text);
        EXPECT_EQ(r.forwarded, c.forwarded);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(handled, c.handled);
    }
}

TEST_F(RelayServerTest, MessagesOtherProgramsMaySend) {
    RelayServer server(handler);
    ASSERT_TRUE(server.listen(path));
    struct Case {
        const char* name;
        QByteArray message;
        QByteArray answer;
        QStringList handled;
    };
    // A raw sender gets the server's bare answer line, ended by a newline, which is shorter than
    // the reason sendRelayCommand reports for the same problem; the last case shows the text is
    // cut at its first zero character.
    const Case cases[] = {
        {"empty text", relayMessage(COPYDATA_TOUCH_COMMAND, ""), "the command is empty\n", {}},
        {"another identifier", relayMessage(302, "other"), "not a touchscreen command\n", {}},
        {"4096 bytes",
         relayMessage(COPYDATA_TOUCH_COMMAND, QString(2048, 'a')),
         "the command is too long (at most 2047 characters)\n",
         {}},
        {"up to the first 0",
         relayMessage(COPYDATA_TOUCH_COMMAND, QString("abc") + QChar(0) + "def"),
         "forwarded\n",
         {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handled.clear();
        EXPECT_EQ(deliver(c.message), c.answer);
        EXPECT_EQ(handled, c.handled);
    }
}

TEST_F(RelayServerTest, OnlyTheUserMayOpenTheSocketAndAStaleOneIsReplaced) {
    // A plain file written at the socket path, as a crash could leave, must be replaced by listen
    // rather than make it fail.
    ASSERT_TRUE(tamsel::test::writeFile(path, "left by a crash"));
    RelayServer server(handler);
    QString error;
    ASSERT_TRUE(server.listen(path, &error)) << error.toStdString();
    EXPECT_EQ(server.path(), path);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Only the permission bits are compared: 0600 gives read and write to the owner and nothing to
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(send("paymentCancelled").forwarded);
}

TEST_F(RelayServerTest, NoTamselCamRunning) {
    // No server listens at the path, so the sender fails with its own reason and no handler is
    // involved.
    const RelayResult r = sendRelayCommand(path, "paymentCancelled", 500);
    EXPECT_FALSE(r.forwarded);
    EXPECT_EQ(r.reason, "TamselCam is not running");
}

}  // namespace
