// "Login Details": the user name and password the window sends to the booth app.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QDialog>

namespace tamsel::cam {

class CLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit CLoginDialog(QWidget* parent = nullptr);

    QString username;
    QString password;

    QLineEdit* usernameEdit;  // 1014
    QLineEdit* passwordEdit;  // 1015, hidden text
    QPushButton* okButton;
    QPushButton* cancelButton;

public slots:
    // Refuses an empty user name, then an empty password, with a message; else closes with OK.
    void accept() override;
};

}  // namespace tamsel::cam
