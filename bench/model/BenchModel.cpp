// Figures of the event model's files: one full settings.xml loaded and saved (goal: under
// 2 ms for the pair), and an events.xml of 1,000 events read with every event_info.xml.
#include "editor/model/EventInfo.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/model/ProgramVersion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Settings with every list filled as a busy profile would have them.
CPhotoboothSettings fullSettings() {
    // Six photo slots at x 300 to 1300, six print captions, six GIF captions also used as
    // slideshow captions, and six video clips. Also one QR code, 40 touch actions, four animation
    // layers of four instructions each, and one Bluetooth command per state name.
    CPhotoboothSettings s;
    for (int i = 0; i < 6; ++i) {
        CPhoto p;
        p.number = i;
        p.x = 300 + i * 200;
        s.print_layout.append(p);
        CCaption c;
        c.text = QStringLiteral("Caption %1").arg(i);
        s.print_captions.append(c);
        CGifCaption g;
        g.text = QStringLiteral("GIF %1").arg(i);
        s.gifCaptions.append(g);
        // The same caption goes into both the GIF list and the slideshow list.
        s.slideshowCaptions.append(g);
        CVideoEditListItem clip;
        clip.startTime = i;
        s.videoEditList.append(clip);
    }
    CQRCode q;
    q.w = q.h = 200;
    q.text = QStringLiteral("https://example.invalid/gallery/{id}");
    s.print_QR_codes.append(q);
    for (int i = 0; i < 40; ++i)
        s.touch_screen_settings.append(CTouchscreenAction(CGRect(i, i, 10, 10), QStringLiteral("action%1").arg(i)));
    for (int l = 0; l < 4; ++l) {
        CAnimationLayer layer;
        // Layers refer to photos 1 to 4.
        layer.photo = l + 1;
        for (int a = 0; a < 4; ++a) {
            CAnimationInstruction ai;
            ai.startTime = a;
            ai.opacity = true;
            layer.animations.append(ai);
        }
        s.slideshowCustomLayout.layers.append(layer);
    }
    // Each state name maps to "cmd_" followed by the name.
    for (const QString& state : DidavStateNames) s.bluetooth_commands.insert(state, QStringLiteral("cmd_") + state);
    return s;
}

// Owns a temporary directory that is removed when the Folder is destroyed. path joins a file name
// to it with '/'.
struct Folder {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
};

// A full settings.xml, saved in a folder of its own.
struct SettingsFile {
    Folder folder;
    // Members initialize in declaration order, so `folder` exists before this path is built, and
    // the constructor body can then save the file there.
    const QString path = folder.path(QStringLiteral("settings.xml"));
    SettingsFile() { fullSettings().SaveFile(path); }
};

// The XML bytes are built once before the loop. Each iteration then parses, loads, saves and
// serializes in memory, so no disk I/O is timed. The file_bytes counter reports the document's
// size.
void BM_SettingsLoadSaveInMemory(benchmark::State& state) {
    CPhotoboothSettings src = fullSettings();
    pugi::xml_document doc;
    src.SaveXml(doc, SettingsXmlFull);
    const QByteArray bytes = XmlDocumentBytes(doc);
    for (auto _ : state) {
        pugi::xml_document in;
        ParseXmlDocument(bytes, in);
        CPhotoboothSettings s;
        s.LoadXml(in.document_element());
        pugi::xml_document out;
        s.SaveXml(out, SettingsXmlFull);
        QByteArray written = XmlDocumentBytes(out);
        benchmark::DoNotOptimize(written);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SettingsLoadSaveInMemory)->Unit(benchmark::kMicrosecond);

void BM_SettingsLoadSaveFile(benchmark::State& state) {
    // The file is written once. Each iteration loads it and then overwrites the same path, so
    // every later load reads what the previous save wrote.
    const SettingsFile file;
    for (auto _ : state) {
        CPhotoboothSettings s;
        s.LoadFile(file.path);
        // SkipWithError reports the failure, and the timing loop stops at its next check.
        if (!s.SaveFile(file.path)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SettingsLoadSaveFile)->Unit(benchmark::kMicrosecond);

// The two halves of the file round trip: the save includes the temporary file, its flush to
// disk and the rename.
void BM_SettingsLoadFileOnly(benchmark::State& state) {
    const SettingsFile file;
    for (auto _ : state) {
        CPhotoboothSettings s;
        s.LoadFile(file.path);
        // Keeps the loaded object in use so the load is not optimized away.
        benchmark::DoNotOptimize(s.numberOfPhotos);
    }
}
BENCHMARK(BM_SettingsLoadFileOnly)->Unit(benchmark::kMicrosecond);

void BM_SettingsSaveFileOnly(benchmark::State& state) {
    // The first save creates the file, and every later save replaces it.
    Folder f;
    const QString path = f.path(QStringLiteral("settings.xml"));
    CPhotoboothSettings s = fullSettings();
    for (auto _ : state) {
        if (!s.SaveFile(path)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SettingsSaveFileOnly)->Unit(benchmark::kMicrosecond);

// Times only constructing default settings, as a base for the load timings.
void BM_SettingsConstruct(benchmark::State& state) {
    for (auto _ : state) {
        CPhotoboothSettings s;
        benchmark::DoNotOptimize(s.numberOfPhotos);
    }
}
BENCHMARK(BM_SettingsConstruct)->Unit(benchmark::kMicrosecond);

// Two objects read from the same file share no data, so every member is really compared.
void BM_SettingsCompareIndependent(benchmark::State& state) {
    CPhotoboothSettings src = fullSettings();
    pugi::xml_document doc;
    src.SaveXml(doc, SettingsXmlFull);
    // The document is built and both objects are loaded before the loop, so only IsEqual is timed.
    CPhotoboothSettings a, b;
    a.LoadXml(doc.document_element());
    b.LoadXml(doc.document_element());
    for (auto _ : state) benchmark::DoNotOptimize(a.IsEqual(b));
}
BENCHMARK(BM_SettingsCompareIndependent)->Unit(benchmark::kMicrosecond);

// An events root with n events, each with a full event_info.xml (4 profiles, 3 prizes).
void makeEvents(const QString& root, int n) {
    // Writes each event's folder and event_info through SaveFile, then writes one events.xml
    // listing all n events.
    QList<CEventInfo> events;
    for (int i = 0; i < n; ++i) {
        CEventInfo e;
        // The root is stored with a trailing '/'.
        e.eventsRoot = root + QLatin1Char('/');
        // Folder names are zero-padded to four digits: event0000 to event0999 for n = 1000.
        e.folderName = QStringLiteral("event%1").arg(i, 4, 10, QLatin1Char('0'));
        e.title = QStringLiteral("Event %1").arg(i);
        e.description = QStringLiteral("Description of event %1").arg(i);
        for (int p = 1; p <= 4; ++p) {
            CProfile prof;
            prof.id = p;
            prof.portrait = QStringLiteral("profile%1/portrait/settings.xml").arg(p);
            prof.landscape = QStringLiteral("profile%1/landscape/settings.xml").arg(p);
            e.profiles.append(prof);
        }
        // Three default-constructed prizes per event.
        e.prizes = {CPrize(), CPrize(), CPrize()};
        QDir().mkpath(root + QLatin1Char('/') + e.folderName);
        e.SaveFile();
        events.append(e);
    }
    SaveEventsXml(root + QStringLiteral("/events.xml"), events);
}

void BM_EventsXmlWithEventInfo(benchmark::State& state) {
    Folder f;
    const int n = static_cast<int>(state.range(0));
    // The events are written once, outside the timed loop.
    makeEvents(f.dir.path(), n);
    const QString eventsPath = f.path(QStringLiteral("events.xml"));
    for (auto _ : state) {
        pugi::xml_document doc;
        LoadXmlDocument(eventsPath, doc);
        const QString root = EventsRootOf(eventsPath);
        QList<CEventInfo> list = ParseEventsXmlEntries(doc.document_element(), root);
        // Each entry loads its own event_info from the root, so one iteration reads 1 + n files.
        // For n = 1000 that is 1001 files.
        for (CEventInfo& e : list) e.LoadFile(root);
        // A short list means some entries were not read from events.xml, and the run is marked
        // failed.
        if (list.size() != n) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(list);
    }
    state.counters["events"] = n;
}
BENCHMARK(BM_EventsXmlWithEventInfo)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_EventsXmlSave(benchmark::State& state) {
    Folder f;
    const int n = static_cast<int>(state.range(0));
    makeEvents(f.dir.path(), n);
    const QString eventsPath = f.path(QStringLiteral("events.xml"));
    pugi::xml_document doc;
    LoadXmlDocument(eventsPath, doc);
    // The list is parsed once. The loop times only rewriting events.xml at the same path.
    QList<CEventInfo> list = ParseEventsXmlEntries(doc.document_element(), EventsRootOf(eventsPath));
    for (auto _ : state) {
        if (!SaveEventsXml(eventsPath, list)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_EventsXmlSave)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before any benchmark runs.
    programVersion = QStringLiteral("3.7");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
