// A dialog opened from the settings pages: OnInitDialog loads its controls once, by itself when
// the dialog is first shown (callers and tests may run it before); F1 opens the dialog's help
// article when it has one.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/shared/EditorUi.h"

#include <QDialog>
#include <QKeyEvent>

#include <functional>
#include <initializer_list>

namespace tamsel::editor {

// The OK and Cancel buttons of a dialog: OK runs onOk (which closes the dialog when it accepts
// the values), Cancel rejects the dialog.
QDialogButtonBox* OkCancelButtons(QDialog* dialog, std::function<void()> onOk);
// The row of buttons below a dialog's body: left from the left, then room, then end.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> left, QWidget* end);

class PageDialog : public QDialog {
public:
    using QDialog::QDialog;

    // Overrides call this first.
    virtual void OnInitDialog() { initialised_ = true; }
    bool isInitialised() const { return initialised_; }

    // The help article path ("/article/63-sharing-settings"); empty for a dialog without help.
    virtual QString helpArticle() const { return {}; }
    void OnHelp() {
        if (!helpArticle().isEmpty()) openHelpPage(editorHelpUrl(helpArticle()));
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F1 && !helpArticle().isEmpty()) {
            OnHelp();
            e->accept();
            return;
        }
        QDialog::keyPressEvent(e);
    }
    void showEvent(QShowEvent* e) override {
        if (!initialised_) OnInitDialog();
        QDialog::showEvent(e);
    }

private:
    bool initialised_ = false;
};

}  // namespace tamsel::editor
