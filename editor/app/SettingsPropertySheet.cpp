/*
 * A tabbed dialog whose settings pages store their controls (deactivate) when left and load them
 * (activate) when shown. shownPage_ stays -1 until the first showEvent, which activates the
 * current page. After that, each tab change asks the page being left to deactivate; on refusal the
 * sheet switches back, with switchingBack_ set so the nested currentChanged is ignored. OK
 * requires the shown page to deactivate before accepting, and Help prefers the shown page's own
 * help address.
 */
#include "editor/app/SettingsPropertySheet.h"

#include "editor/shared/EditorUi.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tamsel::editor {

CMyPropertySheet::CMyPropertySheet(const QString& caption, QWidget* parent, const QString& helpAddress)
    : QDialog(parent), helpAddress_(helpAddress) {
    setWindowTitle(caption);
    tabs_ = new QTabWidget(this);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &CMyPropertySheet::OnOK);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons_, &QDialogButtonBox::helpRequested, this, &CMyPropertySheet::OnHelp);
    connect(tabs_, &QTabWidget::currentChanged, this, &CMyPropertySheet::OnTabChanged);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons_);
}

void CMyPropertySheet::AddPage(QWidget* page, const QString& title) { tabs_->addTab(page, title); }

int CMyPropertySheet::pageCount() const { return tabs_->count(); }

void CMyPropertySheet::AddRegisteredSettingsPages(CPhotoboothSettings* settings) {
    for (const SettingsPageEntry& entry : settingsPageRegistry()) {
        // Entries without a create function are skipped, and a create that returns null adds no
        // tab.
        if (!entry.create) continue;
        if (SettingsPage* page = entry.create(settings, tabs_)) AddPage(page, entry.title);
    }
    if (tabs_->count() == 0) {
        auto* placeholder = new QLabel(QStringLiteral("No settings pages are available."), tabs_);
        placeholder->setAlignment(Qt::AlignCenter);
        AddPage(placeholder, QStringLiteral("General"));
    }
}

void CMyPropertySheet::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show activates a page; later shows leave the current page alone.
    if (shownPage_ >= 0) return;
    shownPage_ = tabs_->currentIndex();
    if (auto* page = dynamic_cast<SettingsPage*>(tabs_->currentWidget())) page->activate();
}

void CMyPropertySheet::OnTabChanged(int index) {
    // Tabs added before the sheet is first shown do not count as shown.
    if (switchingBack_ || shownPage_ < 0) return;
    auto* left = dynamic_cast<SettingsPage*>(tabs_->widget(shownPage_));
    if (left && !left->deactivate()) {
        switchingBack_ = true;
        // setCurrentIndex emits currentChanged again; the flag makes that nested call return at
        // once, so the refused page is not asked again.
        tabs_->setCurrentIndex(shownPage_);
        switchingBack_ = false;
        // Focus goes to the control the page names as refused, when it names one.
        if (QWidget* refused = left->refusedControl()) refused->setFocus();
        return;
    }
    shownPage_ = index;
    // Only pages that are SettingsPage are activated; other widgets, such as the placeholder
    // label, are just shown.
    if (auto* page = dynamic_cast<SettingsPage*>(tabs_->widget(index))) page->activate();
}

void CMyPropertySheet::OnOK() {
    // Pages left earlier stored their controls then; pages never shown keep what was loaded.
    if (auto* page = dynamic_cast<SettingsPage*>(tabs_->currentWidget())) {
        if (!page->deactivate()) {
            if (QWidget* refused = page->refusedControl()) refused->setFocus();
            return;
        }
    }
    accept();
}

void CMyPropertySheet::OnHelp() {
    if (auto* page = dynamic_cast<SettingsPage*>(tabs_->currentWidget())) {
        const QString url = page->helpUrl();
        if (!url.isEmpty()) {
            openHelpPage(url);
            return;
        }
    }
    openHelpPage(helpAddress_);
}

// Accepting the ShortcutOverride for F1 makes Qt deliver the key as an ordinary key press instead
// of firing a shortcut, so keyPressEvent receives it.
bool CMyPropertySheet::event(QEvent* e) {
    // F1 anywhere in the sheet opens the sheet's own help page and nothing else.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_F1) {
            e->accept();
            return true;
        }
    }
    return QDialog::event(e);
}

void CMyPropertySheet::keyPressEvent(QKeyEvent* e) {
    if (takeHelpKey(e, [this] { OnHelp(); })) return;
    QDialog::keyPressEvent(e);
}

}  // namespace tamsel::editor
