// Header kinds and memo file kinds the engine did not write itself: .dbt memos of both dBASE
// layouts, and every header kind of the family.
#include <gtest/gtest.h>

#include <cstring>

#include "dbf_fixture.h"
#include "xbase/table.h"

using namespace xb;
using namespace dbftest;

namespace {

std::string block(const std::string& data, size_t size) {
    std::string b = data;
    b.resize(size, '\0');
    return b;
}

std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

}  // namespace

TEST(DbfFormats, DbtMemosOfBothLayoutsRead) {
    const std::string first = "dBASE memo\r\nwith a lone CR\r and a tab\t and blanks  ";
    const std::string second(700, 'x');  // runs over a 512-byte block
    struct Case {
        const char* name;
        uint8_t version;
        std::string dbt;
    };
    // dBASE III: blocks of 512, a memo ends at 0x1A. dBASE IV: FF FF 08 00 and the length.
    std::string h3(512, '\0');
    h3.replace(0, 4, le32(5));
    h3[16] = 0x03;
    std::string h4(512, '\0');
    h4.replace(0, 4, le32(4));
    h4[20] = 0x00, h4[21] = 0x02;  // block size 512
    const Case cases[] = {
        {"D3", 0x83, h3 + block(first + "\x1A\x1A", 512) + block(second + "\x1A\x1A", 1024)},
        {"D4", 0x8B,
         h4 + block(std::string("\xFF\xFF\x08\x00", 4) + le32(static_cast<uint32_t>(first.size() + 8)) + first, 512) +
             block(std::string("\xFF\xFF\x08\x00", 4) + le32(static_cast<uint32_t>(second.size() + 8)) + second, 1024)},
    };
    TempDir dir;
    std::vector<fs::path> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = dir / (std::string(c.name) + ".DBF");
        writeBytes(file, makeDbf(c.version, {{"NAME", 'C', 8}, {"NOTE", 'M', 10}},
                                 {" one              1", " two              2", " three            0"}, 0x00));
        writeBytes(dir / (std::string(c.name) + ".DBT"), c.dbt);
        auto t = DbfTable::openFile(file);
        EXPECT_EQ(t->get(1, 1).text, first);
        EXPECT_EQ(t->get(2, 1).text, second);
        EXPECT_EQ(t->get(3, 1).text, "");
        EXPECT_TRUE(t->check().empty());
        // dbfread takes a dBASE IV memo's length as not counting its 8 header bytes (and reads 8
        // bytes too many), so only the dBASE III file is compared with it.
        if (c.version == 0x83) files.push_back(file);
    }
    EXPECT_EQ(compareWithReaders(files, "dbfread"), "");
    // A replaced memo goes to the end; the other memos keep their bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = DbfTable::openFile(dir / (std::string(c.name) + ".DBF"));
        t->put(3, {{1, Value::str("new memo")}});
        EXPECT_EQ(t->get(3, 1).text, "new memo");
        EXPECT_EQ(t->get(1, 1).text, first);
        EXPECT_EQ(readBytes(dir / (std::string(c.name) + ".DBT")).substr(512, c.dbt.size() - 512), c.dbt.substr(512));
    }
    EXPECT_EQ(compareWithReaders(files, "dbfread"), "");
}

TEST(DbfFormats, EveryHeaderKindOfTheFamilyOpens) {
    TempDir dir;
    for (uint8_t v : {0x02, 0x03, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83, 0x8B, 0x8E, 0xCB, 0xF5, 0xFB}) {
        SCOPED_TRACE(static_cast<int>(v));
        fs::path file = dir / ("V" + std::to_string(v) + ".DBF");
        writeBytes(file, makeDbf(v, {{"NAME", 'C', 6}, {"QTY", 'N', 5, 1}, {"ODD", 'X', 3}},
                                 {" Rosa    2.5abc", "*Ilex     -1xyz"}, 0x57));
        auto t = DbfTable::openFile(file);
        EXPECT_EQ(t->version(), v);
        EXPECT_EQ(t->codePage().number(), 1252);
        ASSERT_EQ(t->recordCount(), 2u);
        EXPECT_EQ(t->get(1, 0).text, "Rosa  ");
        EXPECT_EQ(t->get(1, 1), Value::number(2.5));
        EXPECT_EQ(t->get(2, 1), Value::number(-1));
        EXPECT_EQ(t->get(1, 2).text, "abc");  // an unknown type reads as its text
        EXPECT_TRUE(t->isDeleted(2));
        t->put(1, {{1, Value::number(7.3)}});
        EXPECT_EQ(std::string(RecordImage(*t, 1, t->readRecord(1)).raw(1)), "  7.3");
        // A kind the engine only reads is never written.
        std::string before = readBytes(file);
        try {
            t->put(1, {{2, Value::str("new")}});
            ADD_FAILURE() << "unknown field kind written";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::InvalidArgument);
        }
        EXPECT_EQ(readBytes(file), before);
    }
}

TEST(DbfFormats, FoxBinaryFieldsRead) {
    // 0x30 kinds: B is an 8-byte double, I a 4-byte integer, Y currency, G an object memo.
    TempDir dir;
    fs::path file = dir / "BIN.DBF";
    double d = -2.25;
    std::string dbytes(8, '\0');
    std::memcpy(dbytes.data(), &d, 8);
    writeBytes(file, makeDbf(0x30, {{"B", 'B', 8}, {"I", 'I', 4}, {"Y", 'Y', 8}, {"G", 'G', 4}},
                             {" " + dbytes + le32(123456) + le32(15000) + le32(0) + le32(8)}));
    std::string fpt(512, '\0');
    fpt[3] = 9, fpt[7] = 64;
    std::string obj = std::string("\x00\x00\x00\x02\x00\x00\x00\x05", 8) + std::string("\x01\x02\x00\xFF\x1A", 5);
    writeBytes(dir / "BIN.FPT", fpt + block(obj, 64));
    auto t = DbfTable::openFile(file);
    EXPECT_EQ(t->get(1, 0), Value::number(-2.25));
    EXPECT_EQ(t->get(1, 1), Value::number(123456));
    EXPECT_EQ(t->get(1, 2), Value::number(1.5));
    EXPECT_EQ(t->get(1, 3), Value::blob(std::string("\x01\x02\x00\xFF\x1A", 5)));
    EXPECT_EQ(compareWithReaders({file}, "dbfread"), "");
}
