// "Event": edits one event's description (name, description, gallery id, password, prizes,
// default and initial profile) and its up to 30 profiles, each with a landscape and a portrait
// settings file. The checks of OK are a plain function (checkEventDialogOk,
// editor/appcore/EventForm.h) that tests drive without the window.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/app/ProfileSettingsEditor.h"
#include "editor/appcore/EventForm.h"
#include "editor/model/EventInfo.h"

#include <QDialog>
#include <QMap>

#include <array>
#include <functional>

namespace tamsel::editor {

inline constexpr int kRowsPerPage = 10;

// Runs "Creating Manifests..." on settings files: one manifest.xml into the folder of each.
void RunManifestDialog(QWidget* parent, const QStringList& settingsPaths);

// The members bound to the controls are the OK check's fields and the two below.
class CEventDialog : public QDialog, public EventDialogFields {
    Q_OBJECT
public:
    CEventDialog(QWidget* parent, const QMap<QString, QString>* titleMap);

    CEventInfo event;

    // Seams (the program uses the real dialogs; tests replace them).
    ProfileSettingsEditor::RunSheet runSettingsSheet;                 // the "Photo Didav Settings" sheet
    std::function<void(const QStringList& paths)> runManifestDialog;  // "Creating Manifests..."

    // ---- members bound to the controls (besides the fields) ----
    int showPassword = 0;
    int profilePage = 0;

    // Opening: members from the event, layout, caption, controls (runs when first shown).
    void OnInitDialog();
    // Data exchange: fields -> members (save) or members -> fields.
    void UpdateData(bool save);
    void UpdateControls();
    void ShowProfilePage(int page);
    void OnShowAdvancedSettings();
    void OnEditEventSettings();
    void OnPrizeMode();
    void OnPrizeSettings();
    void OnProfilePageChanged(int page);
    void OnRegenerateManifests();
    void OnOK();
    void OnHelp();

    // The "..." and "Edit" buttons of the shown page's row k (0..9).
    void OnChooseButton(int k, bool landscape);
    void OnEditButton(int k, bool landscape);

    // On one row path (Part of the settings files work).
    void ChooseSettingsFile(QString& rowPath, bool landscape);
    void EditProfileSettings(const QString& rowPath, bool landscape);

    // The event folder (events root + folder name), "/" separated, no trailing separator;
    // empty when the folder name would leave the events root.
    QString EventFolder() const;

    // ---- controls (for tests) ----
    bool isSimpleLayout() const { return simpleLayout_; }
    QLineEdit* nameEdit() const { return nameEdit_; }
    QLineEdit* descriptionEdit() const { return descriptionEdit_; }
    QLineEdit* galleryIdEdit() const { return galleryIdEdit_; }
    QLineEdit* passwordEdit() const { return passwordEdit_; }
    QLineEdit* passwordHintEdit() const { return passwordHintEdit_; }
    QCheckBox* showPasswordCheck() const { return showPasswordCheck_; }
    QCheckBox* prizeModeCheck() const { return prizeModeCheck_; }
    QPushButton* prizeSettingsButton() const { return prizeSettingsButton_; }
    QComboBox* defaultProfileCombo() const { return defaultCombo_; }
    QComboBox* initialProfileCombo() const { return initialCombo_; }
    QComboBox* pageCombo() const { return pageCombo_; }
    QLabel* landscapeHeading() const { return landscapeHeading_; }
    QLabel* portraitHeading() const { return portraitHeading_; }
    QLabel* rowNumberLabel(int k) const { return rowNumbers_[size_t(k)]; }
    QLineEdit* rowEdit(int row, bool landscape) const {
        return landscape ? landscapeEdits_[size_t(row)] : portraitEdits_[size_t(row)];
    }
    QPushButton* editEventSettingsButton() const { return editEventSettings_; }
    QPushButton* showAdvancedButton() const { return showAdvanced_; }
    QPushButton* regenerateButton() const { return regenerate_; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildControls();
    void ApplyLayout();
    void showError(const QString& text);
    // The controls that only the advanced layout shows.
    QList<QWidget*> advancedOnlyControls() const;

    const QMap<QString, QString>* titleMap_;
    bool initialised_ = false;
    bool simpleLayout_ = false;

    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* descriptionEdit_ = nullptr;
    QLineEdit* galleryIdEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QLineEdit* passwordHintEdit_ = nullptr;
    QCheckBox* showPasswordCheck_ = nullptr;
    QCheckBox* prizeModeCheck_ = nullptr;
    QPushButton* prizeSettingsButton_ = nullptr;
    QComboBox* defaultCombo_ = nullptr;
    QComboBox* initialCombo_ = nullptr;
    QLabel* defaultLabel_ = nullptr;
    QLabel* initialLabel_ = nullptr;
    QComboBox* pageCombo_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* landscapeHeading_ = nullptr;
    QLabel* portraitHeading_ = nullptr;
    std::array<QLabel*, kRowsPerPage> rowNumbers_{};
    std::array<QLineEdit*, kProfileRows> landscapeEdits_{};
    std::array<QLineEdit*, kProfileRows> portraitEdits_{};
    std::array<QPushButton*, kRowsPerPage> chooseLandscape_{};
    std::array<QPushButton*, kRowsPerPage> choosePortrait_{};
    std::array<QPushButton*, kRowsPerPage> editLandscape_{};
    std::array<QPushButton*, kRowsPerPage> editPortrait_{};
    QPushButton* editEventSettings_ = nullptr;
    QPushButton* showAdvanced_ = nullptr;
    QPushButton* regenerate_ = nullptr;
};

}  // namespace tamsel::editor
