/*
 * Binds dialog controls to the values they edit. Each add call records three things: a closure
 * that writes the value into the control, a closure that reads the control, checks it and writes
 * it back, and the control to focus on failure. load and store run these closures in the order the
 * fields were added. The closures hold the raw control and value pointers, so both have to outlive
 * the ItemFields.
 */
#include "editor/touchscreen/ItemFields.h"

#include "common/Helpers.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <cmath>

namespace tamsel {

void ItemFields::addDouble(QLineEdit* edit, double* value, double low, double high) {
    fields_.push_back({[=] { edit->setText(QString::number(*value, 'g', 15)); },
                       [=]() -> QString {
                           bool ok = false;
                           // Leading and trailing spaces are ignored, and infinity and NaN are
                           // refused like non-numeric text. For example, with low 0 and high 1,
                           // the input 1.5 gives "between 0 and 1" and leaves the value as it was.
                           const double v = edit->text().trimmed().toDouble(&ok);
                           if (!ok || !std::isfinite(v)) return QStringLiteral("Please enter a number.");
                           if (v < low || v > high)
                               return QStringLiteral("Please enter a number between %1 and %2.").arg(low).arg(high);
                           *value = v;
                           return {};
                       },
                       edit});
}

void ItemFields::addInt(QLineEdit* edit, int* value, int low, int high) {
    fields_.push_back({[=] { edit->setText(QString::number(*value)); },
                       [=]() -> QString {
                           // ParseIntInRange returns empty for text that is not an integer in
                           // low..high, and the value is written only when it returns a number.
                           const auto v = ParseIntInRange(edit->text(), low, high);
                           if (!v) return IntegerRangeMessage(low, high);
                           *value = *v;
                           return {};
                       },
                       edit});
}

void ItemFields::addText(QLineEdit* edit, QString* value) {
    fields_.push_back({[=] { edit->setText(*value); },
                       [=]() -> QString {
                           *value = edit->text();
                           return {};
                       },
                       edit});
}

void ItemFields::addCheck(QCheckBox* box, bool* value) {
    fields_.push_back({[=] { box->setChecked(*value); },
                       [=]() -> QString {
                           *value = box->isChecked();
                           return {};
                       },
                       box});
}

void ItemFields::addComboIndex(QComboBox* combo, int* value) {
    fields_.push_back({[=] { combo->setCurrentIndex(*value); },
                       [=]() -> QString {
                           *value = combo->currentIndex();
                           return {};
                       },
                       combo});
}

void ItemFields::load() {
    for (const Field& f : fields_) f.load();
}

// Fields before the failing one have already written their values, so a false result can leave the
// values partly updated. lastError_ is empty after a full success.
bool ItemFields::store() {
    lastError_.clear();
    for (const Field& f : fields_) {
        const QString error = f.store();
        if (error.isEmpty()) continue;
        lastError_ = error;
        // The title is fixed here rather than taken from the dialog, and dialog_ is the message's
        // parent.
        showMessage(dialog_, QStringLiteral("Tamsel Didav Event Editor"), error, MbIcon::Warning);
        if (f.widget) f.widget->setFocus();
        return false;
    }
    return true;
}

}  // namespace tamsel
