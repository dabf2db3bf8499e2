// Shared fixtures of the notes tests: running the notes editor modally with an action, and the
// reference-source table.
#pragma once
#include <QPointer>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "notes/HM100S09.h"
#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "ui/uitest_support.h"
#include "xbase/workarea.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace notestest {

// Opens the editor on NOTES in MODE as its callers do and runs ACT on it once it is shown; closes it
// afterwards when still open (answering Yes should it ask).
inline void runEditor(uitest::Env& env, uitest::Driver& driver, const std::string& notes,
                      const std::function<void(notes::HM100S09*)>& act, const QString& mode = "Family") {
    env.s.vars.setText("info", notes);
    env.s.vars.setText("datamode", "Family Notes");
    env.s.vars.setLogical("acceptchg", false);
    driver.onShown("HM100S09", [&env, act](ui::Screen* sc, int) {
        QPointer<ui::Screen> p(sc);
        act(static_cast<notes::HM100S09*>(sc));
        if (p && !p->closing()) {
            if (static_cast<notes::HM100S09*>(p.data())->changed()) env.dialogs->answer(rt::Answer::Yes);
            p->close();
        }
    });
    (new notes::HM100S09(env.s, mode))->runModal();
}

// The table artsourc of the data folder with SOURCES (number, author, title), open; initno set.
inline xb::WorkArea& makeSources(uitest::Env& env,
                                 const std::vector<std::tuple<double, std::string, std::string>>& sources) {
    env.s.vars.setNumber("initno", 9999999);
    plantdata::createTable(env.dataDir.path(), plantdata::tableDef("artsourc"));
    for (const auto& [n, author, title] : sources)
        uitest::appendRow(env.dataDir.path(), "artsourc",
                          {{"BOOKMAGNO", uitest::N(n)}, {"AUTHOR", uitest::S(author)}, {"TITLE", uitest::S(title)}});
    return env.s.data.use(env.dataDir.path(), "artsourc");
}

}  // namespace notestest
