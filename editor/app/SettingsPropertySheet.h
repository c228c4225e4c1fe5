// CMyPropertySheet: the tabbed sheet that carries the "Photo Didav Settings" pages of a profile
// (and the setup wizard's pages), with its own help address for F1 and the Help button.
//
// The settings pages live in a library below this one (editor/pages) and are listed in its page
// registry (SettingsPage.h); the sheet shows the registered pages on one working copy.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/pages/SettingsPage.h"
#include "editor/shared/EditorUi.h"

#include <QDialog>
#include <QString>

namespace tamsel::editor {

class CPhotoboothSettings;

inline const char* const kEditingEventsArticle = "/article/176-editing-events";
inline const char* const kPrizeModeArticle = "/article/307-prize-mode";

// ---- the sheet -------------------------------------------------------------------------

class CMyPropertySheet : public QDialog {
    Q_OBJECT
public:
    CMyPropertySheet(const QString& caption, QWidget* parent, const QString& helpAddress);

    const QString& helpAddress() const { return helpAddress_; }
    QTabWidget* tabs() const { return tabs_; }

    // Adds a page (the sheet owns it).
    void AddPage(QWidget* page, const QString& title);
    int pageCount() const;

    // Adds the registered settings pages on settings, in their order; with none registered a
    // placeholder page says so.
    void AddRegisteredSettingsPages(CPhotoboothSettings* settings);

    // OK: the shown page stores its controls; a refused value keeps the sheet open on it.
    void OnOK();
    // Help and F1: the shown page's help article, or the sheet's own address when the page has
    // none.
    void OnHelp();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // A tab change: the page left stores its controls first; a refusal brings it back.
    void OnTabChanged(int index);

    QString helpAddress_;
    QTabWidget* tabs_;
    QDialogButtonBox* buttons_;
    int shownPage_ = -1;
    bool switchingBack_ = false;
};

}  // namespace tamsel::editor
