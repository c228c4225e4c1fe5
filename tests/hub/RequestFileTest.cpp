// Request files: reading email_info (every element, defaults, the first missing part), the
// numbers as the C library reads them, and the status entries written back without touching
// the rest of the booth's file.
#include "hub/sharing/RequestFile.h"
#include "hub/sharing/RequestStatus.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <memory>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;

namespace {

// Keeps comments, the declaration, CDATA and whitespace-only text nodes, so the reader sees the
// same nodes a booth's file would give; the load result is not checked, and every string passed
// here is well formed.
pugi::xml_document parse(const std::string& xml) {
    pugi::xml_document doc;
    doc.load_string(xml.c_str(), pugi::parse_full | pugi::parse_ws_pcdata);
    return doc;
}

// Wraps inner in the root and email_info elements, with no XML declaration.
std::string request(const std::string& inner) {
    return "<tamsel_systems_photobooth><email_info>" + inner + "</email_info></tamsel_systems_photobooth>";
}

// The cases follow the C library's base-10 reading: leading spaces and tabs are skipped and one
// sign is taken. Reading stops at the first non-digit, so "12abc" gives 12 and "0x10" gives 0 (the
// 0 before x). Text with no digits gives 0, and values past the int range clamp to INT_MAX or
// INT_MIN.
TEST(RequestFile, LeadingInt) {
    const std::pair<const char*, int> cases[] = {
        {"42", 42},
        {" 7px", 7},
        {"-3", -3},
        {"+5", 5},
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"0x10", 0},
        {"\t9", 9},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    // Streaming text after the check labels a failing case with its input.
    for (const auto& [text, value] : cases) EXPECT_EQ(leadingInt(text), value) << text;
    // A null pointer gives 0 as well.
    EXPECT_EQ(leadingInt(nullptr), 0);
}

// The checks run in a fixed order: root, email_info, subject, html_text, to, attachments. Only the
// first missing one is reported, as "<tag> tag not found: " followed by the name passed in, and an
// empty string means success; cc and from are not required. Tag names match case-sensitively. A to
// counts only when its text is not blank, so both "  " and an empty to leave it missing.
TEST(RequestFile, EmailInfoFirstMissingPart) {
    const std::pair<std::string, QString> cases[] = {
        {"<other/>", "<tamsel_systems_photobooth> tag not found: p.xml"},
        {"<tamsel_systems_photobooth><photo_information/></tamsel_systems_photobooth>",
         "<email_info> tag not found: p.xml"},
        {request("<html_text/><to>a@b.c</to><attachments/>"), "<subject> tag not found: p.xml"},
        {request("<subject/><to>a@b.c</to><attachments/>"), "<html_text> tag not found: p.xml"},
        {request("<subject/><html_text/><attachments/>"), "<to> tag not found: p.xml"},
        {request("<subject/><html_text/><to>  </to><to/><attachments/>"), "<to> tag not found: p.xml"},
        {request("<subject/><html_text/><to>a@b.c</to>"), "<attachments> tag not found: p.xml"},
        {request("<subject/><html_text/><to>a@b.c</to><attachments/>"), ""},
        {request("<Subject/><html_text/><to>a@b.c</to><attachments/>"), "<subject> tag not found: p.xml"},
    };
    for (const auto& [xml, error] : cases) {
        // A fresh EmailInfo per case keeps one case's output from carrying into the next.
        EmailInfo info;
        EXPECT_EQ(readEmailInfo(parse(xml), "p.xml", info), error) << xml;
    }
}

// The subject keeps its whitespace, while to and cc entries are trimmed and blank ones dropped. to
// gathers every to element in order; cc takes its own text and then each child element's text, and
// an address in both lists stays in both. Only file children of attachments become entries, and a
// file's text is its own trimmed text, not its child elements' text.
TEST(RequestFile, EmailInfoValues) {
    const pugi::xml_document doc = parse(request(R"(
        <to> first@x.com </to><subject>  Hi {to} </subject>
        <cc>copy@x.com<x> second@x.com </x><y/><z>:ABCD</z></cc>
        <html_text><![CDATA[<p>Fr]]>&#252;hling<![CDATA[</p>]]></html_text>
        <to></to><to>second@x.com</to><cc></cc>
        <attachments>
          <file md5="ABC" index="2" name="{photo2}" attach="FALSE" preview="end" max_width="800" max_height="">a/b.jpg
            <max_size w="640" h="480"/><printer_margins top="1" left="2" bottom="3"/>
            <crop x="-5" y="x" w="100" h="200"/><rotate>90</rotate></file>
          <other>ignored.jpg</other>
          <file>c.jpg</file>
        </attachments>)"));
    EmailInfo info;
    // ASSERT stops the test here, so the field checks below run only after a successful read.
    ASSERT_EQ(readEmailInfo(doc, "p.xml", info), "");
    // Unlike the addresses, the subject is not trimmed and its placeholder is not filled in.
    EXPECT_EQ(info.subject, "  Hi {to} ");  // as it stands
    // The CDATA sections and the character reference between them join into one string, with the
    // reference decoded.
    EXPECT_EQ(info.html, QString("<p>Fr\u00FChling</p>"));
    // The first to is trimmed, the empty second to is skipped, and the third is appended.
    EXPECT_EQ(info.to, (QStringList{"first@x.com", "second@x.com"}));
    // From the first cc: its own text, then x's text trimmed, y skipped as empty, and z as it
    // stands; the empty second cc adds nothing.
    EXPECT_EQ(info.cc, (QStringList{"copy@x.com", "second@x.com", ":ABCD"}));
    // With no from element, from stays an empty optional, which is distinct from the empty sender
    // read below.
    EXPECT_FALSE(info.from.has_value());
    ASSERT_EQ(info.files.size(), 2);
    const RequestFileEntry& f = info.files[0];
    // The newline and indentation after the path, and the text of the child elements (rotate's
    // 90), are left out.
    EXPECT_EQ(f.text, "a/b.jpg");
    EXPECT_EQ(f.md5, "ABC");
    const CAttachmentInfo& a = f.info;
    EXPECT_EQ(a.index, 2);
    EXPECT_EQ(a.name, "{photo2}");
    // attach="FALSE" reads as false.
    EXPECT_FALSE(a.attach);
    EXPECT_EQ(a.previewMode, "end");
    // max_width alone does not win: with max_height empty, both sides come from max_size, so the
    // 800 is dropped.
    EXPECT_EQ(QPair(a.maxWidth, a.maxHeight), QPair(640, 480));  // max_height empty: max_size counts
    // The right margin is absent from printer_margins and reads as -1.
    EXPECT_EQ(QList<int>({a.marginTop, a.marginLeft, a.marginBottom, a.marginRight}), QList<int>({1, 2, 3, -1}));
    // cropY's "x" has no leading digits, so it reads 0; cropX keeps its minus sign.
    EXPECT_EQ(QList<int>({a.cropX, a.cropY, a.cropWidth, a.cropHeight}), QList<int>({-5, 0, 100, 200}));
    // rotate comes from the child element's text, not from an attribute.
    EXPECT_EQ(a.rotate, 90);
    // The second file: every default.
    CAttachmentInfo defaults;
    // The second entry is c.jpg because the other element between the two files is skipped.
    EXPECT_EQ(info.files[1].text, "c.jpg");
    EXPECT_EQ(info.files[1].md5, "");
    // A file with no attributes or children compares equal to a default-constructed
    // CAttachmentInfo, and its md5 is empty.
    EXPECT_EQ(info.files[1].info, defaults);

    // A present but empty from: an empty sender.
    EmailInfo withFrom;
    ASSERT_EQ(readEmailInfo(parse(request("<subject/><html_text/><to>a@b.c</to><from/><attachments/>")), "p", withFrom),
              "");
    ASSERT_TRUE(withFrom.from.has_value());
    EXPECT_EQ(*withFrom.from, "");
    // Both size attributes win over max_size.
    EmailInfo sized;
    // The result is not checked; with both attributes present, 10 and 20 are taken and max_size's
    // 640 and 480 are ignored.
    readEmailInfo(parse(request(R"(<subject/><html_text/><to>a@b.c</to><attachments>
        <file max_width="10" max_height="20"><max_size w="640" h="480"/>x.jpg</file></attachments>)")),
                  "p", sized);
    EXPECT_EQ(QPair(sized.files[0].info.maxWidth, sized.files[0].info.maxHeight), QPair(10, 20));
}

// The booth's file holds a declaration, a comment, tab indentation, non-ASCII bytes in the subject
// and a CDATA section. Writing back must keep all of it byte for byte and only insert the new
// status element.
TEST(RequestFile, StatusEntriesAndWriteBack) {
    const QString path = testHome() + "/requests/status.xml";
    const QByteArray original =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- booth 1 -->\n<tamsel_systems_photobooth>\n"
        "\t<email_info>\n\t\t<subject>Gr\xC3\xBC\xC3\x9F"
        "e</subject>\n\t\t<html_text><![CDATA[<b>x</b>]]></html_text>\n"
        "\t\t<send_status><status>error: old</status></send_status>\n\t</email_info>\n</tamsel_systems_photobooth>\n";
    ASSERT_TRUE(writeFile(path, original));
    pugi::xml_document doc;
    ASSERT_EQ(loadRequestFile(doc, path), RequestLoad::Ok);
    pugi::xml_node info = doc.document_element().child("email_info");
    // An existing send_status is returned rather than a second one added.
    pugi::xml_node status = ensureSendStatus(info);
    EXPECT_EQ(status, info.child("send_status"));  // the one there
    // The only entry holds "error: old", which does not match "sent".
    EXPECT_FALSE(hasStatusEntry(status, "sent"));
    // The time attribute is zero-padded, so 7, 8 and 9 become "07:08:09"; the date is written as
    // year/month/day with slashes.
    appendStatusEntry(status, "sent", QDateTime(QDate(2024, 5, 31), QTime(7, 8, 9)));
    ASSERT_TRUE(saveRequestFile(doc, path));
    // The expected bytes show that no whitespace or indentation is added around the new element
    // and that it goes right after the last existing status.
    const QByteArray written = readFile(path);
    // Everything the booth wrote stays as it was; the entry follows the old one.
    EXPECT_EQ(written, QByteArray(original).replace(
                           "<status>error: old</status>",
                           "<status>error: old</status><status date=\"2024/05/31\" time=\"07:08:09\">sent</status>"));

    // Loading the written file again checks that the saved form reads back with both entries.
    pugi::xml_document again;
    ASSERT_EQ(loadRequestFile(again, path), RequestLoad::Ok);
    pugi::xml_node s2 = again.document_element().child("email_info").child("send_status");
    // The match ignores case: "SENT" finds the "sent" entry.
    EXPECT_TRUE(hasStatusEntry(s2, "SENT"));
    EXPECT_EQ(statusEntryCount(s2), 2);

    // Missing: added empty, as the last child.
    pugi::xml_document fresh = parse(request("<subject/><to>a</to>"));
    pugi::xml_node created = ensureSendStatus(fresh.document_element().child("email_info"));
    // The new send_status is appended after to, as the last child of email_info.
    EXPECT_EQ(created, fresh.document_element().child("email_info").last_child());
    EXPECT_EQ(statusEntryCount(created), 0);
}

// A file that cannot be opened is Unreadable, a truncated document or an empty file is Invalid,
// and a file over the byte limit passed as the third argument is TooLarge.
TEST(RequestFile, LoadRefusesWhatItCannotRead) {
    const QString dir = testHome() + "/requests";
    pugi::xml_document doc;
    EXPECT_EQ(loadRequestFile(doc, dir + "/missing.xml"), RequestLoad::Unreadable);
    // writeFile's result is not checked here.
    writeFile(dir + "/bad.xml", "<tamsel_systems_photobooth><email_info>");
    EXPECT_EQ(loadRequestFile(doc, dir + "/bad.xml"), RequestLoad::Invalid);
    writeFile(dir + "/empty.xml", "");
    EXPECT_EQ(loadRequestFile(doc, dir + "/empty.xml"), RequestLoad::Invalid);
    // The file is 2007 bytes (3 for "<a>", 2000, 4 for "</a>"), so it is above a 1000-byte limit
    // and below 4000.
    writeFile(dir + "/big.xml", "<a>" + QByteArray(2000, 'x') + "</a>");
    EXPECT_EQ(loadRequestFile(doc, dir + "/big.xml", 1000), RequestLoad::TooLarge);
    EXPECT_EQ(loadRequestFile(doc, dir + "/big.xml", 4000), RequestLoad::Ok);
}

// Every status write fails here. Each failure is logged with the status kind taken from its text
// ("sent", or "error" before the colon), but only the "sent" goes into the ledger, the one entry
// that marks a request as sent.
TEST(RequestFile, WriteBackFailureKeepsSentInTheLedger) {
    const QString dir = testHome() + "/requests";
    QFile::remove(dir + "/ledger-writeback.json");  // one an earlier run left
    const auto ledger = std::make_shared<UnsavedStatusLedger>(dir + "/ledger-writeback.json");
    QStringList logged;
    auto log = [&](const QString& t) { logged << t; };
    // It has the RequestSaver signature and returns Failed without touching the disk.
    auto failing = [](const pugi::xml_document&, const QString&, FileStamp&) { return RequestWrite::Failed; };
    StatusWriter writer("email", log, failing, ledger);
    const QDateTime t(QDate(2024, 1, 2), QTime(3, 4, 5));
    for (const QString& text : {QString("sent"), QString("error: Unable to connect to server")}) {
        // Each attempt uses a fresh document with its own send_status, so the second write does
        // not see the first entry.
        pugi::xml_document doc = parse(request("<subject/>"));
        pugi::xml_node status = ensureSendStatus(doc.document_element().child("email_info"));
        FileStamp file;
        EXPECT_EQ(writer.write(doc, status, dir + "/w.xml", file, text, t), RequestWrite::Failed);
    }
    EXPECT_EQ(logged, (QStringList{"Error adding sent status to email XML file " + dir + "/w.xml",
                                   "Error adding error status to email XML file " + dir + "/w.xml"}));
    EXPECT_EQ(ledger->size(), 1);  // only the "sent" must survive
    // The kept entry is listed under the element name email_info and the request's path.
    EXPECT_EQ(ledger->contains("email_info", dir + "/w.xml"), UnsavedStatusLedger::Listed::Yes);
}

// A "sent" kept in the ledger belongs to the request it was written for: once the booth has put
// another request at its path (another address), that one is to be sent, and the entry leaves
// without going into it.
TEST(RequestFile, AKeptSentBelongsToItsRequest) {
    const QString dir = testHome() + "/requests";
    const QString path = dir + "/kept.xml";
    const QString file = dir + "/ledger-kept.json";
    QFile::remove(file);
    writeFile(path, QByteArray::fromStdString(request("<subject>s</subject><to>a@example.com</to>")));
    pugi::xml_document doc;
    ASSERT_EQ(loadRequestFile(doc, path), RequestLoad::Ok);
    // The digest over email_info ties the ledger entry to this request's content.
    const QString digest = requestDigest(doc.document_element().child("email_info"));
    UnsavedStatusLedger ledger(file);
    ASSERT_TRUE(ledger.add("email_info", path, "sent", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), digest));
    EXPECT_EQ(ledger.contains("email_info", path), UnsavedStatusLedger::Listed::Yes);
    // This is the same path with a different to address; the entry, stored with the old digest, is
    // no longer listed for the path.
    writeFile(path, QByteArray::fromStdString(request("<subject>s</subject><to>b@example.com</to>")));
    EXPECT_EQ(ledger.contains("email_info", path), UnsavedStatusLedger::Listed::No);
    // retryWrites writes nothing, and the new request gets no send_status, as checked next.
    EXPECT_EQ(ledger.retryWrites(), 0);
    ASSERT_EQ(loadRequestFile(doc, path), RequestLoad::Ok);
    EXPECT_FALSE(doc.document_element().child("email_info").child("send_status"));
    // Removes the ledger file so a later run starts without it.
    QFile::remove(file);
}

// What keeps a restart from sending an email a second time is never lost in silence: the
// ledger's file or a file of its record of requests sent, cut short, is kept beside as a copy
// before it is written anew, and the log names both; a record that cannot be written is logged
// with its file and why, once until a write works.
TEST(RequestFile, TheLedgerSaysWhatOfItCannotBeReadOrWritten) {
    // A separate folder, emptied first, so the entryList lookups below see only this test's files.
    const QString dir = testHome() + "/requests-unreadable";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString path = dir + "/r.xml";
    writeFile(path, QByteArray::fromStdString(request("<subject>s</subject><to>a@example.com</to>")));
    pugi::xml_document doc;
    ASSERT_EQ(loadRequestFile(doc, path), RequestLoad::Ok);
    const QString digest = requestDigest(doc.document_element().child("email_info"));
    const QDateTime t(QDate(2024, 1, 2), QTime(3, 4, 5));
    QStringList logged;
    // Each call makes a new ledger on the file, as a restart would, and collects its log lines in
    // logged.
    const auto ledgerAt = [&](const QString& file) {
        return std::make_unique<UnsavedStatusLedger>(file, nullptr, UnsavedStatusLedger::kDefaultLockWaitMs,
                                                     [&logged](const QString& line) { logged << line; });
    };

    // The same steps run once on the ledger's own file and once on a file in its record of
    // requests sent.
    for (const bool record : {false, true}) {
        SCOPED_TRACE(record ? "a file of the record" : "the ledger's file");
        logged.clear();
        const QString file = dir + (record ? "/record.json" : "/ledger.json");
        auto first = ledgerAt(file);
        if (record)
            ASSERT_TRUE(first->recordSent("email_info", path, digest, t));
        else
            ASSERT_TRUE(first->add("email_info", path, "sent", t, digest));
        // Record files lie in sentRecordFolder(); the ledger's own file lies in dir.
        const QDir folder(record ? first->sentRecordFolder() : dir);
        // The record file taken is the first json file listed in that folder.
        const QString cut = record ? folder.filePath(folder.entryList({"*.json"}).value(0)) : file;
        QByteArray bytes = readFile(cut);
        // Keeps the first half, with the kept part rounded up: a 9-byte file keeps 5.
        bytes.chop(bytes.size() / 2);
        ASSERT_TRUE(writeFile(cut, bytes));

        // A new ledger on the cut file must still accept a write rather than fail on the
        // unreadable bytes.
        auto later = ledgerAt(file);
        if (record)
            EXPECT_TRUE(later->recordSent("email_info", path, digest, t));
        else
            EXPECT_TRUE(later->add("text_info", path, "sent", t));
        // Exactly one copy is expected, named after the cut file with ".unreadable-" and a suffix,
        // and it holds the cut bytes.
        const QStringList copies = folder.entryList({QFileInfo(cut).fileName() + ".unreadable-*"}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(readFile(folder.filePath(copies[0])), bytes);
        const QString what = record ? "the record of requests sent " : "the ledger of unsaved statuses ";
        EXPECT_EQ(logged, QStringList{"Send email/text thread: " + what + cut +
                                      " cannot be read; a copy of it is kept as " + folder.filePath(copies[0])});
        // A third ledger reads the rewritten file. The record lists the request again, while the
        // ledger holds one entry: the text_info one added after the cut, since the email_info
        // entry went with the cut bytes.
        if (record)
            EXPECT_EQ(ledgerAt(file)->restoreSent("email_info", path), UnsavedStatusLedger::Listed::Yes);
        else
            EXPECT_EQ(ledgerAt(file)->size(), 1);
    }

    // The record's folder cannot be made (a file has its name).
    logged.clear();
    // The record folder for blocked.json is blocked.sent beside it, as the log pattern shows; a
    // plain file of that name keeps the folder from being made.
    ASSERT_TRUE(writeFile(dir + "/blocked.sent", "not a folder"));
    auto blocked = ledgerAt(dir + "/blocked.json");
    EXPECT_FALSE(blocked->recordSent("email_info", path, digest, t));
    // The second failed call adds no log line, so logged still holds one.
    EXPECT_FALSE(blocked->recordSent("email_info", path, digest, t));
    ASSERT_EQ(logged.size(), 1);
    // Record files take a two-hex-digit name; the reason after the colon is left open.
    EXPECT_TRUE(QRegularExpression("^Send email/text thread: unable to write the record of requests sent " +
                                   QRegularExpression::escape(dir) + "/blocked\\.sent/[0-9a-f]{2}\\.json: .+$")
                    .match(logged[0])
                    .hasMatch())
        << logged[0].toStdString();
}

// A hub started again while the one before still ends its last send keeps the same ledger:
// what either adds is seen by the other, and neither write drops the other's entry.
TEST(RequestFile, TwoHubsShareTheLedger) {
    const QString file = testHome() + "/requests/ledger-shared.json";
    QFile::remove(file);
    const QDateTime t(QDate(2024, 1, 2), QTime(3, 4, 5));
    // Two ledgers on one file stand for two hubs; an add by one is seen by the other's next
    // contains.
    UnsavedStatusLedger first(file);
    UnsavedStatusLedger second(file);
    ASSERT_TRUE(first.add("email_info", "/r/a.xml", "sent", t));
    EXPECT_EQ(second.contains("email_info", "/r/a.xml"), UnsavedStatusLedger::Listed::Yes);
    // The second hub's write keeps the first hub's entry, as size 2 on a new ledger shows.
    ASSERT_TRUE(second.add("text_info", "/r/b.xml", "sent", t));
    EXPECT_EQ(first.contains("text_info", "/r/b.xml"), UnsavedStatusLedger::Listed::Yes);
    UnsavedStatusLedger later(file);
    EXPECT_EQ(later.size(), 2);
    EXPECT_EQ(later.contains("email_info", "/r/a.xml"), UnsavedStatusLedger::Listed::Yes);
    EXPECT_EQ(later.contains("text_info", "/r/b.xml"), UnsavedStatusLedger::Listed::Yes);
    // Entries whose request files are gone leave, also from the ledger the other hub keeps.
    EXPECT_EQ(first.retryWrites(), 0);
    // A ledger made afresh on the file finds both entries gone, since neither /r path exists.
    EXPECT_EQ(UnsavedStatusLedger(file).size(), 0);
    QFile::remove(file);
}

TEST(RequestFile, OneStatusEntryPerRequestAndRun) {
    const QString path = testHome() + "/requests/run.xml";
    const QDateTime t1(QDate(2024, 1, 2), QTime(3, 4, 5));
    const QDateTime t2(QDate(2024, 1, 2), QTime(3, 5, 6));
    // Each attempt reads the file afresh and writes its outcome back, as a sender does; a
    // writer is one run of a sender.
    bool writes = true;
    // Wraps saveRequestFileOver behind the writes flag, so one attempt can fail its write while
    // its read still happens.
    const RequestSaver save = [&writes](const pugi::xml_document& d, const QString& p, FileStamp& file) {
        return writes ? saveRequestFileOver(d, p, file) : RequestWrite::Failed;
    };
    // Each attempt loads the file afresh and fills file, which the saver gets back through write.
    auto attempt = [&](StatusWriter& run, const QString& text, const QDateTime& t, bool write = true) {
        pugi::xml_document doc;
        FileStamp file;
        EXPECT_EQ(loadRequestFile(doc, path, kDefaultMaxRequestFileBytes, &file), RequestLoad::Ok);
        pugi::xml_node status = ensureSendStatus(doc.document_element().child("email_info"));
        // writes is reset after the write, so later attempts write unless they ask otherwise.
        writes = write;
        run.write(doc, status, path, file, text, t);
        writes = true;
    };
    // Lists each entry as its time attribute and its text, in file order.
    auto entries = [&] {
        pugi::xml_document doc;
        loadRequestFile(doc, path);
        QStringList out;
        for (pugi::xml_node s : doc.document_element().child("email_info").child("send_status").children())
            out << QString::fromUtf8(s.attribute("time").value()) + " " + elementText(s);
        return out;
    };
    // Every case starts from a file holding one entry from an earlier run, which no case may
    // change.
    const QString earlier =
        "<send_status><status date=\"2024/01/01\" time=\"09:00:00\">error: x</status></send_status>";
    const struct {
        const char* what;
        std::function<void(StatusWriter& run)> steps;
        QStringList entries;
    } cases[] = {
        {"retries of one run update its entry",
         [&](StatusWriter& run) {
             // Three attempts in one run: the first adds the run's entry and the next two replace
             // it, so only "sent" at the later time remains.
             attempt(run, "error: a", t1);
             attempt(run, "error: b", t1);
             attempt(run, "sent", t2);
         },
         {"09:00:00 error: x", "03:05:06 sent"}},
        {"each run has its own entry",
         [&](StatusWriter& run) {
             attempt(run, "error: a", t1);
             // A second writer is a new run: its attempt adds its own entry and leaves the first
             // run's entry in place.
             StatusWriter next("email", {}, save, nullptr);
             attempt(next, "error: b", t2);
         },
         {"09:00:00 error: x", "03:04:05 error: a", "03:05:06 error: b"}},
        {"an entry changed since is left alone",
         [&](StatusWriter& run) {
             attempt(run, "error: a", t1);
             // The run's entry is rewritten to "queued" behind the writer's back; the writer sees
             // it changed and adds a new entry instead of replacing it.
             writeFile(path, readFile(path).replace("error: a", "queued"));
             attempt(run, "error: b", t2);
         },
         {"09:00:00 error: x", "03:04:05 queued", "03:05:06 error: b"}},
        {"a write that failed leaves the run's entry to the next attempt",
         [&](StatusWriter& run) {
             attempt(run, "error: a", t1);
             // The failed write keeps "sent" out of the file, and with no ledger it is kept
             // nowhere. The next attempt still finds the run's "error: a" entry and replaces it
             // with "error: b".
             attempt(run, "sent", t2, false);
             attempt(run, "error: b", t2);
         },
         {"09:00:00 error: x", "03:05:06 error: b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(path, QByteArray::fromStdString(request(earlier.toStdString()))));
        // A null ledger and an empty log hook: only the file shows the outcome.
        StatusWriter run("email", {}, save, nullptr);
        c.steps(run);
        EXPECT_EQ(entries(), c.entries);
    }
}

}  // namespace
