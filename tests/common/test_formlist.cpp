// The screen registry: registration, undoformlist's scenarios with scripted answers, tracing.
#include <QCloseEvent>

#include "common/formlist.h"
#include "fixture.h"

namespace {

// A screen that records the order in which screens close.
class Screen : public QWidget {
public:
    // The object name is set from name_, since name has already been moved from. The screen shows
    // itself because undoformlist passes over hidden screens.
    Screen(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {
        setObjectName(QString::fromStdString(name_));
        show();
    }

protected:
    // Logging happens at the moment of closing, so the log gives the closing order. A screen that
    // is only hidden gets no close event and leaves no entry.
    void closeEvent(QCloseEvent* e) override {
        log_.push_back(name_);
        e->accept();
    }

private:
    std::string name_;
    // Refers to the fixture's closed list, which has to outlive the screen.
    std::vector<std::string>& log_;
};

class FormlistTest : public RuntimeTest {
protected:
    // Creates a screen, keeps ownership in screens and registers it under the same name. The
    // returned pointer stays valid until the test ends, because growth of the vector moves the
    // unique_ptr and not the widget.
    Screen* open(const std::string& name) {
        screens.push_back(std::make_unique<Screen>(name, closed));
        K6COMMON::addtoformlist(s, screens.back().get(), name);
        return screens.back().get();
    }
    // Copies the registered names in registry order, so the main form comes first and the latest
    // screen last.
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& r : s.pfrms) n.push_back(r.name);
        return n;
    }
    std::vector<std::string> closed;
    // Declared after closed, so the screens are destroyed before the log they refer to.
    std::vector<std::unique_ptr<Screen>> screens;
};

using Names = std::vector<std::string>;

TEST_F(FormlistTest, RegistrationAndActivatingTheLastScreen) {
    Screen* main = open("MAINFORM");
    Screen* a = open("HM611S01");
    EXPECT_TRUE(a->property("formlogged").toBool());
    open("HM611S02");
    EXPECT_EQ(names(), (Names{"MAINFORM", "HM611S01", "HM611S02"}));
    // Nothing lies above the last screen, so the call succeeds without closing anything or
    // changing the registry.
    EXPECT_TRUE(K6COMMON::undoformlist(s, "HM611S02"));
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(names(), (Names{"MAINFORM", "HM611S01", "HM611S02"}));
    // Registering a main form cuts the registry to that row.
    K6COMMON::addtoformlist(s, main, "MAINFORM");
    EXPECT_EQ(names(), (Names{"MAINFORM"}));
    EXPECT_EQ(s.pfrms[0].form.data(), main);
}

TEST_F(FormlistTest, PendingChangesAskOnceNoKeepsEverythingYesClosesBottomUp) {
    open("MAINFORM");
    open("A");
    open("B");
    Screen* c = open("C");
    // C lies above A, so going back to A would have to close a screen with unsaved changes.
    K6COMMON::chgpending(s, "C", true);

    dialogs->answer(rt::Answer::No);
    EXPECT_FALSE(K6COMMON::undoformlist(s, "A"));
    ASSERT_EQ(dialogs->messages().size(), 1u);
    const rt::MessageSpec q = dialogs->messages()[0];
    EXPECT_EQ(q.text, "Discard changes?");
    EXPECT_EQ(q.title, "Confirmation required");
    EXPECT_EQ(q.buttons, rt::Buttons::YesNo);
    // Button 2 is No, so accepting the default keeps the changes.
    EXPECT_EQ(q.defaultButton, 2);
    EXPECT_EQ(q.icon, rt::Icon::Question);
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(names(), (Names{"MAINFORM", "A", "B", "C"}));
    // After a refusal the two variables point at the screen that caused the question: 4 is the
    // position of C counted from 1 in MAINFORM, A, B, C, and objfname holds its widget.
    EXPECT_EQ(s.vars.number("objpfrmsx"), 4);
    EXPECT_EQ(std::any_cast<QPointer<QWidget>>(*s.vars.object("objfname")).data(), c);

    dialogs->answer(rt::Answer::Yes);
    // The refusal left all four rows in place, so the same call can be repeated. C closes before
    // B, and A stays because it is the target.
    EXPECT_TRUE(K6COMMON::undoformlist(s, "A"));
    EXPECT_EQ(closed, (Names{"C", "B"}));
    EXPECT_EQ(names(), (Names{"MAINFORM", "A"}));
}

TEST_F(FormlistTest, HM100S30ScreensStayAboveEachOther) {
    open("MAINFORM");
    open("HM100S301");
    open("X");
    Screen* v2 = open("HM100S302");
    // HM100S302 lies above the target but shares its HM100S30 prefix, so it is not closed. Its row
    // is still cut along with that of X.
    EXPECT_TRUE(K6COMMON::undoformlist(s, "HM100S301"));
    EXPECT_EQ(closed, (Names{"X"}));
    EXPECT_EQ(names(), (Names{"MAINFORM", "HM100S301"}));
    EXPECT_TRUE(v2->isVisible());  // open, but no longer registered
}

TEST_F(FormlistTest, UnknownNameClosesAllButTheMainFormAndSkipsClosedScreens) {
    open("MAINFORM");
    open("A");
    Screen* b = open("B");
    open("C");
    b->hide();  // B closed itself
    closed.clear();
    // With no match the main form acts as the target. C and A close from the top down, and the
    // hidden B is passed over but loses its row too.
    EXPECT_TRUE(K6COMMON::undoformlist(s, "NOSUCH"));
    EXPECT_EQ(closed, (Names{"C", "A"}));
    EXPECT_EQ(names(), (Names{"MAINFORM"}));

    // For an HM100S30 name the other HM100S30 screens stay too.
    closed.clear();
    open("HM100S305");
    open("D");
    // The name is not registered, so only D goes. Here HM100S305 also keeps its row, unlike the
    // sibling above a registered target in the test before.
    EXPECT_TRUE(K6COMMON::undoformlist(s, "HM100S30Z"));
    EXPECT_EQ(closed, (Names{"D"}));
    EXPECT_EQ(names(), (Names{"MAINFORM", "HM100S305"}));
}

TEST_F(FormlistTest, TracingWritesOnePassPerChange) {
    s.vars.setLogical("putraceformlogs", true);
    open("MAINFORM");
    open("A");
    open("B");
    K6COMMON::undoformlist(s, "A");
    QJsonArray rows = readTable(sys / "wfformlist.dbf");
    std::vector<std::string> got;
    for (int i = 0; i < rows.size(); ++i)
        got.push_back(field(rows, i, "FORMNAME") + "|" + field(rows, i, "LOGGED") + "|" + field(rows, i, "ACTIONFLAG") +
                      "|" + field(rows, i, "LAPS"));
    // Each change is one lap ended by a row with an empty name and F. Adding writes just the new
    // screen; the undo in lap 4 first writes the released B, then the rows that remain, MAINFORM
    // and A.
    EXPECT_EQ(got, (Names{"MAINFORM|T|Add|1", "|F|Add|1", "A|T|Add|2", "|F|Add|2", "B|T|Add|3", "|F|Add|3",
                          "B|F|Rele|4", "MAINFORM|T|Undo|4", "A|T|Undo|4", "|F|Undo|4"}));
    // The trace table must not stay open between passes.
    EXPECT_FALSE(s.data.used("wfformlist"));

    // A missing trace table is an error for the handler.
    fs::remove(sys / "wfformlist.dbf");
    EXPECT_THROW(open("C"), xb::Error);
}

TEST_F(FormlistTest, FormlistTableForOtherPrograms) {
    // The index goes together with the table, so openformlist has to create both anew.
    fs::remove(sys / "formlist.dbf");
    fs::remove(sys / "formlist.cdx");
    K6COMMON::openformlist(s, "SH");
    ASSERT_EQ(dialogs->records().size(), 1u);
    EXPECT_EQ(dialogs->records()[0].kind, ui::ScriptedDialogs::Kind::Wait);
    EXPECT_EQ(dialogs->records()[0].spec.text, "Creating table formlist");
    EXPECT_EQ(dialogs->records()[0].spec.timeoutMs, 2000);
    // This reference belongs to the open work area and must not be used after the close below.
    xb::WorkArea& f = s.data.area("formlist");
    f.append({{"FORMNAME", xb::Value::str("HM611S01")}});
    f.append({{"FORMNAME", xb::Value::str("HM611S02")}});
    K6COMMON::closformlist(s, "HM611S01");
    // Removing a row must leave no index order selected in the caller's work area.
    EXPECT_EQ(f.orderName(), "");
    s.data.close("formlist");
    QJsonArray rows = readTable(sys / "formlist.dbf");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(field(rows, 0, "FORMNAME"), "HM611S02");
    K6COMMON::closformlist(s, "HM611S02");  // not open: nothing happens
}

}  // namespace
