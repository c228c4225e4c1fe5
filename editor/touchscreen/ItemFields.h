// Exchange between the controls of the touchscreen editor's small dialogs and the values they
// edit, with range checks: values are read in the order the fields were added, and the first
// that fails shows "Please enter a number between <low> and <high>." (or the integer form),
// takes the focus and ends the exchange.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace tamsel {

class ItemFields {
public:
    explicit ItemFields(QWidget* dialog) : dialog_(dialog) {}

    void addDouble(QLineEdit* edit, double* value, double low, double high);
    void addInt(QLineEdit* edit, int* value, int low, int high);
    void addText(QLineEdit* edit, QString* value);
    void addCheck(QCheckBox* box, bool* value);
    void addComboIndex(QComboBox* combo, int* value);

    // Values into the controls.
    void load();
    // Controls into the values; false at the first failing check (its message shown).
    bool store();
    const QString& lastError() const { return lastError_; }

private:
    struct Field {
        std::function<void()> load;
        std::function<QString()> store;  // error text or empty
        QWidget* widget;
    };
    QWidget* dialog_;
    std::vector<Field> fields_;
    QString lastError_;
};

}  // namespace tamsel
