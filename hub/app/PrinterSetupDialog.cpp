/*
 * Builds the Printer Setup dialog: a label and a set-up button for each of three printers, a
 * filter box for printers 2 and 3, and Close and Help. ShowPrinterInfo loads each printer's stored
 * settings in turn and describes it through the print device. Each set-up button edits the loaded
 * printer, stores the result at once and then describes all three again. The filters move between
 * the members and the edits only in showMembers and readControls, so the caller gets them through
 * accept. runStandardPrintSetup is the default runner behind runPrintSetup.
 */
#include "hub/app/PrinterSetupDialog.h"

#include "hub/app/DialogButtons.h"
#include "hub/core/HubLogic.h"
#include "hub/print/HubPrinters.h"
#include "hub/print/PrintDevice.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tamsel::hub {

namespace {

// Indexed by printer number minus one. Until ShowPrinterInfo adds the descriptions, the
// constructor shows these prefixes trimmed.
const char* const kLabelPrefix[3] = {"Default printer: ", "Printer 2: ", "Printer 3: "};
const char* const kButtonText[3] = {"Setup default printer...", "Setup printer 2...", "Setup printer 3..."};

}  // namespace

// Qt's print dialog on printer, offering only the page size. The OK button of every button box
// found inside it is relabelled "OK". Returns true only when the dialog is accepted.
bool runStandardPrintSetup(QWidget* parent, QPrinter& printer) {
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Print Setup"));
    dlg.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    for (QDialogButtonBox* box : dlg.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
    return dlg.exec() == QDialog::Accepted;
}

CPrinterSetupDialog::CPrinterSetupDialog(std::shared_ptr<CHubPrinters> printers, std::shared_ptr<PrintDevice> device,
                                         QWidget* parent)
    : QDialog(parent),
      runPrintSetup(runStandardPrintSetup),
      printers_(std::move(printers)),
      device_(std::move(device)) {
    setWindowTitle(QStringLiteral("Printer Setup"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(3, 1);
    // Each printer takes three grid rows: 3i for its label (spanning four columns), 3i+1 for its
    // button and filter, and 3i+2 as a half-line gap. Printer 3, for example, uses rows 6, 7 and
    // 8.
    for (int i = 0; i < 3; ++i) {
        printerLabels[i] = new QLabel(QString::fromLatin1(kLabelPrefix[i]).trimmed(), this);
        printerLabels[i]->setMinimumHeight(2 * fontMetrics().lineSpacing());
        printerLabels[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setupButtons[i] = new QPushButton(QString::fromLatin1(kButtonText[i]), this);
        setupButtons[i]->setAutoDefault(false);  // Enter closes the dialog, whichever button has the focus
        grid->addWidget(printerLabels[i], 3 * i, 0, 1, 4);
        grid->addWidget(setupButtons[i], 3 * i + 1, 0);
        // i is captured by value, so button i runs OnSetupPrinter with the 1-based number i+1.
        connect(setupButtons[i], &QPushButton::clicked, this, [this, i] { OnSetupPrinter(i + 1); });
        if (i > 0) {
            // A reference to the member pointer, so the new edit lands directly in filter2Edit or
            // filter3Edit. The default printer gets no filter.
            QLineEdit*& edit = i == 1 ? filter2Edit : filter3Edit;
            edit = new QLineEdit(this);
            edit->setObjectName(i == 1 ? QStringLiteral("filter2Edit") : QStringLiteral("filter3Edit"));
            grid->addWidget(new QLabel(QStringLiteral("Filter:"), this), 3 * i + 1, 2, Qt::AlignRight);
            grid->addWidget(edit, 3 * i + 1, 3);
        }
        grid->setRowMinimumHeight(3 * i + 2, fontMetrics().lineSpacing() / 2);
    }
    grid->setColumnMinimumWidth(1, 4 * fontMetrics().averageCharWidth());
    layout->addLayout(grid);
    auto* note = new QLabel(QStringLiteral("Enter a prefix or regular expression in the filters to select printer 2 or "
                                           "printer 3 when printing. If the "
                                           "printer id for the file to be printed matches the filter it will be "
                                           "printed using that printer otherwise it "
                                           "will use the default printer."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* row = new QHBoxLayout;
    row->addStretch();
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    // No other button is auto-default, so Enter always reaches Close, and Close runs accept, which
    // reads the filters.
    closeButton->setDefault(true);
    helpButton = new QPushButton(QStringLiteral("Help"), this);
    helpButton->setAutoDefault(false);
    row->addWidget(closeButton);
    row->addWidget(helpButton);
    layout->addLayout(row);
    connect(closeButton, &QPushButton::clicked, this, &CPrinterSetupDialog::accept);
    connect(helpButton, &QPushButton::clicked, this, [this] { openHelpPage(this, kPrintingHelpUrl); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { openHelpPage(this, kPrintingHelpUrl); });
    setMinimumWidth(72 * fontMetrics().averageCharWidth());
    // The dialog opens with the focus on Close, not on the first setup button.
    closeButton->setFocus();
}

// Side effect: printer n's settings are loaded and stay current. Without device defaults the
// result is "Unknown". Without a device, or when open fails, it is the printer name alone.
QString CPrinterSetupDialog::DescribePrinter(int n) {
    printers_->LoadPrinterSettings(n);
    const std::optional<PrinterSetup> setup = printers_->GetPrinterDeviceDefaults();
    if (!setup) return QStringLiteral("Unknown");
    QString text = setup->printerName;
    const std::optional<PrinterTarget> target = device_ ? device_->open(*setup, nullptr) : std::nullopt;
    if (target) {
        const PageMetrics& m = target->metrics;
        const int dpi = target->resolution;
        // Converts printable pixels to millimetres. At 300 dpi, 2400 px gives int(2400 * 25.4 /
        // 300) = 203 mm. A dpi of 0 gives 0 rather than dividing by zero.
        const auto mm = [dpi](int px) { return dpi > 0 ? int(px * 25.4 / dpi) : 0; };
        const QString size = describePageSize(m.printableWidth, m.printableHeight, mm(m.printableWidth),
                                              mm(m.printableHeight), dpi, dpi);
        if (!size.isEmpty()) text += QLatin1Char('\n') + size;
    }
    return text;
}

void CPrinterSetupDialog::ShowPrinterInfo() {
    // Printers are described from 1 to 3, so printer 3's settings are the ones left loaded.
    for (int i = 0; i < 3; ++i) printerText[i] = QString::fromLatin1(kLabelPrefix[i]) + DescribePrinter(i + 1);
    showMembers();
}

void CPrinterSetupDialog::showMembers() {
    for (int i = 0; i < 3; ++i) printerLabels[i]->setText(printerText[i]);
    filter2Edit->setText(Printer2Filter);
    filter3Edit->setText(Printer3Filter);
}

void CPrinterSetupDialog::readControls() {
    Printer2Filter = filter2Edit->text();
    Printer3Filter = filter3Edit->text();
}

void CPrinterSetupDialog::OnSetupPrinter(int n) {
    readControls();  // what was typed in the filters stays
    // Loads printer n so that the set-up starts from its stored settings.
    printers_->LoadPrinterSettings(n);
    const std::optional<PrinterSetup> chosen =
        editPrinterSetup(printers_->GetPrinterDeviceDefaults(), [this](QPagedPaintDevice& device) {
            // The set-up runs only on a QPrinter and only when runPrintSetup is set; otherwise the
            // lambda reports false.
            auto* printer = dynamic_cast<QPrinter*>(&device);
            return printer && runPrintSetup && runPrintSetup(this, *printer);
        });
    // Only a confirmed choice becomes the current setup.
    if (chosen) printers_->SetCurrent(*chosen);
    printers_->SavePrinterSettings(n);  // confirmed or not, as the printer now stands
    // This ends in showMembers, which rewrites the filter edits from the members. The readControls
    // above makes those members hold what was typed.
    ShowPrinterInfo();
}

int CPrinterSetupDialog::exec() {
    // The labels are filled before the dialog appears, so they reflect the settings stored at that
    // moment.
    ShowPrinterInfo();
    return QDialog::exec();
}

void CPrinterSetupDialog::accept() {
    readControls();
    QDialog::accept();
}

}  // namespace tamsel::hub
