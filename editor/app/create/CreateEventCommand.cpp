/*
 * Runs the create-event command. It seeds the wizard answers from the window's events root, the
 * default themes folder and the stored editor settings, then runs the setup wizard modally. The
 * accepted answers are stored back, and the event creator builds the event, which is added to the
 * window's list. A QString thrown during creation is shown as the message; any other exception
 * gets a generic one.
 */
#include "editor/app/create/CreateEventCommand.h"

#include "common/ui/MessageBox.h"
#include "editor/app/TamselEditorDlg.h"
#include "editor/app/create/SetupWizard.h"
#include "editor/appcore/EditorSettings.h"
#include "editor/create/EventCreator.h"
#include "editor/create/ThemeImport.h"
#include "editor/shared/EditorUi.h"
#include "platform/RegStore.h"

namespace tamsel::editor {

void RunCreateEvent(CTamselEditorDlg& window) {
    const QString caption = EditorTitle();
    // Without an events root the command ends silently, with no wizard and no message.
    if (window.eventsRoot.isEmpty()) return;

    WizardAnswers answers;
    answers.folder.eventsRoot = window.eventsRoot;
    answers.ui.themesFolder = DefaultThemesFolder();
    {
        const RegKey key = RegKey::open(EditorSettingsKeyPath());
        // Load runs after the defaults above, so any value it reads replaces them.
        if (key.isValid()) answers.Load(key);
    }

    CSetupWizard wizard(&window, answers);
    if (RunModal(wizard) != QDialog::Accepted) return;
    answers = wizard.answers();
    if (answers.ui.theme.isEmpty()) {
        showMessage(&window, caption, QStringLiteral("ERROR: no theme selected"), MbIcon::Error);
        return;
    }
    {
        // The answers are stored before creation, so they are remembered even when creating the
        // event fails.
        RegKey key = RegKey::open(EditorSettingsKeyPath());
        if (key.isValid()) answers.Save(key);
    }

    try {
        CEventCreator creator(answers);
        creator.Create();
        window.AddEventAndSelect(creator.event());
    } catch (const QString& text) {
        showMessage(&window, caption, text, MbIcon::Error);
        return;
    } catch (...) {
        showMessage(&window, caption, QStringLiteral("Error creating event"), MbIcon::Error);
        return;
    }
    // Told only once events.xml holds the event (a failed save has shown its own message).
    if (!window.IsEventListModified())
        showMessage(&window, caption,
                    QStringLiteral("Event '") + answers.folder.eventName + QStringLiteral("' created"));
}

}  // namespace tamsel::editor
