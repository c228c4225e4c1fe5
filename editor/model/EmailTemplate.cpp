/*
 * Fills a CEmailTemplateSettings from email_template.xml. LoadEmailTemplateFile checks that the
 * file exists and parses it, then hands the document to LoadEmailTemplate, which checks the root
 * and fills the placeholder map and message HTML.
 */
#include "editor/model/EmailTemplate.h"

#include <QFileInfo>

namespace tamsel::editor {

CEmailTemplateSettings theEmailTemplate;

void LoadEmailTemplate(const pugi::xml_node& given, CEmailTemplateSettings& target) {
    const pugi::xml_node root = RootElement(given);
    if (!root || qstrcmp(root.name(), "tamsel_didav") != 0) throw QStringLiteral("XML file is not email_template file");
    pugi::xml_node tmpl = root.child("email_template");
    if (!tmpl) throw QStringLiteral("XML file is not email_template file");

    // The map is emptied only after both structure checks have passed, so a rejected document
    // leaves the target untouched.
    target.insertions.clear();
    if (pugi::xml_node list = tmpl.child("insertions")) {
        for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling()) {
            // Only `text` elements with a non-empty token become entries; comments, other tags and
            // tokenless entries are skipped.
            if (c.type() != pugi::node_element || qstrcmp(c.name(), "text") != 0) continue;
            const QString token = AttrTextOr(c, "token");
            if (token.isEmpty()) continue;
            target.insertions.insert(token, ElementText(c));
        }
    }
    // Without a `msgHTML` element the earlier message is kept.
    if (pugi::xml_node msg = tmpl.child("msgHTML")) target.msgHTML = ElementText(msg);
}

void LoadEmailTemplateFile(const QString& path, CEmailTemplateSettings& target) {
    if (!QFileInfo(path).isFile()) throw QStringLiteral("email template file not found:\n") + path;
    pugi::xml_document doc;
    if (!LoadXmlDocument(path, doc)) throw QStringLiteral("email_template file is not a valid XML file:\n") + path;
    LoadEmailTemplate(doc.document_element(), target);
}

}  // namespace tamsel::editor
