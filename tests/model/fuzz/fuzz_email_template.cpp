// Fuzz target: email_template.xml reader, then new settings built from the template.
#include "editor/model/EmailTemplate.h"
#include "editor/model/PhotoboothSettings.h"
#include "tests/model/fuzz/FuzzCommon.h"

// Installs the loaded template in the global theEmailTemplate only while a CPhotoboothSettings is
// built, then resets it so the next input starts from a default template. Whatever the template
// held, the new settings must have exactly 10 simple email insertions and write a document that
// parses again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tamsel;
    using namespace tamsel::editor;
    pugi::xml_document doc;
    if (!fuzz::parseInput(data, size, doc)) return 0;
    CEmailTemplateSettings t;
    try {
        LoadEmailTemplate(doc.document_element(), t);
    } catch (const QString&) {
        return 0;
    }
    theEmailTemplate = t;
    CPhotoboothSettings s;
    theEmailTemplate = CEmailTemplateSettings();
    if (s.simple_email_insertions.size() != 10) std::abort();
    pugi::xml_document out;
    s.SaveXml(out, SettingsXmlSharing);
    fuzz::requireWellFormed(out, "email_template");
    return 0;
}
