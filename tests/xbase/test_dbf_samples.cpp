// Sample tables written by another engine: every record and value reads as the independent readers
// read it; opening by name ignores case; one object per file within a process.
#include <gtest/gtest.h>

#include <regex>

#include "dbf_fixture.h"
#include "xbase/index.h"
#include "xbase/table.h"

using namespace xb;
using namespace dbftest;

namespace {

// A copy of TABLE (and its memo file) whose header no longer announces a structural index.
fs::path copyWithoutIndex(const fs::path& table, const fs::path& dir) {
    fs::create_directories(dir);
    // The .CDX is left out of the list on purpose, because a copy that still had its index file
    // beside it would not show how the table reads alone. A sample without a memo file skips that
    // extension through the exists test.
    for (const char* ext : {".DBF", ".FPT", ".DBT"}) {
        fs::path from = table;
        from.replace_extension(ext);
        if (fs::exists(from)) fs::copy_file(from, dir / from.filename(), fs::copy_options::overwrite_existing);
    }
    fs::path copy = dir / table.filename();
    std::string bytes = readBytes(copy);
    // Byte 28 of the header holds the table flags, and bit 0x01 announces the structural index.
    // Masking clears that bit and keeps the others, so 0x03 becomes 0x02.
    bytes[28] = static_cast<char>(bytes[28] & ~0x01);
    writeBytes(copy, bytes);
    return copy;
}

}  // namespace

TEST(DbfSamples, EveryTableReadsAsTheIndependentReadersDo) {
    TempDir dir;
    copySamples(dir.path);
    std::vector<fs::path> tables, plain;
    for (const auto& e : fs::directory_iterator(dir.path))
        if (e.path().extension() == ".DBF") tables.push_back(e.path());
    // Directory iteration has no defined order, so sorting gives the comparison and its failure
    // traces the same sequence on each run.
    std::sort(tables.begin(), tables.end());
    // An empty or half-copied sample directory would let the loops below pass without testing
    // anything.
    ASSERT_GE(tables.size(), 40u);

    std::vector<fs::path> compared;
    for (const auto& t : tables) {
        SCOPED_TRACE(t.filename().string());
        RunResult r = xbtool({"dump", t.string(), "--deleted", "--jsonl"});
        // The copy is made even when the dump succeeds, because the final loop checks the
        // index-free form of each table. It goes into a subdirectory so that it can keep the
        // sample's file name without replacing the original.
        fs::path noIndex = copyWithoutIndex(t, dir / "noindex");
        plain.push_back(noIndex);
        if (r.status == 0) {
            compared.push_back(t);
        } else {
            // Refused because of its index file: a numbered error, and the records still read without it.
            EXPECT_TRUE(std::regex_search(r.err, std::regex("^Error [0-9]+: "))) << r.err;
            // The index-free copy stands in for the refused table, so its records still take part
            // in the comparison.
            compared.push_back(noIndex);
        }
    }
    EXPECT_EQ(compareWithReaders(compared), "");
    // Without their index files every sample is consistent: memo pointers, lengths, descriptors.
    for (const auto& t : plain) {
        RunResult c = xbtool({"check", t.string()});
        EXPECT_EQ(c.status, 0) << t.filename() << ": " << c.out << c.err;
    }
}

TEST(DbfSamples, MalformedNumberReadsItsLeadingNumber) {
    TempDir dir;
    copySamples(dir.path);
    auto t = DbfTable::openFile(copyWithoutIndex(dir / "ENROLL.DBF", dir / "plain"));
    int mark = t->requireField("mark");
    // Pinning the stored bytes first shows that the sample really holds the malformed text.
    // Without this, a sample holding a plain zero would satisfy the loop below and prove nothing.
    ASSERT_EQ(std::string(RecordImage(*t, 1, t->readRecord(1)).raw(mark)), "0   . ");
    for (uint32_t r = 1; r <= t->recordCount(); ++r) EXPECT_EQ(t->get(r, mark), Value::number(0)) << r;
}

TEST(DbfSamples, OpensByNameIgnoringCaseAndSharesOneObjectPerFile) {
    TempDir dir;
    copySamples(dir.path);
    // After the rename the name on disk matches neither spelling used below, so both opens depend
    // on the lookup ignoring case.
    fs::rename(dir / "CITIES.DBF", dir / "Cities.dbf");
    auto a = DbfTable::open(dir.path, "cities");
    auto b = DbfTable::open(dir.path, "CITIES.DBF");
    EXPECT_EQ(a.get(), b.get());
    // The name keeps the spelling found on disk, without the extension, whichever alias opened the
    // table.
    EXPECT_EQ(a->name(), "Cities");
    EXPECT_EQ(a->recordCount(), 5u);
    // What one alias writes the other reads at once.
    a->put(2, {{a->requireField("CITY"), Value::str("Sioux Falls")}});
    // Eleven characters come back as twelve, because character values keep the trailing blanks of
    // their field.
    EXPECT_EQ(b->get(2, b->requireField("city")).text, "Sioux Falls ");

    for (const char* missing : {"nosuch", "cities.fpt"}) {
        try {
            DbfTable::open(dir.path, missing);
            ADD_FAILURE() << missing;
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::FileNotFound) << missing;
        }
    }
}

TEST(DbfSamples, ReadOnlyFileOpensForReadingAndRefusesWrites) {
    TempDir dir;
    copySamples(dir.path);
    fs::path f = dir / "DATA2.DBF";
    std::string before = readBytes(f);
    fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto t = DbfTable::openFile(f);
    EXPECT_TRUE(t->readOnly());
    EXPECT_EQ(t->get(1, 0).kind, Kind::Text);
    // Each write gets its own pass and its own try block. In a shared block the first refusal
    // would skip the other two operations.
    for (int op = 0; op < 3; ++op) {
        try {
            if (op == 0) t->put(1, {{0, Value::str("x")}});
            if (op == 1) t->append({});
            if (op == 2) t->setDeleted(1, true);
            ADD_FAILURE() << "write " << op << " was not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::ReadOnly);
        }
    }
    EXPECT_EQ(readBytes(f), before);
}

TEST(DbfSamples, WritesKeepEveryTagAndMemoryOrderExact) {
    TempDir dir;
    copySamples(dir.path);
    auto t = DbfTable::open(dir.path, "student");
    ASSERT_EQ(t->tags().size(), 3u);
    ASSERT_TRUE(t->writeBlockReason().empty()) << t->writeBlockReason();
    TagSpec byFirst;
    byFirst.name = "BYFIRST";
    byFirst.expr = "F_NAME";
    // The order is added before the writes below, so the appends and replaces must keep it up to
    // date; building it afterwards would test only the initial sort.
    auto order = t->addMemoryOrder(byFirst);
    int id = t->requireField("ID"), first = t->requireField("F_NAME"), last = t->requireField("L_NAME"),
        age = t->requireField("AGE");
    for (int i = 0; i < 3; ++i)
        t->append({{id, Value::number(900 + i)}, {first, Value::str("Zed" + std::to_string(i))},
                   {last, Value::str("Appended")}, {age, Value::number(20 + i)}});
    // This changes both name fields of an existing record, so its F_NAME key has to move to a new
    // place in the memory order. The next replace changes AGE and leaves that key as it was.
    t->put(2, {{last, Value::str("Aardvark")}, {first, Value::str("Aaron")}});
    t->put(7, {{age, Value::number(99)}});
    // Record 5 stays deleted, while record 6 is deleted and then recalled.
    t->setDeleted(5, true);
    t->setDeleted(6, true);
    t->setDeleted(6, false);

    EXPECT_EQ(t->check(), std::vector<std::string>{});
    RunResult c = xbtool({"check", (dir / "STUDENT.DBF").string()});
    EXPECT_EQ(c.status, 0) << c.out << c.err;
    // The memory order holds every record in F_NAME order.
    std::vector<std::pair<std::string, uint32_t>> expected;
    for (uint32_t r = 1; r <= t->recordCount(); ++r) expected.emplace_back(t->get(r, first).text, r);
    // Pairs sort by text and then by record number, so records with equal first names are expected
    // in record order. Deleted record 5 is included, since the order has no filter.
    std::sort(expected.begin(), expected.end());
    std::vector<std::pair<std::string, uint32_t>> walked;
    for (auto e = order->first(); e; e = order->next(*e)) walked.emplace_back(t->get(e->recno, first).text, e->recno);
    EXPECT_EQ(walked, expected);
}

TEST(DbfSamples, UnusableIndexOpensReadOnlyWithItsReason) {
    // TEST.CDX names fields that TEST.DBF lacks; announced by the header, the table opens for
    // reading only, says why, and its files are never written.
    TempDir dir;
    copySamples(dir.path);
    std::string dbf = readBytes(dir / "TEST.DBF");
    dbf[28] = 0x01;
    // The variable holds the image with the flag already set, so the comparison at the end is
    // against the file as the table found it.
    writeBytes(dir / "TEST.DBF", dbf);
    const std::string cdx = readBytes(dir / "TEST.CDX");
    auto t = DbfTable::open(dir.path, "test");
    EXPECT_TRUE(t->readOnly());
    EXPECT_NE(t->writeBlockReason().find("TEST.CDX"), std::string::npos) << t->writeBlockReason();
    EXPECT_EQ(t->get(1, t->requireField("CITY")).text, "Edmonton    ");
    try {
        t->append({});
        ADD_FAILURE() << "append to a table with an unusable index";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::ReadOnly);
        EXPECT_NE(std::string(e.what()).find("TEST.CDX"), std::string::npos) << e.what();
    }
    // The mismatch must also turn up in the check's findings, besides blocking writes.
    EXPECT_FALSE(t->check().empty());
    EXPECT_EQ(readBytes(dir / "TEST.DBF"), dbf);
    EXPECT_EQ(readBytes(dir / "TEST.CDX"), cdx);
}
