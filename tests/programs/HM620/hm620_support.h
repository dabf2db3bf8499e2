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
#include "ui/uitest_support.h"
#include "xbase/workarea.h"

namespace hm620test {

using uitest::L;
using uitest::N;
using uitest::S;
namespace fs = std::filesystem;

// Output of /usr/bin/python3 running SCRIPT.
inline std::string python(const std::string& script) {
    static int n = 0;
    const fs::path file = fs::temp_directory_path() / ("hm620-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(n++) + ".py");
    std::ofstream(file) << script;
    std::string out;
    if (FILE* p = popen((std::string(PYTHON3) + " " + file.string() + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t k;
        while ((k = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, k);
        pclose(p);
    }
    fs::remove(file);
    return out;
}

// The records of a table (deleted ones left out) as the independent reader sees them: one line
// per record, the named fields joined by "|", texts right-trimmed, memos as hex of their bytes.
inline std::vector<std::string> readBack(const fs::path& folder, const std::string& table,
                                         const std::vector<std::string>& fields) {
    std::string list;
    for (const auto& f : fields) list += "'" + f + "',";
    const std::string out = python(
        "import dbfread, glob, os\n"
        "path = [p for p in glob.glob(os.path.join(r'''" + folder.string() + "''', '*')) "
        "if os.path.basename(p).lower() == '" + table + ".dbf'][0]\n"
        "for r in dbfread.DBF(path, encoding='latin-1', lowernames=True):\n"
        "    out = []\n"
        "    for f in [" + list + "]:\n"
        "        v = r[f]\n"
        "        if f.endswith('notes') or f.endswith('rem'):\n"
        "            out.append((v or '').encode('latin-1').hex())\n"
        "        elif isinstance(v, str):\n"
        "            out.append(v.rstrip())\n"
        "        else:\n"
        "            out.append(str(v))\n"
        "    print('|'.join(out))\n");
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        rows.push_back(out.substr(at, nl - at));
        at = nl + 1;
    }
    return rows;
}

inline std::string hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) h += {d[c >> 4], d[c & 15]};
    return h;
}

// `xbtool check` of one table file: its output, empty when it found nothing wrong.
inline int xbtoolCheck(const fs::path& dbf, std::string* output = nullptr) {
    std::string cmd = std::string(XBTOOL) + " check " + dbf.string() + " 2>&1";
    std::string out;
    int rc = -1;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t k;
        while ((k = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, k);
        rc = pclose(p);
    }
    if (output) *output = out;
    return rc;
}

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

// Controls of a screen by name.
template <class T = QWidget>
T* ctl(QWidget* screen, const char* name) {
    T* w = screen->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}
inline void click(QWidget* screen, const char* button) { ctl<QAbstractButton>(screen, button)->click(); }
inline void type(QWidget* screen, const char* box, const QString& text) {
    auto* e = ctl<QLineEdit>(screen, box);
    e->setFocus();
    e->selectAll();
    e->insert(text);  // emits textEdited like typing
}
inline QStringList rows(QWidget* screen, const char* list) {
    QStringList out;
    auto* l = ctl<QListWidget>(screen, list);
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}
inline void selectRow(QWidget* screen, const char* list, int row) {
    ctl<QListWidget>(screen, list)->setCurrentRow(row - 1);
}
inline void doubleClickRow(QWidget* screen, const char* list, int row) {
    auto* l = ctl<QListWidget>(screen, list);
    l->setCurrentRow(row - 1);
    emit l->itemDoubleClicked(l->item(row - 1));
}
inline void clickBox(QWidget* box) {
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, box->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(box, &press);
}

}  // namespace hm620test
