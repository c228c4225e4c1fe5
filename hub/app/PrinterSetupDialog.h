// "Printer Setup": shows the hub's three printers (name and page), opens the standard print
// set-up dialog for each and edits the two printer filters. The printers' own settings are
// stored by the set-up buttons at once (confirmed or not); the filters go back to the caller
// only when the dialog ends with Close:
//   CPrinterSetupDialog dlg(printers, device, this);
//   dlg.Printer2Filter = ...; dlg.Printer3Filter = ...;
//   if (dlg.exec() == QDialog::Accepted) { copy both filters back }
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QPrinter;

namespace tamsel::hub {

class CHubPrinters;
class PrintDevice;

inline const QString kPrintingHelpUrl = QStringLiteral("https://help.tamselsystems.com/article/137-printing");

class CPrinterSetupDialog : public QDialog {
    Q_OBJECT
public:
    // device measures the printers for their descriptions.
    CPrinterSetupDialog(std::shared_ptr<CHubPrinters> printers, std::shared_ptr<PrintDevice> device,
                        QWidget* parent = nullptr);

    // Members exchanged with the controls.
    std::array<QString, 3> printerText;  // the three descriptions
    QString Printer2Filter;
    QString Printer3Filter;

    // The standard print set-up dialog on printer; true when the user confirmed it. Tests
    // install their own.
    std::function<bool(QWidget* parent, QPrinter& printer)> runPrintSetup;

    // "<printer name>\n<page size>" of printer n (which becomes the current printer), or
    // "Unknown" when there is no printer.
    QString DescribePrinter(int n);
    // The three labels, printer 1 first (so printer 3 is current afterwards when stored).
    void ShowPrinterInfo();
    // The set-up button of printer n.
    void OnSetupPrinter(int n);

    void showMembers();
    void readControls();

    int exec() override;     // ShowPrinterInfo, then the dialog
    void accept() override;  // Close: the filters are read

    // Controls (tests).
    std::array<QLabel*, 3> printerLabels{};
    std::array<QPushButton*, 3> setupButtons{};
    QLineEdit* filter2Edit;
    QLineEdit* filter3Edit;
    QPushButton* closeButton;
    QPushButton* helpButton;

private:
    std::shared_ptr<CHubPrinters> printers_;
    std::shared_ptr<PrintDevice> device_;
};

// The standard print set-up dialog (Qt's print dialog, its button reading "OK").
bool runStandardPrintSetup(QWidget* parent, QPrinter& printer);

}  // namespace tamsel::hub
