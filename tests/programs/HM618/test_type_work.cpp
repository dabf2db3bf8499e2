// HM618S02: the checks of Add and Save Changes, the code cascade to plants and species, and Delete
// with and without plants. Everything refused leaves the table files byte for byte as they were.
#include "hm618_support.h"

#include <QCheckBox>

#include "common/text.h"
#include "support/files.h"

using namespace hm618test;

namespace {

// Drives the plant type list and its work screen through their controls, then compares dialogs,
// screen state and stored tables with what each case expects. A test hands its actions for
// HM618S02 to the driver before it opens the list; they run while the click on ADDnew or cmdEdit
// is still in progress, so they leave their findings in locals that are checked once that click
// returns. Refusals are proved with a snapshot of the files taken before the button is pressed.
// Answers to questions are queued beforehand, and Cascade supplies the plants and species that a
// change of code or a deletion may reach.
TEST(TypeWork, ChecksOfAddAndSaveChanges) {
    struct Case {
        const char* what;
        // Chooses the whole route: ADDnew on the list and ADD on the work screen, or cmdEdit on
        // row 2 and CHANGE.
        bool adding;
        const char* name;
        const char* code;
        const char* message;  // empty: accepted, the screen closes
        const char* title;
    };
    // The two cases where both values are taken pin down the order of the checks: ADD reports the
    // code first, CHANGE the name. The accepted ones fix what counts as a duplicate: letter case
    // matters (shrub beside SHRUB), a beginning such as SHR does not match SHRUB, and a record is
    // no duplicate of itself when saved unchanged.
    const Case cases[] = {
        {"blank name", true, "  ", "HERB", "Plant Type cannot be blank", "Warning"},
        {"blank code", true, "Herbs", "", "Code for Plant Type cannot be blank", "Warning"},
        {"duplicate code", true, "Herbs", "SHRUB", "This Code is already used", "Warning:- Cannot Add"},
        {"duplicate name", true, "Shrubs", "HERB", "This Plant Type already exists", "Warning:- Cannot Add"},
        {"both on Add: the code", true, "Shrubs", "SHRUB", "This Code is already used", "Warning:- Cannot Add"},
        {"blanks around a name", true, "  Shrubs ", "HERB", "This Plant Type already exists", "Warning:- Cannot Add"},
        {"no-break blanks around a name", true, "\u00A0Shrubs\u00A0", "HERB", "This Plant Type already exists",
         "Warning:- Cannot Add"},
        {"a thin blank after a code", true, "Herbs", "SHRUB\u2009", "This Code is already used", "Warning:- Cannot Add"},
        {"a case variant is new", true, "shrubs", "shrub", "", ""},
        {"a prefix is new", true, "Shrub", "SHR", "", ""},
        {"blank name on Save", false, "", "TREE", "Plant Type cannot be blank", "Warning"},
        {"duplicate code on Save", false, "Trees", "SHRUB", "This Code is already used", "Warning"},
        {"both on Save: the name", false, "Shrubs", "SHRUB", "This Plant Type already exists", "Warning"},
        {"Save unchanged", false, "Trees", "TREE", "", ""},
        {"Save a case variant", false, "TREES", "tree", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh tables for each case, or a type accepted by one case would be a duplicate in a
        // later one.
        Env env;
        // By name SHRUB is row 1 and TREE row 2. The Save cases edit TREE, so SHRUB and Shrubs
        // belong to another record and can clash.
        env.type("SHRUB", "Shrubs");
        env.type("TREE", "Trees");
        // exactAfter starts as true so that the check below also fails when the work screen was
        // never shown.
        bool stayedOpen = false, exactAfter = true;
        env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
            type(sc, "groupname", c.name);
            type(sc, "group", c.code);
            click(sc, c.adding ? "ADD" : "CHANGE");
            // Read directly after the button, before the screen is closed here: the setting has to
            // be off whether the entry was accepted or refused.
            exactAfter = env.s.data.settings.exact;
            stayedOpen = sc->isVisible();
            // A refusal leaves the work screen up, so the test closes it itself to get back to the
            // list.
            if (stayedOpen) sc->close();
        });
        auto* list = env.openList();
        // Taken after the list is open, so that only what the work screen does can make a
        // difference.
        const Files before(env.data());
        if (c.adding) {
            click(list, "ADDnew");
        } else {
            selectRow(list, "BMindx", 2);
            click(list, "cmdEdit");
        }
        EXPECT_FALSE(exactAfter);
        const auto msgs = env.dialogs->messages();
        // Tests the first character, not the pointer: an accepted case has an empty text, never a
        // null one.
        if (*c.message) {
            EXPECT_TRUE(stayedOpen);
            // Has to stop the test here, because the next lines read msgs[0].
            ASSERT_EQ(msgs.size(), 1u);
            EXPECT_EQ(msgs[0].text, c.message);
            EXPECT_EQ(msgs[0].title, c.title);
            EXPECT_TRUE(before.unchanged());
        } else {
            EXPECT_FALSE(stayedOpen);
            // The streamed msgs[0] is evaluated only if the expectation fails, that is when there
            // is a message, so an empty list is not indexed.
            EXPECT_TRUE(msgs.empty()) << msgs[0].text;
            const auto types = env.types();
            // For the case variant on Add this gives "shrub|shrubs|False". The last part is False
            // in each accepted case, since the annual box is not touched and TREE was made without
            // it.
            const std::string row = rt::trim(c.code) + "|" + rt::trim(c.name) + "|False";
            EXPECT_NE(std::find(types.begin(), types.end(), row), types.end()) << row;
            // Two types exist at the start: Add makes a third, while Save must rewrite its record
            // and not append one.
            EXPECT_EQ(types.size(), c.adding ? 3u : 2u);
        }
        list->close();
    }
}

// Three live plants and one deleted plant of SHRUB, a plant of another type; two species of SHRUB,
// a blank one and a deleted one.
struct Cascade : Env {
    std::vector<uint32_t> shrubPlants, shrubSpecies;
    uint32_t deletedPlant = 0, deletedSpecies = 0;
    // The order of the calls matters: SHRUB is stored first and so is record 1 of plantgrp, which
    // the test with another user addresses by that number. It is also row 1 by name and the only
    // type with the annual switch on.
    Cascade() {
        type("SHRUB", "Shrubs", true);
        type("TREE", "Trees");
        for (const char* g : {"Abelia", "Buddleja", "Cornus"}) shrubPlants.push_back(plant(g, "SHRUB"));
        deletedPlant = plant("Daphne", "SHRUB");
        // Deleting only marks the record. It keeps its number and contents, so groupOf can still
        // show whether a cascade touched it.
        deleteRecord("plants", deletedPlant);
        // A plant of another type, to show that a cascade stops at the code it is meant for.
        plant("Quercus", "TREE");
        shrubSpecies = {species("chinensis", "SHRUB"), species("davidii", "SHRUB")};
        // A species without a type has to stay blank through each cascade.
        species("alba", "");
        deletedSpecies = species("mezereum", "SHRUB");
        deleteRecord("specdata", deletedSpecies);
    }
    // Group of a record as stored, deleted or not.
    std::string groupOf(const char* table, uint32_t recno) {
        // Reads by record number from a table opened for this purpose, so neither the deleted mark
        // nor the session's position matters. The padding of the field is cut, so SHRUB compares
        // equal to the plain text.
        auto t = xb::DbfTable::open(data(), table);
        return xb::rtrim(t->get(recno, t->requireField("group")).text);
    }
    // Records found by a seek on tag group of plants, through a work area of their own.
    size_t seekCount(const std::string& code) {
        // A separate workspace keeps the order and record position of the session under test as
        // they are.
        xb::Workspace ws;
        // Without this the deleted Daphne, which keeps SHRUB, would be counted and the expected 0
        // after a change of code would be 1.
        ws.settings.deletedHidden = true;
        xb::WorkArea& p = ws.use(data(), "plants");
        p.setOrder("group");
        size_t n = 0;
        // The key is padded to five characters, "BUSH" to "BUSH ", and the walk ends at the first
        // record with another code or at the end of the table. CODE has to come without trailing
        // blanks, because it is compared with the trimmed field.
        for (p.seek(xb::Value::str(rt::padr(code, 5))); !p.eof() && xb::rtrim(p.str("group")) == code; p.skip(1)) ++n;
        return n;
    }
};

// Runs the same change from SHRUB to BUSH twice, answered No and then Yes, each time on tables of
// its own. No must leave the files alone; Yes must reach the live plants, the live species, the
// type itself and the index.
TEST(TypeWork, CodeChangeAsksAndRecodesPlantsAndSpecies) {
    for (const rt::Answer answer : {rt::Answer::No, rt::Answer::Yes}) {
        Cascade env;
        QString count;
        bool stayedOpen = false;
        env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
            // Read before the code is typed, so it is the count for the code as loaded: Abelia,
            // Buddleja and Cornus make 3, the deleted Daphne is left out.
            count = ctl<QLineEdit>(sc, "NOP")->text();
            type(sc, "group", "BUSH");
            click(sc, "CHANGE");
            stayedOpen = sc->isVisible();
            if (stayedOpen) sc->close();
        });
        auto* list = env.openList();
        const Files before(env.data());
        // Queued before the edit starts, because the question comes up inside the click on CHANGE.
        env.dialogs->answer(answer);
        selectRow(list, "BMindx", 1);
        click(list, "cmdEdit");
        list->close();
        EXPECT_EQ(count, "3");
        const auto msgs = env.dialogs->messages();
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0].text, "There are 3 plants to be changed\n\nAre you sure you wish to change this record ?");
        EXPECT_EQ(msgs[0].title, "Warning");
        // The second button is the default, so a hasty Enter does not start the cascade.
        EXPECT_EQ(msgs[0].defaultButton, 2);
        if (answer == rt::Answer::No) {
            // After No the user is back on the work screen with the entry still open, not on the
            // list.
            EXPECT_TRUE(stayedOpen);
            EXPECT_TRUE(before.unchanged());
            continue;
        }
        EXPECT_FALSE(stayedOpen);
        // Four rows, not five: the deleted plant is not in this list and is checked by record
        // number below. Quercus keeps TREE.
        EXPECT_EQ(env.plants(), (std::vector<std::string>{"Abelia|BUSH", "Buddleja|BUSH", "Cornus|BUSH", "Quercus|TREE"}));
        EXPECT_EQ(env.speciesRows(), (std::vector<std::string>{"chinensis|BUSH", "davidii|BUSH", "alba|"}));
        // Deleted records are passed over by the cascade and keep the old code.
        EXPECT_EQ(env.groupOf("plants", env.deletedPlant), "SHRUB");
        EXPECT_EQ(env.groupOf("specdata", env.deletedSpecies), "SHRUB");
        // Only the code changes; the name and the annual switch of the type are carried over.
        EXPECT_EQ(env.types(), (std::vector<std::string>{"BUSH|Shrubs|True", "TREE|Trees|False"}));
        // Asks the index and not just the fields: three keys under the new code and none left
        // under the old one.
        EXPECT_EQ(env.seekCount("BUSH"), 3u);
        EXPECT_EQ(env.seekCount("SHRUB"), 0u);
        for (const char* t : {"plants", "specdata", "plantgrp"}) expectChecked(env.data(), t);
    }
}

// The plants decide whether a question is asked, but not whether the species are recoded. With no
// plants the change goes through silently and still has to reach nivalis.
TEST(TypeWork, CodeChangeWithoutPlantsStillRecodesTheSpecies) {
    Env env;
    env.type("BULB", "Bulbs");
    env.species("nivalis", "BULB");
    // TREE has no record in plantgrp here; a species with another code is left alone all the same.
    env.species("alba", "TREE");
    env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
        EXPECT_EQ(ctl<QLineEdit>(sc, "NOP")->text(), "0");
        type(sc, "group", "GEOPH");
        click(sc, "CHANGE");
    });
    auto* list = env.openList();
    // No row is selected first: the list holds a single type, and the edit acts on the row it
    // opened on.
    click(list, "cmdEdit");
    list->close();
    EXPECT_TRUE(env.dialogs->messages().empty());
    EXPECT_EQ(env.speciesRows(), (std::vector<std::string>{"nivalis|GEOPH", "alba|TREE"}));
    EXPECT_EQ(env.types(), std::vector<std::string>{"GEOPH|Bulbs|False"});
    expectChecked(env.data(), "specdata");
}

// A type that another program stored with a blank code names none of the plants that have no type:
// giving it a code asks nothing and leaves those plants (and the species without a type) as they are.
TEST(TypeWork, ABlankCodeIsNoPlantsType) {
    Env env;
    // Stored directly by the fixture, since the Add screen refuses a blank code.
    env.type("", "Unsorted");
    env.plant("Abies", "");
    env.plant("Betula", "");
    env.plant("Quercus", "TREE");
    env.species("alba", "");
    env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
        // Two plants have a blank group, yet the count is 0: a blank code must not be matched with
        // blank fields. A count of 2 would bring up the question and, after Yes, turn both plants
        // into MISC.
        EXPECT_EQ(ctl<QLineEdit>(sc, "NOP")->text(), "0");
        type(sc, "group", "MISC");
        click(sc, "CHANGE");
    });
    auto* list = env.openList();
    click(list, "cmdEdit");
    list->close();
    // No answer is queued either, as no question may come up.
    EXPECT_TRUE(env.dialogs->messages().empty());
    EXPECT_EQ(env.plants(), (std::vector<std::string>{"Abies|", "Betula|", "Quercus|TREE"}));
    EXPECT_EQ(env.speciesRows(), std::vector<std::string>{"alba|"});
    EXPECT_EQ(env.types(), std::vector<std::string>{"MISC|Unsorted|False"});
}

TEST(TypeWork, NameOrAnnualChangeTouchesNoPlantOrSpecies) {
    Cascade env;
    env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
        type(sc, "groupname", "Woody shrubs");
        // SHRUB was stored with the switch on, so clearing it is a real change.
        ctl<QCheckBox>(sc, "chkLasts1year")->setChecked(false);
        click(sc, "CHANGE");
    });
    auto* list = env.openList();
    // Both lists are read before the edit and compared as a whole afterwards, so a change in any
    // live row shows.
    const auto plants = env.plants(), species = env.speciesRows();
    click(list, "cmdEdit");
    list->close();
    EXPECT_TRUE(env.dialogs->messages().empty());
    EXPECT_EQ(env.plants(), plants);
    EXPECT_EQ(env.speciesRows(), species);
    // SHRUB is the first record and a save keeps it in its place, so the edited type is at the
    // front.
    EXPECT_EQ(env.types().front(), "SHRUB|Woody shrubs|False");
}

// Deleting a type that plants use asks first and then blanks the group of those plants. A type
// without plants goes without a question, and an edited name makes Delete refuse before any
// question.
TEST(TypeWork, DeleteWithAndWithoutPlants) {
    // The 3 counts live plants only; the deleted Daphne still carries SHRUB but is not included.
    const std::string question =
        "There are 3 plants using this Plant type\n\n"
        "If you delete this record, these plants will lose their Plant Type definition\n\n"
        "Consider giving the Plant Type a new name\n\nAre you sure you wish to delete this record ?";
    struct Case {
        const char* what;
        int row;                 // 1 SHRUB (three plants), 2 TREE ... by name
        const char* editedName;  // typed before Delete, null: none
        // The annual switch is no part of the test for an edited profile: with it cleared Delete
        // still asks its question and goes ahead.
        bool untickAnnual;
        std::vector<rt::Answer> answers;
        std::string message;
        // Also tells whether the work screen closes: it stays open exactly when the type was not
        // deleted.
        bool deleted;
    };
    const Case cases[] = {
        {"plants, No", 1, nullptr, false, {rt::Answer::No}, question, false},
        {"plants, Yes", 1, nullptr, false, {rt::Answer::Yes}, question, true},
        {"annual switch changed, Yes", 1, nullptr, true, {rt::Answer::Yes}, question, true},
        {"name edited", 1, "Shrubbery", false, {},
         "Do NOT change a profile before attempting to delete a record\n\n"
         "You cannot be sure what you are going to delete\n\n"
         "If you wish to delete this record, Press Escape button and try again",
         false},
        {"no plants: no question", 3, nullptr, false, {}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cascade env;
        env.type("VEG", "Vegetables");  // row 3 by name; no plant carries it
        for (rt::Answer a : c.answers) env.dialogs->answer(a);
        bool stayedOpen = false;
        env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
            if (c.editedName) type(sc, "groupname", c.editedName);
            if (c.untickAnnual) ctl<QCheckBox>(sc, "chkLasts1year")->setChecked(false);
            click(sc, "DELETE");
            stayedOpen = sc->isVisible();
            if (stayedOpen) sc->close();
        });
        auto* list = env.openList();
        const Files before(env.data());
        selectRow(list, "BMindx", c.row);
        click(list, "cmdEdit");
        list->close();
        const auto texts = env.texts();
        // An empty message means that no dialog at all may appear, not a dialog with an empty
        // text.
        if (c.message.empty())
            EXPECT_TRUE(texts.empty());
        else
            EXPECT_EQ(texts, std::vector<std::string>{c.message});
        EXPECT_EQ(stayedOpen, !c.deleted);
        if (!c.deleted) {
            EXPECT_TRUE(before.unchanged());
            continue;
        }
        const auto types = env.types();
        // Three types before, SHRUB, TREE and VEG, so exactly one has gone.
        EXPECT_EQ(types.size(), 2u);
        if (c.row == 1) {
            // The plants themselves stay; only their group is blanked. Quercus belongs to another
            // type and is not touched.
            EXPECT_EQ(env.plants(), (std::vector<std::string>{"Abelia|", "Buddleja|", "Cornus|", "Quercus|TREE"}));
            EXPECT_EQ(env.groupOf("plants", env.deletedPlant), "SHRUB");
        }
        // The species keep the code.
        EXPECT_EQ(env.speciesRows(), (std::vector<std::string>{"chinensis|SHRUB", "davidii|SHRUB", "alba|"}));
        // The two tables a deletion writes to, the plants that lose their group and the types.
        for (const char* t : {"plants", "plantgrp"}) expectChecked(env.data(), t);
    }
}

// A type that another program stored with blanks before its code and name: boxes left as loaded are
// not changes, so Save Changes asks nothing and keeps the stored texts, and Delete is not refused.
TEST(TypeWork, EntriesLeftAsLoadedAreNotChanges) {
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "Delete" : "Save Changes");
        Env env;
        // The blank in front is part of the stored text. If the boxes were trimmed and then
        // compared with it, "HERB" against " HERB" would look like an edit.
        env.type(" HERB", " Herbs");
        env.plant("Mentha", " HERB");
        env.plant("Salvia", " HERB");
        // Needed for Delete only. In the Save run no question may come up, which the empty list of
        // texts confirms.
        env.dialogs->answer(rt::Answer::Yes);
        // Starts as true so that the check fails if the work screen is never shown.
        bool stayedOpen = true;
        env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
            // A real change for Save, which must store True, and one that Delete must not take for
            // an edited profile.
            ctl<QCheckBox>(sc, "chkLasts1year")->setChecked(true);
            click(sc, deleting ? "DELETE" : "CHANGE");
            stayedOpen = sc->isVisible();
            if (stayedOpen) sc->close();
        });
        auto* list = env.openList();
        click(list, "cmdEdit");
        list->close();
        EXPECT_FALSE(stayedOpen);
        if (deleting) {
            EXPECT_EQ(env.texts(), std::vector<std::string>{"There are 2 plants using this Plant type\n\n"
                                                            "If you delete this record, these plants will lose their Plant Type definition\n\n"
                                                            "Consider giving the Plant Type a new name\n\n"
                                                            "Are you sure you wish to delete this record ?"});
            EXPECT_TRUE(env.types().empty());
            EXPECT_EQ(env.plants(), (std::vector<std::string>{"Mentha|", "Salvia|"}));
        } else {
            EXPECT_TRUE(env.texts().empty());
            // The stored blanks survive the save, so the plants with " HERB" still match their
            // type.
            EXPECT_EQ(env.types(), std::vector<std::string>{" HERB| Herbs|True"});
            EXPECT_EQ(env.plants(), (std::vector<std::string>{"Mentha| HERB", "Salvia| HERB"}));
        }
        for (const char* t : {"plants", "plantgrp"}) expectChecked(env.data(), t);
    }
}

// Characters outside code page 1252 have to be caught before the first write, since a code change
// would otherwise already have reached plants or species. The box keeps what was typed so that the
// user can correct it.
TEST(TypeWork, TextTheTablesCannotStoreIsRefusedBeforeAnythingIsWritten) {
    const std::string one = "The character \u0141 cannot be stored in this database (code page 1252)";
    struct Case {
        const char* what;
        bool adding;
        const char* box;
        QString typed;
        const char* button;
        std::string message;
    };
    // The first case has two characters that do not fit, so the message turns to the plural and
    // lists both. The emoji takes two UTF-16 units in a QString but has to be reported as one
    // character. Before Delete the check for an edited profile comes first, so its message appears
    // and not the one about the character.
    const Case cases[] = {
        {"a name on Add", true, "groupname", QString::fromUtf8("\u0141ąki"), "ADD",
         "The characters \u0141, \u0105 cannot be stored in this database (code page 1252)"},
        {"a code on Add", true, "group", QString::fromUtf8("\u0141"), "ADD", one},
        {"an emoji in a code on Save", false, "group", QString::fromUtf8("B\U0001F339"), "CHANGE",
         "The character \U0001F339 cannot be stored in this database (code page 1252)"},
        {"a name on Save", false, "groupname", QString::fromUtf8("Shrubs \u0141"), "CHANGE", one},
        {"a name before Delete", false, "groupname", QString::fromUtf8("\u0141"), "DELETE",
         "Do NOT change a profile before attempting to delete a record\n\n"
         "You cannot be sure what you are going to delete\n\n"
         "If you wish to delete this record, Press Escape button and try again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cascade env;
        QString kept;
        bool stayedOpen = false;
        env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
            // The other box is filled so that the check for blanks does not answer first. The
            // comparison goes through std::string because two char pointers would compare
            // addresses, not texts.
            if (c.adding) type(sc, c.box == std::string("group") ? "groupname" : "group", "NEW");
            type(sc, c.box, c.typed);
            click(sc, c.button);
            stayedOpen = sc->isVisible();
            // Read before the screen is closed, while the box still exists.
            kept = ctl<QLineEdit>(sc, c.box)->text();
            if (stayedOpen) sc->close();
        });
        auto* list = env.openList();
        const Files before(env.data());
        click(list, c.adding ? "ADDnew" : "cmdEdit");
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(kept, c.typed);
        EXPECT_EQ(env.texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(before.unchanged());
        // The refusal must leave the session with this error handler set.
        EXPECT_EQ(env.s.handlerName(), "errtrapa");
        EXPECT_TRUE(list->isVisible());
        list->close();
    }
}

}  // namespace

// Another user works on plantgrp while the work screen is open: the write is made only while the type
// stands as it was loaded, under its lock; otherwise the notice, nothing written (no plant recoded or
// cleared) and the list filled again. A type added at the very moment of the write is a duplicate.
TEST(TypeWork, AnotherUserMeanwhile) {
    // Written and Gone both close the work screen; only Refused leaves it open. Gone means that
    // the record no longer has the code and name that were loaded.
    enum Outcome { Written, Gone, Refused };
    struct Case {
        const char* what;
        std::vector<std::string> xbtool;  // what the other user did to plantgrp before the button
        xb::ValueMap locking;             // or the type they add while this write waits for the lock
        bool adding;
        const char* name;  // typed (null: left as loaded)
        const char* code;
        const char* button;
        std::vector<rt::Answer> answers;
        Outcome outcome;
        std::string message;              // the refusal
        std::vector<std::string> types;   // plantgrp afterwards
    };
    const std::vector<std::string> both = {"SHRUB|Shrubs|True", "TREE|Trees|False"};
    const std::vector<std::string> treeOnly = {"TREE|Trees|False"};
    // The annual switch is off in these types, which is why their rows end in False.
    const auto row = [](const char* code, const char* name) {
        return xb::ValueMap{{"GROUP", S(code)}, {"GROUPNAME", S(name)}, {"LASTS1YEAR", L(false)}};
    };
    // Record 1 is SHRUB. Where the code changes or the type is deleted, the question about the
    // plants is answered Yes, and the record is found changed only after that. The annual switch
    // does not count as a change: the save goes through and puts the True of the screen over the
    // other user's False. In the Add case only the name clashes, HB being a new code, so the
    // message is about the name.
    const std::vector<Case> cases = {
        {"deleted, a new code saved", {"delete", "1"}, {}, false, nullptr, "BUSH", "CHANGE", {rt::Answer::Yes}, Gone, "",
         treeOnly},
        {"deleted, Delete", {"delete", "1"}, {}, false, nullptr, nullptr, "DELETE", {rt::Answer::Yes}, Gone, "", treeOnly},
        {"renamed, a new name saved", {"replace", "1", "GROUPNAME=Bushes"}, {}, false, "Woody shrubs", nullptr, "CHANGE",
         {}, Gone, "", {"SHRUB|Bushes|True", "TREE|Trees|False"}},
        {"recoded, Delete", {"replace", "1", "GROUP=SHRB"}, {}, false, nullptr, nullptr, "DELETE", {rt::Answer::Yes},
         Gone, "", {"SHRB|Shrubs|True", "TREE|Trees|False"}},
        {"re-cased: letter case counts in a type", {"replace", "1", "GROUPNAME=SHRUBS"}, {}, false, nullptr, "BUSH",
         "CHANGE", {rt::Answer::Yes}, Gone, "", {"SHRUB|SHRUBS|True", "TREE|Trees|False"}},
        {"only the annual switch changed: the type stands", {"replace", "1", "LASTS1YEAR=F"}, {}, false, "Woody shrubs",
         nullptr, "CHANGE", {}, Written, "", {"SHRUB|Woody shrubs|True", "TREE|Trees|False"}},
        {"the new name added at the moment of Save", {}, row("HEDGE", "Hedges"), false, "Hedges", nullptr, "CHANGE", {},
         Refused, "This Plant Type already exists", {"SHRUB|Shrubs|True", "TREE|Trees|False", "HEDGE|Hedges|False"}},
        {"the new code added at the moment of Save", {}, row("BUSH", "Bushes"), false, nullptr, "BUSH", "CHANGE",
         {rt::Answer::Yes}, Refused, "This Code is already used",
         {"SHRUB|Shrubs|True", "TREE|Trees|False", "BUSH|Bushes|False"}},
        {"the same type added at the moment of Add", {}, row("HERB", "Herbs"), true, "Herbs", "HB", "ADD", {}, Refused,
         "This Plant Type already exists", {"SHRUB|Shrubs|True", "TREE|Trees|False", "HERB|Herbs|False"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cascade env;
        // One expectation serves each case: even the one that writes changes a name only, so no
        // plant may differ afterwards.
        const auto plants = env.plants();
        std::unique_ptr<LockingUser> other;
        if (!c.locking.empty()) other = std::make_unique<LockingUser>(env.data(), "plantgrp", c.locking);
        for (rt::Answer a : c.answers) env.dialogs->answer(a);
        bool stayedOpen = false;
        std::unique_ptr<Files> meanwhile;
        env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
            // Done while the work screen is already shown, so the screen holds the values from
            // before this change.
            if (!c.xbtool.empty()) otherUser(env.data(), "plantgrp", c.xbtool);
            // Taken after the other user's change, so that this change is not blamed on the
            // program.
            meanwhile = std::make_unique<Files>(env.data());
            if (c.name) type(sc, "groupname", c.name);
            if (c.code) type(sc, "group", c.code);
            // Started last, after the typing, so that its lock on plantgrp is met by the write
            // that the button sets off.
            if (other) other->start();
            click(sc, c.button);
            stayedOpen = sc->isVisible();
            if (stayedOpen) sc->close();
        });
        auto* list = env.openList();
        click(list, c.adding ? "ADDnew" : "cmdEdit");
        // The rows have to be read before the list is closed.
        const QStringList listed = rows(list, "BMindx");
        list->close();
        if (other) {
            EXPECT_EQ(other->join(), 0);
        }
        EXPECT_EQ(env.types(), c.types);
        EXPECT_EQ(env.plants(), plants);
        EXPECT_EQ(stayedOpen, c.outcome == Refused);
        expectMeanwhileOutcome(*env.dialogs, "plantgrp", c.outcome == Gone, meanwhile.get(),
                               c.outcome == Refused ? &c.message : nullptr, c.adding);
        if (c.outcome != Refused) {
            // The list shows the types as they are now.
            EXPECT_EQ(listed.size(), static_cast<int>(c.types.size()));
            for (const std::string& t : c.types) {
                // Cuts the name out between the first and the last bar: in "SHRUB|Bushes|True"
                // these are at 5 and 12, which gives 6 characters from position 6.
                const QString name = QString::fromStdString(t.substr(t.find('|') + 1, t.rfind('|') - t.find('|') - 1));
                // The filter finds parts of a text, so the size of 1 shows that the name is listed
                // and that no second row contains it.
                EXPECT_EQ(listed.filter(name).size(), 1) << t;
            }
        }
        for (const char* t : {"plants", "plantgrp"}) expectChecked(env.data(), t);
    }
}
