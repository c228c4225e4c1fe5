// Fuzz target: settings.xml reader, then every writer mode on what was read.
#include "editor/model/PhotoboothSettings.h"
#include "tests/model/fuzz/FuzzCommon.h"

// A settings file the reader accepted must give a parseable document in each writer mode from 0 to
// 3. Each mode writes from its own copy of the settings, so one write cannot change the input of
// the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tamsel;
    using namespace tamsel::editor;
    pugi::xml_document doc;
    if (!fuzz::parseInput(data, size, doc)) return 0;
    CPhotoboothSettings s;
    try {
        s.LoadXml(doc.document_element());
    } catch (const QString&) {
        return 0;
    }
    for (int mode = 0; mode <= 3; ++mode) {
        CPhotoboothSettings copy(s);
        pugi::xml_document out;
        copy.SaveXml(out, mode);
        fuzz::requireWellFormed(out, "settings");
    }
    // These calls only exercise IsEqual, the animation sort and the descriptions on fuzzed data;
    // their results are thrown away.
    CPhotoboothSettings copy(s);
    (void)copy.IsEqual(s);
    for (CAnimationLayer& l : copy.slideshowCustomLayout.layers) {
        l.SortAnimations();
        for (const CAnimationInstruction& a : l.animations) (void)a.GetDescription();
    }
    return 0;
}
