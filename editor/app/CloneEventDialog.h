// Clone and import of an event: the dialog CCloneEventDialog that runs the copy job in a worker
// thread (the rules and the job: editor/appcore/CloneEvent.h).
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/app/CopyWorkerDialog.h"
#include "editor/appcore/CloneEvent.h"
#include "editor/model/EventInfo.h"

#include <QString>

namespace tamsel::editor {

class CCloneEventDialog : public CopyWorkerDialog {
    Q_OBJECT
public:
    enum Mode { Clone = 0, Import = 1 };
    CCloneEventDialog(QWidget* parent, const QList<CEventInfo>* events, int mode);

    int mode;
    QString destinationRoot;  // the events root the copy goes into
    CEventInfo sourceEvent;
    CEventInfo newEvent;  // the new list entry after OK

    // Caption, suggestions and fields (runs when the dialog is first shown; tests call it).
    void OnInitDialog();
    // Checks the fields and starts the copy.
    void OnClone();

    QLineEdit* newNameEdit() const { return newName_; }
    QLineEdit* newDescriptionEdit() const { return newDescription_; }
    QLineEdit* newFolderEdit() const { return newFolder_; }
    QLineEdit* sourceNameEdit() const { return sourceName_; }
    QPushButton* cloneButton() const { return clone_; }

protected:
    void showEvent(QShowEvent* e) override;
    QString abortQuestion() const override;

private:
    const QList<CEventInfo>* events_;
    QLineEdit* sourceName_;
    QLineEdit* sourceDescription_;
    QLineEdit* sourceFolder_;
    QLineEdit* newName_;
    QLineEdit* newDescription_;
    QLineEdit* newFolder_;
    QPushButton* clone_;
    bool initialised_ = false;
};

}  // namespace tamsel::editor
