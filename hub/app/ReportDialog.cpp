#include "hub/app/ReportDialog.h"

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

const char kRun[] = "Run";
const char kStop[] = "Stop";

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

    pickFolder = [](QWidget* owner, const QString& current) {
        return QFileDialog::getExistingDirectory(owner, QStringLiteral("Select base folder"), current,
                                                 QFileDialog::ShowDirsOnly);
    };

    // About 387 x 224 dialog units of the dialog's font; no smaller than 5 x 12 Run buttons.
    const QFontMetrics fm(font());
    resize(387 * fm.averageCharWidth() / 4, 224 * fm.height() / 8);
    const QSize run = runButton->sizeHint();
    setMinimumSize(5 * run.width(), 12 * run.height());

    timer_ = new QTimer(this);
    timer_->setInterval(250);
    connect(timer_, &QTimer::timeout, this, &CReportDialog::OnTimer);
    timer_->start();
}

CReportDialog::~CReportDialog() {
    stopRequested_ = true;
    joinWorker();
}

void CReportDialog::joinWorker() {
    if (worker_.joinable()) worker_.join();
}

void CReportDialog::setTableTabStops() {
    // The character width of the dates and times the tables start with: with a proportional
    // font digits are wider than the average character.
    const QFontMetricsF fm(resultsBox->font());
    const qreal average = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0')));
    resultsBox->setTabStopDistance(9 * average);
    QTextOption option = resultsBox->document()->defaultTextOption();
    QList<QTextOption::Tab> tabs;
    for (int i = 0; i < 8; ++i) tabs << QTextOption::Tab((11 + 9 * i) * average, QTextOption::LeftTab);
    option.setTabs(tabs);
    resultsBox->document()->setDefaultTextOption(option);
}

void CReportDialog::takeControls() {
    folder = folderEdit->text();
}

void CReportDialog::showMembers() {
    folderEdit->setText(folder);
}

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
        runButton->setEnabled(false);
        return;
    }
    takeControls();
    joinWorker();
    std::shared_ptr<ReportJob> job = makeJob();
    ScanOptions options = scanOptions;
    options.folder = folder;  // the worker's own copy: the folder box may change meanwhile
    counters_.reset();
    stopRequested_ = false;
    scanning_ = true;
    runButton->setText(QString::fromLatin1(kStop));
    try {
        worker_ = std::thread([this, job, options] {
            QString text;
            try {
                text = job->run(options, counters_, stopRequested_);
            } catch (const std::exception& e) {
                text = QStringLiteral("The scan failed: ") + QString::fromLocal8Bit(e.what());
            }
            QMetaObject::invokeMethod(this, [this, text] { finishScan(text); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        scanning_ = false;
        runButton->setText(QString::fromLatin1(kRun));
        showMessage(this, QStringLiteral("Tamsel Hub"), QStringLiteral("The scan could not be started."),
                    MbIcon::Error);
        return;
    }
    OnTimer();
}

void CReportDialog::finishScan(const QString& text) {
    // On the UI thread, like the timer: once the report is in the box, no tick shows the
    // progress again.
    scanning_ = false;
    joinWorker();
    resultsBox->setPlainText(withoutCarriageReturns(text));
    runButton->setText(QString::fromLatin1(kRun));
    runButton->setEnabled(true);
}

void CReportDialog::OnTimer() {
    if (scanning_) {
        resultsBox->setPlainText(withoutCarriageReturns(progressText()));
        return;
    }
    if (!cancelButton->isEnabled()) QDialog::reject();  // Cancel stopped the scan
}

void CReportDialog::OnCancelButton() {
    if (!scanning_) {
        QDialog::reject();
        return;
    }
    stopRequested_ = true;
    cancelButton->setEnabled(false);
}

void CReportDialog::reject() {
    OnCancelButton();
}

void CReportDialog::BrowseReportFolder() {
    takeControls();
    const QString picked = pickFolder ? pickFolder(this, folder) : QString();
    if (picked.isEmpty()) return;
    folder = picked;
    showMembers();
}

void CReportDialog::OnCopyToClipboard() {
    const QString text = resultsText();
    if (text.isEmpty()) return;
    QGuiApplication::clipboard()->setText(text);
    showMessage(this, QStringLiteral("Tamsel Hub"), QStringLiteral("Results copied to clipboard"));
}

}  // namespace tamsel::hub
