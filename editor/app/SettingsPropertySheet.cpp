#include "editor/app/SettingsPropertySheet.h"

#include "editor/shared/EditorUi.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tamsel {

QString editorHelpUrl(const QString& articlePath) {
    return QStringLiteral("https://help.tamselsystems.com") + articlePath;
}

void openHelpPage(const QString& url) { OpenUrl(url); }

CMyPropertySheet::CMyPropertySheet(const QString& caption, QWidget* parent, const QString& helpAddress)
    : QDialog(parent), helpAddress_(helpAddress) {
    setWindowTitle(caption);
    tabs_ = new QTabWidget(this);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &CMyPropertySheet::OnOK);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons_, &QDialogButtonBox::helpRequested, this, &CMyPropertySheet::OnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons_);
}

void CMyPropertySheet::AddPage(QWidget* page, const QString& title) { tabs_->addTab(page, title); }

int CMyPropertySheet::pageCount() const { return tabs_->count(); }

void CMyPropertySheet::AddRegisteredSettingsPages(CPhotoboothSettings* settings) {
    for (const SettingsPageEntry& entry : settingsPageRegistry()) {
        if (!entry.create) continue;
        if (SettingsPage* page = entry.create(settings, tabs_)) AddPage(page, entry.title);
    }
    if (tabs_->count() == 0) {
        auto* placeholder = new QLabel(QStringLiteral("No settings pages are available."), tabs_);
        placeholder->setAlignment(Qt::AlignCenter);
        AddPage(placeholder, QStringLiteral("General"));
    }
}

void CMyPropertySheet::OnOK() {
    for (int i = 0; i < tabs_->count(); ++i) {
        if (auto* page = dynamic_cast<SettingsPage*>(tabs_->widget(i))) {
            if (!page->apply()) {
                tabs_->setCurrentIndex(i);
                return;
            }
        }
    }
    accept();
}

void CMyPropertySheet::OnHelp() { openHelpPage(helpAddress_); }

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
    if (e->key() == Qt::Key_F1) {
        OnHelp();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace tamsel
