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

struct Env : uitest::Env {
    uitest::Driver driver;

    Env() {
        for (const char* t : {"plants", "families", "gendata", "artsourc"})
            plantdata::createTable(dataDir.path(), plantdata::tableDef(t));
        s.vars.setLogical("windowshade", true);
    }
    fs::path data() const { return dataDir.path(); }

    uint32_t family(const std::string& name, double famno, const std::string& ucode = "U",
                    const std::string& notes = {}) {
        return uitest::appendRow(data(), "families",
                                 {{"FAMILY", S(name)}, {"FAMNO", N(famno)}, {"UCODE", S(ucode)}, {"FAMNOTES", S(notes)}});
    }
    uint32_t genus(const std::string& name, const std::string& familycd, double genuscd = 0,
                   const std::string& notes = {}) {
        static double next = 1;
        return uitest::appendRow(data(), "gendata",
                                 {{"GENUS", S(name)}, {"FAMILYCD", S(familycd)},
                                  {"GENUSCD", N(genuscd ? genuscd : next++)}, {"GENUSREM", S(notes)}});
    }
    void deleteRecord(const std::string& table, uint32_t recno) {
        auto t = xb::DbfTable::open(data(), table);
        t->setDeleted(recno, true);
    }
    std::vector<std::string> families() { return readBack(data(), "families", {"family", "famno", "ucode"}); }
    std::vector<std::string> genera() { return readBack(data(), "gendata", {"genus", "familycd"}); }

    std::vector<std::string> texts() const { return dialogs->texts(); }
};

}  // namespace hm620test
