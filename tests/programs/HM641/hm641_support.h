// The fixture of the HM641 tests: the session of the ui tests with the program's data tables made
// from the catalog (ssptypes left out where a test asks for an older data folder), origins, plants
// and specimens added by field name, the list screen opened and shown, the outcome record read.
#pragma once
#include <gtest/gtest.h>

#include <QListWidget>
#include <string>
#include <vector>

#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "program_support.h"
#include "programs/HM641/HM641S01.h"
#include "ui/uitest_support.h"
#include "xbase/workarea.h"

namespace hm641test {

using uitest::L;
using uitest::N;
using uitest::S;
using namespace progtest;

// The program's table of messages: every message box and wait window its screens show, checked as it
// is shown in every test of the program (progtest::checkShownAgainst).
inline const std::vector<progtest::Shown>& hm641Messages() {
    using progtest::waitWindow;
    using rt::Buttons;
    using rt::Icon;
    static const std::vector<progtest::Shown> table = {
        {"Origin Description cannot be blank", "Warning", Icon::Exclamation},
        {"This Origin already exists", "Warning:- Cannot Add", Icon::Exclamation},
        {"Cannot add any more Origins (max 99 have already been added)", "Warning", Icon::Question},
        {"This Origin Description already exists", "Warning", Icon::Exclamation},
        waitWindow("Original record NOT FOUND in origins", 2000),
        {"Do NOT change a profile before attempting to delete a record\n\n"
         "You cannot be sure what you are going to delete\n\n"
         "If you wish to delete this record, Press Close button and try again",
         "Warning", Icon::Exclamation},
        {"There are * Specimens using this Origin\n\n"
         "If you delete this record, these Specimens will lose their Origin definitions\n"
         "Origin dates for these Specimens will also be removed\n\nAre you sure you wish to delete this record ?",
         "Warning", Icon::Question, Buttons::YesNo, 2},
    };
    return table;
}

struct Env : uitest::Env {
    uitest::Driver driver;

    explicit Env(bool withSsptypes = true) {
        progtest::checkShownAgainst(*dialogs, hm641Messages());
        for (const char* t : {"plants", "specimen", "genstru", "origins", "gendata", "specdata"})
            plantdata::createTable(dataDir.path(), plantdata::tableDef(t));
        if (withSsptypes) plantdata::createTable(dataDir.path(), plantdata::tableDef("ssptypes"));
        s.vars.setLogical("windowshade", true);
        uitest::appendRow(sysDir.path(), "proglog", {{"PROGNAME", S("HM641")}, {"OKVERSION", N(6)}});
    }
    fs::path data() const { return dataDir.path(); }

    uint32_t origin(double cd, const std::string& de, bool seed = false, const std::string& caption = {},
                    bool showadate = false) {
        return uitest::appendRow(data(), "origins",
                                 {{"ORIGINCD", N(cd)}, {"ORIGINDE", S(de)}, {"SEEDITEM", L(seed)},
                                  {"OCAPTION", S(caption)}, {"SHOWADATE", L(showadate)}});
    }
    uint32_t plant(double plantno, const std::string& genus, const std::string& species = {}) {
        return uitest::appendRow(data(), "plants",
                                 {{"PLANTNO", N(plantno)}, {"GENUS", S(genus)}, {"SPECIES", S(species)}});
    }
    uint32_t specimen(double plantno, const std::string& ref, double origincd) {
        static double next = 1;
        return uitest::appendRow(data(), "specimen",
                                 {{"PLANTNO", N(plantno)}, {"SPECIMENNO", N(next++)}, {"GARDREF", S(ref)},
                                  {"ORIGINCD", N(origincd)}, {"ORIGINDT", xb::Value::ymd(2024, 5, 1)}});
    }
    void deleteRecord(const std::string& table, uint32_t recno) { progtest::deleteRecord(data(), table, recno); }
    std::vector<std::string> origins() {
        return readBack(data(), "origins", {"origincd", "originde", "ocaption", "showadate", "seeditem"});
    }
    std::vector<std::string> specimens() { return readBack(data(), "specimen", {"gardref", "origincd", "origindt"}); }
    std::vector<std::string> texts() const { return dialogs->texts(); }
    // The outcome record: optPicked, newOrigcd, OriginCdE.
    std::vector<int> outcome() {
        xb::WorkArea& w = s.data.area("wf100S23a");
        w.goTop();
        return {static_cast<int>(w.num("optPicked")), static_cast<int>(w.num("newOrigcd")),
                static_cast<int>(w.num("OriginCdE"))};
    }

    hm641::HM641S01* openList() { return openShown<hm641::HM641S01>(s); }
};

}  // namespace hm641test
