// The table catalog. Widths chosen here are kept consistent with every screen and work cursor that
// shows a field: genus, species, subspecies and cultivar are 30 characters each (the plant sort key
// of 120 characters holds the four at their widths; lists of genera show 30 characters); a
// specimen's accession number gardref is 12 and its batch reference 12 (the specimen lists join the
// two in 24 characters, and show "Btch: " + the batch's reference in 18); its description is 40; the
// plant type code 5; the family code 4 (ucode + three digits); a care classification's texts 25; an
// origin's description 20. A plant's common name and colour are 30 (the sort key of a plant without
// a genus is its common name at full width; the colour column of the plant lists, " (" + colour +
// ")", is 35 wide).
#include "plantdata/catalog.h"

#include <cmath>
#include <cstdio>

#include "xbase/error.h"
#include "xbase/value.h"

namespace plantdata {

namespace {

// The one-letter helpers keep the table rows below short. A column without a Newer argument is
// marked Base; any other value makes fieldSpecs() ask the structure whether it has that addition.
ColumnDef C(std::string n, int len, Newer s = Newer::Base) { return {std::move(n), 'C', len, 0, s}; }
// In xBase the width includes the decimal point and the decimals, so N("cost", 10, 2) holds up to
// 9999999.99. DEC comes before the Newer argument, so a newer whole-number column has to write its
// 0 out, as seq in genstru does.
ColumnDef N(std::string n, int len, int dec = 0, Newer s = Newer::Base) {
    return {std::move(n), 'N', len, dec, s};
}
// The width is not a parameter for the types from here to T, because the type fixes it: 1 for a
// logical, 8 for a date or a date with time, 4 for a memo. Those 4 bytes refer to the memo's text,
// which is stored outside the record.
ColumnDef L(std::string n, Newer s = Newer::Base) { return {std::move(n), 'L', 1, 0, s}; }
ColumnDef D(std::string n) { return {std::move(n), 'D', 8, 0, Newer::Base}; }
ColumnDef M(std::string n, Newer s = Newer::Base) { return {std::move(n), 'M', 4, 0, s}; }
ColumnDef T(std::string n) { return {std::move(n), 'T', 8, 0, Newer::Base}; }
// The second string is the key expression, written with column names of the same table. Renaming a
// column or changing its width therefore means checking the table's tags, and the code that builds
// keys for them, as well.
TagDef G(std::string n, std::string e, Newer s = Newer::Base) { return {std::move(n), std::move(e), s}; }

// The twelve size fields that plants and species share.
std::vector<ColumnDef> sizeFields() {
    // Six numbers, three units and three texts, in that order. A change here changes both plants
    // and specdata, and shifts the columns that follow the group in each of them.
    return {N("height1", 6), N("height2", 6), N("spread1", 6), N("spread2", 6), N("flowersiz1", 6),
            N("flowersiz2", 6), C("heightuom", 2), C("spreaduom", 2), C("flsizeuom", 2),
            C("heighttxt", 20), C("spreadtxt", 20), C("flowertxt", 20)};
}

// Puts the three groups one after the other. The order matters, because fieldSpecs() hands the
// columns on in the order they have here; a column added to the first group moves the later ones
// along.
std::vector<ColumnDef> join(std::vector<ColumnDef> a, const std::vector<ColumnDef>& b,
                            std::vector<ColumnDef> c = {}) {
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

// SINCE dates the table as a whole, apart from the marks on its columns and tags. PLACE comes
// last, so a table outside the data folder must also give SINCE, even when that is Base.
TableDef tbl(std::string name, std::string what, std::vector<ColumnDef> f, std::vector<TagDef> t,
             Newer since = Newer::Base, Place place = Place::DataFolder) {
    TableDef d;
    d.name = std::move(name);
    d.what = std::move(what);
    d.fields = std::move(f);
    d.tags = std::move(t);
    d.since = since;
    d.place = place;
    return d;
}

// Each name must be unique without regard to ASCII letter case, since findTable() returns the
// first match and would never reach a second. The tables refer to each other by equal columns
// alone, so a code's width has to be changed in each table that holds it.
std::vector<TableDef> build() {
    std::vector<TableDef> v;
    // ---- plants and their names
    v.push_back(tbl("families", "plant families; the family code is ucode + STR(famno,3)",
                    {C("family", 30), N("famno", 3), C("ucode", 1), M("famnotes")},
                    {G("family", "UPPER(family)"), G("famno", "famno"),
                     G("familycd", "ucode+STR(famno,3)")}));
    // STR(x,10) pads a number on the left with blanks, so text order is number order and each part
    // has a fixed place. Genus 12 with species 3 gives eight blanks, "12", nine blanks, "3": 20
    // characters. The tag SUBSPECIES is marked newer although its column is Base, so a structure
    // may have the column without the index.
    v.push_back(tbl(
        "plants", "one row per plant: genus, species, subspecies, cultivar, switches and sizes",
        join({N("plantno", 6), N("genuscd", 6), N("speciescd", 6), C("genus", 30), C("species", 30),
              C("subspecies", 30), C("cultivar", 30), C("sspcode", 1), C("comname", 30),
              C("colour", 30), C("group", 5), C("oddname", 80), C("collector", 40), N("divcd", 4),
              L("pbr"), L("agm"), C("aas", 1), L("doublefl"), L("variegated"), L("male"),
              L("female"), L("fruit")},
             sizeFields(), {D("plantdt"), M("plantnotes")}),
        {G("plantno", "plantno"), G("name", "UPPER(genus+species+subspecies+cultivar)"),
         G("gcxsc", "STR(genuscd,10)+STR(speciescd,10)"),
         G("gcxcult", "STR(genuscd,10)+UPPER(cultivar)"), G("group", "group"),
         G("SUBSPECIES", "UPPER(subspecies)", Newer::SubspeciesTag)}));
    // familycd holds the text that the familycd expression of families yields: ucode "A" and famno
    // 7 make "A", two blanks and "7". The blanks are part of the code and must not be squeezed
    // out. The two newer columns have marks of their own, so one can be present without the other.
    v.push_back(tbl("gendata", "one row per genus, with its notes",
                    {N("genuscd", 6), C("genus", 30), C("comname", 30), C("familycd", 4),
                     M("genusrem"), M("culture"), M("proponotes"), M("pestdiseas", Newer::PestNotes),
                     C("hybridg", 2, Newer::HybridGenus)},
                    {G("genuscd", "genuscd"), G("genus", "UPPER(genus)"), G("familycd", "familycd")}));
    // The key has the same form as gcxsc in plants, so one key text serves both tables. It leads
    // with the genus, which keeps the species of a genus together in code order.
    v.push_back(tbl("specdata", "species of a genus; species code 1 is the genus-level row",
                    join({N("genuscd", 6), N("speciescd", 6), C("species", 30), M("spknowledg"),
                          C("group", 5)},
                         sizeFields(), {C("hybridsp", 1, Newer::HybridSpecies)}),
                    {G("gcxsc", "STR(genuscd,10)+STR(speciescd,10)")}));
    // Both keys start with the genus and end in the upper-cased divdesc, so rows that agree in
    // genus and in soncd, or dadcd, sort by their text. seq takes part in neither key, which lets
    // the tags work in a structure without that column.
    v.push_back(tbl("genstru", "divisions of a genus",
                    {N("genuscd", 6), N("soncd", 4), N("dadcd", 4), C("abrdesc", 10), C("divdesc", 40),
                     N("seq", 4, 0, Newer::DivisionSeq)},
                    {G("gcxsonxde", "STR(genuscd,10)+STR(soncd,10)+UPPER(divdesc)"),
                     G("gcxdadxde", "STR(genuscd,10)+STR(dadcd,10)+UPPER(divdesc)")}));
    // The mark is on the whole table here: present() decides whether the table belongs to a
    // structure, while its columns and its tag are Base.
    v.push_back(tbl("ssptypes", "subspecies types (var., subsp., trade designation, group)",
                    {C("sspcode", 1), C("ssptype", 15), L("partofname"), L("addadot")},
                    {G("sspcode", "sspcode")}, Newer::SubspeciesTypes));
    // Characters 1 to 10 of the key pick the plant, and 11 to 20 put its synonyms in number order.
    v.push_back(tbl("synonyms", "other names of a plant",
                    {N("plantno", 6), N("synno", 4), C("synonym", 80)},
                    {G("pnoxsyno", "STR(plantno,10)+STR(synno,10)")}));
    // The width of group must stay equal to that in plants and specdata, which hold the same
    // five-character code.
    v.push_back(tbl("plantgrp", "plant types: the code plants and species carry in group",
                    {C("group", 5), C("groupname", 20), L("Lasts1year")},
                    {G("group", "group"), G("groupname", "groupname")}));
    // ---- gardens and specimens
    v.push_back(tbl("gardener", "the people of the database: gardeners (B, G) and suppliers (B, P)",
                    {N("grno", 6), C("firstname", 20), C("surname", 30), C("addr1", 40), C("addr2", 40),
                     C("addr3", 40), C("addr4", 40), C("postcode", 10), C("phone", 20), C("email", 60),
                     C("webaddr", 80), C("profilecd", 1), L("maingr"), L("sysitem")},
                    {G("name", "UPPER(firstname+surname)"), G("grno", "grno")}));
    // Two orders for two uses: grxacd finds an area by its code, grxseq runs through a gardener's
    // areas in display order. Both begin with grno, so the areas of one gardener stay together.
    v.push_back(tbl("gnareas", "garden areas of a gardener, in display order; some are headings",
                    {N("grno", 6), N("gnareacd", 4), C("areadesc", 40), N("seq", 4), L("sectioner"),
                     M("areanotes")},
                    {G("grxacd", "STR(grno,10)+STR(gnareacd,10)"),
                     G("grxseq", "STR(grno,10)+STR(seq,10)")}));
    // The two composite keys share their first 20 characters, gardener and area; grxaaxpno adds
    // the plant, which singles out a plant within an area. The tag plantno is a plain number, so
    // it is sought with a number and not with padded text.
    v.push_back(tbl("gardens", "plants growing in a garden area",
                    {N("grno", 6), N("gnareacd", 4), N("plantno", 6), N("qty", 5), D("planteddt")},
                    {G("grxacd", "STR(grno,10)+STR(gnareacd,10)"),
                     G("grxaaxpno", "STR(grno,10)+STR(gnareacd,10)+STR(plantno,10)"),
                     G("plantno", "plantno")}));
    // A specimen is named by plantno and specimenno together, and the tables that refer to one
    // carry both. The row holds a batchref of its own beside batchno, with the width it has in
    // batches; keep the two widths equal.
    v.push_back(tbl("specimen", "specimens: a plant held in a garden area under an accession number",
                    {N("plantno", 6), N("specimenno", 4), N("grno", 6), N("gnareacd", 4),
                     C("gardref", 12), C("specimende", 40), N("batchno", 6), C("batchref", 12),
                     N("smnsqty", 4), N("cost", 10, 2), N("costqty", 5), N("sellprice", 10, 2),
                     N("sellqty", 5), N("origincd", 2), D("origindt"), M("spnotes")},
                    {G("pnoxsno", "STR(plantno,10)+STR(specimenno,10)"),
                     G("grxacd", "STR(grno,10)+STR(gnareacd,10)"), G("origincd", "origincd")}));
    v.push_back(tbl("batches", "batches of specimens",
                    {N("batchno", 6), C("batchref", 12), C("batchde", 40), D("batchdt")},
                    {G("batchno", "batchno")}));
    v.push_back(tbl("specstyl", "styles of a specimen",
                    {N("plantno", 6), N("specimenno", 4), N("styleno", 4)},
                    {G("pnoxsno", "STR(plantno,10)+STR(specimenno,10)")}));
    // The key ends with the specimen, so histdt plays no part in the order: lines of one specimen
    // have equal keys. Compare spevents, whose key goes on with the date.
    v.push_back(tbl("spechist", "history lines of a specimen",
                    {N("plantno", 6), N("specimenno", 4), D("histdt"), C("histde", 60)},
                    {G("pnoxsno", "STR(plantno,10)+STR(specimenno,10)")}));
    // Column names are in mixed case here while the tag names are in lower case. Lookups through
    // field() and tag() ignore ASCII case, so field("origincd") finds originCd.
    v.push_back(tbl("origins", "where specimens came from",
                    {N("originCd", 2), C("originDe", 20), C("oCaption", 25), L("showadate"),
                     L("seeditem")},
                    {G("originde", "originDe"), G("origincd", "originCd")}));
    // ---- care plans, tasks and events
    v.push_back(tbl("cultures", "care classifications: one-letter code, to-do and done texts",
                    {C("culturecd", 1), C("culturede", 25), C("culturedea", 25), L("PHtrigger"),
                     L("hm629in"), L("hm629out")},
                    {G("culturecd", "culturecd"), G("culturede", "UPPER(culturede)")}));
    // The plant leads this key and the one-letter classification follows as character 11. Plant 42
    // with classification "P" is eight blanks, "42" and "P".
    v.push_back(tbl("careplan", "care-plan lines of plants by classification",
                    {N("plantno", 6), C("culturecd", 1), N("planmonth", 2), C("careplande", 40)},
                    {G("pnoxcult", "STR(plantno,10)+culturecd"), G("culturecd", "culturecd")}));
    v.push_back(tbl("tasks", "planned tasks",
                    {N("taskno", 6), C("culturecd", 1), C("taskde", 40), N("plantno", 6),
                     N("specimenno", 4)},
                    {G("taskno", "taskno"), G("culturecd", "culturecd")}));
    v.push_back(tbl("taskheds", "task heads",
                    {N("taskno", 6), C("culturecd", 1), C("flag", 1), C("taskhedde", 40), D("startdt")},
                    {G("taskno", "taskno")}));
    // The pair taskno and taskdateno names one date of a task. It returns as the last 20
    // characters of the tasktodo key.
    v.push_back(tbl("taskdats", "planned to-do dates of a task",
                    {N("taskno", 6), N("taskdateno", 4), D("taskdt"), C("flag", 1)},
                    {G("TNOxDTNO", "STR(taskno,10)+STR(taskdateno,10)")}));
    // Four numbers of 10 characters make a 40-character key. Specimen leads and task date follows,
    // so this order groups the rows by specimen; gathering the rows of one task date cannot use a
    // leading part of the key.
    v.push_back(tbl("tasktodo", "specimens still to be done for a task date",
                    {N("plantno", 6), N("specimenno", 4), N("taskno", 6), N("taskdateno", 4),
                     N("grno", 6), N("gnareacd", 4)},
                    {G("PxSxTxTDN",
                       "STR(plantno,10)+STR(specimenno,10)+STR(taskno,10)+STR(taskdateno,10)")}));
    // The one tag is by task, so the batches of a task are found directly, but the tasks of a
    // batch are not.
    v.push_back(tbl("taskbtch", "batches of a task", {N("taskno", 6), N("batchno", 6)},
                    {G("taskno", "taskno")}));
    // DTOS gives a date as year, month and day in eight digits, so 5 March 2024 becomes "20240305"
    // and text order is date order. The whole key is 10 + 10 + 8 = 28 characters, and the events
    // of a specimen run from oldest to newest.
    v.push_back(tbl("spevents", "recorded care events of specimens",
                    {N("plantno", 6), N("specimenno", 4), D("eventdt"), C("culturecd", 1),
                     N("taskno", 6), N("taskdateno", 4), M("remarks")},
                    {G("pnoxsno", "STR(plantno,10)+STR(specimenno,10)+DTOS(eventdt)"),
                     G("culturecd", "culturecd")}));
    // Here the classification leads and the plant follows, the reverse of pnoxcult in careplan. A
    // key text made for one of the two tables does not fit the other.
    v.push_back(tbl("cultdata", "care notes of a plant by classification",
                    {C("culturecd", 1), N("plantno", 6), M("cultnotes")},
                    {G("cultxpno", "culturecd+STR(plantno,10)")}));
    v.push_back(tbl("conds", "growing conditions",
                    {C("condcd", 2), C("condde", 30), N("seq", 4, 0, Newer::ConditionSeq)},
                    {G("condcd", "condcd")}));
    v.push_back(tbl("condclas", "classes of growing conditions", {C("condclas", 2), C("condclasde", 30)},
                    {G("condclas", "condclas")}));
    // The condition code is joined at its full width of 2, which makes a 12-character key. The row
    // holds nothing else: its presence is what links the condition to the plant.
    v.push_back(tbl("conddata", "growing conditions of a plant", {N("plantno", 6), C("condcd", 2)},
                    {G("pnoxcond", "STR(plantno,10)+condcd")}));
    // ---- configuration
    v.push_back(tbl(
        "grconfig", "configuration rows, one marked main",
        {C("opmode", 10), L("main"), C("configde", 30), L("pufullname"), C("tradebit1", 10),
         C("tradebit2", 10), L("showpbr"), L("showdiv"), L("showagm"), L("showsymbol"),
         C("uomsystem", 1), C("hemisphere", 1), C("costorsell", 1), M("confnotes"),
         L("logpots", Newer::ConfigPots), L("picdupwarn", Newer::ConfigPots),
         C("pictaker", 30, Newer::ConfigPots), C("sebit1", 20, Newer::ConfigPots),
         C("sebit2", 20, Newer::ConfigPots), C("strtfolder", 120, Newer::ConfigPots)},
        {G("opmode", "opmode")}));
    // No tags, as in dbflog below: without an index the rows come in record order, which is what
    // gives the first row its meaning.
    v.push_back(tbl("parametr", "system parameters of the database (first row)",
                    {C("sysissue", 4), C("userfont", 40), C("dbname", 40)}, {}));
    v.push_back(tbl("dbflog", "log of database versions; the first row names the version",
                    {C("tagname", 10), C("v3dbfname", 20), L("ugskip"), D("logdt"), C("logde", 60)},
                    {}));
    v.push_back(tbl("SEBITS", "search bits of the database", {C("sebitcd", 10), C("sebitde", 40)},
                    {G("sebitcd", "sebitcd")}));
    v.push_back(tbl("prefs", "preferences", {C("prefcd", 10), C("prefde", 40), C("prefval", 60)},
                    {G("prefcd", "prefcd")}));
    v.push_back(tbl("plprefs", "preferences of a plant", {N("plantno", 6), C("prefcd", 10), C("prefval", 60)},
                    {G("pnoxpref", "STR(plantno,10)+prefcd")}));
    // ---- pictures
    v.push_back(tbl("phototyp", "photo types (file extensions)",
                    {C("phototyp", 10), L("maintyp"), L("videotype")},
                    {G("phototyp", "UPPER(phototyp)")}));
    // picno is 8 digits wide here and in the tables that point to a picture, wspicno included.
    // picpathcd corresponds to pathcd in paths and has its width of 4. strpic is the one column
    // that a structure may lack.
    v.push_back(tbl("picheads", "one row per picture or video file",
                    {N("picno", 8), N("picpathcd", 4), C("picfname", 60), C("picftype", 10),
                     C("phototitle", 60), M("photodesc"), N("photosetno", 4), C("oleflag", 1),
                     C("VidPicName", 60), D("picdt"), M("strpic", Newer::StoredPictures)},
                    {G("picno", "picno")}));
    v.push_back(tbl("picdets", "plants marked on a garden-area picture", {N("picno", 8), N("plantno", 6)},
                    {G("picnoxpno", "STR(picno,10)+STR(plantno,10)")}));
    v.push_back(tbl("photogrs", "photographers", {N("picowner", 4), C("picownerna", 40)},
                    {G("picowner", "picowner")}));
    v.push_back(tbl("locatns", "photo locations", {N("locationno", 4), C("locationna", 40)},
                    {G("locationno", "locationno")}));
    v.push_back(tbl("paths", "picture folders",
                    {N("pathcd", 4), C("picpath", 120), L("pathp"), T("lastdttime"), N("picowner", 4),
                     N("locationno", 4)},
                    {G("pathcd", "pathcd")}));
    // The same rows can be reached from both sides: gxaxseq lists the pictures of an area in
    // sequence, picxgxaxs finds the areas of a picture. The second key is 40 characters long, the
    // first 30.
    v.push_back(tbl("gardpics", "pictures of garden areas",
                    {N("grno", 6), N("gnareacd", 4), N("seq", 4), N("picno", 8)},
                    {G("gxaxseq", "STR(grno,10)+STR(gnareacd,10)+STR(seq,10)"),
                     G("picxgxaxs", "STR(picno,10)+STR(grno,10)+STR(gnareacd,10)+STR(seq,10)")}));
    // The specimen number is in neither key, so a search by plant or by picture and plant also
    // meets the rows of its specimens.
    v.push_back(tbl("plantpic", "pictures of plants and specimens",
                    {N("picno", 8), N("plantno", 6), N("specimenNo", 4), N("seq", 4)},
                    {G("plantno", "plantno"), G("PICNOxPLNO", "STR(picno,10)+STR(plantno,10)")}));
    v.push_back(tbl("photoset", "photo sets; settype P for picture sets",
                    {N("photosetno", 4), C("photosetid", 30), C("settype", 1)},
                    {G("photosetno", "photosetno"), G("photosetID", "UPPER(photosetid)")}));
    // ---- web projects
    v.push_back(tbl("WPheds", "web projects", {N("projno", 4), C("projname", 40), D("projdt")},
                    {G("projno", "projno")}));
    v.push_back(tbl("WPagDets", "pages of web projects",
                    {N("projno", 4), N("WSpageno", 4), C("pagetitle", 60)},
                    {G("prjxpage", "STR(projno,10)+STR(WSpageno,10)")}));
    // The tag wspicno is built on STR(wspicno,10) here, but on the bare number in wsGApics and
    // wsPlpics. The same picture is therefore sought with a ten-character text in this table and
    // with a number in the other two.
    v.push_back(tbl("WPdets", "pictures on web-project pages",
                    {N("projno", 4), N("WSpageno", 4), N("gnareacd", 4), N("wspicno", 8), N("seq", 4),
                     N("PicHdRecno", 8)},
                    {G("PRJNOxSEQ", "STR(projno,10)+STR(seq,10)"), G("wspicno", "STR(wspicno,10)")}));
    v.push_back(tbl("WPurls", "addresses of web projects", {N("projno", 4), N("urlno", 4), C("url", 120)},
                    {G("projno", "projno")}));
    v.push_back(tbl("WPfoldrs", "folders of web projects; project 0 is the thumbnail folder",
                    {N("projno", 4), C("vserialno", 8), C("drvletter", 1), C("folderpath", 120),
                     C("nodrvpath", 120)},
                    {G("projno", "projno")}));
    v.push_back(tbl("wsGApics", "garden-area pictures of web projects",
                    {N("projno", 4), N("grno", 6), N("gnareacd", 4), N("wspicno", 8)},
                    {G("wspicno", "wspicno")}));
    v.push_back(tbl("wsPlpics", "plant pictures of web projects",
                    {N("projno", 4), N("plantno", 6), N("wspicno", 8)}, {G("wspicno", "wspicno")}));
    // ---- articles
    v.push_back(tbl("artsourc", "sources of articles: books and magazines",
                    {N("bookmagno", 6), C("title", 80), C("author", 60), C("bookormag", 1),
                     C("abrcode", 8), C("publisher", 40), N("pubyear", 4)},
                    {G("bookmagno", "bookmagno")}));
    // K6COMMON::fillARTS() seeks this table in order artno and goes on to artsourc with bookmagno,
    // so both columns need the same type as their counterparts there.
    v.push_back(tbl("articles", "one row per article",
                    {N("artno", 6), N("bookmagno", 6), C("artde", 80), N("pageno", 4), N("issueyy", 4),
                     N("issuemm", 2)},
                    {G("artno", "artno")}));
    v.push_back(tbl("artpindx", "pictures of articles", {N("artno", 6), N("picno", 8)},
                    {G("artno", "artno")}));
    // fillARTS() walks this table in both orders, which is why the tag names must stay. The genus
    // is stored as text and not as a code, at the 30 characters it has in plants.
    v.push_back(tbl("artap1", "articles linked to plants and genera",
                    {N("artno", 6), N("plantno", 6), C("genus", 30)},
                    {G("plantno", "plantno"), G("genus", "genus")}));
    v.push_back(tbl("artap2", "categories of articles", {N("artno", 6), C("catcd", 4)},
                    {G("artno", "artno")}));
    v.push_back(tbl("artcats", "article categories", {C("catcd", 4), C("catde", 40)},
                    {G("catcd", "catcd")}));
    v.push_back(tbl("artTOPS", "article topics", {N("topicno", 4), C("topicde", 40)},
                    {G("topicno", "topicno")}));
    v.push_back(tbl("catalogs", "supplier catalogues",
                    {N("catno", 6), N("suppno", 6), C("catde", 60), N("catyear", 4)},
                    {G("catno", "catno")}));
    v.push_back(tbl("supplier", "suppliers",
                    {N("suppno", 6), C("suppname", 40), C("town", 30), C("country", 30), C("suppcd", 4),
                     C("website", 80)},
                    {G("suppname", "UPPER(suppname)"), G("suppno", "suppno")}));
    // ---- pots, reviews, labels
    v.push_back(tbl("multipot", "specimens sharing a pot",
                    {N("potno", 6), N("plantno", 6), N("specimenno", 4)}, {G("potno", "potno")}));
    v.push_back(tbl("pots", "pots", {N("potno", 6), N("styleno", 4), C("potde", 40), N("potsize", 6)},
                    {G("potno", "potno")}));
    v.push_back(tbl("styles", "pot styles", {N("styleno", 4), C("stylede", 40)}, {G("styleno", "styleno")}));
    // Pot types, fillings and pictures each have a Newer value of their own, so present() has to
    // be asked for each of the three tables; one being there says nothing about the others.
    v.push_back(tbl("potTypes", "pot types", {C("pottypecd", 4), C("pottypede", 30)},
                    {G("pottypecd", "pottypecd")}, Newer::PotTypes));
    v.push_back(tbl("potFills", "pot fillings (composts)", {C("potfillcd", 4), C("potfillde", 30)},
                    {G("potfillcd", "potfillcd")}, Newer::PotFills));
    v.push_back(tbl("potPICS", "pictures of pots", {N("picno", 8), N("potno", 6), N("seq", 4)},
                    {G("PICNOxPPP", "STR(picno,10)+STR(potno,10)")}, Newer::PotPictures));
    v.push_back(tbl("SPREVENS", "reviews of specimens",
                    {N("plantno", 6), N("specimenno", 4), N("revuno", 6)},
                    {G("pnoxsno", "STR(plantno,10)+STR(specimenno,10)")}));
    v.push_back(tbl("SPREES", "plants of a review", {N("revuno", 6), N("plantno", 6), D("revudt")},
                    {G("revuno", "revuno")}));
    v.push_back(tbl("revucds", "review codes", {C("revucd", 4), C("revude", 30)}, {G("revucd", "revucd")}));
    // Two character columns joined at full width make 8 characters. A code shorter than 4 keeps
    // its trailing blanks, so "AB" and "X" form "AB", two blanks, "X", three blanks; trimmed parts
    // would not match.
    v.push_back(tbl("revudivs", "divisions of review codes",
                    {C("revucd", 4), C("revudivcd", 4), C("revudivde", 30)},
                    {G("rcxdiv", "revucd+revudivcd")}));
    v.push_back(tbl("Reviews", "reviews", {N("revuno", 6), C("revude", 60), D("revudt"), M("revunotes")},
                    {G("revuno", "revuno")}));
    v.push_back(tbl("labldata", "labels to print",
                    {N("labelno", 6), N("plantno", 6), C("labelcd", 4), N("qty", 4)},
                    {G("labelno", "labelno")}));
    v.push_back(tbl("labelcds", "label layouts", {C("labelcd", 4), C("labelde", 30)},
                    {G("labelcd", "labelcd")}));
    // ---- the default folder
    v.push_back(tbl("clipbord", "the article clipboard (created by the opening when missing)",
                    {N("artno", 4), N("docrecno", 5)},
                    {G("anoxdrec", "STR(artno,10)+STR(docrecno,10)")}, Newer::Base,
                    Place::DefaultFolder));
    return v;
}

}  // namespace

// Gives null for an unknown name, so test the result. The search covers newer columns too, whether
// or not a given structure has them. The pointer leads into this TableDef and lasts as long as its
// list of columns is left alone.
const ColumnDef* TableDef::field(std::string_view n) const {
    for (const auto& f : fields)
        if (xb::iequalsAscii(f.name, n)) return &f;
    return nullptr;
}

// Follows the same rules as field(), but looks at the tag's name and not at its expression:
// tag("subspecies") on plants finds SUBSPECIES.
const TagDef* TableDef::tag(std::string_view n) const {
    for (const auto& t : tags)
        if (xb::iequalsAscii(t.name, n)) return &t;
    return nullptr;
}

// Built at the first call and kept until the program ends. This is what lets findTable() and
// tableDef() hand out pointers and references into the list without copying a definition.
const std::vector<TableDef>& catalog() {
    static const std::vector<TableDef> tables = build();
    return tables;
}

// Goes through the list from the start, and returns null for a name that is not there. Suited to
// callers for whom an unknown table is an ordinary case; the others use tableDef().
const TableDef* findTable(std::string_view name) {
    for (const auto& t : catalog())
        if (xb::iequalsAscii(t.name, name)) return &t;
    return nullptr;
}

// Throws InvalidArgument for an unknown name, so the reference returned always names a real entry
// and needs no test.
const TableDef& tableDef(std::string_view name) {
    if (const TableDef* t = findTable(name)) return *t;
    throw xb::Error(xb::err::InvalidArgument,
                    "Table '" + std::string(name) + "' is not in the table catalog");
}

// Looks at the table's own mark alone. A table can be present while some of its columns or tags
// are not, which fieldSpecs() and tagSpecs() sort out.
bool present(const TableDef& t, Structure s) { return s.has(t.since); }

// Keeps the catalog's order and leaves out the columns that S lacks: genstru has six columns, and
// a structure with Base but without DivisionSeq gets the first five. The table's own mark is not
// tested here, so ask present() first.
std::vector<xb::FieldSpec> fieldSpecs(const TableDef& t, Structure s) {
    std::vector<xb::FieldSpec> out;
    for (const auto& f : t.fields)
        if (s.has(f.since)) out.push_back({f.name, f.type, f.len, f.dec});
    return out;
}

std::vector<xb::TagSpec> tagSpecs(const TableDef& t, Structure s) {
    std::vector<xb::TagSpec> out;
    for (const auto& g : t.tags) {
        // A tag is judged by its own mark, not by the columns in its expression. A tag that uses a
        // newer column must therefore carry that column's mark, or the index would name a column
        // the table does not have.
        if (!s.has(g.since)) continue;
        xb::TagSpec spec;
        spec.name = g.name;
        spec.expr = g.expr;
        out.push_back(spec);
    }
    return out;
}

// These names are not in catalog(), so findTable() gives null and tableDef() throws for them. The
// entries are descriptive text: name, place and the part of the program concerned, with no columns
// or tags.
const std::vector<ForeignTable>& foreignTables() {
    static const std::vector<ForeignTable> v = {
        {"predicts", "data folder (created when missing)", "common: prediction switches"},
        {"messages", "default folder", "common: message texts"},
        {"captions", "default folder", "common: captions"},
        {"language", "default folder", "common: captions"},
        {"flags", "default folder", "common: captions"},
        {"formposn", "default folder", "common: window layout"},
        {"mycolors", "default folder", "common: fonts and colours"},
        {"balloons", "default folder", "common: help balloons"},
        {"errfile", "default folder", "common: error log"},
        {"proglog", "default folder", "common: program register"},
        {"nodefile", "default folder", "common: menu"},
        {"formlist", "default folder", "common: screen registry"},
        {"wfformlist", "default folder", "common: screen registry"},
        {"uglinks", "default folder", "common: user guide"},
        {"userpref", "default folder", "common: user guide"},
        {"syspaths", "default folder", "common: user guide"},
        {"tutorial", "default folder", "common: tutorials"},
        {"dblist", "default folder", "plantdata: master database"},
        {"mydisks", "default folder", "plantdata: drives"},
        {"players", "default folder", "plantdata: videos"},
        {"surfbord", "default folder", "notes: copy-and-paste board"},
    };
    return v;
}

// Gives a number the form that STR(n,len) has in the tag expressions, so that key text made in C++
// matches the index: 7 in width 3 is two blanks and "7", and 1234 in width 3 is "***".
std::string strN(double n, int len) {
    // Rounded beforehand because printf usually rounds a half to the even neighbour: 2.5 would
    // print as 2, whereas std::round makes it 3.
    double r = std::round(n);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.0f", len, r);
    std::string s(buf);
    // The width given to snprintf is a minimum, so a longer number comes out whole and is caught
    // here. Stars keep the part at LEN characters, which holds the following parts of a composite
    // key in place.
    if (static_cast<int>(s.size()) > len) return std::string(static_cast<size_t>(len), '*');
    return s;
}

// Ten is the width used in the composite keys of the catalog, so str10(12) + str10(3) is the
// 20-character gcxsc key for genus 12 and species 3. The three-digit family number needs strN()
// with 3 instead.
std::string str10(double n) { return strN(n, 10); }

}  // namespace plantdata
