#include "hub/print/PrintThread.h"

#include "common/Cipher.h"
#include "common/EventInfo.h"
#include "hub/core/HubLogic.h"
#include "hub/print/HubPrinters.h"
#include "hub/print/PrintDevice.h"
#include "hub/sharing/RequestFile.h"
#include "platform/Descriptors.h"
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

pugi::xml_node outputOf(pugi::xml_node root) {
    return root.child("photo_information").child("photos").child("output");
}

}  // namespace

PrintThread::PrintThread(Hooks hooks, std::shared_ptr<CHubPrinters> printers, std::shared_ptr<PrintDevice> device)
    : h_(std::move(hooks)), printers_(std::move(printers)), device_(std::move(device)) {
    if (!h_.runWorkers) h_.runWorkers = [] { return true; };
    if (!h_.waiter) h_.waiter = std::make_shared<Waiter>();
    // A stopped waiter ends the thread as runWorkers does.
    h_.runWorkers = [run = h_.runWorkers, waiter = h_.waiter] { return !waiter->stopped() && run(); };
    if (!h_.now) h_.now = [] { return QDateTime::currentDateTime(); };
    if (!h_.expandFolder) h_.expandFolder = [](const QString& folder) { return toLocalPath(expandHubTokens(folder)); };
    if (!h_.printCounter) h_.printCounter = [] { return int(GetEventValues().printCounter); };
    if (!h_.updatePrintCounter) h_.updatePrintCounter = [](int n) { UpdatePrintCounter(n); };
}

PrintThread::~PrintThread() {
    join();
}

void PrintThread::setConfig(const PrintConfig& config) {
    std::lock_guard lock(configMutex_);
    config_ = config;
}

PrintConfig PrintThread::config() const {
    std::lock_guard lock(configMutex_);
    return config_;
}

void PrintThread::start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { PrintThreadLoop(); });
}

void PrintThread::join() {
    h_.waiter->stop();
    if (thread_.joinable()) thread_.join();
}

void PrintThread::log(const QString& text) const {
    if (h_.log) h_.log(text);
}

bool PrintThread::pauseUnlessStopped(int ms) {
    return h_.runWorkers() && h_.waiter->waitFor(ms) && h_.runWorkers();
}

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

PrintJobResult PrintThread::runJob(const QString& path, const PrintConfig& cfg) {
    const auto refuse = [&](const QString& text) {
        log(text);
        return PrintJobResult::Refused;
    };
    const auto fail = [&](const QString& text) {
        log(text);
        return PrintJobResult::Failed;
    };

    // 1-7: the summary.
    if (!QFileInfo(path).isFile()) return refuse(QStringLiteral("Print thread: file not found: ") + path);
    std::vector<char> bytes;
    pugi::xml_document doc;
    if (!loadXml(doc, bytes, path)) return refuse(QStringLiteral("Print thread: invalid XML file: ") + path);
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != kRequestRootTag)
        return refuse(QStringLiteral("Print thread: <tamsel_systems_photobooth> tag not found\nRoot tag: ") +
                      QString::fromUtf8(root.name()));
    const pugi::xml_node info = root.child("photo_information");
    if (!info) return refuse(QStringLiteral("Print thread: <photo_information> tag not found, ignoring: ") + path);
    const pugi::xml_node prints = info.child("prints");
    if (!prints) return refuse(QStringLiteral("Print thread: <prints> tag not found, ignoring: ") + path);
    int copies = leadingInt(elementText(prints).toUtf8().constData());
    if (copies < 1) return refuse(QStringLiteral("Print thread: number of copies is 0, ignoring: ") + path);
    const int quota = h_.printCounter();
    if (cfg.suppressPrintingWhenQuotaUsed && quota < 1)
        return fail(QStringLiteral("Print thread: print quota used, ignoring: ") + path);

    // 8-13: what to print where.
    const bool doubleStrip = elementText(info.child("printAsDoubleStrip")).trimmed() == QLatin1String("true");
    if (doubleStrip) copies = (copies + 1) / 2;
    if (cfg.suppressPrintingWhenQuotaUsed && copies > quota) {
        log(QStringLiteral("Print thread: the print quota allows %1 of %2 copies: ").arg(quota).arg(copies) + path);
        copies = quota;
    }
    const QString printerId = elementText(info.child("printerId"));
    const pugi::xml_node photos = info.child("photos");
    if (!photos) return refuse(QStringLiteral("Print thread: <photos> tag not found, ignoring: ") + path);
    const pugi::xml_node output = photos.child("output");
    if (!output) return refuse(QStringLiteral("Print thread: <output> tag not found, ignoring: ") + path);
    const QString outputText = elementText(output);
    const QString md5 = QString::fromUtf8(output.attribute("md5").value());
    const QString notFound =
        QStringLiteral("Print thread: print output not found (") + outputText + QStringLiteral(") in ") + path;
    // The image must lie inside the summary's folder: no "..", no absolute path, no link out.
    const QString folder = QFileInfo(path).absolutePath();
    const std::optional<QString> image = joinInside(folder, outputText.trimmed());
    if (!image || QFileInfo(*image).isDir()) return refuse(notFound);
    const QString imagePath = *image;
    if (md5.isEmpty())
        return refuse(QStringLiteral("Print thread: MD5 checksum missing in <output> tag, ignoring: ") + path);

    // 14-17: the image, once complete.
    const auto inside = [&] { return isInsideRealPath(folder, imagePath); };
    const auto matches = [&] {
        return inside() && Md5HexOfFile(imagePath).compare(md5, Qt::CaseInsensitive) == 0;
    };
    const qint64 deadline = h_.now().toSecsSinceEpoch() + cfg.printWaitForOutputFileTimeout;
    while (!matches() && h_.now().toSecsSinceEpoch() < deadline) {
        if (!pauseUnlessStopped(1000)) return PrintJobResult::Stopped;
    }
    if (!QFileInfo(imagePath).isFile() || !inside()) return fail(notFound);
    if (!matches())
        return fail(QStringLiteral("Print thread: print output chksum error (") + outputText + QStringLiteral(") in ") +
                    path);
    const QString loadError =
        QStringLiteral("Print thread: error loading print image (") + outputText + QStringLiteral(") in ") + path;
    {
        QImageReader probe(imagePath);
        const QSize size = probe.size();
        if (!probe.canRead() || (size.isValid() && (size.width() < 1 || size.height() < 1))) return fail(loadError);
    }

    // 18-23: the printer.
    std::optional<PrinterSetup> setup;
    {
        PrinterSettingsLock lock;  // the choice and the copy of it stay together
        printers_->SelectPrinterForId(printerId, cfg.Printer2Filter, cfg.Printer3Filter,
                                      [this](const QString& t) { log(t); });
        setup = printers_->GetPrinterDeviceDefaults();
    }
    if (!setup) return fail(QStringLiteral("Error getting printer info"));
    const QString name = setup->printerName;
    QString deviceError;
    const std::optional<PrinterTarget> target = device_->open(*setup, &deviceError);
    if (!target)
        return fail(QStringLiteral("Error accessing printer") + (name.isEmpty() ? QString() : QStringLiteral(": ") + name));
    const PageMetrics& m = target->metrics;
    if (m.printableWidth < 1 || m.printableHeight < 1)
        return fail(QStringLiteral("Error print page size 0") +
                    (name.isEmpty() ? QString() : QStringLiteral(", printer: ") + name));

    // 24-26: the page and its copies. The image is decoded here, at the size and for the part
    // the page needs, so a decoding failure still ends the job before "Printing".
    QString composeError;
    const QImage page = ComposePrintPage(imagePath, m, {doubleStrip, cfg.resizeToFit, cfg.autoBleed}, &composeError);
    if (page.isNull()) return fail(loadError);
    log(QStringLiteral("Printing (%1 copies): ").arg(copies) + path + QStringLiteral(", print image: ") + imagePath);
    const QString title = QStringLiteral("Tamsel Hub - ") + QFileInfo(path).completeBaseName();
    // Separate documents of one page each, or one document whose copies the driver makes, or
    // (a driver that makes none) one document of as many pages as copies.
    const bool separate = cfg.printCopiesAsSeparateDocs;
    const int documents = separate ? copies : 1;
    const int pagesPerDocument = (!separate && !target->driverCopies) ? copies : 1;
    const int driverCopies = (!separate && target->driverCopies) ? copies : 1;
    int printed = 0;
    QString printError;
    for (int d = 0; d < documents; ++d) {
        if (!device_->printDocument(*target, title, page, pagesPerDocument, driverCopies, &printError)) break;
        printed += pagesPerDocument * driverCopies;
    }
    if (printed < copies)
        log(QStringLiteral("Print thread: the printer refused the print job (") + printError +
            QStringLiteral("), printer: ") + name + QStringLiteral(", file: ") + path);
    if (printed == 0) return PrintJobResult::Failed;

    // 27-28: the quota and the mark.
    h_.updatePrintCounter(printed);
    if (cfg.logPrintStatusInXmlSummaryFile) {
        // The file is read again: it may have been uploaded anew while the job ran.
        const QDateTime t = h_.now();
        std::vector<char> currentBytes;
        pugi::xml_document current;
        pugi::xml_node out;
        if (loadXml(current, currentBytes, path)) out = outputOf(current.document_element());
        bool saved = false;
        if (out) {
            appendStatusEntry(out, QStringLiteral("printed"), t);
            saved = saveRequestFile(current, path);
        }
        if (!saved) log(QStringLiteral("Error adding print status to XML summary file ") + path);
    }
    return PrintJobResult::Printed;
}

}  // namespace tamsel::hub
