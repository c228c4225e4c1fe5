// Fuzz target: event_info.xml reader, its writer, and the path helpers on what was read.
#include "editor/model/EventInfo.h"
#include "tests/model/fuzz/FuzzCommon.h"

// Reads the document into an event whose folder is Event under /events/. It then checks what any
// accepted input must give: a profile id from 1 to 30, a portrait or landscape for each profile, a
// full portrait path inside the event folder, and at least one prize.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tamsel;
    using namespace tamsel::editor;
    pugi::xml_document doc;
    if (!fuzz::parseInput(data, size, doc)) return 0;
    CEventInfo e;
    e.folderName = QStringLiteral("Event");
    try {
        e.ReadDocument(doc.document_element(), QStringLiteral("/events/"), QStringLiteral("event_info.xml"));
    } catch (const QString&) {
        return 0;
    }
    for (const CProfile& p : e.profiles) {
        if (p.id < 1 || p.id > 30 || (p.portrait.isEmpty() && p.landscape.isEmpty())) std::abort();
        const QString full = e.GetFullPath(p.portrait);
        // Inside the event's folder (a path "." names the folder itself).
        if (!full.isEmpty() && full != QStringLiteral("/events/Event") &&
            !full.startsWith(QStringLiteral("/events/Event/")))
            std::abort();
        (void)CEventInfo::GetManifestPath(p.landscape);
    }
    // An empty prize list after reading aborts, so the reader must always supply at least one
    // prize.
    if (e.prizes.isEmpty()) std::abort();
    pugi::xml_document out;
    e.WriteXml(out.append_child("event_info"), true);
    fuzz::requireWellFormed(out, "event_info");
    // The copy is switched to the old beta style with no folder name, so that
    // MakeProfilePathsRelative and GetEventInfoPath run on that case; their results are not
    // checked.
    CEventInfo beta(e);
    beta.isOldBetaStyle = true;
    beta.folderName.clear();
    beta.MakeProfilePathsRelative();
    (void)beta.GetEventInfoPath();
    return 0;
}
