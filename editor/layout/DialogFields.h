// Exchange between a dialog's controls and the values it edits, with the range checks and
// messages of the editor's dialogs: values are taken in the order the fields were added, and
// the first that fails shows its message, takes the focus and ends the exchange (the values
// before it are already taken). Beside it, the controls and rows the layout dialogs share.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QColor;

namespace tamsel::editor {

// "Please enter a number." / "Please enter a number between <low> and <high>."
QString NumberParseMessage();
QString NumberRangeMessage(double low, double high);
QString IntegerParseMessage();
// A double as the edit boxes show it ("%.15g").
QString FormatDoubleField(double value);

// Controls named for tests and the OK / Cancel row wired to the dialog's accept and reject.
QLineEdit* NamedLineEdit(const char* name);
QCheckBox* NamedCheckBox(const QString& text, const char* name);
QDialogButtonBox* OkCancelButtons(QDialog* dialog);
// Puts each label with its control into the grid, a row each from row on (the label in column 0,
// the control in column 1); returns the row below them.
int AddLabelledRows(QGridLayout* grid, int row, std::initializer_list<std::pair<const char*, QWidget*>> rows);
// A row of controls side by side, in their order.
QHBoxLayout* RowOf(std::initializer_list<QWidget*> controls);
// A layout editor's window: its column of controls at the left, the canvas taking the rest.
void PlaceColumnAndCanvas(QDialog* window, QWidget* column, QWidget* canvas);
// The end of a layout editor window's set-up: its OK (or Save) button accepts, Cancel rejects,
// Help opens the help article; the window is asked to be maximized, then sized 1400 x 900 (on a
// window not yet shown the size wins).
void FinishEditorWindow(QDialog* window, QPushButton* ok, QPushButton* cancel, QPushButton* help,
                        const QString& helpArticle);
// Clears a list's selection and selects row (none when negative), scrolled into view.
void SelectListRow(QTableWidget* list, int row);

// The colour swatch of the dialogs (48 x 20 pixels, framed, named "swatch"), its filling, and the
// colour dialog behind its "..." button: on OK red, green and blue (0 to 1) become the chosen
// colour's; false on Cancel.
QLabel* NewSwatch();
void FillSwatch(QLabel* swatch, const QColor& color);
bool ChooseSwatchColor(QWidget* parent, double& red, double& green, double& blue);

class DialogFields {
public:
    explicit DialogFields(QWidget* dialog) : dialog_(dialog) {}

    void addInt(QLineEdit* edit, int* value);
    void addInt(QLineEdit* edit, int* value, int low, int high);
    void addDouble(QLineEdit* edit, double* value);
    void addDouble(QLineEdit* edit, double* value, double low, double high);
    // A double whose check is made on its value truncated to an integer (integer message).
    void addDoubleAsInt(QLineEdit* edit, double* value, int low, int high);
    void addText(QLineEdit* edit, QString* value);
    void addCheck(QCheckBox* box, bool* value);
    // A drop-down bound by its entry text (an unknown text selects nothing).
    void addComboText(QComboBox* combo, QString* value);
    // A drop-down bound by its entry index (-1 when nothing is selected).
    void addComboIndex(QComboBox* combo, int* value);

    // Values into the controls.
    void load();
    // Controls into the values; false (message shown, focus set) at the first failing check.
    bool store(bool showMessages = true);
    // The message of the last failed store (empty after a good one).
    const QString& lastError() const { return lastError_; }

private:
    // A number edit: a text that is no finite number is refused, then a number check refuses
    // (its message); else the number is taken.
    void addNumber(QLineEdit* edit, double* value, std::function<QString(double)> check);

    struct Field {
        std::function<void()> load;
        std::function<QString()> store;  // error text or empty
        QWidget* widget;
    };
    QWidget* dialog_;
    std::vector<Field> fields_;
    QString lastError_;
};

}  // namespace tamsel::editor
