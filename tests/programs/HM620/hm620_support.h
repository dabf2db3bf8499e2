// The fixture of the HM620 tests: the session of the ui tests (system tables, host variables,
// scripted dialogs) with the program's four data tables made from the catalog, rows added by field
// name, the independent reader of what reached disk, and small drivers of the screens' controls.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "program_support.h"
#include "ui/uitest_support.h"
#include "xbase/workarea.h"

namespace hm620test {

using uitest::L;
using uitest::N;
using uitest::S;
namespace fs = std::filesystem;

using namespace progtest;

// The program's table of messages: every message box and wait window its screens show, checked as it
// is shown in every test of the program (progtest::checkShownAgainst).
inline const std::vector<progtest::Shown>& hm620Messages() {
    using progtest::waitWindow;
    using rt::Buttons;
    using rt::Icon;
    // Built once, on the first call, and handed out by reference. The title belongs to an entry,
    // so one text can be listed under several titles. An asterisk stands for the part that varies,
    // such as the count of Genera or the name in "Family:- Pin".
    static const std::vector<progtest::Shown> table = {
        {"Family cannot be blank", "Warning", Icon::Exclamation},
        {"This Family already exists", "Warning:- Cannot Add", Icon::Exclamation},
        {"No more Family numbers are available\n\n999 is the highest Family number", "Warning:- Cannot Add",
         Icon::Exclamation},
        {"This Family already exists", "Warning", Icon::Exclamation},
        waitWindow("Original record NOT FOUND in families", 2000),
        waitWindow("Original record NOT FOUND in gendata", 2000),
        {"Do NOT change a profile before attempting to delete a record\n\n"
         "You cannot be sure what you are going to delete\n\n"
         "If you wish to delete this record, Press Escape button and try again",
         "Warning", Icon::Exclamation},
        {"There are * Genera using this Family description\n\n"
         "If you delete this record, these Genera will lose their Family definition\n\n"
         "Consider giving the Genera a correct Family name\n\nAre you sure you wish to delete this record ?",
         "Warning", Icon::Question, Buttons::YesNo, 2},
        {"Are you sure you wish to delete this record ?", "Warning", Icon::Question, Buttons::YesNo, 2},
        {"Select a Genus", "Hint", Icon::Exclamation},
        {"No Genera to edit", "Hint", Icon::Exclamation},
        {"Highlight a line to select a Genus", "Hint", Icon::Exclamation},
        {"No Genera to fix", "Warning", Icon::Exclamation},
        {"New Family name cannot be blank", "Warning", Icon::Exclamation},
        {"Family has not been changed", "Warning", Icon::Exclamation},
        {"Family:- *\n\nThis is a NEW family name\n\nDo you wish to ADD this Family to your database?",
         "Decision time...", Icon::Question, Buttons::YesNo, 2},
        {"Changes were NOT saved\n\nOperation aborted", "Warning...", Icon::Exclamation},
        {"No more Family numbers are available\n\n999 is the highest Family number", "Warning...", Icon::Exclamation},
        {"Changes were saved\n\nFamily changes apply to ALL plants in this Genus", "Confirmation...",
         Icon::Exclamation},
    };
    return table;
}

// Each test gets its own data directory with empty tables. The row helpers write to the table
// files directly, not through the session's work areas, and return the record number that a test
// can later go to.
struct Env : uitest::Env {
    uitest::Driver driver;

    Env() {
        // Set up before any screen runs, so that no message can be shown unchecked.
        progtest::checkShownAgainst(*dialogs, hm620Messages());
        for (const char* t : {"plants", "families", "gendata", "artsourc"})
            plantdata::createTable(dataDir.path(), plantdata::tableDef(t));
        s.vars.setLogical("windowshade", true);
    }
    fs::path data() const { return dataDir.path(); }

    // The genera refer to a family by UCODE and FAMNO in one text, the number padded to three
    // places: U and 1 make "U  1". A test has to pass that form to genus().
    uint32_t family(const std::string& name, double famno, const std::string& ucode = "U",
                    const std::string& notes = {}) {
        return uitest::appendRow(data(), "families",
                                 {{"FAMILY", S(name)}, {"FAMNO", N(famno)}, {"UCODE", S(ucode)}, {"FAMNOTES", S(notes)}});
    }
    // FAMILYCD is stored as given and need not name an existing family, which lets a test build a
    // genus with a dangling or blank code. A genuscd of 0 asks for the next free-running number.
    uint32_t genus(const std::string& name, const std::string& familycd, double genuscd = 0,
                   const std::string& notes = {}) {
        // Shared by all fixtures of the process and never reset, so the number a genus gets
        // depends on the tests run before. An explicit genuscd does not advance it and may meet a
        // number handed out here.
        static double next = 1;
        return uitest::appendRow(data(), "gendata",
                                 {{"GENUS", S(name)}, {"FAMILYCD", S(familycd)},
                                  {"GENUSCD", N(genuscd ? genuscd : next++)}, {"GENUSREM", S(notes)}});
    }
    // Marks the record only; its number and those of the records after it stay the same.
    void deleteRecord(const std::string& table, uint32_t recno) {
        auto t = xb::DbfTable::open(data(), table);
        t->setDeleted(recno, true);
    }
    // The order of the fields fixes the text the tests compare with, such as "Pinaceae|1|U". The
    // notes are not part of it.
    std::vector<std::string> families() { return readBack(data(), "families", {"family", "famno", "ucode"}); }
    std::vector<std::string> genera() { return readBack(data(), "gendata", {"genus", "familycd"}); }

    std::vector<std::string> texts() const { return dialogs->texts(); }
};

}  // namespace hm620test
