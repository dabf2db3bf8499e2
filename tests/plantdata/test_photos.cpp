// Photographers and locations, the date of a picture, the uses of a picture, marked plants and the
// mirrored label positions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "media_fixture.h"
#include "common/text.h"
#include "plantdata/photos.h"

namespace fs = std::filesystem;
using pdtest::MediaSession;
using xb::Value;

// Checks the picture helpers against files and tables that each test makes for itself. The date
// tests write JPEG files to a temporary folder and compare getPicDate with a Julian day, or with 0
// where no date can be had. For the usage counts, usageFixture fills the tables, testPHDSusage
// leaves its result in the cursor wfPHDSusage, and usage reads that cursor back as a vector. The
// remaining tests cover marked plants, mirrored label positions and the sorted name lists.
TEST(GetPicDate, ReadsTheDateTimeTagOnly) {
    pdtest::TempDir t;
    struct Case { const char* what; const char* stamp; int y, m, d; } cases[] = {
        {"date and time", "2023:05:17 10:11:12", 2023, 5, 17},
        {"date alone", "1999:12:31", 1999, 12, 31},
        {"leap day", "2024:02:29 00:00:00", 2024, 2, 29},
        {"hyphens", "2023-05-17 10:11:12", 0, 0, 0},
        {"one hyphen", "2023:05-17 10:11:12", 0, 0, 0},
        {"no such day", "2023:02:30 08:00:00", 0, 0, 0},
        {"zeros", "0000:00:00 00:00:00", 0, 0, 0},
        {"short", "2023:05:1", 0, 0, 0},
    };
    int k = 0;
    for (const Case& c : cases) {
        const fs::path f = t / ("p" + std::to_string(k++) + ".jpg");
        plantdata::writeJpeg(f, 16, 12, 0x336699, c.stamp);
        // A zero year in a case means that no date is expected, so julianDay is called only for
        // the three valid dates.
        const int32_t want = c.y ? xb::julianDay(c.y, c.m, c.d) : 0;
        EXPECT_EQ(K6COMMON::getPicDate(f), want) << c.what;
    }
    plantdata::writeJpeg(t / "plain.jpg", 16, 12, 0x00FF00);
    std::ofstream(t / "notes.jpg") << "This is a text file, not a picture.\n";
    // The whole of p0.jpg gives 17 May 2023, but its first 40 bytes must give 0. Each unnamed
    // stream closes its file at the end of its statement, so the text is on disk before getPicDate
    // reads it.
    std::ofstream(t / "cut.jpg") << testsupport::readBytes(t / "p0.jpg").substr(0, 40);
    for (const char* f : {"plain.jpg", "notes.jpg", "cut.jpg", "missing.jpg"})
        EXPECT_EQ(K6COMMON::getPicDate(t / f), 0) << f;
}

TEST(GetPicDate, ReadsOnlyRegularFilesAndOfThemOnlyTheMetadata) {
    pdtest::TempDir t;
    // Opening a FIFO for reading normally blocks until a writer appears, so a getPicDate that
    // opened this one would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo((t / "pipe.jpg").c_str(), 0600), 0);
    fs::create_directories(t / "folder.jpg");
    EXPECT_EQ(K6COMMON::getPicDate(t / "pipe.jpg"), 0) << "a FIFO is never opened for reading";
    EXPECT_EQ(K6COMMON::getPicDate(t / "folder.jpg"), 0);
    // A picture whose file goes on for 300 MB after its image (a hole: nothing on disk).
    plantdata::writeJpeg(t / "big.jpg", 16, 12, 0x336699, "2021:06:01 07:08:09");
    fs::resize_file(t / "big.jpg", 300ull << 20);
    fs::create_symlink(t / "big.jpg", t / "link.jpg");
    for (const char* f : {"big.jpg", "link.jpg"}) EXPECT_EQ(K6COMMON::getPicDate(t / f), xb::julianDay(2021, 6, 1)) << f;
}

TEST(GetPicDate, LeavesTheCallersHandlerInForce) {
    pdtest::TempDir t;
    rt::Session s;
    // The handler answers GoOn, so an error that reached it would pass quietly; the name check
    // below is what shows that it is still installed.
    s.installHandler("callers", [](rt::Session&, const rt::ErrorInfo&) { return rt::ErrorOutcome::GoOn; });
    std::ofstream(t / "notes.jpg") << "text";
    EXPECT_EQ(K6COMMON::getPicDate(t / "notes.jpg"), 0);
    EXPECT_EQ(s.handlerName(), "callers");
}

namespace {

// Picture 5 used twice by plants, once by a garden area and once in each web table; its neighbours
// 50 and 500 used too, so that a key that is not matched whole would count them.
void usageFixture(MediaSession& m) {
    xb::WorkArea& heads = m.use("picheads");
    // The order of appending fixes the record numbers that wfphrecno must report: 500 is record 1,
    // 5 is record 2 and 50 is record 3.
    for (double n : {500.0, 5.0, 50.0}) heads.append({{"PICNO", Value::number(n)}});
    // Opens one table and appends a row per pair. The field name travels with each row because the
    // web tables call the picture number wspicno, not picno.
    auto add = [&](const char* table, std::vector<std::pair<std::string, double>> rows) {
        xb::WorkArea& wa = m.use(table);
        for (const auto& [field, n] : rows) wa.append({{xb::upperAscii(field), Value::number(n)}});
    };
    add("plantpic", {{"picno", 5}, {"picno", 50}, {"picno", 5}, {"picno", 500}});
    add("gardpics", {{"picno", 50}, {"picno", 5}});
    add("potPICS", {{"picno", 5}, {"picno", 5}, {"picno", 5}, {"picno", 500}});
    add("WPdets", {{"wspicno", 5}, {"wspicno", 50}});
    add("wsGApics", {{"wspicno", 500}, {"wspicno", 5}});
    add("wsPlpics", {{"wspicno", 5}, {"wspicno", 50}, {"wspicno", 5}});
}

// Returns the single result row in a fixed field order, with -1 for a field that does not exist,
// so that an absent field can be told from a count of 0.
std::vector<double> usage(rt::Session& s) {
    xb::WorkArea& wf = s.data.area("wfPHDSusage");
    EXPECT_EQ(wf.recordCount(), 1u);
    wf.goTop();
    std::vector<double> r;
    // The names the interface gives, whole (a cursor is not held to a table file's ten characters).
    for (const char* f : {"wfphrecno", "countpopics", "countplpics", "countgapics", "countwpdets", "countwpgga",
                          "countwpgpl"})
        r.push_back(wf.table().fieldIndex(f) < 0 ? -1 : wf.num(f));
    EXPECT_FALSE(wf.logical("targetfound"));
    // Cut to ten characters, countplpics would be countplpic; that name must not exist.
    EXPECT_LT(wf.table().fieldIndex("countplpic"), 0);
    return r;
}

}  // namespace

TEST(TestPHDSusage, CountsEachTableForTheWholePictureNumber) {
    MediaSession m;
    usageFixture(m);
    struct Case { double picno; K6COMMON::Build build; std::vector<double> want; } cases[] = {
        {5, K6COMMON::Build::Current, {2, 3, 2, 1, 1, 1, 2}},
        {50, K6COMMON::Build::Current, {3, 0, 1, 1, 1, 0, 1}},
        {500, K6COMMON::Build::Current, {1, 1, 1, 0, 0, 1, 0}},
        {7, K6COMMON::Build::Current, {0, 0, 0, 0, 0, 0, 0}},   // not in picheads
        {5, K6COMMON::Build::Older, {2, -1, 2, 1, 1, 1, 2}},    // no pot pictures field
    };
    for (const auto& c : cases) {
        K6COMMON::testPHDSusage(m.s, c.picno, c.build);
        EXPECT_EQ(usage(m.s), c.want) << c.picno;
    }
    // A closed potPICS counts as 0 with its field still present, whereas a closed plantpic, below,
    // raises AliasNotFound.
    m.s.data.close("potPICS");
    K6COMMON::testPHDSusage(m.s, 5);
    EXPECT_EQ(usage(m.s), (std::vector<double>{2, 0, 2, 1, 1, 1, 2})) << "pot pictures not open";
    m.s.data.close("plantpic");
    try {
        K6COMMON::testPHDSusage(m.s, 5);
        ADD_FAILURE() << "a table that is not open";
    } catch (const xb::Error& e) {
        EXPECT_EQ(e.number(), xb::err::AliasNotFound);
    }
}

TEST(GetLasooed, AGardenPictureWithTheMarkedPlant) {
    MediaSession m;
    m.use("gardpics").append({{"PICNO", Value::number(50)}, {"GRNO", Value::number(1)}});
    xb::WorkArea& marks = m.use("picdets");
    marks.append({{"PICNO", Value::number(50)}, {"PLANTNO", Value::number(12)}});
    // The mark alone is not enough: the picture must also have a gardpics row, and only picture 50
    // has one.
    marks.append({{"PICNO", Value::number(5)}, {"PLANTNO", Value::number(12)}});  // 5 is no garden picture
    EXPECT_TRUE(K6COMMON::getLasooed(m.s, 50, 12));
    EXPECT_FALSE(K6COMMON::getLasooed(m.s, 50, 13));
    EXPECT_FALSE(K6COMMON::getLasooed(m.s, 5, 12)) << "no garden area uses picture 5";
    EXPECT_FALSE(K6COMMON::getLasooed(m.s, 500, 12));
}

TEST(FlipLBNO, MirrorsPositionsOfTheThreeSheets) {
    // On sheet 1 positions 1 and 3 change places around 2, as do 19 and 21, while 22 stays put.
    // Sheet numbers 0 and 4 return the position unchanged.
    struct Case { int sheet, position, mirrored; } cases[] = {
        {1, 1, 3}, {1, 3, 1}, {1, 2, 2}, {1, 19, 21}, {1, 21, 19}, {1, 22, 22}, {2, 5, 4}, {2, 4, 5},
        {2, 3, 3}, {2, 14, 13}, {2, 16, 16}, {3, 11, 10}, {3, 10, 11}, {3, 13, 13}, {4, 1, 1}, {0, 2, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(HM004P01::flipLBNO(c.sheet, c.position), c.mirrored) << c.sheet << "/" << c.position;
}

TEST(FillPHOTOGS, SortedByNameWithThePlaceholderOnlyWhenEmpty) {
    MediaSession m;
    m.s.vars.setNumber("initno", 999999999);
    m.use("photogrs");
    m.use("locatns");
    rt::VarArray none = K6COMMON::fillPHOTOGS(m.s);
    ASSERT_EQ(none.rows, 1);
    EXPECT_EQ(none.at(1, 1).asText(), "None");
    EXPECT_EQ(none.at(1, 2).asNumber(), 999999999);
    EXPECT_EQ(none.at(1, 3).asNumber(), 999999999);
    // Wilma is added before Anna, so the order expected below can come only from sorting by name.
    m.s.data.area("photogrs").append({{"PICOWNER", Value::number(1)}, {"PICOWNERNA", Value::str("Wilma")}});
    m.s.data.area("photogrs").append({{"PICOWNER", Value::number(2)}, {"PICOWNERNA", Value::str("Anna")}});
    m.s.data.area("locatns").append({{"LOCATIONNO", Value::number(3)}, {"LOCATIONNA", Value::str("Kew")}});
    rt::VarArray p = K6COMMON::fillPHOTOGS(m.s);
    ASSERT_EQ(p.rows, 2);
    EXPECT_EQ(rt::trim(p.at(1, 1).asText()), "Anna");
    EXPECT_EQ(p.at(1, 2).asNumber(), 2);
    EXPECT_EQ(p.at(1, 3).asNumber(), 2);
    EXPECT_EQ(rt::trim(p.at(2, 1).asText()), "Wilma");
    rt::VarArray l = K6COMMON::fillLOCNS(m.s);
    ASSERT_EQ(l.rows, 1);
    EXPECT_EQ(l.at(1, 2).asNumber(), 3);
}
