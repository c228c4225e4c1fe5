// "Sync Events": how the iPad fetches its events (a sync server by GET or POST, or Dropbox),
// with the addresses, the password and the Dropbox prefix.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QDialog>

namespace tamsel::cam {

class CSyncDialog : public QDialog {
    Q_OBJECT
public:
    explicit CSyncDialog(QWidget* parent = nullptr);

    // Set before showMembers()/exec(); read back after OK.
    QString method;
    QString getUrl;
    QString postUrl;
    QString postPassword;
    QString dropboxPrefix;
    QString dropboxAccount;  // the iPad's; only read

    // Puts the members into the controls and shows the ones of the method.
    void showMembers();
    // Reads the controls; shows the label and edit of the chosen method.
    void UpdateControls();

    QComboBox* methodCombo;        // 1015: "Dropbox", "Get", "Post"
    QLabel* urlLabel;              // 1016
    QLineEdit* getUrlEdit;         // 1017
    QLabel* passwordLabel;         // 1018
    QLineEdit* passwordEdit;       // 1019
    QLineEdit* postUrlEdit;        // 1020
    QLineEdit* dropboxPrefixEdit;  // 1021
    QPushButton* okButton;         // "Update all events"
    QPushButton* cancelButton;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readControls();
    // Calls f(control, member) for each control that shows a member (ControlFields.h).
    template <class F>
    void controlFields(F f);
    bool shown_ = false;
};

}  // namespace tamsel::cam
