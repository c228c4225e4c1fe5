// The "Setup Wizard" of "Create event...": three pages (event name and device, user
// interface, sharing) in a sheet with Back, Next, Finish, Cancel and Help. The pages show and
// edit one WizardAnswers; the creator reads it after Finish.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/create/WizardAnswers.h"

#include <QDialog>
#include <QWidget>

namespace tamsel::editor {

// The article of the online help about creating events.
QString CreatingEventsHelpUrl();

// One page of the wizard.
class CWizardPage : public QWidget {
    Q_OBJECT
public:
    enum Buttons { Next = 1, Back = 2, Finish = 4 };
    CWizardPage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {}
    const QString& title() const { return title_; }
    // The buttons the page asks for when it becomes active (it also fills its controls).
    virtual int OnSetActive() = 0;
    // Leaving the page; false keeps the user on it.
    virtual bool OnWizardNext() { return true; }
    virtual bool OnWizardBack() { return true; }
    virtual bool OnWizardFinish() { return true; }

private:
    QString title_;
};

// "Step 1: Event Name and Device Info".
class CFolderPropertyPage : public CWizardPage {
    Q_OBJECT
public:
    CFolderPropertyPage(FolderPageAnswers& answers, QWidget* parent);
    int OnSetActive() override;
    bool OnWizardNext() override;
    // Puts the answers into the controls (toControls) or takes them back.
    void DoDataExchange(bool toControls);

    QLineEdit* nameEdit = nullptr;            // 1009
    QLineEdit* descriptionEdit = nullptr;     // 1003
    QComboBox* deviceList = nullptr;          // 1124
    QRadioButton* portraitButton = nullptr;   // 1125
    QRadioButton* landscapeButton = nullptr;  // 1126
    QLineEdit* galleryIdEdit = nullptr;       // 1106

private:
    FolderPageAnswers& a_;
};

// "Step 2: User Interface".
class CUiPropertyPage : public CWizardPage {
    Q_OBJECT
public:
    CUiPropertyPage(UiPageAnswers& answers, QWidget* parent);
    int OnSetActive() override;
    bool OnWizardNext() override { return DoDataExchange(false); }
    bool OnWizardBack() override { return DoDataExchange(false); }
    // Into the controls, or back with the range checks (false, after a message, when a value
    // is refused).
    bool DoDataExchange(bool toControls);
    // Enables and shows the controls by the mode and the checks.
    void UpdateControls();
    void OnChooseColour();
    void OnChooseImage();
    // Fills the swatch with the background colour.
    void PaintSwatch();

    QComboBox* themeList = nullptr;               // 1080
    QComboBox* modeList = nullptr;                // 1128
    QComboBox* aspectList = nullptr;              // 1025
    QCheckBox* previewCheck = nullptr;            // 1108
    QCheckBox* acceptRejectCheck = nullptr;       // 1130
    QCheckBox* printConfirmCheck = nullptr;       // 1131
    QLineEdit* printCopiesEdit = nullptr;         // 1106
    QLineEdit* timeoutEdit = nullptr;             // 1107
    QComboBox* numPhotosList = nullptr;           // 1077
    QCheckBox* slideshowCheck = nullptr;          // 1134
    QComboBox* gifCreationList = nullptr;         // 1078
    QCheckBox* separateReadyCheck = nullptr;      // 1136
    QLabel* swatch = nullptr;                     // 1082
    QPushButton* colourButton = nullptr;          // 1083
    QCheckBox* gifConfirmCheck = nullptr;         // 1137
    QCheckBox* stylesCheck = nullptr;             // 1138
    QCheckBox* mirroringCheck = nullptr;          // 1153
    QCheckBox* menuCheck = nullptr;               // 1154
    QCheckBox* slideshowInactiveCheck = nullptr;  // 1168
    QCheckBox* defaultBackgroundCheck = nullptr;  // 1187
    QPushButton* imageButton = nullptr;           // 1016
    QCheckBox* smoothingCheck = nullptr;          // 1167
    QLineEdit* smoothingEdit = nullptr;           // 1109
    QCheckBox* videoConfirmCheck = nullptr;       // 1139
    QCheckBox* boomerangVideoCheck = nullptr;     // 1203

private:
    void FillThemes();
    UiPageAnswers& a_;
    bool filled_ = false;
};

// "Step 3: Sharing".
class CWizShareDialog : public CWizardPage {
    Q_OBJECT
public:
    CWizShareDialog(SharePageAnswers& answers, QWidget* parent);
    int OnSetActive() override;
    bool OnWizardBack() override { return DoDataExchange(false); }
    bool OnWizardFinish() override { return DoDataExchange(false); }
    bool DoDataExchange(bool toControls);
    void UpdateControls();
    void OnEmailSettings();
    void OnTextSettings();

    QCheckBox* shareMP4Check = nullptr;  // 1135, hidden
    QCheckBox* emailCheck = nullptr;     // 1132
    QCheckBox* textCheck = nullptr;      // 1133
    QCheckBox* airDropCheck = nullptr;   // 1167
    QCheckBox* galleryCheck = nullptr;   // 1185
    QComboBox* methodList = nullptr;     // 1169
    QPushButton* emailButton = nullptr;  // 1060
    QPushButton* textButton = nullptr;   // 1061
    QLabel* twilioNote = nullptr;        // 1190

private:
    SharePageAnswers& a_;
};

// The sheet.
class CSetupWizard : public QDialog {
    Q_OBJECT
public:
    CSetupWizard(QWidget* parent, const WizardAnswers& answers);

    // The answers as the pages left them (read after Finish).
    const WizardAnswers& answers() const { return answers_; }

    int currentPage() const;
    CWizardPage* page(int index) const;
    CFolderPropertyPage* folderPage() const { return folderPage_; }
    CUiPropertyPage* uiPage() const { return uiPage_; }
    CWizShareDialog* sharePage() const { return sharePage_; }

    // The sheet's buttons (Back, Next, Finish, Cancel, Help).
    void OnBack();
    void OnNext();
    void OnFinish();
    void OnHelp();
    QPushButton* backButton = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* finishButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* helpButton = nullptr;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Activate(int index);
    WizardAnswers answers_;
    QStackedWidget* stack_ = nullptr;
    QLabel* heading_ = nullptr;
    CFolderPropertyPage* folderPage_ = nullptr;
    CUiPropertyPage* uiPage_ = nullptr;
    CWizShareDialog* sharePage_ = nullptr;
};

}  // namespace tamsel::editor
