// Small seams between the editor's windows and the desktop: file and colour dialogs, modal
// dialog runs, opening web pages and folders, and the editor's help pages. The programs use the
// real ones; tests install answers.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;

namespace tamsel::editor {

struct FileDialogRequest {
    enum class Mode { Open, OpenOrNew, Save };
    Mode mode = Mode::Open;
    QString title;
    QString filter;       // Qt filter text, e.g. "Event settings (events.xml)"
    QString folder;       // starting folder
    QString defaultName;  // file name offered first
    // Save only: the dialog asks before replacing a file. Callers that complete the name
    // themselves (an extension added) turn it off and ask about the completed name.
    bool confirmOverwrite = true;
};

// Shows a file dialog; returns the chosen path, empty on Cancel. OpenOrNew takes a name that
// need not exist in a folder that must: a missing folder is refused with "The folder does not
// exist:\n" + folder (the dialog stays open; through the test hook the choice comes to nothing).
QString ChooseFile(QWidget* parent, const FileDialogRequest& request);
// ChooseFile for an existing file (Mode::Open).
QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& filter, const QString& folder = {});
// Runs a dialog modally; returns its result (QDialog::Accepted or Rejected).
int RunModal(QDialog& dialog);
// Opens a web address (or a file:// address) with the desktop's default program, through its
// launcher (tamsel::openUrl, common/UrlLauncher.h), without waiting for it. failed runs on the
// GUI thread when nothing could be started: at once, or once the launcher ended with a failure
// (with a context, only while it exists).
void OpenUrl(const QString& url, QObject* context = nullptr, std::function<void()> failed = {});
// Opens a folder in the desktop's file browser, as OpenUrl its file:// address.
void OpenFolder(const QString& path, QObject* context = nullptr, std::function<void()> failed = {});
// Shows the colour dialog (solid colours) starting at initial; nothing on Cancel.
std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial);

// Test seams: a non-empty function replaces the real behaviour (empty restores it).
void SetFileDialogHook(std::function<QString(const FileDialogRequest&)> hook);
void SetModalHook(std::function<int(QDialog&)> hook);
// The hook receives every address OpenUrl and OpenFolder (as a file:// address) would open, in
// place of the launcher, which then reports success. It installs the launcher's hook, which a
// test that answers whether an address could be opened sets itself (tamsel::setUrlOpenHook:
// false runs failed at once).
void SetOpenUrlHook(std::function<void(const QString&)> hook);
void SetColorDialogHook(std::function<std::optional<QColor>(const QColor&)> hook);

// The editor's title, the caption of its message boxes.
QString EditorTitle();

// ---- help pages of the editor ----------------------------------------------------------

// The address of an article of the editor's online help ("/article/176-editing-events").
QString editorHelpUrl(const QString& articlePath);
// Opens an address in the default browser (through OpenUrl); when no browser could be started,
// says so with the address ("Unable to open a web browser for the help page:\n" + url,
// common/ui/HelpPage.h).
void openHelpPage(const QString& url);
// F1 in a dialog's key handler: runs help and takes the key (true); any other key is left (false).
bool takeHelpKey(QKeyEvent* e, const std::function<void()>& help);

}  // namespace tamsel::editor
