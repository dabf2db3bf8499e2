// The master database: opening it by the serial of its volume, the master list and the screen's
// choice, and copying a plant into the own database (every inserted row read back by dbfread and
// the files checked by xbtool).
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include "media_fixture.h"
#include "common/text.h"
#include "plantdata/master.h"
#include "plantdata/pictures.h"

namespace fs = std::filesystem;
using pdtest::FakeVolumes;
using pdtest::MediaSession;
using xb::Value;

namespace {

// The fake volumes take serials as numbers while dblist stores them as text of eight hexadecimal
// digits, so the tests convert these constants with serialText.
constexpr uint32_t kMasterSerial = 0x4D415354;  // "4D415354"
constexpr uint32_t kDriveC = 0x0C0C0C0C;

// A session with the own database, a master database on a volume of its own (mounted as N:) and
// dblist naming it.
struct MasterSetup {
    // The members depend on this order: s refers into m, and the constructor places the volume
    // inside the folder t.
    MediaSession m;
    rt::Session& s = m.s;
    pdtest::TempDir t;
    FakeVolumes v;
    fs::path volume, master;

    // Creates an empty master in a folder on its own volume and mounts that volume. withC leaves
    // out drive C for the test of a map without it; masterCodePage lets the master hold characters
    // that the own database lacks.
    explicit MasterSetup(bool withC = true, int masterCodePage = 1252) {
        volume = t / "vol";
        master = volume / "Master DB";
        plantdata::DbCreateOptions co;
        co.codePage = masterCodePage;
        plantdata::createDatabase(master, co);
        if (withC) v.drive('C', plantdata::kHardDisk, kDriveC, t.path);
        v.drive('N', plantdata::kFlashDisk, kMasterSerial, volume);
        // Reads the drives into the session, so it has to come after they are mounted. A test that
        // changes the mapping of a drive letter calls it again.
        K6COMMON::fillDRVS(s, v);
        s.vars.declare("puMasterOpen", Value::boolean(false));
        s.supportAddress = "https://plantsuite.example.org/support";
    }
    // Adds a row to the suite's list of databases, opening the list on the first call. Row order
    // matters, because the tests expect openMaster to settle on the first row that suits.
    void dbrow(const char* letter, const std::string& serial, const char* name, const std::string& folder, bool master_,
               bool main) {
        xb::WorkArea& d = s.data.used("dblist") ? s.data.area("dblist") : m.useSystem("dblist");
        d.append({{"ODRVLETTER", Value::str(letter)}, {"VSERIALNO", Value::str(serial)},
                  {"SHORTNAME", Value::str(name)}, {"FOLDERPATH", Value::str(folder)},
                  {"MASTERDB", Value::boolean(master_)}, {"MAINMASTER", Value::boolean(main)}});
    }
    // Called once the rows are in, so that openMaster starts with the list closed, and so that a
    // later check that it is closed says something about openMaster itself.
    void closeDblist() {
        if (s.data.used("dblist")) s.data.close("dblist");
    }
    bool open() const { return s.vars.logicalOr("puMasterOpen", false); }
    std::string lastText() const { return m.dialogs->messages.empty() ? "" : m.dialogs->messages.back().text; }
};

const std::string kSerial = plantdata::serialText(kMasterSerial);

}  // namespace

TEST(OpenMaster, FindsTheMasterByTheSerialOfItsVolume) {
    // letter is the drive noted when the database was registered, which may differ from today's.
    // The first case is noted as E but found on N through its serial, so the messages name n: as
    // the drive.
    struct Case {
        const char* what;
        const char* letter;
        std::string serial, folder;
        bool opens;
        const char* reason;  // the end of the message; "" for no message
    } cases[] = {
        {"registered as E, mounted now as N", "E", kSerial, "\\Master DB\\", true, ""},
        {"letter case of the folder", "E", kSerial, "\\MASTER db\\", true, ""},
        {"not mounted", "E", "12345678", "\\Master DB\\", false, "Possible reason:\nE: Drive is not ready"},
        {"network master not mounted", "\\", "12345678", "\\\\nas\\master\\", false,
         "Possible reason:\nNetwork server is not available"},
        {"network master on the share of its serial", "\\", kSerial, "\\\\nas\\master\\Master DB\\", true, ""},
        {"network master on a share the map gives no serial", "\\", kSerial, "\\\\nas\\plain\\Master DB\\", true,
         ""},
        {"network master on a share of another serial", "\\", "0BADF00D", "\\\\nas\\master\\Master DB\\", false,
         "Possible reason:\nNetwork server is not available"},
        {"network master on a share that is not here", "\\", kSerial, "\\\\nas\\gone\\Master DB\\", false,
         "Possible reason:\nNetwork server is not available"},
        {"files missing", "E", kSerial, "\\Elsewhere\\", false,
         "Required Master Database files could not be found\n\nMaster Database details: \nn:\\Elsewhere\\"},
    };
    for (const Case& c : cases) {
        MasterSetup m;
        // The folder exists but holds no tables, so this case fails on the missing files and not
        // on a missing folder.
        fs::create_directories(m.volume / "Elsewhere");
        // Shares need only their line of the drive map (no drive letter): one with a serial, one without.
        m.v.map("\\\\nas\\master", m.volume);
        // The serial is entered under the share name in capitals although the map line is in small
        // letters. The share "plain" gets no serial and is accepted by its path alone, while a
        // serial that contradicts the map is refused.
        m.v.shareSerials["\\\\NAS\\MASTER"] = kMasterSerial;
        m.v.map("\\\\nas\\plain", m.volume);
        // Marked as main but not as a master: it must be passed over although it comes first and
        // its folder would open.
        m.dbrow("D", kSerial, "Not a master", "\\Master DB\\", false, true);
        m.dbrow(c.letter, c.serial, "Reference plants", c.folder, true, true);
        m.dbrow("E", kSerial, "Second main master", "\\Master DB\\", true, true);  // never tried
        m.closeDblist();
        K6COMMON::openMaster(m.s, m.v, "", "", true);
        EXPECT_EQ(m.open(), c.opens) << c.what;
        // The six tables of the master are open together or not at all, so a failed attempt leaves
        // none of them behind.
        for (const char* alias : {"mplants", "mgendata", "mspecdata", "mssp", "mfams", "mplantgrp"})
            EXPECT_EQ(m.s.data.used(alias), c.opens) << c.what << " " << alias;
        // After the call the work file wfMASTER is the current area, on success and on failure
        // alike. Its usemy flag is the opposite of whether the master opened.
        xb::WorkArea& wf = m.s.data.current();
        EXPECT_TRUE(xb::iequalsAscii(wf.alias(), "wfMASTER")) << c.what;
        wf.goTop();
        EXPECT_EQ(wf.logical("usemy"), !c.opens) << c.what;
        if (c.opens) {
            EXPECT_EQ(wf.str("vserialno"), kSerial);
            EXPECT_EQ(rt::trim(wf.str("shortname")), "Reference plants");
            EXPECT_TRUE(m.m.dialogs->messages.empty()) << c.what;
        } else {
            ASSERT_EQ(m.m.dialogs->messages.size(), 1u) << c.what;
            // rfind with position 0 tests whether the text begins with this heading. The reason
            // may stand anywhere after it.
            EXPECT_EQ(m.lastText().rfind("Your preferred Master Database has not been opened\n\n", 0), 0u) << c.what;
            EXPECT_NE(m.lastText().find(c.reason), std::string::npos) << c.what << ": " << m.lastText();
        }
        EXPECT_FALSE(m.s.data.used("dblist")) << c.what;
    }
}

TEST(OpenMaster, TheOpenDatabaseItselfIsRefusedButNotItsSubfolder) {
    // A master is told apart from the own database by its exact folder: the own folder is refused,
    // a folder inside it is accepted.
    MasterSetup m;
    // The own database on drive C (mapped to the test folder), once itself and once a master inside it.
    const fs::path inside = m.m.h.data / "reference";
    plantdata::createDatabase(inside);
    // Maps C to the root of the file system, so that a stored path made from the full path of a
    // folder leads back to that same folder. The session's drives then have to be filled again.
    m.v.map("C", "/");
    K6COMMON::fillDRVS(m.s, m.v);
    // relative_path drops the leading slash, and the backslash put in front takes its place as the
    // root of the drive.
    const std::string ownStored = "\\" + m.m.h.data.relative_path().string() + "\\";
    m.dbrow("C", plantdata::serialText(kDriveC), "Mine", ownStored, true, true);
    m.dbrow("C", plantdata::serialText(kDriveC), "Inside", "\\" + inside.relative_path().string() + "\\", true, false);
    m.closeDblist();
    // With serial and name blank the main master is taken, here the row "Mine", which is the
    // database already open.
    K6COMMON::openMaster(m.s, m.v, "", "", true);
    EXPECT_FALSE(m.open());
    ASSERT_EQ(m.m.dialogs->messages.size(), 1u);
    EXPECT_EQ(m.lastText().rfind("Database currently open:" + m.s.vars.text("fipath") + "\n\n", 0), 0u) << m.lastText();
    EXPECT_EQ(m.m.dialogs->messages.back().icon, rt::Icon::Information);

    // A serial and a name choose a row directly. "ins" finds "Inside", so the beginning of the
    // short name is enough and case does not matter. The message count stays at 1, because success
    // shows nothing.
    K6COMMON::openMaster(m.s, m.v, plantdata::serialText(kDriveC), "ins", true);
    EXPECT_TRUE(m.open()) << m.lastText();
    EXPECT_EQ(m.m.dialogs->messages.size(), 1u);
}

TEST(OpenMaster, DriveCSerialsAreRefreshedOnlyWhenDriveCIsKnown) {
    for (bool withC : {true, false}) {
        MasterSetup m(withC);
        // The drive letter is stored as a small c and must still count as drive C. The row for D
        // has an outdated serial too, but has to keep it.
        m.dbrow("c", "11111111", "Old C database", "\\Plants\\", false, false);
        m.dbrow("D", "22222222", "Other", "\\Plants\\", false, false);
        m.closeDblist();
        K6COMMON::openMaster(m.s, m.v, "", "", false);
        EXPECT_TRUE(m.m.dialogs->messages.empty()) << "no messages without show messages";
        // The list is read by a separate program from the file on disk, so the check sees what was
        // written and not what the session holds in memory.
        const std::string rows = pdtest::python(
            "import dbfread\nfor r in dbfread.DBF(r'''" + (m.m.h.system / "dblist.dbf").string() + "'''):\n"
            "    print(r['ODRVLETTER'], r['VSERIALNO'])\n");
        EXPECT_EQ(rows, withC ? "c 0C0C0C0C\nD 22222222\n" : "c 11111111\nD 22222222\n") << withC;
    }
}

// A damaged master, or a list of databases the user cannot write, never ends the suite: a damaged
// file is one more reason under the message and nothing is written; a read-only dblist keeps its
// serials and the master still opens.
TEST(OpenMaster, DamagedOrReadOnlyFilesAreReasonsNotErrors) {
    // harm spoils one file after the setup is complete. opens tells whether the master must still
    // open, and reason is how the explanation begins when it does not.
    struct Case {
        const char* what;
        std::function<void(const fs::path& master, const fs::path& dblist)> harm;
        bool opens;
        const char* reason;
    } cases[] = {
        {"truncated plants.dbf", [](const fs::path& m, const fs::path&) { fs::resize_file(m / "plants.dbf", 40); },
         false, "A file of the Master Database is damaged\n\nTable plants: "},
        {"garbage families.cdx",
         [](const fs::path& m, const fs::path&) {
             // The size is taken before the stream empties the file, so the garbage has the length
             // of the real index and only its content is wrong.
             const auto size = fs::file_size(m / "families.cdx");
             std::ofstream(m / "families.cdx", std::ios::binary) << std::string(size, '\x5a');
         },
         false, "A file of the Master Database is damaged\n\n"},
        {"read-only dblist",
         [](const fs::path&, const fs::path& d) {
             fs::permissions(d, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         true, ""},
    };
    for (const Case& c : cases) {
        MasterSetup m;
        // Gives openMaster a reason to write to the list: 11111111 differs from the serial of the
        // mounted drive C. Without this row the read-only case would not attempt a write.
        m.dbrow("c", "11111111", "Old C database", "\\Plants\\", false, false);  // its serial is out of date
        m.dbrow("E", kSerial, "Reference plants", "\\Master DB\\", true, true);
        m.closeDblist();
        const fs::path dblist = m.m.h.system / "dblist.dbf";
        // Comes after the list is closed and before the bytes are noted, so the comparison at the
        // end starts from the damaged state.
        c.harm(m.master, dblist);
        // Nothing of the master is written; the list keeps its serials when it cannot be written.
        std::map<fs::path, std::string> before;
        for (const fs::path& f : {m.master / "plants.dbf", m.master / "families.cdx"}) before[f] = pdtest::readBytes(f);
        // The list is compared only where it is read-only. In the other cases it can be written,
        // and the new serial of drive C may rightly change it.
        if (c.opens) before[dblist] = pdtest::readBytes(dblist);
        int handled = 0;
        // Counts errors that reach the session's handler. The expected number is 0: openMaster has
        // to deal with a damaged file itself and turn it into a message.
        m.s.installHandler("test", [&](rt::Session&, const rt::ErrorInfo&) {
            ++handled;
            return rt::ErrorOutcome::GoOn;
        });
        K6COMMON::openMaster(m.s, m.v, "", "", true);
        EXPECT_EQ(handled, 0) << c.what;
        EXPECT_EQ(m.open(), c.opens) << c.what;
        for (const char* alias : {"mplants", "mgendata", "mspecdata", "mssp", "mfams", "mplantgrp"})
            EXPECT_EQ(m.s.data.used(alias), c.opens) << c.what << " " << alias;
        if (c.opens) {
            EXPECT_TRUE(m.m.dialogs->messages.empty()) << c.what << ": " << m.lastText();
        } else {
            ASSERT_EQ(m.m.dialogs->messages.size(), 1u) << c.what;
            const std::string want = std::string("Your preferred Master Database has not been opened\n\nPossible reason:\n") +
                                     c.reason;
            EXPECT_EQ(m.lastText().rfind(want, 0), 0u) << c.what << ": " << m.lastText();
            EXPECT_NE(m.lastText().find("Master Database details: \nn:\\Master DB\\"), std::string::npos) << m.lastText();
        }
        // Closes the tables before the files are read again, so that a write still held back would
        // show up in the comparison.
        m.s.data.closeAll();
        for (const auto& [f, bytes] : before) EXPECT_EQ(pdtest::readBytes(f), bytes) << c.what << " " << f;
        // The list was made read-only in one case; the owner gets the right to write back before
        // the folder is cleared away.
        fs::permissions(dblist, fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST(OpenMaster, NoMasterAtAll) {
    MasterSetup m;
    // No row was ever added, so there is neither a main master nor another one to fall back on.
    K6COMMON::openMaster(m.s, m.v, "", "", true);
    EXPECT_FALSE(m.open());
    EXPECT_EQ(m.lastText(), "Your preferred Master Database has not been opened\n\nPossible reason:\nSelect another database");
    K6COMMON::fillMDBS(m.s);
    const rt::VarArray& a = m.s.vars.array("mdbs");
    // The list keeps one row even without masters, so the screen has a text to show; its second
    // column is blank and its third false.
    ASSERT_EQ(a.rows, 1);
    EXPECT_EQ(a.at(1, 1).asText(), "No Master databases defined on this computer");
    EXPECT_EQ(a.at(1, 2).asText(), "");
    EXPECT_FALSE(a.at(1, 3).asBool());
}

TEST(SetMaster, ShowsTheMasterChoiceOnTheScreen) {
    // QApplication keeps references to argc and argv for as long as it exists, so they are static
    // and outlive the test.
    static int argc = 1;
    static char name[] = "plantdata_tests";
    static char* argv[] = {name, nullptr};
    // A process may have only one application object. One made earlier is reused, and the one made
    // here stays until the process ends.
    if (!qApp) new QApplication(argc, argv);
    MasterSetup m;
    // The other master comes first, so the open one is the second row of the list and the expected
    // index, counted from 0, is 1.
    m.dbrow("E", "99999999", "Other master", "\\x\\", true, false);
    m.dbrow("E", kSerial, "Reference plants", "\\Master DB\\", true, true);
    m.closeDblist();
    K6COMMON::fillMDBS(m.s);
    ASSERT_EQ(m.s.vars.array("mdbs").rows, 2);
    // The form is declared before its children and therefore destroyed after them. The other way
    // round it would try to delete widgets that live on the stack.
    QWidget form;
    QWidget og(&form);
    // setmaster gets only the form, so the object names are what lets it find the option group,
    // the list and its label.
    og.setObjectName("ogmaster");
    // The order of the buttons carries the meaning: value 1 is the own database and value 2 the
    // master.
    QRadioButton mine(&og), theirs(&og);
    QComboBox list(&form);
    list.setObjectName("mdbsx");
    QLabel label(&form);
    label.setObjectName("lblmdbsx");
    // isVisible is false for a child whose window is not shown, so without this the visibility
    // checks could not succeed.
    form.show();

    K6COMMON::openMaster(m.s, m.v, "", "", false);
    ASSERT_TRUE(m.open());
    K6COMMON::setmaster(m.s, &form);
    EXPECT_EQ(og.property("value").toInt(), 2);
    EXPECT_TRUE(theirs.isChecked());
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_TRUE(list.isVisible());
    EXPECT_TRUE(label.isVisible());

    // With the master closed, the same call has to undo the first one: the choice returns to the
    // own database, and the list and label are hidden.
    K6COMMON::closeMaster(m.s);
    K6COMMON::setmaster(m.s, &form);
    EXPECT_EQ(og.property("value").toInt(), 1);
    EXPECT_TRUE(mine.isChecked());
    EXPECT_FALSE(list.isVisible());
    EXPECT_FALSE(label.isVisible());
}

namespace {

// The rows of TABLE in FOLDER as dbfread reads them, one line per row: FIELDS joined by "|".
std::string rows(const fs::path& folder, const char* table, const std::string& fields) {
    // Missing values become empty text, numbers read as floats lose their decimals, and text is
    // stripped. Each row ends with a line break. It reads from disk, so the tests close their
    // tables first.
    return pdtest::python("import dbfread\nfor r in dbfread.DBF(r'''" + (folder / (std::string(table) + ".dbf")).string() +
                          "''', lowernames=True):\n"
                          "    print('|'.join('' if r[f] is None else str(int(r[f])) if isinstance(r[f], float) else str(r[f]).strip() "
                          "for f in '" + fields + "'.split()))\n");
}

// Opens the table under the alias "fill", so that filling the own and the master table of the same
// name does not clash, and closes it to free the alias for the next call.
void add(rt::Session& s, const fs::path& folder, const char* table, const std::vector<xb::ValueMap>& records) {
    xb::WorkArea& wa = s.data.use(folder, table, "fill");
    for (const xb::ValueMap& r : records) wa.append(r);
    s.data.close("fill");
}

Value S(const char* t) { return Value::str(t); }
Value N(double n) { return Value::number(n); }

// The height is ten times the plant number, which marks where a copied row came from: a new plant
// with height 1020 was copied from master plant 102.
xb::ValueMap plant(double no, double g, double sp, const char* genus, const char* species, const char* cultivar,
                   const char* colour, const char* collector = "") {
    return {{"PLANTNO", N(no)}, {"GENUSCD", N(g)}, {"SPECIESCD", N(sp)}, {"GENUS", S(genus)}, {"SPECIES", S(species)},
            {"CULTIVAR", S(cultivar)}, {"COLOUR", S(colour)}, {"COLLECTOR", S(collector)}, {"DIVCD", N(3)},
            {"HEIGHT1", N(no * 10)}, {"HEIGHTUOM", S("DM")}};
}

// Fills both databases so that the same names have different codes: Acer is genus 1 here and 10 in
// the master, and Sapindaceae is family 1 here and 5 there. A copy that carried codes over
// unchanged would show at once.
struct CopySetup : MasterSetup {
    explicit CopySetup(int masterCodePage = 1252) : MasterSetup(true, masterCodePage) {
        const fs::path own = m.h.data;
        add(s, own, "families", {{{"FAMILY", S("Sapindaceae")}, {"FAMNO", N(1)}, {"UCODE", S("U")}},
                                 {{"FAMILY", S("Rosaceae")}, {"FAMNO", N(2)}, {"UCODE", S("U")}}});
        add(s, own, "plantgrp", {{{"GROUP", S("SHRUB")}, {"GROUPNAME", S("Shrub")}}});
        // Ghost has no plants, so the highest genus code, 7, appears in gendata only. It shows
        // from which table the next code is taken.
        add(s, own, "gendata", {{{"GENUSCD", N(1)}, {"GENUS", S("Acer")}, {"FAMILYCD", S("U  1")}},
                                {{"GENUSCD", N(7)}, {"GENUS", S("Ghost")}}});
        add(s, own, "specdata", {{{"GENUSCD", N(1)}, {"SPECIESCD", N(1)}}, 
                                 {{"GENUSCD", N(1)}, {"SPECIESCD", N(2)}, {"SPECIES", S("palmatum")}}});
        add(s, own, "plants", {plant(1, 1, 2, "Acer", "palmatum", "Bloodgood", "deep red"),
                               plant(2, 1, 2, "Acer", "palmatum", "Osakazuki", ""),
                               plant(3, 1, 2, "Acer", "palmatum", "Sango-kaku", "Coral", "SMITH 12")});
        add(s, master, "families", {{{"FAMILY", S("Sapindaceae")}, {"FAMNO", N(5)}, {"UCODE", S("U")}},
                                    {{"FAMILY", S("Ulmaceae")}, {"FAMNO", N(9)}, {"UCODE", S("U")}}});
        add(s, master, "gendata", {{{"GENUSCD", N(10)}, {"GENUS", S("Acer")}, {"FAMILYCD", S("U  5")}, {"COMNAME", S("Maple")}},
                                   {{"GENUSCD", N(12)}, {"GENUS", S("Zelkova")}, {"FAMILYCD", S("U  9")},
                                    {"COMNAME", S("Zelkova")}, {"GENUSREM", S("Elm relatives.")}}});
        auto sp = [](double g, double c, const char* name, const char* group) {
            return xb::ValueMap{{"GENUSCD", N(g)}, {"SPECIESCD", N(c)}, {"SPECIES", S(name)}, {"GROUP", S(group)},
                                {"HEIGHT1", N(1)}, {"SPKNOWLEDG", S("Notes")}};
        };
        add(s, master, "specdata", {sp(10, 1, "", "SHRUB"), sp(10, 2, "palmatum", "SHRUB"), sp(10, 3, "rubrum", "SHRUB"),
                                    sp(12, 1, "", "TREE"), sp(12, 2, "serrata", "TREE")});
        // Each row serves a case of its own: 100 differs from an own plant only in the case of its
        // colour, 103 has a genus unknown here, and 105 names species 9 of genus 12, for which
        // specdata has no record.
        add(s, master, "plants", {plant(100, 10, 2, "Acer", "palmatum", "Bloodgood", "DEEP RED"),
                                  plant(101, 10, 2, "Acer", "palmatum", "Osakazuki", "Crimson"),
                                  plant(102, 10, 2, "Acer", "palmatum", "Sango-kaku", "salmon pink"),
                                  plant(103, 12, 2, "Zelkova", "serrata", "", "", "Keaki trip"),
                                  plant(104, 10, 3, "Acer", "rubrum", "October Glory", "Red"),
                                  plant(105, 12, 9, "Zelkova", "sinica", "", ""),
                                  plant(106, 10, 2, "Acer", "palmatum", "Sango-kaku", "Coral", "JONES 1")});
        // The letter ł exists in code page 1250 but not in 1252, so this plant can be stored only
        // in a master made with 1250.
        if (masterCodePage == 1250)
            add(s, master, "plants", {plant(107, 12, 2, "Zelkova", "serrata", "Złota", "złoty")});
        dbrow("E", kSerial, "Reference plants", "\\Master DB\\", true, true);
        closeDblist();
        // The master is opened after its tables are filled and closed. Then the own tables are
        // opened under their plain names, beside the master's, whose aliases begin with m.
        K6COMMON::openMaster(s, v, "", "", false);
        EXPECT_TRUE(open());
        for (const char* t : {"plants", "gendata", "specdata", "families"}) m.use(t);
    }
    // Puts mplants on the wanted row before the call, as a screen would after a choice. If the
    // plant is not there, the assertion ends only this helper, not the calling test.
    void copy(double mplantno, bool showmsgs = true) {
        xb::WorkArea& mp = s.data.area("mplants");
        mp.setOrder("plantno");
        ASSERT_TRUE(mp.seek(N(mplantno)));
        K6COMMON::addFromMaster(s, mplantno, showmsgs);
    }
    // Gives the outcome as plant number, record number, MY or blank, and whether the user
    // cancelled: "4|4|MY|F" is a new fourth plant, "0|0||T" a copy given up by the user.
    std::string result() {
        xb::WorkArea& wf = s.data.area("wfK6NuPlant");
        wf.goTop();
        return rt::numText(wf.num("nuplantno")) + "|" + rt::numText(wf.num("myrecnum")) + "|" +
               rt::trim(wf.str("myormaster")) + "|" + (wf.logical("cancelled") ? "T" : "F");
    }
};

const char* kOwnPlants = "1|1|2|Acer|palmatum|Bloodgood|deep red|10\n"
                         "2|1|2|Acer|palmatum|Osakazuki||20\n"
                         "3|1|2|Acer|palmatum|Sango-kaku|Coral|30\n";
const char* kPlantFields = "plantno genuscd speciescd genus species cultivar colour height1";

}  // namespace

TEST(AddFromMaster, FindsTheOwnPlantOrCopiesIt) {
    using A = rt::Answer;
    // answers are the replies given to the questions in turn. Where colours differ, the first
    // question offers the own plant and the second a new one; answering No to both cancels. Own
    // plant 3 has a collector, yet master plant 102, which has none, still counts as the same
    // plant, whereas 106 with another collector is added as new.
    struct Case {
        const char* what;
        double mplantno;
        std::vector<A> answers;
        const char* result;
        std::vector<std::string> titles;  // of every box, in order
        std::string newPlant;             // the row added to plants ("" none)
        const char* ownColour2;           // colour of own plant 2 afterwards
    } cases[] = {
        {"same colour in other case", 100, {}, "1|1|MY|F", {"Information"}, "", ""},
        {"own colour blank, take the master's", 101, {A::Yes}, "2|2|MY|F", {"Confirmation required"}, "", "Crimson"},
        {"own colour blank, keep it", 101, {A::No}, "2|2|MY|F", {"Confirmation required"}, "", ""},
        {"colours differ, use mine", 102, {A::Yes}, "3|3|MY|F", {"Confirmation required"}, "", ""},
        {"colours differ, neither", 102, {A::No, A::No}, "0|0||T", {"Confirmation required", "Confirmation required"}, "", ""},
        {"colours differ, add new", 102, {A::No, A::Yes}, "4|4|MY|F",
         {"Confirmation required", "Confirmation required", "Information"}, "4|1|2|Acer|palmatum|Sango-kaku|salmon pink|1020", ""},
        {"other collector", 106, {}, "4|4|MY|F", {"Information"}, "4|1|2|Acer|palmatum|Sango-kaku|Coral|1060", ""},
        {"new species of an own genus", 104, {}, "4|4|MY|F", {"Information"}, "4|1|3|Acer|rubrum|October Glory|Red|1040", ""},
    };
    for (const Case& c : cases) {
        // A new setup for each case, since a copy changes the own tables.
        CopySetup m;
        for (A a : c.answers) m.m.dialogs->answers.push_back(a);
        m.copy(c.mplantno);
        EXPECT_EQ(m.result(), c.result) << c.what;
        std::vector<std::string> titles;
        for (const auto& msg : m.m.dialogs->messages) titles.push_back(msg.title);
        EXPECT_EQ(titles, c.titles) << c.what;
        // An answer left over would mean that a question was not asked.
        EXPECT_TRUE(m.m.dialogs->answers.empty()) << c.what;
        // The exact setting of the comparisons is global to the session's data, so the call must
        // leave it off, as the screens expect to find it.
        EXPECT_FALSE(m.s.data.settings.exact) << c.what;
        m.s.data.closeAll();
        std::string want = kOwnPlants;
        // "Osakazuki|" has 10 characters, so the colour goes in just behind it: "Osakazuki||20"
        // becomes "Osakazuki|Crimson|20".
        want.replace(want.find("Osakazuki|") + 10, 0, c.ownColour2);
        if (!c.newPlant.empty()) want += c.newPlant + "\n";
        EXPECT_EQ(rows(m.m.h.data, "plants", kPlantFields), want) << c.what;
        EXPECT_EQ(rows(m.m.h.data, "families", "family famno ucode"), "Sapindaceae|1|U\nRosaceae|2|U\n") << c.what;
        EXPECT_EQ(rows(m.m.h.data, "gendata", "genuscd genus").size(), std::string("1|Acer\n7|Ghost\n").size()) << c.what;
        // Only plant 104 brings a species that the own Acer lacks. It is stored under the own
        // genus code 1 and not under the master's 10.
        const std::string species = rows(m.m.h.data, "specdata", "genuscd speciescd species group");
        EXPECT_EQ(species, std::string("1|1||\n1|2|palmatum|\n") + (c.mplantno == 104 ? "1|3|rubrum|SHRUB\n" : ""))
            << c.what;
        for (const char* t : {"plants", "specdata"})
            EXPECT_EQ(pdtest::xbtoolCheck(m.m.h.data / (std::string(t) + ".dbf")).status, 0) << c.what << " " << t;
    }
}

TEST(AddFromMaster, ANewGenusWithItsSpeciesFamilyAndNoPlantType) {
    CopySetup m;
    m.copy(103);
    EXPECT_EQ(m.result(), "4|4|MY|F");
    const std::vector<rt::MessageSpec>& msgs = m.m.dialogs->messages;
    ASSERT_EQ(msgs.size(), 2u);
    // The own database knows only the type SHRUB. The unknown TREE is reported, and the group
    // stays blank in the copied species and plant.
    EXPECT_EQ(msgs[0].text.rfind("Plant Type for NEW plant is: TREE\n\nThis Plant Type was not found", 0), 0u);
    EXPECT_EQ(msgs[1].text, "Plant has been added from Master database");
    m.s.data.closeAll();
    const fs::path own = m.m.h.data;
    // The family gets the next free number, 3, and the code M, although it is number 9 with code U
    // in the master. The genus refers to it as "M  3", the code followed by the number in three
    // places.
    EXPECT_EQ(rows(own, "families", "family famno ucode"), "Sapindaceae|1|U\nRosaceae|2|U\nUlmaceae|3|M\n");
    // One more than the highest code of gendata (7), which is above the plants' highest (1).
    EXPECT_EQ(rows(own, "gendata", "genuscd genus familycd comname genusrem"),
              "1|Acer|U  1||\n7|Ghost|||\n8|Zelkova|M  3|Zelkova|Elm relatives.\n");
    // The row with the blank species name comes along with serrata, because a genus needs it as
    // its general entry.
    EXPECT_EQ(rows(own, "specdata", "genuscd speciescd species group spknowledg"),
              "1|1|||\n1|2|palmatum||\n8|1|||Notes\n8|2|serrata||Notes\n") << "no unknown plant type";
    // The common name is filled from the genus. Collector and height are those of the master's
    // plant, but divcd becomes 0 and does not keep the master's 3.
    EXPECT_EQ(rows(own, "plants", "plantno genuscd speciescd genus species colour collector group comname divcd height1"),
              "1|1|2|Acer|palmatum|deep red||||3|10\n2|1|2|Acer|palmatum|||||3|20\n"
              "3|1|2|Acer|palmatum|Coral|SMITH 12|||3|30\n"
              "4|8|2|Zelkova|serrata||Keaki trip||Zelkova|0|1030\n");
    for (const char* t : {"plants", "gendata", "specdata", "families"})
        EXPECT_EQ(pdtest::xbtoolCheck(own / (std::string(t) + ".dbf")).status, 0) << t;
}

TEST(AddFromMaster, NothingIsWrittenWhenAMasterRecordIsMissing) {
    {
        CopySetup m;
        // The species record is missing, and this is reported even with messages switched off. The
        // genus would have needed the family Ulmaceae, so its absence shows that the master's
        // records are looked up before the first write.
        m.copy(105, false);
        EXPECT_EQ(m.result(), "0|0||F");
        ASSERT_EQ(m.m.dialogs->messages.size(), 1u);
        EXPECT_EQ(m.m.dialogs->messages[0].text, "Error: MSPECDATA record not found");
        m.s.data.closeAll();
        EXPECT_EQ(rows(m.m.h.data, "families", "family"), "Sapindaceae\nRosaceae\n") << "no family for a failed copy";
        EXPECT_EQ(rows(m.m.h.data, "plants", "plantno"), "1\n2\n3\n");
    }
    {
        CopySetup m;
        m.copy(104, false);
        EXPECT_TRUE(m.m.dialogs->messages.empty()) << "show messages off: no success message";
        K6COMMON::closeMaster(m.s);
        // Called directly, because the helper copy needs mplants, which is closed by now. The
        // result row must also be reset, or the "4|4" of the successful copy would remain.
        K6COMMON::addFromMaster(m.s, 104, true);
        EXPECT_EQ(m.result(), "0|0||F");
        EXPECT_EQ(m.m.dialogs->messages.back().text,
                  "Master database is not open\n\nIf you do not have a Master database, please contact "
                  "https://plantsuite.example.org/support");
    }
}

TEST(AddFromMaster, TextTheOwnCodePageLacksWritesNothing) {
    // Plant 107 would need a new family and a new genus as well. The unsuitable character is in
    // the plant's own text, yet none of these rows may be written, so the text has to be checked
    // before the first of them is added.
    CopySetup m(1250);
    m.copy(107);
    EXPECT_EQ(m.result(), "0|0||F");
    ASSERT_EQ(m.m.dialogs->messages.size(), 1u);
    EXPECT_EQ(m.m.dialogs->messages[0].text, "The character ł cannot be stored in this database (code page 1252)");
    m.s.data.closeAll();
    EXPECT_EQ(rows(m.m.h.data, "families", "family"), "Sapindaceae\nRosaceae\n");
    EXPECT_EQ(rows(m.m.h.data, "gendata", "genuscd"), "1\n7\n");
    EXPECT_EQ(rows(m.m.h.data, "plants", "plantno"), "1\n2\n3\n");
}
