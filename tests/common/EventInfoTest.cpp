/*
 * Checks the event-info store. ReadEventInfo merges the values of the "Event Info" key into a
 * shared in-memory snapshot that GetEventValues returns and SetEventValues replaces.
 * UpdatePrintCounter lowers the stored counter and adds to a printed count, and WriteEventInfo
 * stores operator-entered values back into the key. The fixture deletes the key's file and empties
 * the snapshot before each test, so no test depends on another's leftovers. The printer-settings
 * lock is checked here as well.
 */
#include "common/EventInfo.h"

#include "platform/RegStore.h"

#include <gtest/gtest.h>
#include <QFile>
#include <atomic>
#include <thread>
#include "tests/support/QtPrinters.h"

using namespace tamsel;

using tamsel::RegKey;
using tamsel::RegValue;

namespace {
// Every test starts with no key file at all, not merely an empty key, and with a default snapshot;
// key() reopens the key on each call instead of holding one open.
class EventInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(RegKey::open("Event Info").filePath());
        SetEventValues(EventValues{});
    }
    static RegKey key() { return RegKey::open("Event Info"); }
};
}  // namespace

// Reading a missing key recreates its file but changes nothing in the snapshot: the name "Kept"
// and counter 7 set beforehand are still there afterwards.
TEST_F(EventInfoTest, MissingKeyIsCreatedAndValuesStay) {
    EventValues before;
    before.eventName = "Kept";
    before.printCounter = 7;
    SetEventValues(before);
    QFile::remove(key().filePath());
    ReadEventInfo();
    EXPECT_TRUE(QFile::exists(key().filePath()));
    EXPECT_EQ(GetEventValues(), before);
}

// The read merges rather than replaces: a value that is absent or of the wrong type leaves the
// snapshot's field as it was, which is why eventStrings[2] set before the read is still there.
TEST_F(EventInfoTest, ReadsTextsAndDwordCounterOnly) {
    RegKey k = key();
    k.setString("PrintTemplateName", "Strip 2x6");
    k.setValue("EventName", RegValue::fromExpandString("Gala %YEAR%"));
    k.setString("EventString1", "one");
    k.setDword("EventString3", 5);  // wrong type: ignored
    k.setString("EventString5", "five");
    k.setDword("PrintCounter", 0xFFFFFFFEu);  // signed: -2
    EventValues v;
    v.eventStrings[2] = "third stays";
    SetEventValues(v);
    ReadEventInfo();
    const EventValues got = GetEventValues();
    EXPECT_EQ(got.printTemplateName, QString("Strip 2x6"));
    EXPECT_EQ(got.eventName, QString("Gala %YEAR%"));  // not expanded
    EXPECT_EQ(got.eventStrings[0], QString("one"));
    EXPECT_EQ(got.eventStrings[2], QString("third stays"));
    EXPECT_EQ(got.eventStrings[4], QString("five"));
    EXPECT_EQ(got.printCounter, -2);

    // An empty string clears; an over-long one is ignored; a counter stored as text is ignored.
    k.setString("EventString3", "");
    // One character over kEventInfoMaxChars refuses the whole value instead of truncating it, so
    // "one" stays; the exactly-max value further down is accepted, which pins the boundary.
    k.setString("EventString1", QString(kEventInfoMaxChars + 1, 'x'));
    // A counter stored as text is skipped like any wrong-typed value, so the earlier -2 stays.
    k.setString("PrintCounter", "12");
    ReadEventInfo();
    const EventValues again = GetEventValues();
    EXPECT_EQ(again.eventStrings[2], QString());
    EXPECT_EQ(again.eventStrings[0], QString("one"));
    EXPECT_EQ(again.printCounter, -2);
    k.setString("EventString1", QString(kEventInfoMaxChars, 'y'));
    ReadEventInfo();
    EXPECT_EQ(GetEventValues().eventStrings[0].size(), kEventInfoMaxChars);
}

// Each case stores a counter and prints; the result is stored minus printed, clamped at 0: 1-2
// gives 0, 3-5 gives 0, 10-4 gives 6, 10-0 stays 10. The snapshot is never reset inside the loop,
// so printedCount runs 2, 4, 9, 13, 13.
TEST_F(EventInfoTest, UpdatePrintCounterLowersTheQuotaNotBelowZero) {
    struct Case {
        std::uint32_t stored;
        int printed;
        std::int32_t expected;
    } cases[] = {{1, 2, 0}, {0, 2, 0}, {3, 5, 0}, {10, 4, 6}, {10, 0, 10}};
    int total = 0;
    for (const Case& c : cases) {
        key().setDword("PrintCounter", c.stored);
        EXPECT_EQ(UpdatePrintCounter(c.printed), 0);
        total += c.printed;
        EXPECT_EQ(GetEventValues().printCounter, c.expected);
        // The key itself is rewritten as a DWORD, not just the snapshot.
        EXPECT_EQ(key().dword("PrintCounter"), std::optional<std::uint32_t>(c.expected)) << c.stored;
        EXPECT_EQ(GetEventValues().printedCount, total);
    }
}

// Printing zero writes no counter at all. When the key holds text instead of a DWORD, the
// snapshot's 4 is used: 4-1 gives 3, and the value is rewritten as a DWORD.
TEST_F(EventInfoTest, UpdateWithZeroWritesNothingAndTextCounterIsReplaced) {
    UpdatePrintCounter(0);
    EXPECT_FALSE(key().value("PrintCounter").has_value());
    key().setString("PrintCounter", "9");
    EventValues v;
    v.printCounter = 4;
    SetEventValues(v);
    UpdatePrintCounter(1);
    EXPECT_EQ(key().typeOf("PrintCounter"), tamsel::RegType::Dword);
    EXPECT_EQ(key().dword("PrintCounter"), std::optional<std::uint32_t>(3));
    EXPECT_EQ(GetEventValues().printedCount, 1);
}

// The reader thread takes snapshots nonstop, the printer thread counts 20 prints, and the main
// thread rewrites and rereads the key 20 times with texts of length 0 to 19. A torn snapshot would
// show the two names with different lengths.
TEST_F(EventInfoTest, WorkersReadWhileTheTimerRefreshes) {
    key().setDword("PrintCounter", 1000);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            const EventValues v = GetEventValues();
            // Each snapshot is whole: both texts come from the same refresh.
            ASSERT_EQ(v.eventName.size(), v.eventStrings[0].size());
        }
    });
    std::thread printer([&] {
        for (int i = 0; i < 20; ++i) UpdatePrintCounter(1);
    });
    for (int i = 0; i < 20; ++i) {
        const QString text(i, 'a');
        RegKey k = key();
        tamsel::RegValueMap both;
        both["EventName"] = RegValue::fromString(text);
        both["EventString1"] = RegValue::fromString(text);
        // Both names go into the key in one setValues call, so no refresh can see one new and one
        // old.
        k.setValues(both);
        ReadEventInfo();
    }
    printer.join();
    // The reader is stopped only after the printer has joined, so it overlaps every update.
    stop = true;
    reader.join();
    EXPECT_EQ(GetEventValues().printedCount, 20);
    // 1000 minus 20 single prints gives 980: no print may be lost to a concurrent refresh.
    EXPECT_EQ(key().dword("PrintCounter"), std::optional<std::uint32_t>(980));
}

// What an operator enters is stored; the print template (other software's) and the prints made
// (the program's own) are not.
TEST_F(EventInfoTest, WriteStoresTheEnteredValuesOnly) {
    key().setString("PrintTemplateName", "theirs");
    key().setString("Other", "kept");
    EventValues v;
    v.printTemplateName = "mine";
    v.eventName = "Gala";
    v.eventStrings = {"one", "", "three", "four", "five"};
    // -3 is stored as the DWORD 0xFFFFFFFD, the same bit pattern read back as signed.
    v.printCounter = -3;
    v.printedCount = 9;
    ASSERT_TRUE(WriteEventInfo(v));
    const RegValueMap expected = {
        {"PrintTemplateName", RegValue::fromString("theirs")},
        {"Other", RegValue::fromString("kept")},
        {"EventName", RegValue::fromString("Gala")},
        {"EventString1", RegValue::fromString("one")},
        {"EventString2", RegValue::fromString("")},
        {"EventString3", RegValue::fromString("three")},
        {"EventString4", RegValue::fromString("four")},
        {"EventString5", RegValue::fromString("five")},
        {"PrintCounter", RegValue::fromDword(0xFFFFFFFDu)},
    };
    EXPECT_EQ(key().values(), expected);

    // Reading into an emptied snapshot gives back v, except the template, which comes from the key
    // ("theirs"), and printedCount, which is never stored and so reads as 0.
    SetEventValues(EventValues{});
    ReadEventInfo();
    EventValues back = v;
    back.printTemplateName = "theirs";
    back.printedCount = 0;
    EXPECT_EQ(GetEventValues(), back);
}

// The outer guard holds the lock for the whole test, and LockPrinterSettings enters it a second
// time on the same thread. The other thread's try_lock must fail while either hold is active.
// UnlockPrinterSettings releases only the second entry; the guard's destructor releases the first.
TEST(PrinterSettings, LockIsRecursiveAndExcludesOtherThreads) {
    PrinterSettingsLock outer;
    LockPrinterSettings();  // the same thread may enter again
    std::atomic<bool> got{false};
    std::thread other([&] {
        got = PrinterSettingsMutex().try_lock();
        if (got) PrinterSettingsMutex().unlock();
    });
    other.join();
    EXPECT_FALSE(got);
    UnlockPrinterSettings();
}

// A text value that other software stored in hex form of odd length or without its zero
// character is not taken; an empty one or a whole one is.
TEST_F(EventInfoTest, StringsWithoutTheirTerminatorAreIgnored) {
    EventValues before;
    before.eventName = "kept name";
    before.printTemplateName = "kept template";
    before.eventStrings = {"one", "two", "three", "four", "five"};
    SetEventValues(before);
    // The key's backing file is written directly in the exported text form, so raw byte sequences
    // that setString cannot produce reach ReadEventInfo.
    const QByteArray text =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\TamselSystems\\Event Info]\n"
        "\"EventName\"=hex(1):41,00,42\n"              // odd length
        "\"PrintTemplateName\"=hex(2):41,00,42,00\n"   // no zero character
        "\"EventString1\"=hex(1):41,00,42,00,00,00\n"  // whole: "AB"
        "\"EventString2\"=hex(2):\n"                   // empty: clears
        "\"EventString3\"=hex(1):00\n";                // a single byte
    QFile f(key().filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    ReadEventInfo();
    const EventValues got = GetEventValues();
    EXPECT_EQ(got.eventName, QString("kept name"));
    EXPECT_EQ(got.printTemplateName, QString("kept template"));
    EXPECT_EQ(got.eventStrings[0], QString("AB"));
    EXPECT_EQ(got.eventStrings[1], QString());
    // The one-byte EventString3 is odd length, so it is refused and "three" stays.
    EXPECT_EQ(got.eventStrings[2], QString("three"));
}
