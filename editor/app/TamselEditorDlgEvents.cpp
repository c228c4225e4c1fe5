// The main window's event commands: edit, import, clone, copy profile, regenerate
// manifests, remove, delete and create, and the list's context menu.
#include "editor/app/TamselEditorDlg.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace tamsel {

void CTamselEditorDlg::OnEditEvent() {}

void CTamselEditorDlg::OnImportEvent() {}

void CTamselEditorDlg::ImportEvent(const QString& eventInfoPath) { Q_UNUSED(eventInfoPath); }

void CTamselEditorDlg::SplitEventInfoPath(const QString& path, QString& folderName, QString& parentFolder) {
    Q_UNUSED(path);
    folderName.clear();
    parentFolder.clear();
}

void CTamselEditorDlg::OnCloneEvent() {}

void CTamselEditorDlg::OnCopyProfile() {}

void CTamselEditorDlg::OnRegenerateManifests() {}

QMenu* CTamselEditorDlg::BuildEventContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    connect(menu->addAction(QStringLiteral("Edit event...")), &QAction::triggered, this, [this] { OnEditEvent(); });
    connect(menu->addAction(QStringLiteral("Clone event...")), &QAction::triggered, this, [this] { OnCloneEvent(); });
    connect(menu->addAction(QStringLiteral("Regenerate manifests...")), &QAction::triggered, this,
            [this] { OnRegenerateManifests(); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Remove event")), &QAction::triggered, this, [this] { OnRemoveEvent(); });
    connect(menu->addAction(QStringLiteral("Delete event")), &QAction::triggered, this, [this] { OnDeleteEvent(); });
    return menu;
}

void CTamselEditorDlg::OnListContextMenu(int row, QPoint globalPos) {
    Q_UNUSED(row);
    Q_UNUSED(globalPos);
    QMenu* menu = BuildEventContextMenu(this);
    menu->exec(QCursor::pos());
    delete menu;
}

void CTamselEditorDlg::OnRemoveEvent() {}

void CTamselEditorDlg::OnDeleteEvent() {}

void CTamselEditorDlg::OnCreateEvent() {}

}  // namespace tamsel
