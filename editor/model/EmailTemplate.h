// The HTML e-mail template shipped beside the editor (email_template.xml): the standard
// simple e-mail message and the HTML fragments of its {{placeholders}}.
#pragma once

#include "editor/model/XmlHelpers.h"

#include <QString>
#include <pugixml.hpp>

namespace tamsel::editor {

class CEmailTemplateSettings {
public:
    CEmailTemplateSettings() = default;
    CEmailTemplateSettings(const CEmailTemplateSettings&) = default;
    CEmailTemplateSettings& operator=(const CEmailTemplateSettings&) = default;
    virtual ~CEmailTemplateSettings() = default;

    CStringMap insertions;  // placeholder -> HTML fragment
    QString msgHTML;        // empty until a template is loaded
};

// The program's one template; every new CPhotoboothSettings takes its simple e-mail defaults
// from it. Filled once at start on the UI thread, only read afterwards.
extern CEmailTemplateSettings theEmailTemplate;

// Fills target (default theEmailTemplate) from a parsed email_template.xml. Throws
// "XML file is not email_template file" (QString) on a wrong root or a missing
// `email_template`, changing nothing.
void LoadEmailTemplate(const pugi::xml_node& root, CEmailTemplateSettings& target = theEmailTemplate);

// Loads the file at path into target. Throws (QString) "email template file not found:\n" +
// path, "email_template file is not a valid XML file:\n" + path, or the text above.
void LoadEmailTemplateFile(const QString& path, CEmailTemplateSettings& target = theEmailTemplate);

}  // namespace tamsel::editor
