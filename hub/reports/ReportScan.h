// The folder scan under the three reports (sharing logs, statistics, survey results): a walk
// of a base folder for ".xml" files, then every file read once, in parallel, as a request file
// (root tamsel_systems_photobooth), its kind decided by the first session or request element.
//
//   ScanOptions o;  o.folder = "/home/op/Documents/Tamsel Didav for iPad/downloads";
//   ScanCounters counters;  std::atomic<bool> stop{false};
//   std::vector<MySlot> records;
//   ScanResult scan = scanIntoSlots(o, counters, stop, records,
//       [](MySlot& slot, const ReportFile& file, const ReportFileKind& kind) { ... });
//
// The callback runs on the reading threads, once for each file of the suite's root, with the
// slot of the file (one per file, in walk order); reports keep what they need there and merge
// the records in order afterwards, so their results never depend on the threads.
//
// The walk never follows a symbolic link (to a folder or to a file) and opens nothing outside
// the base folder; files that cannot be read as XML are left out with a note.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstddef>
#include <functional>
#include <pugixml.hpp>
#include <vector>

namespace tamsel::hub {

// What a file of the suite's root holds, by the first of these children of the root.
enum class ReportFileType {
    None,          // none of them: counted only as an XML file
    Photo,         // photo_information
    Gif,           // gif_information
    GifFromVideo,  // video_information with photos: a GIF session
    Video,         // video_information without photos
    Email,         // email_info
    Text,          // text_info
};

struct ReportFileKind {
    ReportFileType type = ReportFileType::None;
    pugi::xml_node root;
    pugi::xml_node element;  // the element that decided the kind
    bool isSession() const;
};

// The kind of a loaded document; None for another root element (compared exactly).
ReportFileKind classifyReportFile(const pugi::xml_document& doc);

// Running counts of a scan, read by the dialogs' progress display while the scan goes on.
struct ScanCounters {
    std::atomic<int> xmlFiles{0};
    std::atomic<int> gifSessions{0};
    std::atomic<int> photoSessions{0};
    std::atomic<int> videoSessions{0};
    std::atomic<int> emails{0};
    std::atomic<int> texts{0};
    void reset();
};

struct ReportFile {
    QString path;      // the folder's text + "/" + relative
    QString relative;  // below the folder, "/" between its parts
};

// A file or folder the scan left out, and why.
struct ScanNote {
    QString reason;
    QString path;
};

struct ScanOptions {
    QString folder;
    // Folder names (any case) that are not entered wherever they lie.
    QStringList skipFolders;
    // Reading threads at most: the calling one and free threads of the job pool; 0: the
    // processors this process may run on.
    int threads = 0;
    qint64 maxFileBytes = 0;  // 0: the request files' limit
    // Called on a reading thread before each file is read (tests hold a scan with it).
    std::function<void(const QString& path)> beforeFile;
    // Files are opened with the kernel keeping the lookup below the folder (openat2); false:
    // the way taken where the kernel lacks it, by path and a check of the opened file (tests).
    bool confinedOpen = true;
};

struct ScanResult {
    std::vector<ReportFile> files;  // every ".xml" file found, in walk order
    std::vector<ScanNote> notes;    // sortedNotes puts them in order
    // Why the base folder itself could not be walked ("folder not found", "folder cannot be
    // read"); empty when it was. Such a scan finds nothing, as an empty folder.
    QString folderError;
    bool stopped = false;
};

using ReportFileHandler = std::function<void(size_t index, const ReportFile& file, const ReportFileKind& kind)>;

// Walks options.folder (entries in name order, each sub-folder walked at once, before the next
// entry) and reads its ".xml" files (name ending in ".xml", any case). listed(n) runs once the
// walk has found its n files, before any is read. Each file read counts in counters.xmlFiles,
// each session in its kind's counter, each request in emails or texts. Stops before the next
// entry or file once stop is set.
ScanResult scanReportFolder(const ScanOptions& options, ScanCounters& counters, const std::atomic<bool>& stop,
                            const std::function<void(size_t)>& listed, const ReportFileHandler& handler);

// The same with one slot of the report's own type per file found: fill(slot, file, kind) runs
// on the reading threads, each slot written by one of them only.
template <typename Slot, typename Fill>
ScanResult scanIntoSlots(const ScanOptions& options, ScanCounters& counters, const std::atomic<bool>& stop,
                         std::vector<Slot>& records, Fill fill) {
    records.clear();
    return scanReportFolder(
        options, counters, stop, [&records](size_t n) { records.resize(n); },
        [&records, &fill](size_t i, const ReportFile& file, const ReportFileKind& kind) {
            fill(records[i], file, kind);
        });
}

// One report: scans a folder on the calling (worker) thread and returns the report text, with
// "\r\n" line ends, as the report dialog shows it. The text is what the operator copies into a
// spreadsheet: the files the scan left out are kept apart from it, in `skipped`.
class ReportJob {
public:
    virtual ~ReportJob() = default;
    virtual QString run(const ScanOptions& options, ScanCounters& counters, const std::atomic<bool>& stop) = 0;
    // What the last run left out, and why, in path order (sortedNotes).
    std::vector<ScanNote> skipped;
    // The last run's ScanResult::folderError.
    QString folderError;
};

// The operator's words for a base folder that could not be walked: "Folder not found: " +
// folder (or "Folder cannot be read: " + folder); "No folder given" for an empty folder.
QString folderErrorText(const QString& folderError, const QString& folder);

// The processors this process may run on (at least 1).
int availableProcessors();

// The end of every report text: white space off both ends and "\r\n" line ends.
QString finishReportText(QString text);
// The notes in path order (notes on one path keep their order).
std::vector<ScanNote> sortedNotes(std::vector<ScanNote> notes);
// "Skipped files\t<n>" and a line per note ("<reason>\t<path>", in path order), at most 200
// lines; empty when there is no note.
QString skippedFilesSection(std::vector<ScanNote> notes);
// A value from a file as one cell of a tab-separated table: tabs and line breaks become blanks,
// so that a value can never shift the columns or split the row.
QString reportCell(QString value);

}  // namespace tamsel::hub
