/*
 * Parses and formats the texts of integer and number edits, builds the warning texts, and reports
 * a refused control to the user. The regular expressions fix the accepted shape before QString
 * converts the text, so the conversion itself only decides whether the value fits.
 */
#include "editor/pages/DataExchange.h"

#include "common/ui/MessageBox.h"
#include "editor/pagescore/PageTexts.h"
#include "editor/shared/EditorUi.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace tamsel::editor {

std::optional<int> ParseIntegerText(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    // The pattern admits only an optional sign and digits. toInt then fails on values beyond the
    // int range, such as "3000000000".
    if (!form.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const int value = t.toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<double> ParseNumberText(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);  // QString::toDouble always reads "." as the point
    // The finiteness test refuses any infinite result, so a text such as "1e999" is never stored.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString FormatNumberText(double value) { return QString::number(value, 'g', 15); }

QString NotAnIntegerText() { return QStringLiteral("Enter an integer."); }
QString NotANumberText() { return QStringLiteral("Enter a number."); }

QString IntegerRangeText(int low, int high) {
    return QStringLiteral("Enter an integer between %1 and %2.").arg(low).arg(high);
}

QString NumberRangeText(double low, double high) {
    return QStringLiteral("Enter a number between %1 and %2.").arg(FormatNumberText(low), FormatNumberText(high));
}

int FindItemBeginningWith(const QStringList& items, const QString& text) {
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].startsWith(text, Qt::CaseInsensitive)) return int(i);
    return -1;
}

void RefuseControl(QWidget* control, const QString& message) {
    // The warning box belongs to the control's window, or to no window when control is null; in
    // that case nothing gets the focus.
    showMessage(control ? control->window() : nullptr, EditorTitle(), message, MbIcon::Warning);
    if (!control) return;
    control->setFocus();
    // Selecting the whole text lets the user's next keystroke replace the refused value.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

}  // namespace tamsel::editor
