// Damaged and missing files: a numbered error, never a crash, and the files stay as they were;
// read-only companion files are never written.
#include <gtest/gtest.h>

#include <functional>

#include "dbf_fixture.h"
#include "xbase/index.h"
#include "xbase/table.h"

using namespace xb;
using namespace dbftest;

namespace {

// A good 0x30 table with a memo field and three records, in DIR.
fs::path makeGood(const fs::path& dir) {
    // The tests count on this record layout: a deletion flag, then 10, 3 and 4 bytes, 18 in all.
    // The table closes when t goes out of scope, before a test alters the bytes.
    fs::path file = dir / "GOOD.DBF";
    auto t = DbfTable::create(file, {{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"NOTE", 'M', 4, 0}});
    for (const char* n : {"Rosa", "Ilex", "Salvia"})
        t->append({{0, Value::str(n)}, {1, Value::number(3)}, {2, Value::str(std::string("note of ") + n)}});
    return file;
}

// Opens FILE and reads every field of every record; the first numbered error, 0 when all went well.
int openAndReadAll(const fs::path& file) {
    // Record numbers start at 1, field indexes at 0. Reading NOTE follows its pointer, so memo
    // damage shows here even when the table itself opens. An exception other than Error is not
    // caught and fails the test.
    try {
        auto t = DbfTable::openFile(file);
        for (uint32_t r = 1; r <= t->recordCount(); ++r)
            for (size_t f = 0; f < t->fields().size(); ++f) t->get(r, static_cast<int>(f));
        return 0;
    } catch (const Error& e) {
        return e.number();
    }
}

// Overwrites part of S with V, lowest byte first, dropping higher bits that do not fit: 60000
// (0xEA60) in 2 bytes is stored as 60, then EA. The range must already lie inside s, which is not
// grown.
void setLe(std::string& s, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

TEST(DbfBadInput, DamagedFilesGiveNumberedErrorsAndStayUnchanged) {
    // Header: 32 + 3 * 32 + 1 + 263 = 392 bytes; records of 18 bytes; memo pointers at 14..17.
    // Memo blocks of 64 bytes, the first memo at 512.
    struct Case {
        const char* what;
        // Edits both files' contents in memory; dir is there for damage done on disk, such as
        // removing the memo file.
        std::function<void(std::string& dbf, std::string& fpt, const fs::path& dir)> damage;
        int error;
    };
    // The terminator is at 32 + 3 * 32 = 128, so a header length of 100 cuts the third descriptor
    // (96..127); AGE's length byte is at 32 + 32 + 16 = 80. A file of 415 bytes holds one whole
    // record while the header counts 3. Memo pointers count 64-byte blocks: 5000 means byte
    // 320000, and 1 means byte 64, ahead of the first memo at 512.
    const Case cases[] = {
        {"file shorter than a header", [](std::string& d, std::string&, const fs::path&) { d.resize(20); },
         err::NotATable},
        {"unknown header kind", [](std::string& d, std::string&, const fs::path&) { d[0] = 0x7F; }, err::NotATable},
        {"header length past the end", [](std::string& d, std::string&, const fs::path&) { setLe(d, 8, 60000, 2); },
         err::NotATable},
        {"header length cuts the descriptors", [](std::string& d, std::string&, const fs::path&) { setLe(d, 8, 100, 2); },
         err::NotATable},
        {"missing terminator", [](std::string& d, std::string&, const fs::path&) { d[128] = 'X'; }, err::NotATable},
        {"zero-length field", [](std::string& d, std::string&, const fs::path&) { d[32 + 32 + 16] = 0; },
         err::TableCorrupt},
        {"record length shorter than the fields", [](std::string& d, std::string&, const fs::path&) { setLe(d, 10, 12, 2); },
         err::TableCorrupt},
        {"record count beyond the file", [](std::string& d, std::string&, const fs::path&) { d.resize(392 + 18 + 5); },
         err::TableCorrupt},
        {"memo pointer past the end", [](std::string& d, std::string&, const fs::path&) { setLe(d, 392 + 18 + 14, 5000, 4); },
         err::MemoInvalid},
        {"memo pointer into the header", [](std::string& d, std::string&, const fs::path&) { setLe(d, 392 + 14, 1, 4); },
         err::MemoInvalid},
        {"memo length past the end", [](std::string& d, std::string& m, const fs::path&) {
             (void)d;
             // Stored as FF FF FF 00, which reads as 0xFFFFFF00 in the memo file's byte order, the
             // reverse of the table's.
             setLe(m, 512 + 4, 0x00FFFFFF, 4);  // big-endian length of the first memo, made huge
         },
         err::MemoInvalid},
        {"memo length of a gigabyte in a small file", [](std::string&, std::string& m, const fs::path&) {
             setLe(m, 512 + 4, 0x00000040, 4);  // big-endian 0x40000000: refused before room is made for it
         },
         err::MemoInvalid},
        {"memo file header cut", [](std::string&, std::string& m, const fs::path&) { m.resize(100); }, err::MemoInvalid},
        {"missing memo file", [](std::string&, std::string&, const fs::path& dir) { fs::remove(dir / "GOOD.FPT"); },
         err::MemoInvalid},
        {"missing structural index", [](std::string& d, std::string&, const fs::path&) { d[28] |= 0x01; },
         err::StructuralIndexMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own directory and table, so one case's damage cannot reach the next.
        TempDir dir;
        fs::path file = makeGood(dir.path), memo = dir / "GOOD.FPT";
        std::string dbf = readBytes(file), fpt = readBytes(memo);
        c.damage(dbf, fpt, dir.path);
        writeBytes(file, dbf);
        // Written back only if still there; otherwise the missing-memo case would get its file
        // back.
        if (fs::exists(memo)) writeBytes(memo, fpt);
        EXPECT_EQ(openAndReadAll(file), c.error);
        // Compared with the damaged bytes, not the good ones: opening and reading must repair
        // nothing.
        EXPECT_EQ(readBytes(file), dbf);
        if (fs::exists(memo)) {
            EXPECT_EQ(readBytes(memo), fpt);
        }
        // xbtool reports the same number.
        RunResult r = xbtool({"dump", file.string(), "--jsonl"});
        EXPECT_NE(r.status, 0);
        // rfind from position 0 matches only at the very start, and the colon ends the number, so
        // 1 cannot pass for 15.
        EXPECT_EQ(r.err.rfind("Error " + std::to_string(c.error) + ":", 0), 0u) << r.err;
    }
}

TEST(DbfBadInput, ShortFileOpensReadsWhatItHoldsAndRefusesToAppend) {
    TempDir dir;
    fs::path file = makeGood(dir.path);
    std::string dbf = readBytes(file);
    // 435 bytes. The header is untouched, so recordCount still says 3 although only records 1 and
    // 2 can be read whole.
    dbf.resize(392 + 18 * 2 + 7);  // two whole records and part of the third
    writeBytes(file, dbf);
    auto t = DbfTable::openFile(file);
    EXPECT_EQ(t->recordCount(), 3u);
    EXPECT_EQ(t->get(2, 0).text, "Ilex      ");
    auto problems = t->check();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("holds only 2"), std::string::npos) << problems[0];
    try {
        t->append({{0, Value::str("new")}});
        ADD_FAILURE() << "append into a short file";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::TableCorrupt);
    }
    // The refusal has to come before anything is written, the header's count included.
    EXPECT_EQ(readBytes(file), dbf);
    RunResult c = xbtool({"check", file.string()});
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.out.find("holds only 2"), std::string::npos);
}

TEST(DbfBadInput, CheckFindsBadMemoPointers) {
    TempDir dir;
    fs::path file = makeGood(dir.path);
    std::string dbf = readBytes(file);
    // Byte 442 holds record 3's pointer. Block 999 would start at byte 63936, past the memo file's
    // end; openFile must still succeed, as check is what reports it.
    setLe(dbf, 392 + 18 * 2 + 14, 999, 4);  // record 3
    writeBytes(file, dbf);
    auto t = DbfTable::openFile(file);
    auto problems = t->check();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Record 3"), std::string::npos) << problems[0];
    EXPECT_EQ(t->get(1, 2).text, "note of Rosa");  // the others still read
}

TEST(DbfBadInput, EveryTruncationOfATableFailsCleanly) {
    // Every prefix of a table with memo: opening and reading end in a numbered error or succeed.
    TempDir dir;
    fs::path file = makeGood(dir.path);
    const std::string dbf = readBytes(file);
    const std::string fpt = readBytes(dir / "GOOD.FPT");
    // From 392 + 3 * 18 = 446 bytes on, all three records are whole, so no result is demanded
    // there; the call only has to return.
    for (size_t n = 0; n < dbf.size(); ++n) {
        writeBytes(file, dbf.substr(0, n));
        int e = openAndReadAll(file);
        if (n < 392) {
            EXPECT_EQ(e, err::NotATable) << n;
        } else if (n < 392 + 3 * 18) {
            EXPECT_EQ(e, err::TableCorrupt) << n;
        }
    }
    // The whole table goes back first, so that the errors below come from the memo file alone.
    writeBytes(file, dbf);
    // Zero padding after the last text is left out: losing only that removes no memo text.
    const size_t lastByte = fpt.find_last_not_of('\0') + 1;  // the end of the last memo's text
    // Starts with an empty memo file. Every record is read, so a cut that reaches only the last
    // memo still shows.
    for (size_t n = 0; n < lastByte; n += 7) {
        writeBytes(dir / "GOOD.FPT", fpt.substr(0, n));
        int e = openAndReadAll(file);
        EXPECT_EQ(e, err::MemoInvalid) << n;
    }
}

TEST(DbfBadInput, HostileStatesAreNamedAndWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> make;
        // A text starting with "Error" also selects which branch below checks the result.
        const char* info;   // what xbtool info prints (exit 0), or its error ("Error N")
        // nullptr means check must exit 0: a read-only companion file is not damage.
        const char* check;  // a line xbtool check prints (exit 1)
        const char* write;  // the error of xbtool replace
    };
    const Case cases[] = {
        {"a folder in place of the table",
         [](const fs::path& d) {
             // xbtool is still given GOOD.DBF, so the folder is met only if names match without
             // regard to case.
             fs::remove(d / "GOOD.DBF");
             fs::create_directory(d / "good.dbf");
         },
         "Error 15: Not a table", "Error 15", "Error 15"},
        {"the memo file missing", [](const fs::path& d) { fs::remove(d / "GOOD.FPT"); },
         "writes refused: Memo file is missing", "GOOD.FPT", "Error 41"},
        {"a read-only memo file", [](const fs::path& d) { fs::permissions(d / "GOOD.FPT", fs::perms::owner_read); },
         "read-only: yes", nullptr, "Error 111"},
        {"a read-only index file",
         [](const fs::path& d) {
             // The table is a temporary that ends with this statement, so the index is written
             // before its permissions change.
             DbfTable::openFile(d / "GOOD.DBF")->addTag({"NAME", "NAME", "", false, false, false});
             fs::permissions(d / "GOOD.CDX", fs::perms::owner_read);
         },
         "read-only: yes", nullptr, "Error 111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::path file = makeGood(dir.path);
        c.make(dir.path);
        // A missing file or a folder counts as "-", so a command that creates a companion file is
        // noticed as well as one that changes bytes.
        std::string before;
        for (const char* f : {"GOOD.DBF", "GOOD.FPT", "GOOD.CDX"})
            before += fs::is_regular_file(dir / f) ? readBytes(dir / f) + "|" : "-|";
        RunResult info = xbtool({"info", file.string()});
        if (std::string(c.info).rfind("Error", 0) == 0) {
            EXPECT_EQ(info.status, 2);
            EXPECT_EQ(info.err.rfind(c.info, 0), 0u) << info.err;
            EXPECT_NE(info.err.find("folder"), std::string::npos) << info.err;
        } else {
            EXPECT_EQ(info.status, 0) << info.err;
            EXPECT_NE(info.out.find(c.info), std::string::npos) << info.out;
            EXPECT_NE(info.out.find("records: 3"), std::string::npos) << info.out;
        }
        RunResult check = xbtool({"check", file.string()});
        if (c.check) {
            // Both streams are searched, since the text may be a reported problem or an error.
            EXPECT_NE((check.out + check.err).find(c.check), std::string::npos) << check.out << check.err;
        } else {
            EXPECT_EQ(check.status, 0) << check.out << check.err;
        }
        // AGE lies in the table file alone, yet a read-only memo or index file must still stop the
        // write.
        RunResult put = xbtool({"replace", file.string(), "1", "AGE=4"});
        RunResult re = xbtool({"reindex", file.string()});
        EXPECT_EQ(put.status, 2);
        EXPECT_EQ(put.err.rfind(c.write, 0), 0u) << put.err;
        EXPECT_EQ(re.status, 2) << re.out;
        std::string after;
        for (const char* f : {"GOOD.DBF", "GOOD.FPT", "GOOD.CDX"})
            after += fs::is_regular_file(dir / f) ? readBytes(dir / f) + "|" : "-|";
        // Taken after both write commands, so neither may leave a trace.
        EXPECT_EQ(after, before);
    }
}

TEST(DbfBadInput, DumpPrintsTheRecordsReadBeforeAnError) {
    TempDir dir;
    fs::path file = makeGood(dir.path);
    std::string dbf = readBytes(file);
    // Block 5000 starts at byte 320000. Records 1 and 2 stay good, so dump has output before it
    // fails.
    setLe(dbf, 392 + 18 * 2 + 14, 5000, 4);  // record 3's memo lies past the memo file's end
    writeBytes(file, dbf);
    RunResult r = xbtool({"dump", file.string(), "--jsonl"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("Error 41:", 0), 0u) << r.err;
    // The comma ends the number, so only record 1 itself can match.
    EXPECT_NE(r.out.find("\"_recno\":1,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"_recno\":2,"), std::string::npos) << r.out;
}
