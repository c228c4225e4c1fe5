// The three programs under a real X server with a reparenting window manager, as an operator
// runs them: each is started three times in a home of its own, with each window flag it
// restores, and closed by SIGTERM as soon as the window manager has mapped its window. Every
// start must put the window where the last close left it: TamselHub's at the rectangle it
// stores (stay on top on and off), TamselEditor's and TamselCam's, which store none, at the
// same place each time; a window that stays on top says so to the window manager.
#include "platform/RegStore.h"
#include "tests/programs/ProgramHome.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

// One X request's reply, freed with the reply.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T>
Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}

// Xvfb on a display it picks itself (no TCP) and openbox on it; the test's connection to it.
class XDisplay {
public:
    ~XDisplay() {
        if (c_) xcb_disconnect(c_);
        for (QProcess* p : {&wm_, &server_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (p->waitForFinished(10000)) continue;
            p->kill();
            p->waitForFinished(10000);
        }
    }

    // Empty when the server and the window manager run; else what went wrong.
    QString start(const QString& home) {
        // Xvfb writes the number of the display it took, and a line end, to -displayfd.
        server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        if (!server_.waitForStarted()) return "Xvfb does not start: " + server_.errorString();
        QByteArray number;
        while (!number.endsWith('\n')) {
            if (!server_.waitForReadyRead(30000)) return "Xvfb names no display: " + server_.readAllStandardError();
            number += server_.readAllStandardOutput();
        }
        display_ = ":" + QString::fromLatin1(number.trimmed());
        c_ = xcb_connect(display_.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(c_)) return "no connection to " + display_;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        // Woken by the root's property changes (the window manager's check window, its list of
        // managed windows) and by windows mapped on it (a program's frame).
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &events);
        xcb_flush(c_);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        wm_.setProcessEnvironment(env);
        wm_.start("openbox", {"--sm-disable"});
        if (!wm_.waitForStarted()) return "openbox does not start: " + wm_.errorString();
        // A window manager holds the WM_S0 selection and names its check window on the root
        // (which names itself again).
        const bool managed = waitFor(
            [&] {
                const xcb_window_t check = window(root_, "_NET_SUPPORTING_WM_CHECK");
                return wmSelectionOwner() != XCB_NONE && check != XCB_NONE &&
                       window(check, "_NET_SUPPORTING_WM_CHECK") == check;
            },
            30000);
        if (!managed) return "no window manager on " + display_ + ": " + wm_.readAllStandardError();
        return {};
    }

    const QString& display() const { return display_; }

    // Runs the test's event loop until done() holds or timeoutMs passes; returns done(). done()
    // is asked again after each event of the X server, and at least every 100 ms (for what the
    // test's own loop learns, such as a program that ended).
    template <typename Done>
    bool waitFor(Done done, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            const qint64 left = timeoutMs - t.elapsed();
            if (left <= 0) return done();
            bool event = false;
            while (xcb_generic_event_t* e = xcb_poll_for_queued_event(c_)) {
                std::free(e);
                event = true;
            }
            if (!event) {
                pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
                ::poll(&fd, 1, int(std::min<qint64>(left, 100)));
                while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
            }
            QCoreApplication::processEvents();
        }
        return true;
    }

    // What the window manager shows of one program's window.
    struct Shown {
        QRect client;             // the program's own window, in root coordinates
        int frameTop = 0;         // the frame's height above it (the title bar)
        bool framed = false;      // the window manager reparented it into a frame
        bool staysOnTop = false;  // _NET_WM_STATE_ABOVE
    };

    // The window of process pid once the window manager manages it and it is viewable.
    std::optional<Shown> shownWindowOf(qint64 pid) {
        for (const xcb_window_t w : items(root_, "_NET_CLIENT_LIST")) {
            if (items(w, "_NET_WM_PID") != QList<quint32>{quint32(pid)}) continue;
            const auto attributes =
                reply(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            const auto geometry = reply(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
            const auto at =
                reply(xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr));
            const auto tree = reply(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
            if (!geometry || !at || !tree) continue;
            Shown s;
            s.client = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
            s.framed = tree->parent != root_;
            s.frameTop = int(items(w, "_NET_FRAME_EXTENTS").value(2));  // left, right, top, bottom
            s.staysOnTop = items(w, "_NET_WM_STATE").contains(atom("_NET_WM_STATE_ABOVE"));
            return s;
        }
        return std::nullopt;
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_atom_t& a = atoms_[name];
        if (a == XCB_NONE) {
            const auto r =
                reply(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr));
            if (r) a = r->atom;
        }
        return a;
    }
    xcb_window_t wmSelectionOwner() {
        const auto r = reply(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom("WM_S0")), nullptr));
        return r ? r->owner : XCB_NONE;
    }
    // A property of 32-bit items (windows, atoms, cardinals).
    QList<quint32> items(xcb_window_t w, const char* property) {
        QList<quint32> out;
        const auto r = reply(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
        if (!r || r->format != 32) return out;
        const auto* v = static_cast<const quint32*>(xcb_get_property_value(r.get()));
        for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i) out << v[i];
        return out;
    }
    xcb_window_t window(xcb_window_t w, const char* property) { return items(w, property).value(0, XCB_NONE); }

    QProcess server_;
    QProcess wm_;
    QString display_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    std::map<std::string, xcb_atom_t> atoms_;
};

struct Case {
    const char* name;
    const char* path;
    QStringList arguments;
    bool hub;            // TamselHub, which stores its window's rectangle
    bool stayOnTop;      // the hub's stored flag
    bool reachesCamera;  // TamselCam
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ProgramWindowPlaceTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        wmHome_ = new QTemporaryDir;
        x_ = new XDisplay;
        startError_ = x_->start(wmHome_->path());
    }
    static void TearDownTestSuite() {
        delete x_;
        delete wmHome_;
    }
    void SetUp() override { ASSERT_TRUE(startError_.isEmpty()) << startError_.toStdString(); }

    static inline XDisplay* x_ = nullptr;
    static inline QTemporaryDir* wmHome_ = nullptr;
    static inline QString startError_;
};

// The hub's settings: its own ports, the flag, and a rectangle away from where the window
// manager would put a new window.
const QRect kHubPlace(150, 170, 700, 560);

QRect storedHubPlace(const QString& file) {
    tamsel::RegValueMap v;
    if (!tamsel::parseRegFile(tamsel::test::readFile(file), v)) return {};
    const auto n = [&](const char* name) { return int(v[QString::fromLatin1(name)].number); };
    return QRect(QPoint(n("WindowLeft"), n("WindowTop")),
                 QSize(n("WindowRight") - n("WindowLeft"), n("WindowBottom") - n("WindowTop")));
}

TEST_P(ProgramWindowPlaceTest, ComesBackWhereItWas) {
    const Case& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = tamsel::test::programEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x_->display());
    // The windows paint without OpenGL, and Qt finds no session bus at once (none runs here;
    // without an address libdbus would try to start one for the display).
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("run/no-bus"));
    // Leak reports need whole allocation stacks only where a camera library is loaded.
    if (c.reachesCamera) env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":fast_unwind_on_malloc=0");

    const QString hubSettings = home.filePath(".config/TamselSystems/TamselHub/100.reg");
    if (c.hub) {
        tamsel::RegValueMap v;
        const auto dword = [](int n) { return tamsel::RegValue::fromDword(std::uint32_t(n)); };
        v["stayOnTop"] = dword(c.stayOnTop);
        v["txPort"] = dword(tamsel::test::reservedPort());
        v["rxPort"] = dword(tamsel::test::reservedPort());
        v["syncPort"] = dword(tamsel::test::reservedPort());
        v["WindowLeft"] = dword(kHubPlace.left());
        v["WindowTop"] = dword(kHubPlace.top());
        v["WindowRight"] = dword(kHubPlace.left() + kHubPlace.width());
        v["WindowBottom"] = dword(kHubPlace.top() + kHubPlace.height());
        ASSERT_TRUE(tamsel::test::writeFile(hubSettings, tamsel::formatRegFile("TamselHub\\100", v)));
    }

    std::optional<QRect> firstPlace;
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(c.path, c.arguments);
        ASSERT_TRUE(p.waitForStarted());
        std::optional<XDisplay::Shown> shown;
        x_->waitFor(
            [&] {
                if (p.state() == QProcess::NotRunning) return true;
                shown = x_->shownWindowOf(p.processId());
                return shown.has_value();
            },
            60000);
        if (!shown) {
            p.kill();
            p.waitForFinished();
        }
        ASSERT_TRUE(shown) << "no window mapped; " << p.readAllStandardError().toStdString();
        // Only a frame with a title bar turns a misread place into a visible move.
        ASSERT_TRUE(shown->framed && shown->frameTop > 0) << "the window manager left the window without a frame";
        EXPECT_EQ(shown->staysOnTop, c.stayOnTop);
        if (c.hub) {
            EXPECT_EQ(shown->client, kHubPlace);
        } else if (firstPlace) {
            EXPECT_EQ(shown->client, *firstPlace);
        }
        if (!firstPlace) firstPlace = shown->client;

        ASSERT_EQ(::kill(pid_t(p.processId()), SIGTERM), 0);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray errors = p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << errors.toStdString();
        if (c.hub) {
            EXPECT_EQ(storedHubPlace(hubSettings), kHubPlace);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramWindowPlaceTest,
    ::testing::Values(Case{"TamselHub_stayOnTop", TAMSEL_HUB_PROGRAM, {}, true, true, false},
                      Case{"TamselHub_notOnTop", TAMSEL_HUB_PROGRAM, {}, true, false, false},
                      Case{"TamselEditor", TAMSEL_EDITOR_PROGRAM, {}, false, false, false},
                      Case{"TamselCam", TAMSEL_CAM_PROGRAM, {"--simulate-camera"}, false, false, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
