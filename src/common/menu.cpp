// The menu bar from nodefile and the choice of a bar.
#include "common/menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>

#include "common/editfind.h"
#include "common/guard.h"
#include "common/program.h"
#include "common/tables.h"
#include "common/text.h"
#include "xbase/table.h"

namespace HMPROCS {

using rt::Session;

namespace {

// Builds the menu bar from the rows of nodefile and starts the program behind a chosen bar.
// DoOtherMenu turns the rows into popups and numbered bars and records the popup name and bar
// number for each row, in the table or, when that is read-only, in the session's menuBarRows.
// choice uses the same pair to find the row again, so the numbering and the popup names must agree
// on both sides. openNodefile opens the table when needed and creates a small one if there is
// none.
void createFallbackNodefile(const std::filesystem::path& folder) {
    std::vector<xb::FieldSpec> fields = {{"KEY", 'C', 4},      {"PARENT", 'C', 4},    {"TEXT", 'C', 60},
                                         {"PROGNAME", 'C', 8}, {"FAVOURITE", 'L', 1}, {"SHOWPROGNM", 'L', 1}};
    // KEY is the one tag made here. DoOtherMenu looks for POPxBAR, does not find it in this table
    // and leaves the present menu bar as it is.
    std::vector<xb::TagSpec> tags(1);
    tags[0].name = "KEY";
    tags[0].expr = "KEY";
    xb::CreateOptions opt;
    opt.tags = &tags;
    auto t = xb::DbfTable::create(folder / "nodefile.dbf", fields, opt);
    struct Row {
        const char *key, *parent, *text, *prog;
    };
    // PARENT holds the KEY of the row above: 3_ and 4_ hang under 1_ (Programs), 5_ under 2_
    // (Tools), and 0_ marks the top level. mkNodefile numbers its rows by the same scheme.
    for (const Row& r : {Row{"1_", "0_", "Programs", ""}, Row{"2_", "0_", "Tools", ""},
                         Row{"3_", "1_", "Import Transactions", "XR421"},
                         Row{"4_", "1_", "Transaction analyser", "XR408"}, Row{"5_", "2_", "Import QIF files", "XR419"}}) {
        t->append({{t->requireField("KEY"), xb::Value::str(r.key)},
                   {t->requireField("PARENT"), xb::Value::str(r.parent)},
                   {t->requireField("TEXT"), xb::Value::str(r.text)},
                   {t->requireField("PROGNAME"), xb::Value::str(r.prog)}});
    }
}

QMenuBar* mainMenuBar(Session& s) {
    auto* main = qobject_cast<QMainWindow*>(s.mainForm());
    // The cast also gives null when there is no main form. The exception reaches the caller's
    // guard as an ordinary numbered error.
    if (!main) throw rt::Failure(xb::err::VariableNotFound, "Variable 'OBJMAINFORM' is not found");
    return main->menuBar();
}

// The program code of the running (or last) program, for the menu version.
std::string deliverableOf(const Session& s) {
    // The first five characters are compared, so HM618S01 gives HM618; a code outside the list,
    // such as XR421, falls back to HM611.
    std::string code = rt::cutChars(s.vars.textOr("progname", ""), 5);
    for (const char* d : {"HM620", "HM611", "HM618", "HM641"})
        if (code == d) return code;
    return "HM611";
}

void addBar(Session& s, QMenu* pop, const std::string& popname, int barno, const std::string& prompt) {
    QAction* a = pop->addAction(QString::fromStdString(prompt));
    a->setProperty("popname", QString::fromStdString(popname));
    a->setProperty("barno", barno);
    // The name, number and prompt are copied because the action is triggered long after this call
    // has returned. The session is held by reference and must outlive the popup. With pop as the
    // context object the connection ends when the popup is destroyed.
    QObject::connect(a, &QAction::triggered, pop, [&s, popname, barno, prompt] {
        rt::guard(s, "choice " + popname, [&] { choice(s, popname, barno, prompt); });
    });
}

// A separator carries a bar number too, which keeps the numbers of the bars after it in step with
// those stored for choice.
void addSeparator(QMenu* pop, int barno) {
    QAction* sep = pop->addSeparator();
    sep->setProperty("barno", barno);
}

}  // namespace

void openNodefile(Session& s) {
    // An open nodefile is used as it stands, with the order and record it has at that moment.
    if (s.data.find("nodefile")) return;
    const auto folder = rt::startupFolder();
    s.vars.setText("startuppath", folder.string() + "/");
    if (!rt::tableExists(folder, "nodefile")) {
        s.dialogs().waitWindow("Creating table nodefile", 2000);
        createFallbackNodefile(folder);
    }
    try {
        rt::reportIndexDamage(s, s.data.use(folder, "nodefile", "nodefile"));
    } catch (...) {
        // The table is closed again on a failure, since the test at the top would otherwise take a
        // half-opened one for ready on the next call.
        s.data.close("nodefile");
        throw;
    }
}

void DoOtherMenu(Session& s) { DoOtherMenu(s, mainMenuBar(s)); }

void DoOtherMenu(Session& s, QMenuBar* bar) {
    openNodefile(s);
    s.clearHandler();
    xb::WorkArea& nf = s.data.area("nodefile");
    bool hasTag = false;
    int looked = 0;
    for (const auto& t : nf.table().tags()) {
        if (++looked > 200 || t->name().empty()) break;
        if (xb::iequalsAscii(t->name(), "POPxBAR")) {
            hasTag = true;
            break;
        }
    }
    // This test comes before the bar is cleared, so a nodefile without the tag leaves the existing
    // menus in place.
    if (!hasTag) {
        s.data.close("nodefile");
        return;
    }

    // The menu bar anew.
    bar->clear();
    // Clearing the bar removes the actions but not the popups, which are its children. They are
    // deleted later rather than now because this code may have been started from one of them.
    for (QMenu* old : bar->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();

    // The record numbers kept for the old bars do not fit the new numbering.
    s.menuBarRows.clear();
    int pads = 0;
    int counter = 0;
    QMenu* pop = nullptr;
    std::string popname, padname;
    nf.setOrder("SEQ");
    // Rows are written while walking; collect the record numbers first so that the walk does not
    // depend on the order it changes.
    std::vector<uint32_t> rows;
    nf.scan([&](xb::WorkArea& w) {
        rows.push_back(w.recno());
        return true;
    });
    for (uint32_t rec : rows) {
        nf.go(rec);
        const std::string pad = xb::alltrim(nf.str("PADNAME"));
        const std::string text = xb::alltrim(nf.str("OTEXT"));
        // A row with a PADNAME opens a new popup and is not a bar itself; the rows after it belong
        // to that popup until the next pad.
        if (!pad.empty()) {
            // Edit is put in when the second pad arrives, so it stands between the first and
            // second pads. With a single pad in the table it is not added.
            if (pads == 1) {
                auto* edit = new QMenu("Edit", bar);
                edit->setObjectName("popedit");
                edit->menuAction()->setObjectName("padedit");
                addEditTab(s, edit);
                bar->addMenu(edit);
            }
            ++pads;
            // The pad name keeps its case while the popup name is put in capitals: Help gives
            // PADHelp and POPHELP. The test for the Help pad below and the search in choice rely
            // on these spellings.
            padname = "PAD" + pad;
            popname = "POP" + rt::upper(pad);
            pop = new QMenu(QString::fromStdString(text), bar);
            pop->setObjectName(QString::fromStdString(popname));
            pop->menuAction()->setObjectName(QString::fromStdString(padname));
            bar->addMenu(pop);
            counter = 0;
            continue;
        }
        if (!pop) continue;  // a bar row before any pad belongs to no popup
        const std::string prog = xb::alltrim(nf.str("PROGNAME"));
        // Numbers start at 1 in each popup and separators use them up too: a first bar with
        // MULINENEXT is 1, its separator 2 and the next bar 3.
        ++counter;
        const std::string prompt = rt::beginsWith(rt::upper(prog), "EXIT") ? text : text + " - " + prog;
        addBar(s, pop, popname, counter, prompt);
        // This records the pair by which choice finds the row: in the row's own POPNAME and BARNO,
        // or under a key such as POPHELP#3 that leads to the record number.
        if (nf.table().readOnly())
            s.menuBarRows[popname + "#" + std::to_string(counter)] = rec;  // the table cannot take them
        else
            nf.replace({{"POPNAME", xb::Value::str(popname)}, {"BARNO", xb::Value::number(counter)}});
        if (nf.logical("MULINENEXT")) addSeparator(pop, ++counter);
    }
    // After the loop pop is the last popup, so Menu Version is added only when the last pad is the
    // Help pad. It has no row in nodefile; choice recognises it by its prompt.
    if (pop && rt::beginsWith(padname, "PADHelp")) {
        addSeparator(pop, ++counter);
        ++counter;
        addBar(s, pop, popname, counter, "Menu Version");
    }
    s.data.close("nodefile");
}

void addEditTab(Session& s, QMenu* popedit) {
    struct Bar {
        const char* prompt;
        const char* key;
        const char* status;
        const char* function;  // empty: a separator; "find" / "replace": the dialog
    };
    static const Bar bars[] = {
        {"&Undo", "Ctrl+Z", "Undoes the last command or action", "undo"},
        {"Cu&t", "Ctrl+X", "Removes the selection and places it onto the Clipboard", "cut"},
        {nullptr, nullptr, nullptr, nullptr},
        {"&Copy", "Ctrl+C", "Copies the selection onto the Clipboard", "copy"},
        {"&Paste", "Ctrl+V", "Pastes the contents of the Clipboard", "paste"},
        {"Se&lect All", "Ctrl+A", "Selects all text or items in the current window", "selectAll"},
        {nullptr, nullptr, nullptr, nullptr},
        {"&Find...", "Ctrl+F", "Searches for specified text", "find"},
        {"R&eplace...", "Ctrl+L", "Replaces specified text with different text", "replace"},
    };
    for (const Bar& b : bars) {
        if (!b.prompt) {
            popedit->addSeparator();
            continue;
        }
        QAction* a = popedit->addAction(QString::fromUtf8(b.prompt));
        a->setShortcut(QKeySequence(QString::fromUtf8(b.key)));
        a->setStatusTip(QString::fromUtf8(b.status));
        // The string is built after the separator test, as a separator row has a null function and
        // a std::string cannot be made from that.
        const std::string fn = b.function;
        QObject::connect(a, &QAction::triggered, popedit, [&s, fn] {
            rt::guard(s, "Edit " + fn, [&] {
                if (fn == "find" || fn == "replace")
                    rt::openFindReplace(fn == "replace");
                else
                    rt::runEditFunction(fn.c_str());
            });
        });
    }
}

MenuVersion menuVersion(const std::string& deliverable, const std::string& tavracode) {
    const bool t = tavracode == "T";
    if (deliverable == "HM611")
        return {"Menu version installed= 6.18.2024-11-23",
                t ? "Tuskel Tavra Pro Menu Version" : "Plumo Tavra Pro 6 Menu Version"};
    if (deliverable == "HM641")
        return {"Menu version installed= 6.18.2024-04-02",
                t ? "Tuskel Tavra Pro Menu Version" : "Plumo Tavra Pro 6 Menu Version"};
    // For the remaining programs the version number depends on tavracode as well; for HM611 and
    // HM641 it changes the title alone.
    if (t) return {"Menu version installed= 6.02.2016-02-15", "Tuskel Tavra Pro Menu Version"};
    return {"Menu version installed= 6.14.2016-02-15", "Plumo Tavra Pro Menu Version"};
}

void choice(Session& s, const std::string& popname, int barno, const std::string& prompt) {
    if (popname.size() > 320) return;
    // This must come before the search in nodefile, where the Menu Version bar has no row. Popup
    // name and prompt are compared without regard to case.
    if (rt::beginsWith(rt::upper(popname), "POPHELP") && rt::beginsWith(rt::upper(rt::trim(prompt)), "MENU VERSION")) {
        MenuVersion v = menuVersion(deliverableOf(s), s.vars.textOr("tavracode", "M"));
        rt::MessageSpec m;
        m.text = v.text;
        m.title = v.title;
        m.icon = rt::Icon::Exclamation;
        s.dialogs().message(m);
        return;
    }
    // DoOtherMenu closed the table after building the bar, so a choice normally opens it again.
    openNodefile(s);
    xb::WorkArea& nf = s.data.area("nodefile");
    // An entry exists here only for bars built from a read-only table; for the others the number
    // is sought in the table itself.
    if (auto kept = s.menuBarRows.find(popname + "#" + std::to_string(barno)); kept != s.menuBarRows.end()) {
        nf.go(kept->second);
    } else {
        // The key has the popup name in width 30 and the bar number in width 10, to match the tag
        // POPxBAR. When no row fits, the choice does nothing.
        const std::string key = rt::fixWidth(popname, 30) + rt::strN(barno, 10);
        if (!nf.seek(xb::Value::str(key), "POPxBAR")) return;
    }
    const std::string prog = xb::alltrim(nf.str("PROGNAME"));
    if (rt::beginsWith(rt::upper(prog), "EXIT")) {
        s.quitApplication();
        return;
    }
    K6COMMON::doProgramfromMenu(s, rt::programFileName(prog));
}

void mkNodefile(Session& s, const std::filesystem::path& registerFolder) {
    xb::WorkArea& reg = s.data.use(registerFolder, "proglog", "proglog");
    // Here nodefile must be open already, unlike in choice and DoOtherMenu, which open it
    // themselves.
    xb::WorkArea& nf = s.data.area("nodefile");
    // The order has to bring the rows of one tab together, because a group row is written each
    // time the tab changes; scattered rows would give the same group several times.
    reg.setOrder("TABXSEQ");
    // The start value merely has to differ from the first tab, so that its group row is written.
    std::string previous(12, 'x');
    int n = 0;
    std::string groupKey;
    std::vector<xb::ValueMap> rows;
    reg.scan([&](xb::WorkArea& w) {
        const std::string tab = xb::rtrim(w.str("MENUTAB"));
        if (tab.empty()) return true;
        if (tab != previous) {
            // Groups and programs share one counter: a tab with two programs gives 1_ under 0_,
            // then 2_ and 3_ under 1_, and the next tab becomes 4_. Rows without a tab are skipped
            // and use no number.
            groupKey = std::to_string(++n) + "_";
            rows.push_back({{"KEY", xb::Value::str(groupKey)}, {"PARENT", xb::Value::str("0_")},
                            {"TEXT", xb::Value::str(tab)}, {"PROGNAME", xb::Value::str("")}});
            previous = tab;
        }
        rows.push_back({{"KEY", xb::Value::str(std::to_string(++n) + "_")}, {"PARENT", xb::Value::str(groupKey)},
                        {"TEXT", xb::Value::str(xb::rtrim(w.str("PROGDESC")))},
                        {"PROGNAME", xb::Value::str(xb::rtrim(w.str("PROGNAME")))}});
        return true;
    });
    // The rows are added to what nodefile already holds; nothing is cleared here.
    for (const auto& r : rows) nf.append(r);
}

}  // namespace HMPROCS
