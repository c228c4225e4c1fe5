// Fuzz target: events.xml entries, written back in their two forms.
#include "editor/model/EventInfo.h"
#include "tests/model/fuzz/FuzzCommon.h"

// A QString thrown by the parser counts as a rejected input. Every non-empty event info path must
// stay under the /events/ root, and the rebuilt list must parse again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tamsel;
    using namespace tamsel::editor;
    pugi::xml_document doc;
    if (!fuzz::parseInput(data, size, doc)) return 0;
    QList<CEventInfo> events;
    try {
        events = ParseEventsXmlEntries(doc.document_element(), QStringLiteral("/events/"));
    } catch (const QString&) {
        return 0;
    }
    for (const CEventInfo& e : events) {
        const QString path = e.GetEventInfoPath();
        if (!path.isEmpty() && !path.startsWith(QStringLiteral("/events/"))) std::abort();
    }
    pugi::xml_document out;
    BuildEventsXml(out, events);
    fuzz::requireWellFormed(out, "events");
    return 0;
}
