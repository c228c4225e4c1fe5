// CMyPropertySheet: the tabbed sheet that carries the "Photo Didav Settings" pages of a profile
// (and the setup wizard's pages), with its own help address for F1 and the Help button; the
// registry of the settings pages; and the help pages the editor opens.
//
// The registry is header-only on purpose: the settings pages live in a library below this one
// and register themselves here (registerSettingsPage) from their start-up function without
// linking against the editor's window code.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QTabWidget;
class QDialogButtonBox;

namespace tamsel {

class CPhotoboothSettings;

// ---- help pages ------------------------------------------------------------------------

// The address of an article of the editor's online help ("/article/176-editing-events").
QString editorHelpUrl(const QString& articlePath);
inline const char* const kEditingEventsArticle = "/article/176-editing-events";
inline const char* const kPrizeModeArticle = "/article/307-prize-mode";
// Opens an address in the default browser (through the editor's OpenUrl seam).
void openHelpPage(const QString& url);

// ---- settings pages --------------------------------------------------------------------

// One page of the settings sheet. It edits the settings object it was created on; apply()
// writes its fields into that object and returns false (after telling the user) when a field
// is refused, so that the sheet stays open on that page.
class SettingsPage : public QWidget {
public:
    using QWidget::QWidget;
    virtual bool apply() = 0;
};

struct SettingsPageEntry {
    int order = 0;          // pages are shown by ascending order ("General" 10 ... "Gallery/Slideshow" 70)
    QString title;          // tab text
    std::function<SettingsPage*(CPhotoboothSettings* settings, QWidget* parent)> create;
};

inline std::vector<SettingsPageEntry>& settingsPageRegistry() {
    static std::vector<SettingsPageEntry> pages;
    return pages;
}

// Adds (or, for the same title, replaces) a page of the profile settings sheet.
inline void registerSettingsPage(SettingsPageEntry entry) {
    auto& pages = settingsPageRegistry();
    for (auto& p : pages) {
        if (p.title == entry.title) {
            p = std::move(entry);
            return;
        }
    }
    auto it = pages.begin();
    while (it != pages.end() && it->order <= entry.order) ++it;
    pages.insert(it, std::move(entry));
}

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

    // OK: every SettingsPage applies its fields; the first refusal keeps the sheet open there.
    void OnOK();
    void OnHelp();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString helpAddress_;
    QTabWidget* tabs_;
    QDialogButtonBox* buttons_;
};

}  // namespace tamsel
