// One page of a profile's "Photo Didav Settings" sheet, and the list of pages the sheet shows.
//
// Every page edits the sheet's one working copy of the settings through a pointer; it never
// owns or copies it. The sheet drives a page through two calls:
//   activate()    the page is being shown: the first time OnInitDialog() runs, then, on every
//                 showing, OnSetActive() (the controls are loaded from the working copy);
//   deactivate()  the user picks another tab or presses OK: OnKillActive() stores the controls
//                 into the working copy and returns false, after telling the user, when a value
//                 is refused; the sheet then keeps the page. A page never shown answers true and
//                 leaves its part of the working copy exactly as it was loaded.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace tamsel::editor {

class CPhotoboothSettings;

class SettingsPage : public QWidget {
public:
    explicit SettingsPage(CPhotoboothSettings* settings, QWidget* parent = nullptr)
        : QWidget(parent), settings_(settings) {}

    CPhotoboothSettings* settings() const { return settings_; }

    void activate() {
        if (!initialised_) {
            initialised_ = true;
            OnInitDialog();
        }
        OnSetActive();
    }
    bool deactivate() { return initialised_ ? OnKillActive() : true; }
    bool wasShown() const { return initialised_; }

    // The control whose value was refused last (focused again once the sheet is back on the
    // page); nullptr when none.
    QWidget* refusedControl() const { return refused_; }
    void setRefusedControl(QWidget* control) { refused_ = control; }

    // The address of the page's help article; empty when the page has none (the sheet's own
    // help address serves then).
    virtual QString helpUrl() const { return {}; }

protected:
    virtual void OnInitDialog() {}
    virtual void OnSetActive() {}
    virtual bool OnKillActive() { return true; }

private:
    CPhotoboothSettings* settings_;
    bool initialised_ = false;
    QWidget* refused_ = nullptr;
};

struct SettingsPageEntry {
    int order = 0;  // pages are shown by ascending order ("General" 10 ... "Gallery/Slideshow" 70)
    QString title;  // tab text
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

// Registers every settings page the editor has (called once at start-up).
void RegisterSettingsPages();

}  // namespace tamsel::editor
