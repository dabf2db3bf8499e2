// The master database and copying a plant; see master.h.
#include "plantdata/master.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVariant>
#include <QWidget>

#include "common/storable.h"
#include "common/tables.h"
#include "common/text.h"
#include "plantdata/catalog.h"
#include "plantdata/families.h"
#include "plantdata/openfiles.h"
#include "plantdata/pictures.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace K6COMMON {

using xb::Value;
namespace fs = std::filesystem;

namespace {

// Pairs the alias a master table is opened under with the table's own file name. The separate
// alias is what lets a master's plants be open beside the own plants, so that both can be read in
// the same copy.
struct MasterAlias {
    const char* alias;
    const char* table;
};
// closeMaster, the existence check and the opening loop in openMaster all run over this list, so a
// table added here becomes a required file of every master and is closed with the rest.
constexpr MasterAlias kMasterTables[] = {{"mplants", "plants"},     {"mgendata", "gendata"}, {"mspecdata", "specdata"},
                                         {"mssp", "ssptypes"},      {"mfams", "families"},   {"mplantgrp", "plantgrp"}};

rt::MessageSpec box(std::string text, std::string title, rt::Icon icon) {
    return {std::move(text), std::move(title), icon};
}

// The same folder, however the two paths spell it.
bool sameFolder(const fs::path& a, const fs::path& b) {
    // With an error code passed in, equivalent() returns false instead of throwing when a path
    // cannot be resolved, so such a pair counts as two different folders.
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

}  // namespace

// Asks for each alias before closing it, so it also cleans up after an opening that stopped
// halfway, which openMaster relies on when a table is damaged. The cursor wfMASTER is left open
// with its row.
void closeMaster(rt::Session& s) {
    for (const MasterAlias& m : kMasterTables)
        if (s.data.used(m.alias)) s.data.close(m.alias);
    s.vars.setLogical("puMasterOpen", false);
}

// Works in a fixed order: assume no master, refresh the drive C serials, close the previous
// master, then look for one row of dblist and try it. Whatever goes wrong on that row only sets
// `failure` and leaves the loop, so a caller that passes showmsgs as false learns the result from
// puMasterOpen or from `usemy` in wfMASTER.
void openMaster(rt::Session& s, const plantdata::Volumes& v, const std::string& serial, const std::string& shortname,
                bool showmsgs) {
    // The cursor is made once and reused by later calls, so after a failed call it can still hold
    // the serial and name of an earlier master. They count only while `usemy` is false.
    if (!s.data.used("wfMASTER")) {
        // In the code page of dblist, whose names it holds.
        int codePage = 1252;
        {
            rt::UseTable dblist(s, "dblist");
            codePage = dblist->table().codePage().number();
        }
        s.data.createCursor("wfMASTER", {{"vserialno", 'C', 8, 0}, {"shortname", 'C', 40, 0}, {"usemy", 'L', 1, 0}},
                            codePage)
            .appendBlank();
    }
    xb::WorkArea& wfm = s.data.area("wfMASTER");
    wfm.goTop();
    // Set to true before anything is tried and turned to false only after all the tables are open,
    // so every way out in between reads as "use my own database".
    wfm.replace("usemy", Value::boolean(true));

    // The mounted drives and the serial of drive C.
    struct Drive {
        std::string letter, serial;
    };
    std::vector<Drive> drives;
    std::string cSerial;
    if (s.vars.exists("drvs")) {
        const rt::VarArray& d = s.vars.array("drvs");
        // Column 1 of drvs is the drive letter and column 3 the serial. An array with fewer than
        // three columns gives no drives rather than an access out of range.
        for (int r = 1; r <= d.rows && d.cols >= 3; ++r) {
            drives.push_back({d.at(r, 1).asText(), d.at(r, 3).asText()});
            if (xb::iequalsAscii(d.at(r, 1).asText(), "c") && cSerial.empty()) cSerial = d.at(r, 3).asText();
        }
    }
    // Only a serial of exactly eight characters that is neither of the two "no serial" markers may
    // be written into dblist below.
    const bool cKnown = cSerial.size() == 8 && cSerial != plantdata::kNoDriveSerial && cSerial != plantdata::kNoNetworkSerial;

    rt::UseTable dblist(s, "dblist");
    // Without an index order both scans run in record order: replacing a serial cannot move a row
    // within the scan, and when several rows fit a request the first record is the one tried.
    dblist->setOrder("");
    // The refresh is a convenience: a list the user cannot write keeps its serials.
    if (cKnown && !dblist->table().readOnly()) {
        try {
            // This must come before the search, because the search finds a local master by
            // comparing the row's serial with those of the mounted drives. A row for drive C
            // holding an outdated serial would not be found there.
            for (dblist->goTop(); !dblist->eof(); dblist->skip())
                if (xb::iequalsAscii(rt::trim(dblist->str("odrvletter")), "c") && dblist->str("vserialno") != cSerial)
                    dblist->replace("vserialno", Value::str(cSerial));
        } catch (const xb::Error& e) {
            // Only the read-only error is passed over; any other error goes on to the caller. Rows
            // already replaced keep their new serial.
            if (e.number() != xb::err::ReadOnly) throw;
        }
    }

    const std::string fipath = s.vars.textOr("fipath", "");
    // This text stays when no row of dblist fits the request at all; each later failure replaces
    // it with its own reason.
    std::string failure = "Select another database";
    const std::string inUseText = "Database currently open:" + fipath +
                                  "\n\nThis is also your current setting for MAIN Master Database\n"
                                  "It cannot be used for Reference purposes when adding another plant";
    bool inUse = false;
    // The previous master is closed before the new one is looked for, so a failed request leaves
    // no master open and the aliases are free for the tables opened below.
    closeMaster(s);

    const std::string wantName = rt::upper(rt::trim(shortname));
    for (dblist->goTop(); !dblist->eof(); dblist->skip()) {
        if (!dblist->logical("masterdb")) continue;
        const std::string rowSerial = dblist->str("vserialno");
        // With an empty serial the first master marked `mainmaster` is taken and the short name is
        // not looked at. Otherwise the serial must be equal and the name must begin as asked:
        // "gard" finds "Garden Master", since both are compared in upper case.
        if (serial.empty()) {
            if (!dblist->logical("mainmaster")) continue;
        } else if (rt::trim(rowSerial) != rt::trim(serial) ||
                   !rt::beginsWith(rt::upper(rt::trim(dblist->str("shortname"))), wantName)) {
            continue;
        }
        // Only this row is tried.
        const std::string letter = rt::trim(dblist->str("odrvletter"));
        std::string folder;
        if (letter == "\\") {
            // A master on a share is found through the share's own line of the drive map: the share
            // holds it when its serial is the row's, or when the map gives the share none.
            folder = rt::trim(dblist->str("folderpath"));
            const std::string shareSerial = GetSerial(v, folder);
            // An equal serial is accepted at once. A different serial is refused, except for the
            // marker of a share without a serial, which is accepted when the folder exists.
            if (shareSerial != rt::trim(rowSerial) && (shareSerial != plantdata::kNoNetworkSerial || !v.exists(folder))) {
                failure = "Network server is not available";
                break;
            }
        } else {
            // The drive is found by serial, not by the letter stored in the row, since a removable
            // drive can come back under another letter. A row saying D with folder "\plants",
            // whose serial is now mounted as E, gives "E:\plants"; the stored letter serves only
            // for the message.
            const auto drive = std::find_if(drives.begin(), drives.end(),
                                            [&](const Drive& d) { return d.serial == rt::trim(rowSerial); });
            if (drive == drives.end()) {
                failure = letter + ": Drive is not ready";
                break;
            }
            folder = drive->letter + ":" + rt::trim(dblist->str("folderpath"));
        }
        const auto local = v.find(folder);
        if (local && sameFolder(*local, plantdata::folderOf(s, "fipath"))) {
            failure = inUseText;
            inUse = true;
            break;
        }
        // Starting from has_value() matters: once `all` is false, the && in the loop skips
        // tableExists, so an empty `local` is never dereferenced.
        bool all = local.has_value();
        for (const MasterAlias& m : kMasterTables) all = all && rt::tableExists(*local, m.table);
        if (!all) {
            failure = "Required Master Database files could not be found\n\nMaster Database details: \n" + folder;
            break;
        }
        // Opened as the plant database is: a damaged file or index is one more reason the master
        // is not opened, and the suite goes on without it.
        std::string damage;
        // A damaged index comes back as a text and an unreadable table as an exception; both end
        // up in `damage`. The loop stops at the first one, with the tables before it still open,
        // hence the closeMaster below.
        for (const MasterAlias& m : kMasterTables) {
            try {
                damage = rt::indexDamageText(s.data.use(*local, m.table, m.alias));
            } catch (const xb::Error& e) {
                damage = "Table " + std::string(m.table) + ": " + e.what();
            }
            if (!damage.empty()) break;
        }
        if (!damage.empty()) {
            closeMaster(s);
            failure = "A file of the Master Database is damaged\n\n" + damage + "\n\nMaster Database details: \n" + folder;
            break;
        }
        // The only place where the flag becomes true, reached when every table of the list is open
        // without reported damage.
        s.vars.setLogical("puMasterOpen", true);
        // The serial is stored as read, without trimming, just as fillMDBS stores it in mdbs,
        // because setmaster compares the two as they stand. The name is cut to the 40 characters
        // of the cursor's field.
        wfm.replace({{"vserialno", Value::str(rowSerial)},
                     {"shortname", Value::str(rt::cutChars(dblist->str("shortname"), 40))},
                     {"usemy", Value::boolean(false)}});
        break;
    }
    dblist.close();

    if (showmsgs) {
        // The database in use gets its own text in place of the general one. In that case
        // puMasterOpen is false as well, so this test has to come first.
        if (inUse)
            s.dialogs().message(box(inUseText, "Warning", rt::Icon::Information));
        else if (!s.vars.logicalOr("puMasterOpen", false))
            s.dialogs().message(box("Your preferred Master Database has not been opened\n\nPossible reason:\n" + failure,
                                    "Warning", rt::Icon::Information));
    }
    s.data.select("wfMASTER");
}

// Collects the rows first because the array needs its size when it is made, then stores the whole
// array at once under the name mdbs.
void fillMDBS(rt::Session& s) {
    rt::UseTable dblist(s, "dblist");
    std::vector<std::array<Value, 3>> rows;
    for (dblist->goTop(); !dblist->eof(); dblist->skip())
        if (dblist->logical("masterdb"))
            rows.push_back({Value::str(rt::trim(dblist->str("shortname"))), dblist->get("vserialno"),
                            Value::boolean(dblist->logical("mainmaster"))});
    // At least one row is made, and the placeholder goes into row 1, where the first real master
    // overwrites it. No master gives a 1 by 3 array with the placeholder; three masters give a 3
    // by 3 array without it.
    rt::VarArray a(std::max<int>(1, static_cast<int>(rows.size())), 3);
    a.at(1, 1) = Value::str("No Master databases defined on this computer");
    a.at(1, 2) = Value::str("");
    a.at(1, 3) = Value::boolean(false);
    for (size_t i = 0; i < rows.size(); ++i)
        for (int c = 0; c < 3; ++c) a.at(static_cast<int>(i) + 1, c + 1) = rows[i][static_cast<size_t>(c)];
    plantdata::storeArray(s, "mdbs", a);
}

// Derives everything shown from puMasterOpen, wfMASTER and mdbs, so it belongs after openMaster
// and fillMDBS. Controls the form lacks are passed over, and without mdbs the list is simply
// emptied.
void setmaster(rt::Session& s, QWidget* form) {
    if (!form) return;
    const bool open = s.vars.logicalOr("puMasterOpen", false);
    bool useMaster = false;
    int row = -1;
    const rt::VarArray* mdbs = s.vars.exists("mdbs") ? &s.vars.array("mdbs") : nullptr;
    if (open && s.data.used("wfMASTER")) {
        xb::WorkArea& wf = s.data.area("wfMASTER");
        wf.goTop();
        // The flag puMasterOpen alone is not enough: the cursor's row must also say that a master
        // is in use, since its serial and name are needed to find the entry in the list.
        if (!wf.eof() && !wf.logical("usemy")) {
            useMaster = true;
            const std::string name = rt::upper(rt::trim(wf.str("shortname")));
            // The serial alone could fit several masters on one volume, so the name must agree
            // too. It is compared as a beginning because wfMASTER holds at most 40 characters,
            // while the name in mdbs may be longer.
            for (int r = 1; mdbs && r <= mdbs->rows && mdbs->cols >= 2; ++r)
                if (mdbs->at(r, 2).asText() == wf.str("vserialno") &&
                    rt::beginsWith(rt::upper(rt::trim(mdbs->at(r, 1).asText())), name)) {
                    // Rows of mdbs count from 1, entries of the Qt controls from 0. When nothing
                    // fits, `row` stays -1 and no entry is chosen here.
                    row = r - 1;
                    break;
                }
        }
    }
    const int choice = useMaster ? 2 : 1;
    if (QObject* og = form->findChild<QObject*>("ogmaster")) {
        og->setProperty("value", choice);
        const QList<QRadioButton*> buttons = og->findChildren<QRadioButton*>();
        // Choice 1 is the first button found in the group and choice 2 the second, so the order of
        // the buttons in the form matters. With too few buttons only the "value" property is set.
        if (buttons.size() >= choice) buttons.at(choice - 1)->setChecked(true);
    }
    QStringList items;
    for (int r = 1; mdbs && r <= mdbs->rows; ++r) items << QString::fromStdString(mdbs->at(r, 1).asText());
    // The control named mdbsx may be a combo box or a list, and both get the same treatment. It is
    // cleared first so that a repeated call does not double the entries.
    if (auto* combo = form->findChild<QComboBox*>("mdbsx")) {
        combo->clear();
        combo->addItems(items);
        if (row >= 0) combo->setCurrentIndex(row);
        combo->setVisible(useMaster);
        combo->update();
    } else if (auto* list = form->findChild<QListWidget*>("mdbsx")) {
        list->clear();
        list->addItems(items);
        if (row >= 0) list->setCurrentRow(row);
        list->setVisible(useMaster);
        list->update();
    }
    if (auto* label = form->findChild<QWidget*>("lblmdbsx")) label->setVisible(useMaster);
}

namespace {

// Each word with a capital first letter and the rest in lower case.
std::string properCase(const std::string& t) {
    // Works byte by byte, and only a blank starts a new word: "DARK-RED blue" becomes "Dark-red
    // Blue". The cast to unsigned char is needed because toupper and tolower are undefined for
    // negative values.
    bool start = true;
    std::string out;
    for (char c : t) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += static_cast<char>(start ? std::toupper(u) : std::tolower(u));
        start = c == ' ';
    }
    return out;
}

// A row of TABLE from VALUES: every field of the table that VALUES holds.
std::vector<std::pair<std::string, Value>> rowFor(xb::WorkArea& wa, const xb::ValueMap& values) {
    // Goes by the table's fields, so values without a field of that name are dropped. This lets
    // addFromMaster give one merged map to gendata, specdata and plants. The keys must be spelled
    // exactly as the field names are.
    std::vector<std::pair<std::string, Value>> row;
    for (const xb::FieldDef& f : wa.table().fields())
        if (auto it = values.find(f.name); it != values.end()) row.emplace_back(f.name, it->second);
    return row;
}

void appendRow(xb::WorkArea& wa, const xb::ValueMap& values) {
    xb::ValueMap row;
    for (auto& [k, v] : rowFor(wa, values)) row[k] = v;
    wa.append(row);
}

// On equal names the later map wins, so the order of the calls decides which table's value is
// kept.
void merge(xb::ValueMap& into, const xb::ValueMap& from) {
    for (const auto& [k, v] : from) into[k] = v;
}

// The key of tag name (UPPER(genus+species+subspecies+cultivar)) at the own table's widths.
std::string nameKey(xb::WorkArea& own, const std::string& genus, const std::string& species, const std::string& ssp,
                    const std::string& cultivar) {
    // The widths come from the own table even for the master's values, so keys from both databases
    // can be compared. The padding keeps the parts apart: with a genus width of 3, "AB" and "C"
    // give "AB C", while "A" and "BC" give "A  BC".
    auto width = [&](const char* f) { return own.table().fields()[static_cast<size_t>(own.table().requireField(f))].len; };
    return xb::upperText(rt::fixWidth(genus, width("genus")) + rt::fixWidth(species, width("species")) +
                         rt::fixWidth(ssp, width("subspecies")) + rt::fixWidth(cultivar, width("cultivar")));
}

// Whether every text the copy writes into the own tables fits their code pages; otherwise the
// suite's message and nothing is written.
bool copyStorable(rt::Session& s, const xb::ValueMap& vars, const std::string& familyName,
                  std::initializer_list<const char*> tables) {
    // Checks the tables in the order given and stops at the first with characters it cannot hold,
    // so the message names the characters of that table alone, each once.
    for (const char* name : tables) {
        xb::WorkArea& wa = s.data.area(name);
        std::vector<std::string> chars;
        auto collect = [&](const std::string& text) {
            for (std::string& c : rt::unstorableChars(wa.table().codePage(), text))
                if (std::find(chars.begin(), chars.end(), c) == chars.end()) chars.push_back(std::move(c));
        };
        for (const xb::FieldDef& f : wa.table().fields())
            if (auto it = vars.find(f.name); it != vars.end() && it->second.kind == xb::Kind::Text) collect(it->second.text);
        // The family name is kept apart from the field values because addFromMaster looks it up
        // separately, so the loop over the fields does not see it.
        if (xb::iequalsAscii(name, "families")) collect(familyName);
        if (!chars.empty()) {
            s.dialogs().message({rt::unstorableMessage(wa.table().codePage(), chars), "Warning", rt::Icon::Exclamation});
            return false;
        }
    }
    return true;
}

// Carries what the steps of addFromMaster share: the session for the dialogs and the one-row
// result cursor.
struct Copy {
    rt::Session& s;
    bool showmsgs;
    xb::WorkArea& result;

    // The result always points into the own plants table, whether the plant was found there or
    // just added, so the origin is "MY" in both cases.
    void answer(double plantno, uint32_t recno) {
        result.replace({{"nuplantno", Value::number(plantno)},
                        {"myrecnum", Value::number(recno)},
                        {"myormaster", Value::str("MY")}});
    }
    rt::Answer ask(const std::string& text) {
        return s.dialogs().message({text, "Confirmation required", rt::Icon::Stop, rt::Buttons::YesNo, 2});
    }
    void warn(const std::string& text) { s.dialogs().message(box(text, "Warning", rt::Icon::Question)); }
};

}  // namespace

// Expects mplants to stand on the plant that `mplantno` names, since step 1 reads the current
// record and only step 2 seeks by number. The own plants, gendata, specdata and families must
// already be open. It searches first, then gathers the master's values in `vars`, checks that they
// can be stored, and only then adds rows.
void addFromMaster(rt::Session& s, double mplantno, bool showmsgs) {
    xb::WorkArea& wf = s.data.createCursor("wfK6NuPlant", {{"nuplantno", 'N', 6, 0}, {"myrecnum", 'N', 7, 0},
                                                           {"myormaster", 'C', 2, 0}, {"cancelled", 'L', 1, 0}});
    // The row is made before the first exit, so the caller finds the cursor on every path. A row
    // left blank means that nothing was found or added; `cancelled` is set only when the user
    // declines a new colour.
    wf.appendBlank();
    Copy c{s, showmsgs, wf};
    if (!s.vars.logicalOr("puMasterOpen", false)) {
        s.dialogs().message(box("Master database is not open\n\nIf you do not have a Master database, please contact " +
                                    s.supportAddress,
                                "Information", rt::Icon::Question));
        return;
    }
    xb::WorkArea& mplants = s.data.area("mplants");
    xb::WorkArea& plants = s.data.area("plants");

    // 1. The plant in the own database: same name, collector beginning with the master's, colour.
    {
        const std::string key = nameKey(plants, mplants.str("genus"), mplants.str("species"),
                                        mplants.str("subspecies"), mplants.str("cultivar"));
        const std::string collector = xb::upperText(rt::trim(mplants.str("collector")));
        const std::string colour = xb::upperText(rt::trim(mplants.str("colour")));
        xb::SearchMode mode(s.data.settings, false, false);
        plants.setOrder("name");
        bool found = false, foundMessage = true;
        if (rt::seekText(plants, key)) {
            // Rows with the same name stand together in this order, so the scan ends at the first
            // different key. The first row whose collector fits is judged by its colour, and the
            // final break ends the scan there.
            for (; !plants.eof(); plants.skip()) {
                if (nameKey(plants, plants.str("genus"), plants.str("species"), plants.str("subspecies"),
                            plants.str("cultivar")) != key)
                    break;
                if (!rt::beginsWith(xb::upperText(rt::trim(plants.str("collector"))), collector)) continue;
                const std::string own = rt::trim(plants.str("colour"));
                // A master plant without a colour accepts the own plant whatever its colour.
                if (colour.empty() || xb::upperText(own) == colour) {
                    found = true;
                } else if (own.empty()) {
                    // The own plant is used whatever the answer; the answer only decides whether
                    // the master's colour is written into it. The user has then already read that
                    // the plant was found, so the later message is left out.
                    found = true;
                    foundMessage = false;
                    if (c.ask("Found in my database\n\nColour in MASTER database: " + colour +
                              "\nColour is blank in MY database: \n\nChange to this colour in MY database?") ==
                            rt::Answer::Yes &&
                        rt::checkStorable(s, plants, {rt::trim(mplants.str("colour"))}))
                        plants.replace("colour", Value::str(rt::trim(mplants.str("colour"))));
                } else if (c.ask("Found in my database\n\nColour in MASTER database: " + colour +
                                 "\nColour in MY database: " + own + "\n\nUse MY plant anyway?") == rt::Answer::Yes) {
                    found = true;
                    foundMessage = false;
                } else if (c.ask("NEW Colour: " + properCase(colour) +
                                 "\n\nAdd a NEW plant to MY database with this new colour?\n"
                                 "(and use the NEW plant when added)") != rt::Answer::Yes) {
                    // Reached when the user wants neither the own plant nor a new one. Had the
                    // second answer been yes, `found` would stay false and the copy would go on
                    // below.
                    wf.replace("cancelled", Value::boolean(true));
                    return;
                }
                break;
            }
        }
        if (found) {
            if (showmsgs && foundMessage)
                s.dialogs().message(box("Found in MY database", "Information", rt::Icon::Information));
            // The break above leaves plants on the row that was accepted, so number and record
            // number are read from it directly.
            c.answer(plants.num("plantno"), plants.recno());
            return;
        }
    }

    // Holds to the end of the function. The searches below that need a partial or nearest match
    // set their own mode in an inner block.
    xb::ExactOn exact(s.data.settings);
    // 2. The master records; a miss ends the copy with nothing written.
    xb::ValueMap vars;
    // A separate, unchanged copy of the plant's row is kept because the genus and species rows
    // merged into `vars` can overwrite fields of the same name. Step 8 takes the plant's sizes
    // back from it. An empty map means the number was not found.
    const xb::ValueMap plant = [&] {
        mplants.setOrder("plantno");
        return mplants.seek(Value::number(mplantno)) ? mplants.scatter() : xb::ValueMap{};
    }();
    if (plant.empty()) return c.warn("Error: MPLANTS record not found");
    vars = plant;
    const double mgenuscd = vars["GENUSCD"].asNumber(), mspeciescd = vars["SPECIESCD"].asNumber();
    xb::WorkArea& mgen = s.data.area("mgendata");
    mgen.setOrder("genuscd");
    if (!mgen.seek(Value::number(mgenuscd))) return c.warn("Error: GENDATA record not found");
    merge(vars, mgen.scatter());
    if (!rt::trim(plant.at("SSPCODE").asText()).empty()) {
        xb::WorkArea& mssp = s.data.area("mssp");
        mssp.setOrder("sspcode");
        // Only the existence of the subspecies record is checked; none of its fields are copied.
        if (!mssp.seek(plant.at("SSPCODE"))) return c.warn("Error: SSPTYPES record not found");
    }
    xb::WorkArea& mspec = s.data.area("mspecdata");
    mspec.setOrder("gcxsc");
    if (!mspec.seek(Value::str(plantdata::str10(mgenuscd) + plantdata::str10(mspeciescd))))
        return c.warn("Error: MSPECDATA record not found");
    // Must come before the next seek, which moves mspecdata from the plant's species to the
    // genus-level row.
    merge(vars, mspec.scatter());
    // The master's genus-level species row, for a new genus.
    xb::ValueMap genusLevel;
    if (mspec.seek(Value::str(plantdata::str10(mgenuscd) + plantdata::str10(1)))) genusLevel = mspec.scatter();
    vars["DIVCD"] = Value::number(0);
    // Stays empty when the master gives no family code or its families table lacks it. Step 4 is
    // then skipped and the new rows get a blank family code.
    std::string familyName;
    const std::string mfamcd = rt::trim(vars["FAMILYCD"].asText());
    if (!mfamcd.empty()) {
        xb::WorkArea& mfams = s.data.area("mfams");
        mfams.setOrder("familycd");
        xb::SearchMode whole(s.data.settings, false, false);
        if (mfams.seek(Value::str(vars["FAMILYCD"].asText()))) familyName = rt::trim(mfams.str("family"));
    }

    // 3. Genus and species in the own database, as the own plants carry them.
    const std::string mgenus = rt::trim(plant.at("GENUS").asText()), mspecies = rt::trim(plant.at("SPECIES").asText());
    bool genusExists = false, speciesExists = false;
    double genuscd = 0, speciescd = 0;
    {
        auto width = [&](const char* f) {
            return static_cast<size_t>(plants.table().fields()[static_cast<size_t>(plants.table().requireField(f))].len);
        };
        const std::string genusKey = xb::upperText(rt::fixWidth(mgenus, width("genus")));
        // The nearest-match mode may stop on the next name when the wanted one is missing. That is
        // why each seek is followed by a test for the end of the table and a comparison of the
        // names themselves.
        xb::SearchMode near(s.data.settings, false, true);
        plants.setOrder("name");
        rt::seekText(plants, genusKey);
        if (!plants.eof() && xb::textEqualsNoCase(rt::trim(plants.str("genus")), mgenus)) {
            genusExists = true;
            genuscd = plants.num("genuscd");
            // For a plant without a species name `speciesExists` stays false, and step 7 settles
            // it through the genus-level row instead.
            if (!mspecies.empty()) {
                rt::seekText(plants, genusKey + xb::upperText(rt::fixWidth(mspecies, width("species"))));
                if (!plants.eof() && xb::textEqualsNoCase(rt::trim(plants.str("genus")), mgenus) &&
                    xb::textEqualsNoCase(rt::trim(plants.str("species")), mspecies)) {
                    speciesExists = true;
                    speciescd = plants.num("speciescd");
                }
            }
        }
    }

    // Nothing is written unless all of it can be.
    if (!copyStorable(s, vars, familyName, {"families", "gendata", "specdata", "plants"}) ||
        !copyStorable(s, genusLevel, "", {"specdata"}))
        return;

    // 4. The family, found by name or added with the maker's letter.
    std::string familycd;
    if (!familyName.empty()) {
        xb::WorkArea& fams = s.data.area("families");
        fams.setOrder("family");
        if (rt::seekText(fams, xb::upperText(familyName)))
            familycd = plantdata::familyCode(fams);
        else
            familycd = plantdata::addFamily(s, fams, familyName, "M").code;
    }
    // The master's family code is replaced because codes belong to their own database; the name is
    // what links the two.
    vars["FAMILYCD"] = Value::str(familycd);

    // 5. The plant type, only when the own database knows it.
    const std::string group = rt::trim(vars["GROUP"].asText());
    if (!group.empty()) {
        rt::UseTable types(s, "plantgrp", "plantgrp", plantdata::folderOf(s, "fipath"));
        types->setOrder("group");
        if (!rt::seekText(*types, group)) {
            s.dialogs().message(box("Plant Type for NEW plant is: " + group +
                                        "\n\nThis Plant Type was not found in your database and was not used\n\n"
                                        "Please Edit manually to apply this new Plant Type\n"
                                        "Alternatively, Edit and use one of your own Plant Types for this plant",
                                    "Information", rt::Icon::Question));
            // The copy goes on with a blank plant type. It has to be blanked before the rows are
            // written, as the genus-level row takes its type from here too.
            vars["GROUP"] = Value::str("");
        }
    }

    xb::WorkArea& gendata = s.data.area("gendata");
    xb::WorkArea& specdata = s.data.area("specdata");
    xb::TableLock plantsLock(plants.table()), genLock(gendata.table()), specLock(specdata.table());
    // The rows are read again once the locks are held, so the highest codes and the next plant
    // number take in what others added before.
    plants.refresh();
    gendata.refresh();
    specdata.refresh();
    if (!genusExists) {
        // 6. A new genus: one more than the highest code the own plants or genera carry.
        plants.setOrder("gcxsc");
        plants.goBottom();
        // The last row in this order has the highest genus code among the plants, but a genus can
        // exist without plants, so gendata is asked as well. With 41 as the last code in plants
        // and 45 in gendata, 42 is raised to 46; with both tables empty the code is 1.
        genuscd = plants.eof() ? 1 : plants.num("genuscd") + 1;
        gendata.setOrder("genuscd");
        gendata.goBottom();
        if (!gendata.eof() && gendata.num("genuscd") >= genuscd) genuscd = gendata.num("genuscd") + 1;
        vars["GENUSCD"] = Value::number(genuscd);
        appendRow(gendata, vars);
        // A plant without a species name belongs to the genus-level row itself, so one species row
        // is enough here and the plant takes code 1.
        if (mspecies.empty()) {
            speciescd = 1;
            vars["SPECIESCD"] = Value::number(1);
            appendRow(specdata, vars);
        } else {
            // Every genus has its genus-level row: the master's own, or the genus and code alone.
            xb::ValueMap level = genusLevel;
            level["GENUSCD"] = Value::number(genuscd);
            level["SPECIESCD"] = Value::number(1);
            level["GROUP"] = vars["GROUP"];  // the plant type as checked above
            if (genusLevel.empty()) level["SPECIES"] = Value::str("");
            appendRow(specdata, level);
            speciescd = 2;
            vars["SPECIESCD"] = Value::number(2);
            appendRow(specdata, vars);
        }
    } else if (!speciesExists) {
        // 7. A new species of a genus the own plants carry.
        vars["GENUSCD"] = Value::number(genuscd);
        double last = 0;
        bool hasOne = false;
        {
            // The key holds genus and species code, and only the genus part is given, so this seek
            // must accept a match on the beginning of the key. The exact mode set above would not.
            xb::SearchMode leading(s.data.settings, false, false);
            specdata.setOrder("gcxsc");
            if (specdata.seek(Value::str(plantdata::str10(genuscd))))
                for (; !specdata.eof() && specdata.num("genuscd") == genuscd; specdata.skip()) {
                    last = std::max(last, specdata.num("speciescd"));
                    hasOne = hasOne || specdata.num("speciescd") == 1;
                }
        }
        if (mspecies.empty()) {
            speciescd = 1;
            vars["SPECIESCD"] = Value::number(1);
            // The genus-level row may be there already; then the plant just refers to it and no
            // second row with code 1 is made.
            if (!hasOne) appendRow(specdata, vars);
        } else {
            // Species codes 1, 2 and 5 give 6. A genus without any species row starts at 2, which
            // leaves 1 to the genus-level row.
            speciescd = last > 0 ? last + 1 : 2;
            vars["SPECIESCD"] = Value::number(speciescd);
            appendRow(specdata, vars);
        }
    }

    // 8. The plant itself, with its own sizes.
    for (const char* f : {"HEIGHT1", "HEIGHT2", "SPREAD1", "SPREAD2", "FLOWERSIZ1", "FLOWERSIZ2", "HEIGHTUOM",
                          "SPREADUOM", "FLSIZEUOM", "HEIGHTTXT", "SPREADTXT", "FLOWERTXT"})
        if (auto it = plant.find(f); it != plant.end()) vars[f] = it->second;
    // Needed even when steps 6 and 7 wrote nothing: for a known genus and species `vars` still
    // holds the master's codes, which mean something else in the own database.
    vars["GENUSCD"] = Value::number(genuscd);
    vars["SPECIESCD"] = Value::number(speciescd);
    // Taken while the lock on plants is held, so that no one else can draw the same number before
    // the row is added. It replaces the master's plant number in `vars`.
    const double plantno = xb::nextNumber(plants, "plantno", "plantno");
    vars["PLANTNO"] = Value::number(plantno);
    appendRow(plants, vars);
    // Read straight after the append, while plants still stands on the new row.
    const uint32_t recno = plants.recno();
    if (showmsgs)
        s.dialogs().message(box("Plant has been added from Master database", "Information", rt::Icon::Question));
    c.answer(plantno, recno);
}

}  // namespace K6COMMON
