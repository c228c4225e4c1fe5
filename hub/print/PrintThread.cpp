#include "hub/print/PrintThread.h"

#include "common/Cipher.h"
#include "common/EventInfo.h"
#include "hub/core/HubLogic.h"
#include "hub/print/HubPrinters.h"
#include "hub/print/PrintDevice.h"
#include "hub/sharing/RequestFile.h"
#include "platform/Descriptors.h"
#include "platform/Locked.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <chrono>
#include <pugixml.hpp>

namespace tamsel::hub {

namespace {

constexpr int kMaxScanDepth = 64;

enum class SummaryLoad { Ok, NotRegular, Failed };

// Reads a summary; only a regular file is read, and it is opened without blocking, so that a
// pipe or a device named like a summary cannot hold up printing. The document is parsed in
// place: bytes must outlive it.
SummaryLoad loadSummary(pugi::xml_document& doc, std::vector<char>& bytes, const QString& path) {
    switch (tamsel::readRegularFile(QFile::encodeName(path).constData(), kDefaultMaxRequestFileBytes, bytes)) {
    case tamsel::RegularRead::Ok: break;
    case tamsel::RegularRead::NotRegular: return SummaryLoad::NotRegular;
    default: return SummaryLoad::Failed;
    }
    return parseRequestBuffer(doc, bytes.data(), bytes.size()) == RequestLoad::Ok ? SummaryLoad::Ok
                                                                                  : SummaryLoad::Failed;
}

bool loadXml(pugi::xml_document& doc, std::vector<char>& bytes, const QString& path) {
    return loadSummary(doc, bytes, path) == SummaryLoad::Ok;
}

pugi::xml_node outputOf(pugi::xml_node root) { return root.child("photo_information").child("photos").child("output"); }

}  // namespace

PrintThread::PrintThread(Hooks hooks, std::shared_ptr<CHubPrinters> printers, std::shared_ptr<PrintDevice> device)
    : h_(std::move(hooks)), printers_(std::move(printers)), device_(std::move(device)) {
    WorkerThread::bindToWaiter(h_.waiter, h_.runWorkers);
    if (!h_.now) h_.now = [] { return QDateTime::currentDateTime(); };
    if (!h_.expandFolder) h_.expandFolder = expandHubFolder;
    if (!h_.printCounter) h_.printCounter = [] { return int(GetEventValues().printCounter); };
    if (!h_.updatePrintCounter) h_.updatePrintCounter = [](int n) { UpdatePrintCounter(n); };
}

PrintThread::~PrintThread() { join(); }

void PrintThread::setConfig(const PrintConfig& config) { lockedAssign(configMutex_, config_, config); }

PrintConfig PrintThread::config() const { return lockedCopy(configMutex_, config_); }

void PrintThread::log(const QString& text) const {
    if (h_.log) h_.log(text);
}

bool PrintThread::pauseUnlessStopped(int ms) { return h_.runWorkers() && h_.waiter->waitFor(ms) && h_.runWorkers(); }

void PrintThread::PrintThreadLoop() {
    if (h_.setRunning) h_.setRunning(true);
    while (RunPass()) {
    }
    if (h_.setRunning) h_.setRunning(false);
}

bool PrintThread::RunPass() {
    if (!h_.runWorkers()) return false;
    const PrintConfig cfg = config();
    if (cfg.print && cfg.enableScanningForPrints) ScanPrintFolder(h_.expandFolder(cfg.printFolder));
    if (!pauseUnlessStopped(500)) return false;
    const QString path = h_.takePrintFile ? h_.takePrintFile() : QString();
    if (!path.isEmpty()) PrintJob(path);
    return h_.runWorkers();
}

PrintThread::Stamp PrintThread::stampOf(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists()) return {};
    return {fi.size(), fi.lastModified().toMSecsSinceEpoch()};
}

void PrintThread::ScanPrintFolder(const QString& folder) {
    const PrintConfig cfg = config();
    const bool ageLimit = cfg.maxAgeForPrintingInHours > 0;
    const QString cutoff =
        h_.now().addSecs(-qint64(cfg.maxAgeForPrintingInHours) * 3600).toString(QStringLiteral("yyyy/MM/dd"));
    scan(folder, cutoff, ageLimit, 0);
}

void PrintThread::scan(const QString& folder, const QString& cutoff, bool ageLimit, int depth) {
    if (folder.isEmpty() || depth > kMaxScanDepth) return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& fi : entries) {
        if (fi.isDir()) {
            // Linked folders are not followed: a link back up would scan forever.
            if (!fi.isSymLink()) scan(fi.filePath(), cutoff, ageLimit, depth + 1);
        } else if (fi.fileName().endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
            scanFile(fi.filePath(), cutoff, ageLimit);
        }
    }
}

void PrintThread::scanFile(const QString& path, const QString& cutoff, bool ageLimit) {
    const Stamp stamp = stampOf(path);
    // A summary whose last job ended is queued again only once it changed, or for a job that
    // failed for an outside reason (image, quota, printer), after a while.
    if (const auto j = jobMemo_.find(path); j != jobMemo_.end() && j->second.stamp == stamp) {
        if (j->second.result != PrintJobResult::Failed) return;
        if (h_.now().toSecsSinceEpoch() - j->second.endedAt < kPrintRetrySeconds) return;
    }
    // A file found unreadable, or not waiting for a print, is read again only once it changed.
    if (const auto m = scanMemo_.find(path); m != scanMemo_.end() && m->second.stamp == stamp) {
        if (m->second.verdict != Verdict::Dated) return;
        if (ageLimit && m->second.date < cutoff) return;
    }
    std::vector<char> bytes;
    pugi::xml_document doc;
    if (const SummaryLoad loaded = loadSummary(doc, bytes, path); loaded != SummaryLoad::Ok) {
        log((loaded == SummaryLoad::NotRegular ? QStringLiteral("Unable to read XML file, not a regular file: ")
                                               : QStringLiteral("Unable to read XML file: ")) +
            path);
        scanMemo_[path] = {stamp, Verdict::Unreadable, {}};
        return;
    }
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node info = root.child("photo_information");
    const pugi::xml_node date = info.child("date");
    if (std::string_view(root.name()) != kRequestRootTag || !info || !date) {
        scanMemo_[path] = {stamp, Verdict::NotPending, {}};
        return;
    }
    const QString dateText = elementText(date);
    if (ageLimit && dateText < cutoff) {
        scanMemo_[path] = {stamp, Verdict::Dated, dateText};
        return;
    }
    const pugi::xml_node output = info.child("photos").child("output");
    if (!output) {
        scanMemo_[path] = {stamp, Verdict::NotPending, {}};
        return;
    }
    int statuses = 0;
    bool printed = false;
    for (pugi::xml_node c : output.children()) {
        if (c.type() != pugi::node_element) continue;
        if (std::string_view(c.name()) != "status") continue;
        ++statuses;
        if (elementText(c).compare(QLatin1String("printed"), Qt::CaseInsensitive) == 0) printed = true;
    }
    if (printed || statuses >= 5) {
        scanMemo_[path] = {stamp, Verdict::NotPending, {}};
        return;
    }
    scanMemo_.erase(path);
    if (h_.queuePrintFile) h_.queuePrintFile(path);
}

PrintJobResult PrintThread::PrintJob(const QString& path) {
    const Stamp stamp = stampOf(path);
    PrintJobResult result;
    try {
        result = runJob(path, config());
    } catch (const std::exception&) {
        log(QStringLiteral("Unknown error printing"));
        result = PrintJobResult::Failed;
    }
    if (result != PrintJobResult::Stopped) jobMemo_[path] = {stamp, result, h_.now().toSecsSinceEpoch()};
    return result;
}

// How a job ends before it has printed: its result and its last log line (none when empty).
struct PrintThread::JobEnd {
    PrintJobResult result;
    QString log;

    static JobEnd refused(const QString& text) { return {PrintJobResult::Refused, text}; }
    static JobEnd failed(const QString& text) { return {PrintJobResult::Failed, text}; }
};

// What a summary asks for.
struct PrintThread::PrintOrder {
    QString summary;  // its path
    int copies = 0;   // after the double strip and the quota
    bool doubleStrip = false;
    QString printerId;
    QString output;  // the image as the summary names it
    QString md5;
    QString folder;  // the summary's, which the image must not leave
    QString imagePath;

    // "Print thread: <what> (<output>) in <summary>"
    QString aboutOutput(const char* what) const {
        return QStringLiteral("Print thread: ") + QLatin1String(what) + QStringLiteral(" (") + output +
               QStringLiteral(") in ") + summary;
    }
};

// The printer the job goes to, opened.
struct PrintThread::ChosenPrinter {
    QString name;
    PrinterTarget target;
};

namespace {

// Adds the "printed" status of time t to the summary as it is now: it may have been uploaded
// anew while the job ran. False when it cannot.
bool addPrintedStatus(const QString& path, const QDateTime& t) {
    std::vector<char> bytes;
    pugi::xml_document current;
    pugi::xml_node out;
    if (loadXml(current, bytes, path)) out = outputOf(current.document_element());
    if (!out) return false;
    appendStatusEntry(out, QStringLiteral("printed"), t);
    return saveRequestFile(current, path);
}

}  // namespace

PrintJobResult PrintThread::runJob(const QString& path, const PrintConfig& cfg) {
    const auto end = [&](const JobEnd& e) {
        if (!e.log.isEmpty()) log(e.log);
        return e.result;
    };
    const OrFailure<PrintOrder, JobEnd> read = readOrder(path, cfg);
    if (!read) return end(read.failure());
    const PrintOrder& order = *read;

    if (const std::optional<JobEnd> e = waitForImage(order, cfg)) return end(*e);

    const OrFailure<ChosenPrinter, JobEnd> chosen = choosePrinter(order.printerId, cfg);
    if (!chosen) return end(chosen.failure());

    const OrFailure<int, JobEnd> printed = printCopies(order, cfg, *chosen);
    if (!printed) return end(printed.failure());

    h_.updatePrintCounter(*printed);
    if (cfg.logPrintStatusInXmlSummaryFile && !addPrintedStatus(path, h_.now()))
        log(QStringLiteral("Error adding print status to XML summary file ") + path);
    return PrintJobResult::Printed;
}

// The summary read and checked: the image, the copies and the printer id. The quota is read
// once, right after the copies.
OrFailure<PrintThread::PrintOrder, PrintThread::JobEnd> PrintThread::readOrder(const QString& path,
                                                                               const PrintConfig& cfg) {
    if (!QFileInfo(path).isFile()) return JobEnd::refused(QStringLiteral("Print thread: file not found: ") + path);
    std::vector<char> bytes;
    pugi::xml_document doc;
    if (!loadXml(doc, bytes, path)) return JobEnd::refused(QStringLiteral("Print thread: invalid XML file: ") + path);
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != kRequestRootTag)
        return JobEnd::refused(QStringLiteral("Print thread: <tamsel_systems_photobooth> tag not found\nRoot tag: ") +
                               QString::fromUtf8(root.name()));
    const pugi::xml_node info = root.child("photo_information");
    if (!info)
        return JobEnd::refused(QStringLiteral("Print thread: <photo_information> tag not found, ignoring: ") + path);
    const pugi::xml_node prints = info.child("prints");
    if (!prints) return JobEnd::refused(QStringLiteral("Print thread: <prints> tag not found, ignoring: ") + path);
    PrintOrder order;
    order.summary = path;
    order.copies = leadingInt(elementText(prints).toUtf8().constData());
    if (order.copies < 1)
        return JobEnd::refused(QStringLiteral("Print thread: number of copies is 0, ignoring: ") + path);
    const int quota = h_.printCounter();
    if (cfg.suppressPrintingWhenQuotaUsed && quota < 1)
        return JobEnd::failed(QStringLiteral("Print thread: print quota used, ignoring: ") + path);

    order.doubleStrip = elementText(info.child("printAsDoubleStrip")).trimmed() == QLatin1String("true");
    if (order.doubleStrip) order.copies = (order.copies + 1) / 2;
    if (cfg.suppressPrintingWhenQuotaUsed && order.copies > quota) {
        log(QStringLiteral("Print thread: the print quota allows %1 of %2 copies: ").arg(quota).arg(order.copies) +
            path);
        order.copies = quota;
    }
    order.printerId = elementText(info.child("printerId"));
    const pugi::xml_node photos = info.child("photos");
    if (!photos) return JobEnd::refused(QStringLiteral("Print thread: <photos> tag not found, ignoring: ") + path);
    const pugi::xml_node output = photos.child("output");
    if (!output) return JobEnd::refused(QStringLiteral("Print thread: <output> tag not found, ignoring: ") + path);
    order.output = elementText(output);
    order.md5 = QString::fromUtf8(output.attribute("md5").value());
    // The image must lie inside the summary's folder: no "..", no absolute path, no link out.
    order.folder = QFileInfo(path).absolutePath();
    const std::optional<QString> image = joinInside(order.folder, order.output.trimmed());
    if (!image || QFileInfo(*image).isDir()) return JobEnd::refused(order.aboutOutput("print output not found"));
    order.imagePath = *image;
    if (order.md5.isEmpty())
        return JobEnd::refused(QStringLiteral("Print thread: MD5 checksum missing in <output> tag, ignoring: ") + path);
    return order;
}

// Waits, at most the configured time, until the image is complete (its MD5 is the summary's),
// then checks that it reads as an image. Nothing when it does.
std::optional<PrintThread::JobEnd> PrintThread::waitForImage(const PrintOrder& order, const PrintConfig& cfg) {
    const auto inside = [&] { return isInsideRealPath(order.folder, order.imagePath); };
    const auto matches = [&] {
        return inside() && Md5HexOfFile(order.imagePath).compare(order.md5, Qt::CaseInsensitive) == 0;
    };
    const qint64 deadline = h_.now().toSecsSinceEpoch() + cfg.printWaitForOutputFileTimeout;
    while (!matches() && h_.now().toSecsSinceEpoch() < deadline) {
        if (!pauseUnlessStopped(1000)) return JobEnd{PrintJobResult::Stopped, {}};
    }
    if (!QFileInfo(order.imagePath).isFile() || !inside())
        return JobEnd::failed(order.aboutOutput("print output not found"));
    if (!matches()) return JobEnd::failed(order.aboutOutput("print output chksum error"));
    QImageReader probe(order.imagePath);
    const QSize size = probe.size();
    if (!probe.canRead() || (size.isValid() && (size.width() < 1 || size.height() < 1)))
        return JobEnd::failed(order.aboutOutput("error loading print image"));
    return std::nullopt;
}

// Printer 1, 2 or 3 by the printer id, opened, with a printable area.
OrFailure<PrintThread::ChosenPrinter, PrintThread::JobEnd> PrintThread::choosePrinter(const QString& printerId,
                                                                                      const PrintConfig& cfg) {
    std::optional<PrinterSetup> setup;
    {
        PrinterSettingsLock lock;  // the choice and the copy of it stay together
        printers_->SelectPrinterForId(printerId, cfg.Printer2Filter, cfg.Printer3Filter,
                                      [this](const QString& t) { log(t); });
        setup = printers_->GetPrinterDeviceDefaults();
    }
    if (!setup) return JobEnd::failed(QStringLiteral("Error getting printer info"));
    const QString name = setup->printerName;
    QString deviceError;
    std::optional<PrinterTarget> target = device_->open(*setup, &deviceError);
    if (!target)
        return JobEnd::failed(QStringLiteral("Error accessing printer") +
                              (name.isEmpty() ? QString() : QStringLiteral(": ") + name));
    const PageMetrics& m = target->metrics;
    if (m.printableWidth < 1 || m.printableHeight < 1)
        return JobEnd::failed(QStringLiteral("Error print page size 0") +
                              (name.isEmpty() ? QString() : QStringLiteral(", printer: ") + name));
    return ChosenPrinter{name, std::move(*target)};
}

// The page composed and its copies printed: the number printed, or how the job ends when the
// printer took none. The image is decoded here, at the size and for the part the page needs,
// so a decoding failure still ends the job before "Printing".
OrFailure<int, PrintThread::JobEnd> PrintThread::printCopies(const PrintOrder& order, const PrintConfig& cfg,
                                                             const ChosenPrinter& printer) {
    const PrinterTarget& target = printer.target;
    QString composeError;
    const QImage page = ComposePrintPage(order.imagePath, target.metrics,
                                         {order.doubleStrip, cfg.resizeToFit, cfg.autoBleed}, &composeError);
    if (page.isNull()) return JobEnd::failed(order.aboutOutput("error loading print image"));
    const int copies = order.copies;
    log(QStringLiteral("Printing (%1 copies): ").arg(copies) + order.summary + QStringLiteral(", print image: ") +
        order.imagePath);
    const QString title = QStringLiteral("Tamsel Hub - ") + QFileInfo(order.summary).completeBaseName();
    // Separate documents of one page each, or one document whose copies the driver makes, or
    // (a driver that makes none) one document of as many pages as copies.
    const bool separate = cfg.printCopiesAsSeparateDocs;
    const int documents = separate ? copies : 1;
    const int pagesPerDocument = (!separate && !target.driverCopies) ? copies : 1;
    const int driverCopies = (!separate && target.driverCopies) ? copies : 1;
    int printed = 0;
    QString printError;
    for (int d = 0; d < documents; ++d) {
        if (!device_->printDocument(target, title, page, pagesPerDocument, driverCopies, &printError)) break;
        printed += pagesPerDocument * driverCopies;
    }
    if (printed < copies)
        log(QStringLiteral("Print thread: the printer refused the print job (") + printError +
            QStringLiteral("), printer: ") + printer.name + QStringLiteral(", file: ") + order.summary);
    if (printed == 0) return JobEnd{PrintJobResult::Failed, {}};
    return printed;
}

}  // namespace tamsel::hub
