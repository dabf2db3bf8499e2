// Photographers, locations and photo usage; see photos.h.
#include "plantdata/photos.h"

#include <algorithm>
#include <cmath>

#include <exiv2/exiv2.hpp>

#include <QColor>
#include <QImage>

#include "plantdata/catalog.h"
#include "plantdata/pictures.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace {

using xb::Value;

using SeekMode = xb::SearchMode;

// NAME and NUMBER columns of TABLE in its current order, with record numbers, sorted by name.
rt::VarArray pickList(rt::Session& s, const char* table, const char* nameField, const char* numberField) {
    // Builds a three-column array of name, number and record number. The walk moves the table's
    // record pointer and leaves it at the end of the file.
    xb::WorkArea& wa = s.data.area(table);
    struct Row {
        std::string name;
        double number;
        uint32_t recno;
    };
    std::vector<Row> rows;
    for (wa.goTop(); !wa.eof(); wa.skip()) rows.push_back({wa.str(nameField), wa.num(numberField), wa.recno()});
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
    // The array has at least one row, and that row is first filled with "None" and the initno
    // marker. Any real row then overwrites it, so "None" remains just for an empty table. One
    // photographer "Smith", number 7, on record 3 gives the single row "Smith", 7, 3.
    rt::VarArray a(std::max<int>(1, static_cast<int>(rows.size())), 3);
    const double initno = plantdata::initnoOr(s);
    a.at(1, 1) = Value::str("None");
    a.at(1, 2) = Value::number(initno);
    a.at(1, 3) = Value::number(initno);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        a.at(r, 1) = Value::str(rows[i].name);
        a.at(r, 2) = Value::number(rows[i].number);
        a.at(r, 3) = Value::number(rows[i].recno);
    }
    return a;
}

// Rows from the first whose key begins with KEY while FIELD equals PICNO.
int countUses(rt::Session& s, xb::WorkArea& wa, const char* tag, const Value& key, const char* field, double picno) {
    // The tag's order puts the uses of one picture next to each other, so the count can stop at
    // the first other number. Entries 12, 12, 12, 15 give 3 for picture 12. A failed seek gives 0.
    SeekMode mode(s.data.settings, false, false);
    wa.setOrder(tag);
    if (!wa.seek(key)) return 0;
    int n = 0;
    for (; !wa.eof() && wa.num(field) == picno; wa.skip()) ++n;
    return n;
}

// "YYYY:MM:DD..." as a date; 0 when the text is not one.
int32_t exifDate(const std::string& t) {
    if (t.size() < 10 || t[4] != ':' || t[7] != ':') return 0;
    // A character that is not a digit makes the part -1, which the range test below rejects
    // together with zero.
    auto digits = [&](size_t from, size_t n) {
        int v = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 1 || m < 1 || m > 12 || d < 1) return 0;
    // The day has no upper limit in the test above. The conversion to a day number and back
    // catches it instead: "2023:02:30" does not come back as 30 February and so gives 0.
    const int32_t jdn = xb::julianDay(y, m, d);
    int yy = 0, mm = 0, dd = 0;
    xb::civilDate(jdn, yy, mm, dd);
    return (yy == y && mm == m && dd == d) ? jdn : 0;
}

}  // namespace

namespace K6COMMON {

rt::VarArray fillPHOTOGS(rt::Session& s) { return pickList(s, "photogrs", "picownerna", "picowner"); }
rt::VarArray fillLOCNS(rt::Session& s) { return pickList(s, "locatns", "locationna", "locationno"); }

int32_t getPicDate(const std::filesystem::path& picture) {
    // Muting Exiv2 keeps its warnings about damaged metadata off the error output. The setting is
    // global to the library and is not restored.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    try {
        Exiv2::Image::AutoPtr img = Exiv2::ImageFactory::open(picture.string());
        if (!img.get()) return 0;
        img->readMetadata();
        Exiv2::ExifData& exif = img->exifData();
        for (const Exiv2::Exifdatum& d : exif) {
            // Tag numbers repeat between groups, so the group is checked too. A matching tag that
            // is not ASCII ends the search with 0, while ASCII text that is no date lets the loop
            // go on.
            if (d.tag() != 0x0132 || d.groupName() != "Image") continue;
            if (d.typeId() != Exiv2::asciiString) return 0;
            if (int32_t jdn = exifDate(d.toString())) return jdn;
        }
    } catch (const std::exception&) {
        // not a readable picture: the empty date
    }
    return 0;
}

// Leaves one row in the cursor wfPHDSusage. A picture missing from picheads leaves `row` empty, so
// nothing is counted and the appended row stays blank.
void testPHDSusage(rt::Session& s, double picno, Build build) {
    // Field names are kept to the ten characters a table field holds ("countplpics" -> "countplpic").
    std::vector<xb::FieldSpec> f = {{"wfphrecno", 'N', 6, 0}};
    if (build == Build::Current) f.push_back({"countpopic", 'N', 5, 0});
    for (const char* n : {"countplpic", "countgapic", "countwpdet", "countwpgga", "countwpgpl"})
        f.push_back({n, 'N', 5, 0});
    f.push_back({"targetfoun", 'L', 1, 0});
    // Read the tables first: a table that is not open raises its error before the cursor changes.
    xb::WorkArea& heads = s.data.area("picheads");
    xb::ValueMap row;
    {
        SeekMode mode(s.data.settings, false, false);
        heads.setOrder("picno");
        if (heads.seek(Value::number(picno))) {
            const Value key10 = Value::str(plantdata::str10(picno)), keyN = Value::number(picno);
            row["WFPHRECNO"] = Value::number(heads.recno());
            // potPICS is looked up with find() because K6openfiles skips it when its file is
            // missing, and its count then stays blank. The other tables are required, so area() is
            // used for them.
            if (build == Build::Current)
                if (xb::WorkArea* pots = s.data.find("potPICS"))
                    row["COUNTPOPIC"] = Value::number(countUses(s, *pots, "PICNOxPPP", key10, "picno", picno));
            row["COUNTPLPIC"] = Value::number(countUses(s, s.data.area("plantpic"), "PICNOxPLNO", key10, "picno", picno));
            row["COUNTGAPIC"] = Value::number(countUses(s, s.data.area("gardpics"), "PICXGXAXS", key10, "picno", picno));
            row["COUNTWPDET"] = Value::number(countUses(s, s.data.area("WPdets"), "wspicno", key10, "wspicno", picno));
            row["COUNTWPGGA"] = Value::number(countUses(s, s.data.area("wsGApics"), "wspicno", keyN, "wspicno", picno));
            row["COUNTWPGPL"] = Value::number(countUses(s, s.data.area("wsPlpics"), "wspicno", keyN, "wspicno", picno));
        }
    }
    xb::WorkArea& wf = s.data.createCursor("wfPHDSusage", f);
    wf.appendBlank();
    if (!row.empty()) wf.gather(row);
}

bool getLasooed(rt::Session& s, double picno, double plantno) {
    SeekMode mode(s.data.settings, false, true);
    xb::WorkArea& gp = s.data.area("gardpics");
    gp.setOrder("picxgxaxs");
    gp.seek(Value::str(plantdata::str10(picno)));
    // The result of the seek is not used: where the pointer came to rest decides. A picture with
    // no gardpics entry ends here with false, before picdets is searched.
    if (gp.eof() || gp.num("picno") != picno) return false;
    xb::WorkArea& marks = s.data.area("picdets");
    marks.setOrder("picnoxpno");
    // The key joins picture and plant number in the order of the tag, so a mark for another plant
    // in the same picture does not count.
    return marks.seek(Value::str(plantdata::str10(picno) + plantdata::str10(plantno)));
}

}  // namespace K6COMMON

namespace HM004P01 {

// The change is its own inverse: applying it twice gives the first position back. On sheet 1,
// position 4 becomes 6, 6 becomes 4 and the middle label 5 stays.
int flipLBNO(int sheet, int position) {
    if (sheet == 1) {
        // Three labels a row, seven rows: the first and third of a row change places.
        if (position >= 1 && position <= 21) {
            const int col = (position - 1) % 3;
            if (col == 0) return position + 2;
            if (col == 2) return position - 2;
        }
        return position;
    }
    // Sheet 2 has 15 positions and sheet 3 has 12, so position 13 becomes 14 on sheet 2 but is
    // returned unchanged on sheet 3. An unknown sheet gets 0 rows and so changes nothing.
    const int rows = sheet == 2 ? 5 : sheet == 3 ? 4 : 0;
    // Sheets 2 and 3: the first and second of a row of three change places.
    if (position >= 1 && position <= rows * 3) {
        const int col = (position - 1) % 3;
        if (col == 0) return position + 1;
        if (col == 1) return position - 1;
    }
    return position;
}

}  // namespace HM004P01

namespace plantdata {

// Works in two steps: Qt saves a one-colour picture at quality 80, then Exiv2 reopens the file to
// add the date. If the second step fails, the error is thrown but the undated picture remains on
// disk.
void writeJpeg(const std::filesystem::path& file, int width, int height, unsigned rgb, const std::string& dateTime) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(rgb));
    if (!img.save(QString::fromStdString(file.string()), "JPG", 80))
        throw xb::Error(xb::err::IoFailure, "Cannot write the picture " + file.string());
    if (dateTime.empty()) return;
    try {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::Image::AutoPtr pic = Exiv2::ImageFactory::open(file.string());
        pic->readMetadata();
        // The text is stored as given, without a check. getPicDate finds a date in it again when
        // it begins with a valid "YYYY:MM:DD".
        pic->exifData()["Exif.Image.DateTime"] = dateTime;
        pic->writeMetadata();
    } catch (const std::exception& e) {
        throw xb::Error(xb::err::IoFailure, "Cannot write the date into " + file.string() + ": " + e.what());
    }
}

}  // namespace plantdata
