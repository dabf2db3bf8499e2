// The screen registry.
#include "common/formlist.h"

#include <optional>

#include "common/systables.h"
#include "common/tables.h"
#include "common/text.h"

namespace K6COMMON {

using rt::Session;

namespace {

// This match is exact, while addtoformlist goes by the beginning of the name. Rows named so are
// passed over by undoformlist when it collects the screens to close.
bool isMainFormName(const std::string& n) { return n == "MAINFORM" || n == "MAINFRM4"; }

// The trace of one pass in wfformlist (only while putraceformlogs is on).
class Trace {
public:
    // The switch is read once per pass, so a change of putraceformlogs while screens are closing
    // does not split a trace.
    explicit Trace(Session& s) : s_(s), on_(s.vars.logicalOr("putraceformlogs", false)) {}

    void row(const std::string& name, bool logged, const char* action) {
        if (!on_) return;
        // The table is opened by the first traced row. The order is cleared before going to the
        // bottom, so the last record in file order gives the previous lap: LAPS 7 there makes this
        // pass 8, and an empty table makes it 1. All rows of the pass share that number.
        if (!table_) {
            table_.emplace(s_, "wfformlist");
            xb::WorkArea& w = **table_;
            w.setOrder("");
            w.goBottom();
            laps_ = w.eof() ? 1 : w.num("LAPS") + 1;
        }
        (*table_)->append({{"FORMNAME", xb::Value::str(rt::cutChars(name, 8))},  // the field's width
                           {"LOGGED", xb::Value::boolean(logged)},
                           {"ACTIONFLAG", xb::Value::str(action)},
                           {"LAPS", xb::Value::number(laps_)}});
    }
    void close() { table_.reset(); }

private:
    Session& s_;
    bool on_;
    std::optional<rt::UseTable> table_;
    double laps_ = 1;
};

}  // namespace

bool askDiscard(Session& s) {
    rt::MessageSpec m;
    m.text = "Discard changes?";
    m.title = "Confirmation required";
    m.icon = rt::Icon::Question;
    m.buttons = rt::Buttons::YesNo;
    m.defaultButton = 2;
    return s.dialogs().message(m) == rt::Answer::Yes;
}

std::string mainFormName(const Session& s) {
    return rt::beginsWith(s.vars.textOr("sysissue", ""), "VT") ? "MAINFRM4" : "MAINFORM";
}

void addtoformlist(Session& s, QWidget* form, const std::string& name) {
    rt::FormRow row{name, false, QPointer<QWidget>(form)};
    // Cutting the registry to one row closes no widget; the other screens merely lose their rows.
    if (rt::beginsWith(name, "MAINFORM") || rt::beginsWith(name, "MAINFRM4")) {
        s.pfrms.assign(1, row);
    } else {
        s.pfrms.push_back(row);
    }
    if (form) form->setProperty("formlogged", true);
    Trace trace(s);
    trace.row(name, true, "Add");
    // The row without a name marks the end of the pass in the trace.
    trace.row("", false, "Add");
}

// The work goes in three steps: walk back from the last row to NAME and collect, close the
// collected screens, then rebuild the registry. With rows MAINFORM, A, B, C and NAME A, indexes 3
// and 2 are collected, and the rebuild keeps indexes 0 and 1. A NAME that is not registered lets
// the walk run to the first row.
bool undoformlist(Session& s, const std::string& name) {
    // Closing a widget runs its close event at once, so the indexes refer to a copy that such code
    // cannot change.
    const std::vector<rt::FormRow> old = s.pfrms;
    const int n = static_cast<int>(old.size());
    std::vector<bool> released(static_cast<size_t>(n), false);
    std::vector<int> toClose;
    for (int i = n - 1; i >= 0; --i) {
        const rt::FormRow& r = old[static_cast<size_t>(i)];
        if (xb::rtrim(r.name) == xb::rtrim(name)) break;
        // Every question is put before the first screen closes, so a refusal at a lower row leaves
        // the screens above it open too. The test precedes the main form test, so a pending main
        // form row asks as well.
        if (r.pending && !askDiscard(s)) {
            if (!old.empty()) s.vars.setObject("objfname", old.back().form);
            s.vars.setNumber("objpfrmsx", n);
            return false;
        }
        if (isMainFormName(r.name)) continue;
        if (rt::beginsWith(r.name, "HM100S30") && rt::beginsWith(name, "HM100S30")) continue;
        released[static_cast<size_t>(i)] = true;
        toClose.push_back(i);
    }
    Trace trace(s);
    // Close bottom-up, in the order walked; a screen that closed itself already is passed over.
    for (int i : toClose) {
        const rt::FormRow& r = old[static_cast<size_t>(i)];
        // The QPointer reads null once the widget is destroyed; a hidden widget is not closed
        // again and not traced.
        QWidget* w = r.form.data();
        if (w && w->isVisible()) {
            w->close();
            trace.row(r.name, false, "Rele");
        }
    }
    // Rebuild: row 1 the main form; the old rows copied back until the first released one.
    std::vector<rt::FormRow> next;
    // Row 1 exists even when the old registry was empty; this entry without a widget gives way to
    // the old first row unless that one was released.
    next.push_back(rt::FormRow{mainFormName(s), false, nullptr});
    for (int j = 0; j < n && !released[static_cast<size_t>(j)]; ++j) {
        if (j == 0)
            next[0] = old[0];
        else
            next.push_back(old[static_cast<size_t>(j)]);
        trace.row(old[static_cast<size_t>(j)].name, true, "Undo");
    }
    s.pfrms = std::move(next);
    trace.row("", false, "Undo");
    trace.close();
    return true;
}

void chgpending(Session& s, const std::string& name, bool flag) {
    // Searching from the end picks the latest of several rows with the same name. Trailing blanks
    // do not count, and an unknown name changes nothing.
    for (auto it = s.pfrms.rbegin(); it != s.pfrms.rend(); ++it) {
        if (xb::rtrim(it->name) == xb::rtrim(name)) {
            it->pending = flag;
            return;
        }
    }
}

void openformlist(Session& s, const std::string& mode) {
    // An alias left open is closed first, so that the mode asked for takes effect.
    if (s.data.find("formlist")) s.data.close("formlist");
    const auto folder = rt::startupFolder();
    if (!rt::tableExists(folder, "formlist")) {
        s.dialogs().waitWindow("Creating table formlist", 2000);
        rt::createSystemTable(folder, "formlist");
    }
    xb::OpenOptions opt;
    opt.exclusive = mode != "SH";
    s.data.use(folder, "formlist", "formlist", opt);
}

void closformlist(Session& s, const std::string& name) {
    xb::WorkArea* w = s.data.find("formlist");
    if (!w) return;
    // The name is padded to 8 characters before the search in FORMNAME. A row already marked
    // deleted is left as it is.
    if (w->seek(xb::Value::str(rt::padr(name, 8)), "FORMNAME") && !w->deleted()) w->deleteRecord();
    w->setOrder("");
}

}  // namespace K6COMMON
