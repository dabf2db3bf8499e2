// The pictures of the demo database and its master database: picture folders with a few small
// generated JPEG files carrying EXIF dates, picture records and their uses, photographers, locations,
// the thumbnail folder; and, beside the demo, a small master database with plants to look up and
// copy, the drive map that finds both on this machine, and the dblist row that names the master.
//
// The stored paths are those of the data: the demo folder is drive P: and the master's folder
// drive M: in the drive map (volumes.ini of the default folder), each with a serial of its own, so
// that the pictures, the thumbnail folder and the master are found by their volume as the data
// expects.
#include <fstream>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "common/systables.h"
#include "plantdata/dbcreate.h"
#include "plantdata/demo_internal.h"
#include "plantdata/photos.h"
#include "plantdata/volumes.h"
#include "xbase/workarea.h"

namespace plantdata {

namespace fs = std::filesystem;
using xb::Value;

namespace {

// The pointers refer to string literals, so the table can be constexpr. The folder also chooses
// the codes in the picture record: exactly "Garden" gives path code 1 and photo set 1, and any
// other text gives 2 for both.
struct Picture {
    const char* folder;  // below Pictures
    const char* file;    // without the extension
    const char* title;
    const char* taken;   // the EXIF DateTime, "" for none
    unsigned rgb;
};

// The order counts, because writeMedia numbers the pictures by position from 1. The four garden
// pictures are 1 to 4 and the three plant pictures 5 to 7, and the uses written later name these
// numbers directly. Inserting or moving a row therefore means checking those numbers too.
constexpr Picture kPictures[] = {
    {"Garden", "Long border June", "The long border in June", "2024:06:14 18:05:10", 0x6B8E23},
    {"Garden", "Orchard blossom", "Apple blossom in the orchard", "2024:04:22 10:31:00", 0xF4C2C2},
    {"Garden", "Pond corner", "The pond corner after rain", "2023:09:03 07:45:30", 0x2E8B57},
    {"Garden", "Winter walk", "Frost on the winter walk", "2023:01:18 08:12:44", 0xDCE6F0},
    {"Plants", "Acer palmatum Bloodgood", "Japanese maple in autumn", "2023:10:29 15:20:00", 0x8B0000},
    {"Plants", "Rosa Gloire de Dijon", "Old rose on the south wall", "2024:06:02 09:00:05", 0xFFDAB9},
    {"Plants", "Camellia seedling", "A seedling camellia", "", 0xC71585},
};

constexpr const char* kPictureVolume = "P";
// Both serials are written in several places through serialText: the drive map, mydisks, and
// WPfoldrs for the pictures or dblist for the master. They have to agree, so each is taken from
// its constant and not typed again.
constexpr uint32_t kPictureSerial = 0x5041544C;  // the demo's volume
constexpr const char* kMasterVolume = "M";
constexpr uint32_t kMasterSerial = 0x4D535452;

// Encodes a plain picture in memory for storing inside a table field, so no file is made. The
// colour is read as 0xRRGGBB, and unlike writeJpeg this takes no date.
std::string jpegBytes(unsigned rgb) {
    QImage img(48, 36, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(rgb));
    QByteArray bytes;
    // The buffer writes straight into bytes, which must outlive it; declaring bytes first ensures
    // that.
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 80);
    return bytes.toStdString();
}

// The time part is in milliseconds since midnight: hour 19 gives 68400000, and even hour 23 fits
// an int.
Value when(int y, int m, int d, int hour) { return Value::datetime(xb::julianDay(y, m, d), hour * 3600000); }

}  // namespace

namespace demo {

// The specimens and the flora must already be in the context, because the uses at the end pick
// from them. Without specimens the pictures are still written, but no plant or garden uses are.
void writeMedia(Context& c) {
    Rows* photogrs = c.rows("photogrs");
    for (auto [no, name] : {std::pair{1, "Margaret Hollis"}, {2, "Tom Avery"}, {3, "Priya Raman"}})
        photogrs->add({{"picowner", Value::number(no)}, {"picownerna", Value::str(name)}});
    Rows* locatns = c.rows("locatns");
    for (auto [no, name] : {std::pair{1, "Orchard Cottage"}, {2, "Kew Gardens"}, {3, "RHS Wisley"}})
        locatns->add({{"locationno", Value::number(no)}, {"locationna", Value::str(name)}});

    // Stored paths begin with the drive letter and use backslashes, while the files are written
    // below c.folder. The drive map joins the two by giving the letter a real folder.
    const std::string p = std::string(kPictureVolume) + ":\\Pictures\\";
    Rows* paths = c.rows("paths");
    // Path codes 1 and 2 are the ones the picture loop chooses by folder name, so these rows and
    // that choice must change together.
    paths->add({{"pathcd", Value::number(1)}, {"picpath", Value::str(p + "Garden\\")}, {"pathp", Value::boolean(true)},
                {"lastdttime", when(2024, 6, 14, 19)}, {"picowner", Value::number(1)}, {"locationno", Value::number(1)}});
    paths->add({{"pathcd", Value::number(2)}, {"picpath", Value::str(p + "Plants\\")}, {"pathp", Value::boolean(true)},
                {"lastdttime", when(2024, 6, 2, 10)}, {"picowner", Value::number(2)}, {"locationno", Value::number(1)}});
    // A share path without a drive letter, so it does not depend on the demo's volume. Only the
    // video record below uses code 3.
    paths->add({{"pathcd", Value::number(3)}, {"picpath", Value::str("\\\\nas\\photos\\Visits\\")},
                {"pathp", Value::boolean(true)}, {"lastdttime", when(2019, 5, 20, 16)}, {"picowner", Value::number(3)},
                {"locationno", Value::number(2)}});
    // No picture record uses this path, and its folder is not created here. It is the one row with
    // pathp false, and it has neither owner nor location.
    paths->add({{"pathcd", Value::number(4)}, {"picpath", Value::str(p + "Archive\\")}, {"pathp", Value::boolean(false)},
                {"lastdttime", when(2015, 3, 1, 12)}});

    // The picture files and their records.
    Rows* heads = c.rows("picheads");
    int picno = 0;
    for (const Picture& pic : kPictures) {
        const fs::path folder = c.folder / "Pictures" / pic.folder;
        // Succeeds as well when the folder exists, so the later pictures of a folder pass through
        // the same call.
        fs::create_directories(folder);
        // The record holds the name and the type "JPG" apart, so the extension is written in the
        // same upper case; where file names are case sensitive, ".jpg" would be another file.
        writeJpeg(folder / (std::string(pic.file) + ".JPG"), 48, 36, pic.rgb, pic.taken);
        // The date is read back from the file just written, not parsed from the table, so the
        // record agrees with what the application reads from the picture. The file must therefore
        // be written first.
        const int32_t taken = K6COMMON::getPicDate(folder / (std::string(pic.file) + ".JPG"));
        heads->add({{"picno", Value::number(++picno)}, {"picpathcd", Value::number(std::string(pic.folder) == "Garden" ? 1 : 2)},
                    {"picfname", Value::str(pic.file)}, {"picftype", Value::str("JPG")},
                    {"phototitle", Value::str(pic.title)}, {"photodesc", Value::str(std::string(pic.title) + ".")},
                    {"photosetno", Value::number(std::string(pic.folder) == "Garden" ? 1 : 2)},
                    {"picdt", Value::date(taken)}});
    }
    // The same folder is named, without its drive, in the WPfoldrs row below.
    fs::create_directories(c.folder / "Pictures" / "Thumbs");
    // A picture kept in the table itself, and a video whose file is on the network share.
    heads->add({{"picno", Value::number(++picno)}, {"picpathcd", Value::number(2)}, {"picfname", Value::str("Label sketch")},
                {"picftype", Value::str("JPG")}, {"phototitle", Value::str("Sketch of the new plant label")},
                {"strpic", Value::blob(jpegBytes(0xEEE8AA))}});
    // With seven pictures in the table the sketch is number 8 and this video number 9. No file is
    // made for it.
    heads->add({{"picno", Value::number(++picno)}, {"picpathcd", Value::number(3)}, {"picfname", Value::str("Kew glasshouse")},
                {"picftype", Value::str("MP4")}, {"phototitle", Value::str("Walk through the glasshouse")},
                {"oleflag", Value::str("M")}});

    // Their uses: plants and specimens, garden areas and their marked plants, a web project.
    Rows* plantpic = c.rows("plantpic");
    Rows* gardpics = c.rows("gardpics");
    Rows* picdets = c.rows("picdets");
    // Writes at most three uses, fewer when there are fewer specimens. The size test also keeps
    // the remainder in the next line from dividing by zero.
    for (size_t i = 0; i < 3 && i < c.specimens.size(); ++i) {
        // Steps of seven spread the choice: 10 specimens give indexes 0, 7 and 4. A size of 7
        // gives index 0 each time, and the rows then differ by seq and picture.
        const SpecimenRef& s = c.specimens[i * 7 % c.specimens.size()];
        // The specimen holds an index into the plants, not the plant number, so the number has to
        // be looked up.
        const int plantno = c.flora.plants[static_cast<size_t>(s.plant)].plantno;
        // Plant pictures alternate 5, 6, 5, while the garden rows below take pictures 1, 2 and 3,
        // in line with the order of kPictures.
        plantpic->add({{"picno", Value::number(5 + static_cast<double>(i % 2))}, {"plantno", Value::number(plantno)},
                       {"specimenNo", Value::number(s.specimenno)}, {"seq", Value::number(static_cast<double>(i) + 1)}});
        gardpics->add({{"grno", Value::number(s.grno)}, {"gnareacd", Value::number(s.gnareacd)},
                       {"seq", Value::number(static_cast<double>(i) + 1)}, {"picno", Value::number(static_cast<double>(i) + 1)}});
        picdets->add({{"picno", Value::number(static_cast<double>(i) + 1)}, {"plantno", Value::number(plantno)}});
    }
    // Letter, serial and path are kept in separate fields, so the path here has no drive in front,
    // unlike those in the paths table.
    c.rows("WPfoldrs")->add({{"projno", Value::number(0)}, {"vserialno", Value::str(serialText(kPictureSerial))},
                             {"drvletter", Value::str(kPictureVolume)}, {"nodrvpath", Value::str("\\Pictures\\Thumbs\\")}});
    c.rows("WPdets")->add({{"projno", Value::number(1)}, {"wspicno", Value::number(1)}, {"seq", Value::number(1)}});
    c.rows("wsGApics")->add({{"projno", Value::number(1)}, {"wspicno", Value::number(1)}});
    c.rows("wsPlpics")->add({{"projno", Value::number(1)}, {"wspicno", Value::number(5)}});
}

}  // namespace demo

namespace {

// Field names are resolved again for each row, because rows of one call may carry different
// fields: only Franklinia has GENUSREM, for example.
void addRows(const fs::path& folder, const char* table, const std::vector<xb::ValueMap>& rows) {
    auto t = xb::DbfTable::open(folder, table);
    for (const xb::ValueMap& r : rows) {
        std::vector<std::pair<int, Value>> v;
        for (const auto& [k, val] : r) v.emplace_back(t->requireField(k), val);
        t->append(v);
    }
}

Value S(const char* t) { return Value::str(t); }
Value N(double n) { return Value::number(n); }

// The genus and species names are stored beside their codes, so they must match the gendata and
// specdata rows that makeDemoMaster writes for the same codes. The heights are the same for every
// plant.
xb::ValueMap plantRow(double no, double g, double sp, const char* genus, const char* species, const char* cultivar,
                      const char* colour, const char* group, const char* collector = "") {
    return {{"PLANTNO", N(no)},      {"GENUSCD", N(g)},           {"SPECIESCD", N(sp)}, {"GENUS", S(genus)},
            {"SPECIES", S(species)}, {"CULTIVAR", S(cultivar)},   {"COLOUR", S(colour)}, {"GROUP", S(group)},
            {"COLLECTOR", S(collector)}, {"HEIGHT1", N(3000)},    {"HEIGHT2", N(5000)}, {"HEIGHTUOM", S("DM")}};
}

}  // namespace

// Creates the empty tables first, since addRows only opens existing ones, then fills them with
// fixed rows. The codes link the tables: families to genera, genera to species, and both to
// plants.
void makeDemoMaster(const fs::path& folder, int codePage) {
    DbCreateOptions co;
    co.codePage = codePage;
    // A fixed stamp, the same day as the demo's "today", instead of the current date.
    co.stampYear = 2025;
    co.stampMonth = 3;
    co.stampDay = 1;
    createDatabase(folder, co);
    addRows(folder, "families", {{{"FAMILY", S("Sapindaceae")}, {"FAMNO", N(1)}, {"UCODE", S("M")}},
                                 {{"FAMILY", S("Theaceae")}, {"FAMNO", N(2)}, {"UCODE", S("M")}},
                                 {{"FAMILY", S("Eucommiaceae")}, {"FAMNO", N(3)}, {"UCODE", S("M")}}});
    addRows(folder, "plantgrp", {{{"GROUP", S("TREE")}, {"GROUPNAME", S("Trees")}},
                                 {{"GROUP", S("SHRUB")}, {"GROUPNAME", S("Shrubs")}}});
    // FAMILYCD is the family's letter and its number right-aligned in three characters: UCODE "M"
    // with FAMNO 2 gives "M  2", the family of both Franklinia and Stewartia. A different number
    // of blanks would break the link.
    addRows(folder, "gendata", {{{"GENUSCD", N(1)}, {"GENUS", S("Acer")}, {"COMNAME", S("maple")}, {"FAMILYCD", S("M  1")}},
                                {{"GENUSCD", N(2)}, {"GENUS", S("Franklinia")}, {"COMNAME", S("Franklin tree")},
                                 {"FAMILYCD", S("M  2")},
                                 {"GENUSREM", S("A single species, known only in gardens since 1803.")}},
                                {{"GENUSCD", N(3)}, {"GENUS", S("Eucommia")}, {"COMNAME", S("hardy rubber tree")},
                                 {"FAMILYCD", S("M  3")}},
                                {{"GENUSCD", N(4)}, {"GENUS", S("Stewartia")}, {"COMNAME", S("stewartia")},
                                 {"FAMILYCD", S("M  2")}}});
    // Species code 1 with an empty name is the genus-level row, which each of the four genera
    // gets. The named species has code 2, the code that all the plants below use.
    auto sp = [](double g, double c, const char* name, const char* group) {
        return xb::ValueMap{{"GENUSCD", N(g)}, {"SPECIESCD", N(c)}, {"SPECIES", S(name)}, {"GROUP", S(group)},
                            {"HEIGHT1", N(4000)}, {"HEIGHTUOM", S("DM")}};
    };
    addRows(folder, "specdata", {sp(1, 1, "", "TREE"), sp(1, 2, "palmatum", "SHRUB"), sp(2, 1, "", "TREE"),
                                 sp(2, 2, "alatamaha", "TREE"), sp(3, 1, "", "TREE"), sp(3, 2, "ulmoides", "TREE"),
                                 sp(4, 1, "", "TREE"), sp(4, 2, "rostrata", "TREE")});
    addRows(folder, "plants", {plantRow(1, 1, 2, "Acer", "palmatum", "Bloodgood", "", "SHRUB"),
                               plantRow(2, 1, 2, "Acer", "palmatum", "Osakazuki", "Crimson", "SHRUB"),
                               plantRow(3, 1, 2, "Acer", "palmatum", "Aoyagi", "Green", "SHRUB"),
                               plantRow(4, 2, 2, "Franklinia", "alatamaha", "", "White", "TREE"),
                               plantRow(5, 3, 2, "Eucommia", "ulmoides", "", "", "TREE"),
                               plantRow(6, 4, 2, "Stewartia", "rostrata", "", "White", "TREE", "BSWJ 1234")});
}

// Can be called repeatedly: a master that already has a plants table is kept, and the drive map
// step fills in only what is absent. The default folder must already hold the dblist and mydisks
// tables.
void ensureDemoMedia(const fs::path& defaultFolder, const fs::path& plantsFolder, const fs::path& masterFolder,
                     int codePage) {
    if (xb::DbfTable::findFile(masterFolder, "plants", "dbf").empty()) makeDemoMaster(masterFolder, codePage);
    writeDemoDriveMap(defaultFolder, plantsFolder, masterFolder);
}

// Writes three things independently, the map file, the master's row and the disk names, so one
// that already exists does not hold back the others.
void writeDemoDriveMap(const fs::path& defaultFolder, const fs::path& plantsFolder, const fs::path& masterFolder) {
    const fs::path map = defaultFolder / "volumes.ini";
    // An existing map is kept whole, even if it names other folders than those passed in, so
    // entries added by hand or by later mounts survive.
    if (!fs::exists(map)) {
        std::ofstream out(map);
        out << "# Drive letters and network shares as the stored paths name them, and where they are here.\n"
               "# NAME = FOLDER; NAME serial = 8 hexadecimal digits; NAME type = drive type (2 flash disk,\n"
               "# 3 hard disk, 4 network, 5 CD ROM, 6 RAM disk). Serials are read from the volumes themselves\n"
               "# (shares have the serial given here); volumes mounted later are added below with a letter.\n"
            << "C: = /\n"
            << kPictureVolume << ": = " << plantsFolder.string() << "\n"
            << kPictureVolume << ": serial = " << serialText(kPictureSerial) << "\n"
            << kMasterVolume << ": = " << masterFolder.string() << "\n"
            << kMasterVolume << ": serial = " << serialText(kMasterSerial) << "\n";
    }
    auto dblist = xb::DbfTable::open(defaultFolder, "dblist");
    // Only an empty table gets the row, so a list that already names a database is not changed.
    if (dblist->recordCount() == 0) {
        auto f = [&](const char* n) { return dblist->requireField(n); };
        // The folder path is the root because the drive map points the letter at the master's
        // folder itself. The serial is the one written in the map.
        dblist->append({{f("ODRVLETTER"), S(kMasterVolume)}, {f("VSERIALNO"), Value::str(serialText(kMasterSerial))},
                        {f("SHORTNAME"), S("Reference plants (demo master)")}, {f("FOLDERPATH"), S("\\")},
                        {f("MASTERDB"), Value::boolean(true)}, {f("MAINMASTER"), Value::boolean(true)}});
    }
    auto disks = xb::DbfTable::open(defaultFolder, "mydisks");
    // One name for each serial, again only when the table is empty.
    if (disks->recordCount() == 0) {
        auto f = [&](const char* n) { return disks->requireField(n); };
        disks->append({{f("VSERIALNO"), Value::str(serialText(kPictureSerial))}, {f("MYDISKNAME"), S("Garden pictures")}});
        disks->append({{f("VSERIALNO"), Value::str(serialText(kMasterSerial))}, {f("MYDISKNAME"), S("Reference disk")}});
    }
}


}  // namespace plantdata
