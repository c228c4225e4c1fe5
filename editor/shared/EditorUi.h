// Small seams between the editor's windows and the desktop: file and colour dialogs, modal
// dialog runs and opening web pages. The programs use the real ones; tests install answers.
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace tamsel {

struct FileDialogRequest {
    enum class Mode { Open, OpenOrNew, Save };
    Mode mode = Mode::Open;
    QString title;
    QString filter;        // Qt filter text, e.g. "Event settings (events.xml)"
    QString folder;        // starting folder
    QString defaultName;   // file name offered first
};

// Shows a file dialog; returns the chosen path, empty on Cancel.
QString ChooseFile(QWidget* parent, const FileDialogRequest& request);
// Runs a dialog modally; returns its result (QDialog::Accepted or Rejected).
int RunModal(QDialog& dialog);
// Opens a web address in the default browser.
void OpenUrl(const QString& url);
// Shows the colour dialog (solid colours) starting at initial; nothing on Cancel.
std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial);

// Test seams: a non-empty function replaces the real behaviour (empty restores it).
void SetFileDialogHook(std::function<QString(const FileDialogRequest&)> hook);
void SetModalHook(std::function<int(QDialog&)> hook);
void SetOpenUrlHook(std::function<void(const QString&)> hook);
void SetColorDialogHook(std::function<std::optional<QColor>(const QColor&)> hook);

}  // namespace tamsel
