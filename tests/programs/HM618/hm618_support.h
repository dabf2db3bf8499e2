// The fixture of the HM618 tests: the session of the ui tests with the program's three data tables
// made from the catalog, plant types, plants and species added by field name, the list screen
// opened as the entry opens it (modeless), and what reached disk read back independently.
#pragma once
#include <gtest/gtest.h>

#include <QListWidget>
#include <string>
#include <vector>

#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "program_support.h"
#include "programs/HM618/HM618S01.h"
#include "ui/uitest_support.h"
#include "xbase/workarea.h"

namespace hm618test {

using uitest::L;
using uitest::N;
using uitest::S;
using namespace progtest;

// The program's table of messages: every message box and wait window its screens show, checked as it
// is shown in every test of the program (progtest::checkShownAgainst).
inline const std::vector<progtest::Shown>& hm618Messages() {
    using progtest::waitWindow;
    using rt::Buttons;
    using rt::Icon;
    static const std::vector<progtest::Shown> table = {
        {"Plant Type cannot be blank", "Warning", Icon::Exclamation},
        {"Code for Plant Type cannot be blank", "Warning", Icon::Exclamation},
        {"This Code is already used", "Warning:- Cannot Add", Icon::Exclamation},
        {"This Plant Type already exists", "Warning:- Cannot Add", Icon::Exclamation},
        {"This Plant Type already exists", "Warning", Icon::Exclamation},
        {"This Code is already used", "Warning", Icon::Exclamation},
        {"There are * plants to be changed\n\nAre you sure you wish to change this record ?", "Warning",
         Icon::Question, Buttons::YesNo, 2},
        waitWindow("PLEASE WAIT", -1),
        waitWindow("Original record NOT FOUND in plantgrp", 2000),
        {"Do NOT change a profile before attempting to delete a record\n\n"
         "You cannot be sure what you are going to delete\n\n"
         "If you wish to delete this record, Press Escape button and try again",
         "Warning", Icon::Exclamation},
        {"There are * plants using this Plant type\n\n"
         "If you delete this record, these plants will lose their Plant Type definition\n\n"
         "Consider giving the Plant Type a new name\n\nAre you sure you wish to delete this record ?",
         "Warning", Icon::Question, Buttons::YesNo, 2},
    };
    return table;
}

struct Env : uitest::Env {
    uitest::Driver driver;

    Env() {
        progtest::checkShownAgainst(*dialogs, hm618Messages());
        for (const char* t : {"plants", "plantgrp", "specdata"})
            plantdata::createTable(dataDir.path(), plantdata::tableDef(t));
        s.vars.setLogical("windowshade", true);
        uitest::appendRow(sysDir.path(), "proglog", {{"PROGNAME", S("HM618")}, {"OKVERSION", N(6)}});
    }
    fs::path data() const { return dataDir.path(); }

    uint32_t type(const std::string& code, const std::string& name, bool annual = false) {
        return uitest::appendRow(data(), "plantgrp",
                                 {{"GROUP", S(code)}, {"GROUPNAME", S(name)}, {"LASTS1YEAR", L(annual)}});
    }
    uint32_t plant(const std::string& genus, const std::string& group) {
        static double next = 1;
        return uitest::appendRow(data(), "plants",
                                 {{"PLANTNO", N(next++)}, {"GENUS", S(genus)}, {"GROUP", S(group)}});
    }
    uint32_t species(const std::string& name, const std::string& group) {
        static double next = 1;
        return uitest::appendRow(data(), "specdata",
                                 {{"GENUSCD", N(1)}, {"SPECIESCD", N(next++)}, {"SPECIES", S(name)}, {"GROUP", S(group)}});
    }
    void deleteRecord(const std::string& table, uint32_t recno) { progtest::deleteRecord(data(), table, recno); }
    // What reached disk (deleted records left out).
    std::vector<std::string> types() { return readBack(data(), "plantgrp", {"group", "groupname", "lasts1year"}); }
    std::vector<std::string> plants() { return readBack(data(), "plants", {"genus", "group"}); }
    std::vector<std::string> speciesRows() { return readBack(data(), "specdata", {"species", "group"}); }
    std::vector<std::string> texts() const { return dialogs->texts(); }

    hm618::HM618S01* openList() { return openShown<hm618::HM618S01>(s); }
};

}  // namespace hm618test
