/*
 * The frame shared by the report dialogs, which runs one scan at a time. OnRun copies the folder
 * into the scan options, resets the shared counters and starts the job on the blocking-job pool.
 * The worker runs the job against counters_ and stopRequested_, then posts finishScan to the UI
 * thread. A 250 ms timer repaints the counts while scanning_ is set. Once a Cancel during a scan
 * has disabled the Cancel button, the timer closes the dialog after that scan ends. A new Run,
 * finishScan and the destructor each join the previous worker.
 */
#include "hub/app/ReportDialog.h"

#include "common/GuiThread.h"
#include "common/JobPool.h"
#include "common/ui/MessageBox.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <system_error>

namespace tamsel::hub {

namespace {

// The Run button's text doubles as its state: any text other than kRun means a scan is running,
// and a click stops it.
const char kRun[] = "Run";
const char kStop[] = "Stop";

// The box holds "\n" line ends only; resultsText turns them back into "\r\n" for the clipboard.
QString withoutCarriageReturns(QString text) {
    text.remove(QLatin1Char('\r'));
    return text;
}

}  // namespace

CReportDialog::CReportDialog(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    auto* folderRow = new QHBoxLayout;
    folderEdit = new QLineEdit(this);
    browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->setAutoDefault(false);
    // Wide enough for four dots plus 24 px of margin.
    browseButton->setFixedWidth(browseButton->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 24);
    folderRow->addWidget(folderEdit, 1);
    folderRow->addWidget(browseButton);
    layout->addLayout(folderRow);

    optionsRow_ = new QHBoxLayout;
    resultsLabel = new QLabel(QStringLiteral("Results:"), this);
    optionsRow_->addWidget(resultsLabel);
    optionsRow_->addStretch(1);
    layout->addLayout(optionsRow_);

    resultsBox = new QPlainTextEdit(this);
    resultsBox->setReadOnly(true);
    resultsBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    resultsBox->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(resultsBox, 1);
    skippedLabel = new QLabel(this);
    skippedLabel->setObjectName(QStringLiteral("skippedLabel"));
    skippedLabel->setWordWrap(true);  // a long folder breaks at its "/"s
    skippedLabel->hide();
    layout->addWidget(skippedLabel);

    auto* buttons = new QHBoxLayout;
    copyButton = new QPushButton(QStringLiteral("Copy to clipboard"), this);
    copyButton->setAutoDefault(false);
    runButton = new QPushButton(QString::fromLatin1(kRun), this);
    runButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setAutoDefault(false);
    buttons->addWidget(copyButton);
    buttons->addStretch(1);
    buttons->addWidget(runButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    connect(runButton, &QPushButton::clicked, this, &CReportDialog::OnRun);
    connect(browseButton, &QPushButton::clicked, this, &CReportDialog::BrowseReportFolder);
    connect(cancelButton, &QPushButton::clicked, this, &CReportDialog::OnCancelButton);
    connect(copyButton, &QPushButton::clicked, this, &CReportDialog::OnCopyToClipboard);

    // The default picker; pickFolder can be replaced. An empty result leaves the folder unchanged.
    pickFolder = [](QWidget* owner, const QString& current) {
        return QFileDialog::getExistingDirectory(owner, QStringLiteral("Select base folder"), current,
                                                 QFileDialog::ShowDirsOnly);
    };

    // About 387 x 224 dialog units of the dialog's font; no smaller than 5 x 12 Run buttons.
    const QFontMetrics fm(font());
    // A dialog unit is a quarter of the average character width across and an eighth of the font
    // height down. With an 8 px average width and a 16 px height, this gives 387*8/4 = 774 by
    // 224*16/8 = 448.
    resize(387 * fm.averageCharWidth() / 4, 224 * fm.height() / 8);
    const QSize run = runButton->sizeHint();
    setMinimumSize(5 * run.width(), 12 * run.height());

    timer_ = new QTimer(this);
    // The timer runs for the dialog's whole life. When nothing is running, OnTimer only checks for
    // a pending Cancel.
    timer_->setInterval(250);
    connect(timer_, &QTimer::timeout, this, &CReportDialog::OnTimer);
    timer_->start();
}

CReportDialog::~CReportDialog() {
    // The stop flag is set before the join, so a running job can end early instead of being waited
    // out.
    stopRequested_ = true;
    joinWorker();
}

// Waits for the worker and empties the future; it does nothing when there is no worker.
void CReportDialog::joinWorker() {
    if (!worker_.valid()) return;
    worker_.wait();
    worker_ = {};
}

void CReportDialog::setTableTabStops() {
    // Table mode is switched on and standard stops are applied before any report exists;
    // finishScan later fits them to each report.
    tableTabStops_ = true;
    fitTabStops(QString());
}

void CReportDialog::fitTabStops(const QString& text) {
    // The character width of the dates and times the tables start with: with a proportional
    // font digits are wider than the average character.
    const QFontMetricsF fm(resultsBox->font());
    const qreal unit = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0')));
    // An upper bound on a character's width. A cell whose length times this cannot beat the
    // column's current widest is not measured.
    const qreal widest = std::max(fm.maxWidth(), unit);
    // The widest cell of each column that a tab ends (a line's last cell needs no stop).
    std::vector<qreal> widths;
    // For the line "01/02\tA\tB", columns 0 and 1 are measured; "B" has no tab after it, so it
    // needs no stop.
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        size_t column = 0;
        for (qsizetype start = 0;; ++column) {
            const qsizetype tab = line.indexOf(u'\t', start);
            if (tab < 0) break;
            if (widths.size() <= column) widths.resize(column + 1, 0);
            const QStringView cell = line.mid(start, tab - start).trimmed();
            if (qreal(cell.size()) * widest > widths[column])  // else it cannot be the widest
                widths[column] = std::max(widths[column], fm.horizontalAdvance(cell.toString()));
            start = tab + 1;
        }
    }
    // 11 characters in, then 9 apart, or further where a column's widest cell and a character
    // of space need it.
    QList<QTextOption::Tab> tabs;
    qreal at = 0;
    // At least eight stops. With a 7 px unit and no wide cells, the stops fall at 77, 140, 203 and
    // so on. If column 0's widest cell is 90, the first stop moves to max(77, 97) = 97.
    for (size_t i = 0; i < std::max<size_t>(8, widths.size()); ++i) {
        const qreal standard = (i == 0 ? 11 : 9) * unit;
        const qreal needed = i < widths.size() ? widths[i] + unit : 0;
        at += std::max(standard, needed);
        tabs << QTextOption::Tab(at, QTextOption::LeftTab);
    }
    // Beyond the listed stops, tabs fall every 9 units.
    resultsBox->setTabStopDistance(9 * unit);
    QTextOption option = resultsBox->document()->defaultTextOption();
    option.setTabs(tabs);
    resultsBox->document()->setDefaultTextOption(option);
}

void CReportDialog::takeControls() { folder = folderEdit->text(); }

void CReportDialog::showMembers() { folderEdit->setText(folder); }

void CReportDialog::showEvent(QShowEvent* event) {
    // The opener sets the members after construction; they reach the controls when it shows.
    if (!event->spontaneous()) showMembers();
    QDialog::showEvent(event);
}

QString CReportDialog::resultsText() const {
    QString text = resultsBox->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

QString CReportDialog::progressText() const {
    return QStringLiteral("Scanning XML files: %1\r\nGIFs: %2, photos: %3, videos: %4, emails: %5, texts: %6")
        .arg(counters_.xmlFiles.load())
        .arg(counters_.gifSessions.load())
        .arg(counters_.photoSessions.load())
        .arg(counters_.videoSessions.load())
        .arg(counters_.emails.load())
        .arg(counters_.texts.load());
}

void CReportDialog::OnRun() {
    if (runButton->text() != QLatin1String(kRun)) {
        // Stop: the worker re-enables the button, reading "Run", when it ends.
        stopRequested_ = true;
        // Disabled until finishScan re-enables it, so the stop cannot be clicked twice.
        runButton->setEnabled(false);
        return;
    }
    takeControls();
    // Any earlier future must be waited for and cleared before worker_ is reassigned.
    joinWorker();
    // makeJob's unique_ptr becomes shared, so the worker lambda's copy keeps the job alive.
    std::shared_ptr<ReportJob> job = makeJob();
    ScanOptions options = scanOptions;
    options.folder = folder;  // the worker's own copy: the folder box may change meanwhile
    // The counters are reset before the worker starts, so the first tick shows zeros rather than
    // the last scan's totals.
    counters_.reset();
    stopRequested_ = false;
    scanning_ = true;
    runButton->setText(QString::fromLatin1(kStop));
    // Hides the previous scan's note line.
    showSkipped({});
    try {
        // The dialog waits for the job (joinWorker) before it goes, so the job may use it.
        const QPointer<QObject> self(this);
        worker_ = runBlockingJobToWait([this, self, job, options] {
            QString text;
            std::vector<ScanNote> skipped;
            QString folderProblem;
            try {
                text = job->run(options, counters_, stopRequested_);
                skipped = std::move(job->skipped);
                folderProblem = folderErrorText(job->folderError, options.folder);
            } catch (const std::exception& e) {
                text = QStringLiteral("The scan failed: ") + QString::fromLocal8Bit(e.what());
            }
            // The results are posted back with self as the target, and finishScan runs on the UI
            // thread.
            postToGui(self, [this, text, skipped = std::move(skipped), folderProblem] {
                finishScan(text, skipped, folderProblem);
            });
        });
    } catch (const std::system_error&) {
        scanning_ = false;
        runButton->setText(QString::fromLatin1(kRun));
        showMessage(this, QStringLiteral("Tamsel Hub"), QStringLiteral("The scan could not be started."),
                    MbIcon::Error);
        return;
    }
    // Shows the zero counts at once instead of waiting up to 250 ms for the timer.
    OnTimer();
}

void CReportDialog::finishScan(const QString& text, const std::vector<ScanNote>& skipped,
                               const QString& folderProblem) {
    // On the UI thread, like the timer: once the report is in the box, no tick shows the
    // progress again.
    scanning_ = false;
    // Posting this call is the worker's last step, so the wait only covers the worker's return.
    joinWorker();
    const QString shown = withoutCarriageReturns(text);
    // The tab stops are fitted to the report before it goes into the box.
    if (tableTabStops_) fitTabStops(shown);
    resultsBox->setPlainText(shown);
    runButton->setText(QString::fromLatin1(kRun));
    runButton->setEnabled(true);
    // A folder problem takes precedence: the skipped files are neither counted nor logged.
    if (!folderProblem.isEmpty()) {
        // Nothing was scanned: the reason stands under the box, and in the log as before.
        skippedLabel->setText(folderProblem);
        skippedLabel->setToolTip(QString());
        skippedLabel->show();
        if (log) log(windowTitle() + QStringLiteral(": ") + folderProblem);
        return;
    }
    showSkipped(skipped);
}

void CReportDialog::showSkipped(const std::vector<ScanNote>& skipped) {
    if (skipped.empty()) {
        skippedLabel->hide();
        skippedLabel->clear();
        skippedLabel->setToolTip(QString());
        return;
    }
    const QString list = skippedFilesSection(skipped);
    skippedLabel->setText(QStringLiteral("Skipped files: %1").arg(skipped.size()) +
                          (log ? QStringLiteral(" (listed in the log)") : QString()));
    skippedLabel->setToolTip(list);
    skippedLabel->show();
    if (!log) return;
    // "<caption>: <reason>: <path>", a line per file (the list's first line is its count).
    const QStringList lines = list.split(QLatin1Char('\n'));
    // Starts at 1 to skip the count line. Each tab between reason and path becomes ": ".
    for (qsizetype i = 1; i < lines.size(); ++i)
        log(windowTitle() + QStringLiteral(": ") + QString(lines[i]).replace(QLatin1Char('\t'), QStringLiteral(": ")));
}

void CReportDialog::OnTimer() {
    if (scanning_) {
        resultsBox->setPlainText(withoutCarriageReturns(progressText()));
        return;
    }
    // Only OnCancelButton disables Cancel, and only during a scan. The first tick after that scan
    // ends closes the dialog.
    if (!cancelButton->isEnabled()) QDialog::reject();  // Cancel stopped the scan
}

void CReportDialog::OnCancelButton() {
    // With no scan running, Cancel closes at once.
    if (!scanning_) {
        QDialog::reject();
        return;
    }
    stopRequested_ = true;
    cancelButton->setEnabled(false);
}

// Esc and the close box take the same path, so they too only stop a running scan.
void CReportDialog::reject() { OnCancelButton(); }

void CReportDialog::BrowseReportFolder() {
    // The typed folder is taken first, so the picker starts from it.
    takeControls();
    const QString picked = pickFolder ? pickFolder(this, folder) : QString();
    if (picked.isEmpty()) return;
    folder = picked;
    showMembers();
}

void CReportDialog::OnCopyToClipboard() {
    const QString text = resultsText();
    // With empty results, nothing is copied and no message appears.
    if (text.isEmpty()) return;
    QGuiApplication::clipboard()->setText(text);
    showMessage(this, QStringLiteral("Tamsel Hub"), QStringLiteral("Results copied to clipboard"));
}

}  // namespace tamsel::hub
