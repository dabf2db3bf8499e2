// The system tables of the default folder and their seeding.
#include "common/systables.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include "common/captionseed.h"
#include "common/storable.h"
#include "xbase/error.h"
#include "xbase/value.h"

namespace rt {

namespace {

using F = xb::FieldSpec;
using T = xb::TagSpec;

// Builds a tag definition from its name and key expression, leaving the other members of the spec
// at their defaults.
T tag(std::string name, std::string expr) {
    T t;
    t.name = std::move(name);
    t.expr = std::move(expr);
    return t;
}

// Lists each system table as name, fields and tags. The order here is the order in which
// makeDefaultFolder creates them. The lower-case name becomes the file name and also picks the
// branch in seed, so renaming a table here without changing seed leaves the new table empty. A
// table with an empty tag list is created without the tags option.
std::vector<SysTable> makeTables() {
    std::vector<SysTable> v;
    // Message texts by call code.
    v.push_back({"messages",
                 {F{"CALLCODE", 'C', 10}, F{"MESAGE", 'M'}, F{"OMESAGE", 'M'}, F{"ALTLANGNO", 'N', 3}},
                 {tag("CALLCODE", "CALLCODE")}});
    // Translated captions of controls.
    v.push_back({"captions",
                 {F{"FORMCD", 'C', 8}, F{"DADNAME", 'C', 40}, F{"LABELNAME", 'C', 15}, F{"ECAPTION", 'C', 100},
                  F{"OCAPTION", 'C', 100}, F{"CANVARY", 'L'}, F{"ALTLANGNO", 'N', 3}},
                 {tag("FCDXLNA", "UPPER(FORMCD+DADNAME+LABELNAME)")}});
    // The other language; the host takes the flag numbers from it too.
    v.push_back({"language",
                 {F{"ALTLANGNO", 'N', 3}, F{"OLANGNAME", 'C', 30}, F{"PENDINGMSG", 'C', 100}, F{"EFLAG", 'N', 3},
                  F{"OFLAG", 'N', 3}},
                 {tag("ALTLANGNO", "ALTLANGNO")}});
    // Flag pictures (the bytes of a picture file).
    v.push_back({"flags", {F{"FLAGNO", 'N', 3}, F{"FLAGSTRPIC", 'M'}}, {tag("FLAGNO", "FLAGNO")}});
    // Help balloons per screen.
    v.push_back({"balloons", {F{"FORMNAME", 'C', 8}, F{"SHOWTHEM", 'L'}}, {tag("FORMNAME", "FORMNAME")}});
    // Window layout per user and screen.
    v.push_back({"formposn",
                 {F{"USERCD", 'N', 6}, F{"FORMNAME", 'C', 8}, F{"T", 'N', 6}, F{"L", 'N', 6}, F{"W", 'N', 6},
                  F{"H", 'N', 6}, F{"BALLOONS", 'L'}, F{"USEPREDICT", 'L'}, F{"USERFONT", 'C', 40},
                  F{"USERFONTSZ", 'N', 3}, F{"USERFONTBO", 'L'}},
                 {tag("UCDXFNM", "STR(USERCD,10)+FORMNAME")}});
    // Colour schemes.
    {
        // The field list is built in code because its colour names follow a pattern. The result is
        // SCHEMENO, R1, G1, B1, R2 and so on up to B4, 1 + 4 * 3 = 13 fields. The seeded row in
        // seed names these same fields.
        std::vector<F> f{F{"SCHEMENO", 'N', 3}};
        for (int i = 1; i <= 4; ++i)
            for (const char* c : {"R", "G", "B"}) f.push_back(F{std::string(c) + std::to_string(i), 'N', 3});
        v.push_back({"mycolors", f, {tag("SCHEMENO", "SCHEMENO")}});
    }
    // The error log.
    v.push_back({"errfile",
                 {F{"PROGRAM", 'C', 30}, F{"ERRNUM", 'N', 6}, F{"ERMESAGE", 'C', 100}, F{"LINENUMB", 'N', 8},
                  F{"PROGCODE", 'C', 100}, F{"PROGPROC", 'C', 60}, F{"ERRDATE", 'D'}, F{"ERRTIME", 'C', 8}},
                 {}});
    // The program register.
    v.push_back({"proglog",
                 {F{"PROGNAME", 'C', 8}, F{"FVERSION", 'N', 4}, F{"OKVERSION", 'N', 4}, F{"MENUTAB", 'C', 20},
                  F{"PROGDESC", 'C', 60}, F{"SEQ", 'N', 4}},
                 {tag("PROGNAME", "PROGNAME"), tag("TABXSEQ", "MENUTAB+STR(SEQ,4)")}});
    // The menu table.
    v.push_back({"nodefile",
                 {F{"SEQ", 'N', 5}, F{"PADNAME", 'C', 20}, F{"OTEXT", 'C', 60}, F{"PROGNAME", 'C', 10},
                  F{"MULINENEXT", 'L'}, F{"POPNAME", 'C', 30}, F{"BARNO", 'N', 5}},
                 {tag("SEQ", "STR(SEQ,5)"), tag("POPXBAR", "POPNAME+STR(BARNO,10)")}});
    // Companion of the screen registry for the suite's other programs, and its trace.
    v.push_back({"formlist", {F{"FORMNAME", 'C', 8}, F{"CHGSHOWING", 'L'}}, {tag("FORMNAME", "FORMNAME")}});
    v.push_back({"wfformlist",
                 {F{"FORMNAME", 'C', 8}, F{"LOGGED", 'L'}, F{"ACTIONFLAG", 'C', 4}, F{"LAPS", 'N', 8}},
                 {}});
    // User-guide pages, user preferences, system paths.
    v.push_back({"uglinks",
                 {F{"CALLCODE", 'C', 10}, F{"UGREMPATH", 'C', 120}, F{"UGREMURL", 'C', 120},
                  F{"UGLOCURL", 'C', 120}},
                 {tag("CALLCODE", "CALLCODE")}});
    v.push_back({"userpref", {F{"USERCD", 'N', 6}, F{"USERGUID", 'C', 1}}, {tag("USERCD", "USERCD")}});
    v.push_back({"syspaths", {F{"UGLOCPATH", 'C', 200}}, {}});
    // Tutorial steps.
    v.push_back({"tutorial",
                 {F{"TUTORNO", 'N', 4}, F{"STEPNO", 'N', 4}, F{"FORMCD", 'C', 8}, F{"TUTORTEXT", 'M'},
                  F{"OTUTORTEXT", 'M'}, F{"DONETHIS", 'L'}, F{"CLICKDONE", 'L'}, F{"LEFTPOSN", 'N', 6},
                  F{"TOPPOSN", 'N', 6}, F{"ALTLANGNO", 'N', 3}},
                 {tag("TNOXSNO", "STR(TUTORNO,10)+STR(STEPNO,10)")}});
    // System parameters (first row).
    v.push_back({"parametr", {F{"SYSISSUE", 'C', 4}, F{"USERFONT", 'C', 40}}, {}});
    // Databases known on this computer, the user's disk names, media players.
    v.push_back({"dblist",
                 {F{"ODRVLETTER", 'C', 1}, F{"VSERIALNO", 'C', 8}, F{"SHORTNAME", 'C', 60},
                  F{"FOLDERPATH", 'C', 200}, F{"MASTERDB", 'L'}, F{"MAINMASTER", 'L'}},
                 {}});
    v.push_back({"mydisks", {F{"VSERIALNO", 'C', 8}, F{"MYDISKNAME", 'C', 40}}, {tag("VSERIALNO", "VSERIALNO")}});
    v.push_back({"players", {F{"PLAYERFILE", 'C', 200}, F{"PREFERRED", 'L'}}, {}});
    // The article clipboard and the copy-and-paste board.
    v.push_back({"clipbord", {F{"ARTNO", 'N', 4}, F{"DOCRECNO", 'N', 5}},
                 {tag("ANOXDREC", "STR(ARTNO,10)+STR(DOCRECNO,10)")}});
    v.push_back({"surfbord", {F{"SURFDATA", 'M'}}, {}});
    return v;
}

// Appends a row given by field name.
void addRow(xb::Table& t, const std::vector<std::pair<std::string, xb::Value>>& values) {
    // Each name is turned into its field number through the table itself, so seed rows don't
    // depend on the column order in makeTables. Fields a caller leaves out are not passed to
    // append at all.
    std::vector<std::pair<int, xb::Value>> row;
    for (const auto& [name, v] : values) row.emplace_back(t.requireField(name), v);
    t.append(row);
}

// Short value makers for text, number and logical, which keep the seed rows below readable.
xb::Value S(std::string s) { return xb::Value::str(std::move(s)); }
xb::Value N(double d) { return xb::Value::number(d); }
xb::Value L(bool b) { return xb::Value::boolean(b); }

// A small flag picture: horizontal stripes, with an optional centred cross.
std::string flagPicture(const std::vector<QColor>& stripes, const std::vector<int>& weights, QColor cross) {
    QImage img(48, 32, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Weights are relative heights, so their sum is the divisor. There must be at least as many
    // weights as stripes, and with more than one stripe the sum must not be zero.
    int total = 0;
    for (int w : weights) total += w;
    int y = 0;
    for (size_t i = 0; i < stripes.size(); ++i) {
        // Integer division rounds down, so the last stripe takes whatever height is left and the
        // picture is covered to its bottom edge. Weights 1, 2, 1 give 8, 16 and 8 rows; weights 1,
        // 1, 1 would give 10, 10 and 12.
        int h = (i + 1 == stripes.size()) ? 32 - y : 32 * weights[i] / total;
        p.fillRect(0, y, 48, h, stripes[i]);
        y += h;
    }
    // A default-constructed QColor is invalid, which is how a caller asks for stripes without a
    // cross. Otherwise two bars 8 pixels thick are drawn over the stripes, centred by (48 - 8) / 2
    // = 20 across and (32 - 8) / 2 = 12 down.
    if (cross.isValid()) {
        p.fillRect(20, 0, 8, 32, cross);
        p.fillRect(0, 12, 48, 8, cross);
    }
    // Painting is ended before the image is encoded, so that the painter no longer holds the image
    // when save reads it.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // The length is passed explicitly because PNG data contains zero bytes; building the string
    // from the pointer alone would cut the picture at the first of them.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// One seeded message. The code has to fit the ten characters of CALLCODE; an empty other text
// means that no translation is supplied.
struct Text {
    const char* code;
    const char* english;
    const char* other;
};

// English texts of the call codes the screens name (help texts and month names).
const std::vector<Text>& seedTexts() {
    // Built on the first call and kept, so the reference returned stays valid for later callers.
    static const std::vector<Text> t = {
        {"HM007S1102", "Web Address\n\nPicks a web address out of the notes: put the cursor in an address and "
                       "click Web Address to copy it into the web address box.", ""},
        {"HM007S1103", "Go to Web Page\n\nOpens the address in the web address box in your web browser.", ""},
        {"HM007S1104", "GET\n\nShows the page of the address in the web address box inside the notes editor.", ""},
        {"HM007S1105", "VIEW\n\nShows a document or picture file from your computer inside the notes editor.", ""},
        {"HM007S1106", "Paste\n\nPastes the text of the clipboard into the web address box.", ""},
        {"HM007S1107", "Find<\n\nSearches the notes backwards from the cursor for the text in the Find box.", ""},
        {"HM007S1108", ">Find\n\nSearches the notes forwards from the cursor for the text in the Find box.", ""},
        {"HM007S1109", "Paste\n\nPastes the text of the clipboard into the Find box.", ""},
        {"HM007S1110", "Google\n\nSearches the web for the text in the Find box and shows the results inside "
                       "the notes editor.", ""},
        {"HM007S1111", "Find box\n\nType the text to look for in the notes, then click >Find or Find<.", ""},
        {"HM100S0901", "Last\n\nPuts the reference source you used last into the source box.", ""},
        {"HM100S0902", "Get\n\nLets you choose a book or magazine from your reference sources and puts it "
                       "into the source box.", ""},
        {"HM100S0903", "Show\n\nShows the details of the reference source in the source box.", ""},
        {"HM100S0904", "Notes\n\nThe notes of this family or genus. Type freely; web addresses become links "
                       "while Links Enabled is ticked. Click Save Changes to keep your changes.", ""},
        {"HM100S0905", "Source box\n\nThe reference source of the notes. Select text in it and drag it into "
                       "the notes to insert it where you drop it.", ""},
        {"HM100S6802", "User Guide Options\n\nChoose whether User Guide links open the on-line User Guide or "
                       "the User Guide on your computer, and click Save this setting.\n\nTo use the User "
                       "Guide on your computer, click Get a folder, choose the folder that holds it and click "
                       "Save this Location.", ""},
        {"XR421S0134", "January", "enero"},
        {"XR421S0135", "February", "febrero"},
        {"XR421S0136", "March", "marzo"},
        {"XR421S0137", "April", "abril"},
        {"XR421S0138", "May", "mayo"},
        {"XR421S0139", "June", "junio"},
        {"XR421S0140", "July", "julio"},
        {"XR421S0141", "August", "agosto"},
        {"XR421S0142", "September", "septiembre"},
        {"XR421S0143", "October", "octubre"},
        {"XR421S0144", "November", "noviembre"},
        {"XR421S0145", "December", "diciembre"},
    };
    return t;
}

// Puts the starting rows into a newly created table, choosing them by table name. The comparison
// is case-sensitive, so it expects the name as makeTables spells it. A name without a branch, such
// as errfile, formposn or dblist, is no error: that table simply starts empty. Rows are appended
// without looking for existing ones, so a second call on the same table would duplicate them.
void seed(xb::Table& t, const std::string& name, const SeedOptions& opt) {
    // The other language's text, where the table's code page holds it.
    auto other = [&t](const char* text) { return S(storable(t.codePage(), text) ? text : ""); };
    if (name == "messages") {
        for (const Text& x : seedTexts())
            addRow(t, {{"CALLCODE", S(x.code)}, {"MESAGE", S(x.english)}, {"OMESAGE", other(x.other)},
                       {"ALTLANGNO", N(1)}});
    } else if (name == "captions") {
        seedCaptions(t, 1);  // the language row's number
    } else if (name == "language") {
        // The language number 1 is repeated in the rows of messages, captions and tutorial, so the
        // four must change together. EFLAG 1 and OFLAG 2 are the FLAGNO values of the two pictures
        // seeded into flags. Translated text goes through other, which replaces the whole text
        // with an empty one when the code page lacks any of its characters, so a narrow code page
        // doesn't stop the seeding.
        addRow(t, {{"ALTLANGNO", N(1)}, {"OLANGNAME", other("Español")}, {"PENDINGMSG", other("Traducción pendiente")},
                   {"EFLAG", N(1)}, {"OFLAG", N(2)}});
    } else if (name == "flags") {
        // One stripe of weight 1 fills all 32 rows with white, and the valid cross colour then
        // adds the cross on top.
        addRow(t, {{"FLAGNO", N(1)},
                   {"FLAGSTRPIC", xb::Value::blob(flagPicture({QColor(255, 255, 255)}, {1}, QColor(200, 16, 46)))}});
        // Three stripes in the ratio 1, 2, 1 and an invalid cross colour, so no cross is drawn.
        addRow(t, {{"FLAGNO", N(2)},
                   {"FLAGSTRPIC", xb::Value::blob(flagPicture({QColor(170, 21, 27), QColor(241, 191, 0),
                                                               QColor(170, 21, 27)},
                                                              {1, 2, 1}, QColor()))}});
    } else if (name == "mycolors") {
        // A single scheme with four colours, each split over its R, G and B fields; the first
        // colour is 236, 242, 232.
        addRow(t, {{"SCHEMENO", N(1)}, {"R1", N(236)}, {"G1", N(242)}, {"B1", N(232)}, {"R2", N(255)},
                   {"G2", N(255)}, {"B2", N(250)}, {"R3", N(214)}, {"G3", N(228)}, {"B3", N(206)},
                   {"R4", N(244)}, {"G4", N(247)}, {"B4", N(240)}});
    } else if (name == "proglog") {
        // Numbering follows the order of suitePrograms, from 1 for HM620 to 4 for HM641. The
        // TABXSEQ tag uses it to keep the programs in that order within their menu tab.
        int seq = 0;
        for (const SuiteProgram& p : suitePrograms())
            addRow(t, {{"PROGNAME", S(p.code)}, {"FVERSION", N(p.version)}, {"OKVERSION", N(6)},
                       {"MENUTAB", S("Programs")}, {"PROGDESC", S(p.title)}, {"SEQ", N(++seq)}});
    } else if (name == "nodefile") {
        // The counter is shared with the row lambda by reference, so the order of the calls below
        // is the order of the SEQ tag. File gets 1, Exit 2, Programs 3, the four suite programs 4
        // to 7, and Help 8. Inserting a call renumbers what follows. POPNAME and BARNO are not
        // given here, as bar numbers belong to the menu once it is built.
        int seq = 0;
        auto row = [&](const char* pad, const char* text, const char* prog) {
            addRow(t, {{"SEQ", N(++seq)}, {"PADNAME", S(pad)}, {"OTEXT", S(text)}, {"PROGNAME", S(prog)},
                       {"MULINENEXT", L(false)}});
        };
        row("File", "File", "");
        row("", "Exit", "EXIT");
        row("Programs", "Programs", "");
        // Taken from the same list as proglog, so the menu and the program register agree. The
        // code is stored without a file extension, in the two letters and three digits that
        // isProgramCode accepts.
        for (const SuiteProgram& p : suitePrograms()) row("", p.title, p.code);
        row("Help", "Help", "");
    } else if (name == "uglinks") {
        // The page name is derived from the call code: UG611S0101 becomes ug611s0101.html. The
        // same name serves the on-line and the local guide; just the address in front of it
        // differs.
        for (const char* code : {"UG611S0101", "UG611S0201", "UG611S0301", "UG100S6801"}) {
            std::string page = std::string(code) + ".html";
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values, which a plain char may hold. Lower case matters where file names are
            // case-sensitive.
            for (char& c : page) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            addRow(t, {{"CALLCODE", S(code)}, {"UGREMPATH", S(opt.userGuideAddress)}, {"UGREMURL", S(page)},
                       {"UGLOCURL", S(page)}});
        }
    } else if (name == "userpref") {
        addRow(t, {{"USERCD", N(1)}, {"USERGUID", S("L")}});
    } else if (name == "syspaths") {
        // The local guide's folder comes from the caller's options, as the on-line address does
        // for uglinks.
        addRow(t, {{"UGLOCPATH", S(opt.userGuideFolder)}});
    } else if (name == "tutorial") {
        // One short tutorial over the screens of HM620, so that a new user can follow one.
        struct Step {
            // The screen code has to fit the eight characters of FORMCD. The two texts are stored
            // in the memo fields TUTORTEXT and OTUTORTEXT.
            const char* formcd;
            const char* english;
            const char* other;
            bool clickdone;
        };
        static const Step steps[] = {
            {"HM620S01",
             "Plant families and their genera\r\n\r\nThis list holds the plant families of your database. Click "
             "a family and then Edit to see its profile.",
             "Familias de plantas y sus géneros\r\n\r\nEsta lista contiene las familias de plantas de su base de "
             "datos. Elija una familia y pulse Editar para ver su ficha.",
             false},
            {"HM620S02",
             "Here the family's name and notes are changed (Save Changes), or the family is deleted. Close this "
             "screen, then double-click a family in the list to see its genera.",
             "Aquí se cambian el nombre y las notas de la familia (Guardar cambios) o se borra la familia. Cierre "
             "esta pantalla y haga doble clic en una familia de la lista para ver sus géneros.",
             false},
            {"HM620S03",
             "These are the genera of the family. Add Genus to list attaches another genus; Genus Notes shows "
             "the notes of the chosen genus. Close returns to the families. This is the end of the tutorial.",
             "Estos son los géneros de la familia. Añadir un género a la lista une otro género; Notas del género muestra "
             "sus notas. Cerrar vuelve a las familias. Aquí termina el tutorial.",
             true},
        };
        // Step numbers come from the position in the array, starting at 1. The TNOXSNO tag sorts
        // by tutorial and then step, so reordering the array reorders the tutorial.
        int no = 0;
        for (const Step& st : steps) {
            ++no;
            addRow(t, {{"TUTORNO", N(1)}, {"STEPNO", N(no)}, {"FORMCD", S(st.formcd)}, {"TUTORTEXT", S(st.english)},
                       {"OTUTORTEXT", other(st.other)}, {"DONETHIS", L(false)}, {"CLICKDONE", L(st.clickdone)},
                       {"LEFTPOSN", N(40)}, {"TOPPOSN", N(40)}, {"ALTLANGNO", N(1)}});
        }
    } else if (name == "parametr") {
        addRow(t, {{"SYSISSUE", S("")}, {"USERFONT", S("")}});
    }
}

}  // namespace

// The single list of the suite's programs, from which both proglog and nodefile are seeded. Its
// order decides their sequence numbers. A program added here reaches just the tables created
// afterwards, because makeDefaultFolder leaves existing ones alone.
const std::vector<SuiteProgram>& suitePrograms() {
    static const std::vector<SuiteProgram> p = {
        {"HM620", "Plant Family Names", 2},
        {"HM611", "Plant Care Classifications", 8},
        {"HM618", "Plant Types", 2},
        {"HM641", "Origins for Specimens", 3},
    };
    return p;
}

// The definitions are built once, on first use, and never changed, so references into the list,
// such as those systemTable returns, remain valid.
const std::vector<SysTable>& systemTables() {
    static const std::vector<SysTable> t = makeTables();
    return t;
}

// Looks a definition up by name, ignoring ASCII case, so "MESSAGES" finds messages. An unknown
// name throws instead of returning an empty definition, so callers need no test of the result.
const SysTable& systemTable(std::string_view name) {
    for (const SysTable& t : systemTables())
        if (xb::iequalsAscii(t.name, name)) return t;
    throw xb::Error(xb::err::FileNotFound, "No system table named " + std::string(name));
}

// Creates one table with its fields and tags but no rows; seeding is left to makeDefaultFolder.
// The file takes its name from the definition and not from the argument, so its case doesn't
// depend on how the caller wrote the name.
void createSystemTable(const std::filesystem::path& folder, std::string_view name, int codePage) {
    const SysTable& def = systemTable(name);
    // The create options hold a pointer to the tag list, so this copy has to live until create has
    // returned.
    std::vector<xb::TagSpec> tags = def.tags;
    xb::CreateOptions opt;
    opt.codePage = codePage;
    // For a table without tags, such as errfile, the pointer keeps its default instead of pointing
    // at an empty list.
    if (!tags.empty()) opt.tags = &tags;
    xb::DbfTable::create(folder / (def.name + ".dbf"), def.fields, opt);
}

// Completes a folder: creates and seeds the tables it lacks and returns their names in definition
// order. Run again on a complete folder, it changes no table and returns an empty list.
std::vector<std::string> makeDefaultFolder(const std::filesystem::path& folder, const SeedOptions& opt) {
    // Parent folders are made as well, and a folder that already exists is accepted. A real
    // failure throws from here, before any table is created.
    std::filesystem::create_directories(folder);
    std::vector<std::string> made;
    for (const SysTable& def : systemTables()) {
        // This test protects the user's data: a table already present is neither recreated nor
        // seeded again, even if it has no rows.
        if (!xb::DbfTable::findFile(folder, def.name, "dbf").empty()) continue;
        std::vector<xb::TagSpec> tags = def.tags;
        xb::CreateOptions co;
        co.codePage = opt.codePage;
        if (!tags.empty()) co.tags = &tags;
        // The new table is seeded through the object create returns, in the code page the options
        // ask for, which also decides which translated texts can be kept.
        auto t = xb::DbfTable::create(folder / (def.name + ".dbf"), def.fields, co);
        seed(*t, def.name, opt);
        // Recorded after seeding, so a name in the result stands for a table whose starting rows
        // were appended.
        made.push_back(def.name);
    }
    return made;
}

}  // namespace rt
