/*
 * Shared pieces of the layout dialogs: named controls, grid rows, swatches, number messages, and
 * DialogFields. DialogFields keeps one load/store closure pair per control, and each pair holds
 * raw pointers to the control and to the caller's value, so both must outlive the exchange. load
 * writes every value into its control. store reads the controls back in the order they were added
 * and stops at the first refusal, recording its message in lastError_, optionally showing it, and
 * moving the focus to that control.
 */
#include "editor/layout/DialogFields.h"

#include "common/Helpers.h"
#include "common/ui/MessageBox.h"
#include "editor/layoutcore/LayoutCommon.h"
#include "editor/shared/EditorUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <limits>

namespace tamsel::editor {

QLineEdit* NamedLineEdit(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox* NamedCheckBox(const QString& text, const char* name) {
    auto* b = new QCheckBox(text);
    b->setObjectName(QLatin1String(name));
    return b;
}

QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Example: starting at row 2 with three pairs fills rows 2, 3 and 4 and returns 5. The labels are
// read as Latin-1 text.
int AddLabelledRows(QGridLayout* grid, int row, std::initializer_list<std::pair<const char*, QWidget*>> rows) {
    for (const auto& [label, control] : rows) {
        grid->addWidget(new QLabel(QLatin1String(label)), row, 0);
        grid->addWidget(control, row++, 1);
    }
    return row;
}

QHBoxLayout* RowOf(std::initializer_list<QWidget*> controls) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : controls) row->addWidget(w);
    return row;
}

void PlaceColumnAndCanvas(QDialog* window, QWidget* column, QWidget* canvas) {
    auto* layout = new QHBoxLayout(window);
    layout->addWidget(column);
    // The canvas has stretch 1 and the column 0, so the column keeps its own width and the canvas
    // takes the extra space.
    layout->addWidget(canvas, 1);
}

void FinishEditorWindow(QDialog* window, QPushButton* ok, QPushButton* cancel, QPushButton* help,
                        const QString& helpArticle) {
    QObject::connect(ok, &QPushButton::clicked, window, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, window, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, window, [helpArticle] { openHelpPage(LayoutHelpUrl(helpArticle)); });
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    window->resize(1400, 900);
}

void SelectListRow(QTableWidget* list, int row) {
    list->clearSelection();
    // A negative row only clears the selection.
    if (row < 0) return;
    list->selectRow(row);
    list->scrollToItem(list->item(row, 0));
}

QLabel* NewSwatch() {
    auto* swatch = new QLabel;
    swatch->setObjectName(QStringLiteral("swatch"));
    swatch->setFixedSize(48, 20);
    swatch->setFrameShape(QFrame::Box);
    return swatch;
}

void FillSwatch(QLabel* swatch, const QColor& color) {
    // The pixmap takes the swatch's current size, which is fixed at 48 x 20 by NewSwatch.
    QPixmap pm(swatch->size());
    pm.fill(color);
    swatch->setPixmap(pm);
}

bool ChooseSwatchColor(QWidget* parent, double& red, double& green, double& blue) {
    const std::optional<QColor> c = ChooseColor(parent, ToQColor(red, green, blue));
    // When the colour dialog is cancelled, red, green and blue are left unchanged.
    if (c) FromQColor(*c, red, green, blue);
    return c.has_value();
}

QString NumberParseMessage() { return QStringLiteral("Please enter a number."); }
QString IntegerParseMessage() { return QStringLiteral("Please enter an integer."); }
QString NumberRangeMessage(double low, double high) {
    // The bounds use arg's default formatting, so 0.1 and 1 read "between 0.1 and 1".
    return QStringLiteral("Please enter a number between %1 and %2.").arg(low).arg(high);
}
// Fifteen significant digits show 0.1 as "0.1", where seventeen would show 0.10000000000000001.
QString FormatDoubleField(double value) { return QString::number(value, 'g', 15); }

namespace {
std::optional<double> parseDouble(const QString& text) {
    bool ok = false;
    // Spaces around the number are accepted; a result that is not finite is refused like text that
    // is no number.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}
std::optional<int> parseInt(const QString& text) {
    // The full int range is passed, so each addInt applies its own bounds afterwards and can show
    // the range message instead of the parse message.
    return ParseIntInRange(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}
}  // namespace

// Every integer read lies within int's range, every number read is finite: the range checks of
// these never refuse.
void DialogFields::addInt(QLineEdit* edit, int* value) {
    addInt(edit, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void DialogFields::addInt(QLineEdit* edit, int* value, int low, int high) {
    // The value is written only when the text parses and lies within low to high inclusive: with 5
    // to 500, "4" brings the range message and leaves the value as it was.
    fields_.push_back({[=] { edit->setText(QString::number(*value)); },
                       [=]() -> QString {
                           const auto v = parseInt(edit->text());
                           if (!v) return IntegerParseMessage();
                           if (*v < low || *v > high) return IntegerRangeMessage(low, high);
                           *value = *v;
                           return {};
                       },
                       edit});
}

void DialogFields::addDouble(QLineEdit* edit, double* value) {
    addDouble(edit, value, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
}

void DialogFields::addDouble(QLineEdit* edit, double* value, double low, double high) {
    // The bounds are inclusive: with 0.1 to 1, "1" is taken and "0.05" is refused.
    addNumber(edit, value, [=](double v) { return v < low || v > high ? NumberRangeMessage(low, high) : QString(); });
}

void DialogFields::addDoubleAsInt(QLineEdit* edit, double* value, int low, int high) {
    addNumber(edit, value, [=](double v) {
        // The check truncates toward zero, but the value stored is the number as typed: with 0 to
        // 10, "10.7" passes and 10.7 is stored, and "-0.5" passes because it truncates to zero.
        const double whole = std::trunc(v);
        return whole < low || whole > high ? IntegerRangeMessage(low, high) : QString();
    });
}

void DialogFields::addNumber(QLineEdit* edit, double* value, std::function<QString(double)> check) {
    fields_.push_back({[=] { edit->setText(FormatDoubleField(*value)); },
                       [=]() -> QString {
                           const auto v = parseDouble(edit->text());
                           if (!v) return NumberParseMessage();
                           // The check runs only on a finite number, and a non-empty message
                           // refuses the value.
                           if (QString refused = check(*v); !refused.isEmpty()) return refused;
                           *value = *v;
                           return {};
                       },
                       edit});
}

void DialogFields::addText(QLineEdit* edit, QString* value) {
    fields_.push_back({[=] { edit->setText(*value); },
                       [=]() -> QString {
                           *value = edit->text();
                           return {};
                       },
                       edit});
}

void DialogFields::addCheck(QCheckBox* box, bool* value) {
    fields_.push_back({[=] { box->setChecked(*value); },
                       [=]() -> QString {
                           *value = box->isChecked();
                           return {};
                       },
                       box});
}

void DialogFields::addComboText(QComboBox* combo, QString* value) {
    // A text that matches no entry loads as no selection, and store then leaves the value alone,
    // so an unknown stored text survives OK unchanged.
    fields_.push_back({[=] { combo->setCurrentIndex(combo->findText(*value, Qt::MatchExactly)); },
                       [=]() -> QString {
                           if (combo->currentIndex() >= 0) *value = combo->currentText();
                           return {};
                       },
                       combo});
}

void DialogFields::addComboIndex(QComboBox* combo, int* value) {
    // An index outside the list loads as no selection, and store then writes -1 back unless the
    // operator picks an entry.
    fields_.push_back({[=] { combo->setCurrentIndex(*value >= 0 && *value < combo->count() ? *value : -1); },
                       [=]() -> QString {
                           *value = combo->currentIndex();
                           return {};
                       },
                       combo});
}

void DialogFields::load() {
    for (const Field& f : fields_) f.load();
}

bool DialogFields::store(bool showMessages) {
    // Cleared first, so lastError stays empty after a store in which every field passes.
    lastError_.clear();
    for (const Field& f : fields_) {
        const QString error = f.store();
        if (error.isEmpty()) continue;
        lastError_ = error;
        if (showMessages) showMessage(dialog_, EditorTitle(), error, MbIcon::Warning);
        f.widget->setFocus();
        // The whole text is selected so that typing replaces the refused entry.
        if (auto* edit = qobject_cast<QLineEdit*>(f.widget)) edit->selectAll();
        return false;
    }
    return true;
}

}  // namespace tamsel::editor
