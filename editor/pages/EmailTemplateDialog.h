// "Email Settings" in simple sharing mode: the e-mail template form. The simple e-mail message
// holds tokens in double braces ("{{logo}}"), and the simple e-mail insertions say what
// replaces each; the form edits the ten standard insertions and the subject on its own copy
// of the settings and previews the e-mail in the web browser. The Share page and the setup
// wizard open it; the caller reads `settings` back after OK.
#pragma once

#include "editor/model/PhotoboothSettings.h"
#include "editor/pages/DataExchange.h"

#include "editor/pages/PageDialog.h"

#include <memory>

class QTemporaryDir;

namespace tamsel::editor {

// The texts of the form, with their start values.
struct EmailTemplateFields {
    QString subject;
    QString logoUrl;
    QString messageText;
    QString facebookUrl;
    QString instagramUrl;
    QString twitterUrl;
    QString websiteUrl;
    QString emailMailto;
    QString footerPrefix;
    QString footerUrl;
    QString footerUrlText;
    QString sampleImage;

    EmailTemplateFields();

    // The ten insertion tokens and the field each stands for, in the order OK writes them.
    struct Token {
        const char* token;
        QString EmailTemplateFields::*field;
    };
    static const Token kTokens[10];

    // The fields of the insertions of settings whose token is one of the ten (exact case; a
    // later insertion of a token wins), and the subject.
    void takeFrom(const CPhotoboothSettings& settings);
    // Sets the subject and the ten insertions of settings (an insertion that is missing is
    // appended).
    void giveTo(CPhotoboothSettings& settings) const;
};

// The preview: the simple e-mail message with the insertions filled in from the fields, the
// standard tokens and "{image}" (the sample image) expanded.
QString BuildEmailPreviewHtml(const CPhotoboothSettings& settings, const EmailTemplateFields& fields);

class CEmailTemplateDialog : public PageDialog, public EmailTemplateFields {
public:
    CEmailTemplateDialog(QWidget* parent, const CPhotoboothSettings& settings);
    ~CEmailTemplateDialog() override;

    CPhotoboothSettings settings;  // the form's own copy

    void OnInitDialog() override;
    // Writes the preview file (in a private folder of its own, replaced by every preview and
    // removed with the form) and opens it in the browser.
    void OnPreview();
    void OnOK();
    QString helpArticle() const override;

    // The preview file (empty before the first preview).
    QString previewPath() const { return previewPath_; }
    const ExchangeTable<EmailTemplateFields>& table() const { return table_; }

private:
    EmailTemplateFields& fields() { return *this; }
    ExchangeTable<EmailTemplateFields> table_;
    std::unique_ptr<QTemporaryDir> previewFolder_;
    QString previewPath_;
};

}  // namespace tamsel::editor
