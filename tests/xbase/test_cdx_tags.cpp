// Tag definitions: creating and adding tags, UNIQUE and CANDIDATE tags, FOR clauses, tags this
// engine cannot keep exact (another collation), and xbtool's index commands.
#include <gtest/gtest.h>

#include <functional>

#include "cdx_fixture.h"
#include "xbase/cdx.h"
#include "xbase/cdx_tree.h"

using namespace xb;
using namespace cdxtest;

namespace {

// Field order matters here: the tests address NAME as field 0 and N as field 1. NAME is 10 wide,
// so its index keys are blank-padded to 10 characters, as in "fig       ".
const std::vector<FieldSpec> kFields{{"NAME", 'C', 10, 0}, {"N", 'N', 6, 0}};

// Creates the table and appends seven records, so record r holds names[r - 1] and N = 10 * (r -
// 1): record 1 is pear with 0, record 7 is apple with 60. The repeated names (apple in 2, 4, 7 and
// fig in 3, 6) are what the expected orders below rest on. A null tags pointer gives a table
// without a structural index. The caller gets the table still open.
std::shared_ptr<DbfTable> filled(const fs::path& file, std::vector<TagSpec>* tags) {
    CreateOptions opt;
    opt.tags = tags;
    auto t = DbfTable::create(file, kFields, opt);
    const char* names[] = {"pear", "apple", "fig", "apple", "kiwi", "fig", "apple"};
    for (int i = 0; i < 7; ++i) t->append({{0, Value::str(names[i])}, {1, Value::number(10 * i)}});
    return t;
}

// Reduces a walk to its record numbers, which is enough to show both the key order and the order
// of records sharing a key.
std::vector<uint32_t> recnos(IndexTag& tag) {
    std::vector<uint32_t> out;
    for (const auto& e : walk(tag)) out.push_back(e.recno);
    return out;
}

}  // namespace

TEST(CdxTags, AddingTagsToATableWritesAStructuralIndexAndMarksTheHeader) {
    TempDir dir;
    fs::path file = dir / "fruit.dbf";
    auto t = filled(file, nullptr);
    ASSERT_FALSE(t->hasStructuralIndex());
    t->addTag({"NAME", "UPPER(NAME)", "", false, false, false});
    EXPECT_TRUE(t->hasStructuralIndex());
    t->addTag({"BIG", "N", "N >= 30", true, false, false});
    // apple is in 2, 4, 7, fig in 3, 6, kiwi in 5 and pear in 1; equal keys follow in ascending
    // record order.
    EXPECT_EQ(recnos(*t->tag("NAME")), (std::vector<uint32_t>{2, 4, 7, 3, 6, 5, 1}));
    // N >= 30 admits records 4 to 7, holding 30, 40, 50 and 60, and the descending tag yields them
    // from 60 down.
    EXPECT_EQ(recnos(*t->tag("BIG")), (std::vector<uint32_t>{7, 6, 5, 4}));
    // Replacing a tag of the same name rebuilds it from the new expression.
    t->addTag({"NAME", "NAME", ".NOT.DELETED()", true, false, false});
    // Deleting the kiwi record after the tag was built makes its FOR clause false, so the key has
    // to leave the tag without a rebuild. The rest reads backwards: pear 1, fig 6 and 3, apple 7,
    // 4 and 2.
    t->setDeleted(5, true);
    EXPECT_EQ(recnos(*t->tag("NAME")), (std::vector<uint32_t>{1, 6, 3, 7, 4, 2}));
    EXPECT_TRUE(t->check().empty()) << joined(t->check());
    // The table is let go before other programs read its files, so they judge what was written and
    // not what this process holds.
    t.reset();

    // What reached the disk: the header flag (read by dbfread) and the tags (reference reader).
    RunResult flag = run({PYTHON3, "-c",
                          "import dbfread,sys; t=dbfread.DBF(sys.argv[1]); print(t.header.mdx_flag)", file.string()});
    EXPECT_EQ(flag.out, "1\n") << flag.err;
    RefResult ref = readReference(dir / "fruit.cdx", {"BIG"});
    EXPECT_EQ(ref.status, 0) << ref.raw;
    ASSERT_EQ(ref.tags.size(), 2u);
    EXPECT_EQ(ref.tags["NAME"].options, 0x60 | 0x08);
    EXPECT_TRUE(ref.tags["NAME"].descending);
    // Seven records less the deleted record 5.
    EXPECT_EQ(ref.tags["NAME"].entries.size(), 6u);
    auto again = DbfTable::openFile(file);
    // addTag ran three times, but the second NAME replaced the first, so two tags are left.
    EXPECT_EQ(again->tags().size(), 2u);
    EXPECT_EQ(again->tag("NAME")->info().spec.forExpr, ".NOT.DELETED()");
}

// Follows one unique tag through changes of its key holders, then tries a candidate tag in three
// ways: an append, a replace, and building over existing duplicates. The steps build on each
// other, so a changed value early on alters the orders expected later.
TEST(CdxTags, UniqueTagsHoldTheLowestRecordOfEachKeyAndCandidatesRefuseDuplicates) {
    TempDir dir;
    std::vector<TagSpec> tags{{"ONCE", "NAME", "", false, true, false}};
    auto t = filled(dir / "u.dbf", &tags);
    auto once = t->tag("ONCE");
    EXPECT_EQ(recnos(*once), (std::vector<uint32_t>{2, 3, 5, 1}));  // apple fig kiwi pear
    // The record holding "apple" loses it: the next record with the key takes its place.
    t->put(2, {{0, Value::str("quince")}});
    // Record 4 is the lowest one still holding apple. Record 2 comes back at the end under its new
    // key, as quince sorts after pear.
    EXPECT_EQ(recnos(*once), (std::vector<uint32_t>{4, 3, 5, 1, 2}));
    // A lower record gaining the key holds it.
    t->put(1, {{0, Value::str("apple")}});
    // Record 1 takes apple over from record 4. Its old key pear had no other holder, so that key
    // disappears and four keys remain.
    EXPECT_EQ(recnos(*once), (std::vector<uint32_t>{1, 3, 5, 2}));
    EXPECT_TRUE(t->check().empty()) << joined(t->check());
    t->reindex();
    // A rebuild from the records must give the same holders as the step-by-step upkeep above did.
    EXPECT_EQ(recnos(*once), (std::vector<uint32_t>{1, 3, 5, 2}));

    // The puts above changed NAME only, so N still runs 0, 10, ... 60 without a repeat and the
    // candidate tag can be built.
    TagSpec candidate{"KEY", "N", "", false, false, true};
    EXPECT_NO_THROW(t->addTag(candidate));
    const uint32_t before = t->recordCount();
    try {
        // Record 3 already holds 20.
        t->append({{0, Value::str("dup")}, {1, Value::number(20)}});
        ADD_FAILURE() << "a second key 20 was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::UniquenessViolated);
    }
    try {
        // Record 4 holds 30 and would collide with record 3. A replace is checked like an append,
        // though it adds no record.
        t->put(4, {{1, Value::number(20)}});
        ADD_FAILURE() << "a replace giving a second key 20 was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::UniquenessViolated);
    }
    // Refused before anything reached the file: no record added, the index still matches.
    EXPECT_EQ(t->refreshRecordCount(), before);
    EXPECT_TRUE(t->check().empty()) << joined(t->check());
    // At this point apple is in records 1, 4 and 7 and fig in 3 and 6, so the build itself has to
    // fail.
    TagSpec clash{"NAMES", "NAME", "", false, false, true};
    try {
        t->addTag(clash);
        ADD_FAILURE() << "a candidate tag over duplicate names was built";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::UniquenessViolated);
    }
}

// Another engine keeps a unique tag by the format's customary rule: when the record holding a key
// loses it, no other record with the key is given it. check() takes that as a note, not damage.
TEST(CdxTags, ACheckNotesAUniqueKeyKeptByTheCustomaryRule) {
    TempDir dir;
    std::vector<TagSpec> tags{{"ONCE", "NAME", "", false, true, false}};
    CreateOptions opt;
    opt.tags = &tags;
    fs::path file = dir / "u.dbf";
    auto t = DbfTable::create(file, kFields, opt);
    for (const char* n : {"fig", "fig", "pear"}) t->append({{0, Value::str(n)}});
    auto once = t->tag("ONCE");
    t->put(1, {{0, Value::str("kiwi")}});  // this engine gives "fig" to record 2 ...
    // Works on the tag directly and not through the table, so record 2 still says fig while no key
    // does. The key is spelled out at its full width of 10.
    once->remove("fig       ", 2);          // ... which the customary rule does not do
    EXPECT_EQ(recnos(*once), (std::vector<uint32_t>{1, 3}));
    std::vector<std::string> notes;
    // Notes come back through the pointer, apart from the returned problems, so a table can have a
    // note and still pass.
    EXPECT_TRUE(t->check(&notes).empty()) << joined(t->check());
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "Tag ONCE: key \"fig\" is held by no record; a rebuild would give it to record 2"}));
    RunResult c = xbtool({"check", file.string()});
    // A note alone leaves the exit status at 0; the real damage further down turns it to 1.
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(c.out, "note: " + notes[0] + "\n");

    // A unique key held by a record that lacks it is still damage.
    once->remove("kiwi      ", 1);
    // Record 3 holds pear, so a kiwi key pointing at it contradicts the table, unlike a key that
    // is merely absent.
    once->insert("kiwi      ", 3);
    RunResult bad = xbtool({"check", file.string()});
    EXPECT_EQ(bad.status, 1) << bad.out;
    t->reindex();
    // Drops the note from the first check, so the test for emptiness speaks of the rebuilt tag
    // alone.
    notes.clear();
    EXPECT_TRUE(t->check(&notes).empty());
    EXPECT_TRUE(notes.empty()) << joined(notes);
    // The rebuild works from the records, now kiwi, fig and pear: fig goes to 2, kiwi to 1 and
    // pear to 3.
    EXPECT_EQ(recnos(*once), (std::vector<uint32_t>{2, 1, 3}));
}

// A write that fails half-way (here: the table's count runs past its end, and the unique key
// that record 1 loses is looked for in the records after it) leaves the record and its key as
// they were.
TEST(CdxTags, AFailedReplaceLeavesTheRecordItsKeyInAUniqueTag) {
    TempDir dir;
    std::vector<TagSpec> tags{{"ONCE", "NAME", "", false, true, false}};
    fs::path file = dir / "u.dbf";
    filled(file, &tags).reset();
    std::string bytes = readBytes(file);
    bytes[4] = 40;  // 40 records counted, 7 in the file
    writeBytes(file, bytes);
    auto t = DbfTable::openFile(file);
    auto once = t->tag("ONCE");
    const std::vector<uint32_t> before = recnos(*once);
    try {
        t->put(1, {{0, Value::str("quince")}});
        ADD_FAILURE() << "reported done";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::TableCorrupt) << e.what();
    }
    EXPECT_EQ(t->get(1, 0).text, "pear      ");
    EXPECT_EQ(recnos(*once), before);
    EXPECT_EQ(pr(once->seek("pear")), (Pair{"pear      ", 1}));
}

// Keys another program computed otherwise (upper-casing only a to z): a write that does not find
// the record's key where this engine's expression puts it finds the record's entry by its number,
// so that the record never keeps a second key.
TEST(CdxTags, AKeyAnotherProgramComputedOtherwiseIsFoundByItsRecordNumber) {
    struct Case {
        const char* what;
        std::function<void(DbfTable&)> write;
    };
    const Case cases[] = {
        {"replace", [](DbfTable& t) { t.put(2, {{0, Value::str("schmidt")}}); }},
        {"delete (the FOR clause drops the key)", [](DbfTable& t) { t.setDeleted(2, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<TagSpec> tags{{"UP", "UPPER(NAME)", ".NOT.DELETED()", false, false, false}};
        CreateOptions opt;
        opt.tags = &tags;
        auto t = DbfTable::create(dir / "names.dbf", kFields, opt);
        for (const char* n : {"pear", "m\xC3\xBCller", "fig"}) t->append({{0, Value::str(n)}});
        auto up = t->tag("UP");
        std::string ours = *up->keyFor(RecordImage(*t, 2, t->readRecord(2)));
        ASSERT_EQ(ours.substr(0, 3), "M\xDCL");
        std::string theirs = ours;
        theirs[1] = '\xFC';
        up->remove(ours, 2);
        up->insert(theirs, 2);
        c.write(*t);
        EXPECT_FALSE(up->find(theirs, 2)) << "the other program's key was left behind";
        EXPECT_EQ(pr(walk(*up)), pr(expectedOrder(*t, *up)));
        EXPECT_TRUE(t->check().empty()) << joined(t->check());
    }
}

// One table serves all the cases. It starts without a structural index, so the last check can show
// that no refused definition left one behind.
TEST(CdxTags, BadDefinitionsAreRefusedWithNumberedErrors) {
    TempDir dir;
    auto t = filled(dir / "bad.dbf", nullptr);
    struct Case {
        TagSpec spec;
        int error;
    };
    // The first two names fail by form: one starts with a digit, the other has 11 characters. The
    // rest have a valid name and fail in the expression or the FOR clause: an unknown field, an
    // operator without its right side, a width taken from a field and so differing by record, and
    // a numeric condition.
    const std::vector<Case> cases{
        {{"1ST", "NAME", "", false, false, false}, err::InvalidArgument},
        {{"TOOLONGNAME", "NAME", "", false, false, false}, err::InvalidArgument},
        {{"X", "NOFIELD", "", false, false, false}, err::VariableNotFound},
        {{"X", "NAME +", "", false, false, false}, err::Syntax},
        {{"X", "PADR(NAME, N)", "", false, false, false}, err::InvalidArgument},  // no fixed width
        {{"X", "NAME", "N", false, false, false}, err::TypeMismatch},          // FOR not logical
    };
    for (const auto& c : cases) {
        try {
            t->addTag(c.spec);
            ADD_FAILURE() << c.spec.name << " " << c.spec.expr << " accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.error) << c.spec.name << " " << c.spec.expr << ": " << e.what();
        }
    }
    EXPECT_FALSE(t->hasStructuralIndex());
}

TEST(CdxTags, ATagOfAnotherCollationOpensForReadingAndRefusesWrites) {
    TempDir dir;
    std::vector<TagSpec> tags{{"NAME", "NAME", "", false, false, false}, {"N", "N", "", false, false, false}};
    fs::path file = dir / "coll.dbf";
    // Closes the table at once, as the index file is about to be edited as plain bytes.
    filled(file, &tags).reset();
    // Name a collation in the NAME tag's header, as an engine ordering by it would.
    auto f = std::make_shared<cdx::PageFile>(dir / "coll.cdx", true, false);
    uint32_t header = 0;
    {
        // The tree at offset 0 is the directory of tags: its keys are tag names, and the number
        // stored with a key is the file offset of that tag's header.
        cdx::Tree d(f, 0);
        d.load();
        d.forEach([&](std::string_view k, uint32_t off) {
            // Directory keys are blank-padded, so comparing five characters, the blank included,
            // matches NAME itself and not a longer name starting with it.
            if (k.substr(0, 5) == "NAME ") header = off;
            return true;
        });
    }
    // The page file is released before the bytes are read and rewritten behind its back.
    f.reset();
    std::string bytes = readBytes(dir / "coll.cdx");
    // Only the name in the header changes. The stored keys keep their order, which is why the walk
    // below still gives the usual sequence.
    std::copy_n("GENERAL", 7, bytes.begin() + header + 0x1E8);
    writeBytes(dir / "coll.cdx", bytes);

    auto t = DbfTable::openFile(file);
    auto name = t->tag("NAME");
    ASSERT_TRUE(name);
    EXPECT_FALSE(name->maintainable());
    EXPECT_EQ(name->info().collation, "GENERAL");
    EXPECT_EQ(recnos(*name), (std::vector<uint32_t>{2, 4, 7, 3, 6, 5, 1}));  // read as stored
    EXPECT_TRUE(t->tag("N")->maintainable());
    try {
        // The N tag could be kept up, but one tag that cannot be is enough to refuse the write to
        // the whole table.
        t->append({{0, Value::str("plum")}});
        ADD_FAILURE() << "written";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::KeyNotComputable) << e.what();
    }
    // Still the seven records from filled(): the refusal came before a record was added.
    EXPECT_EQ(t->refreshRecordCount(), 7u);
    EXPECT_THROW(t->reindex(), Error);
}

// Keys 5, 7, 5, 5: the file keeps them ascending (1 3 4 2); a descending tag reads that order
// backwards, as the format's other engines do, and a seek lands on the highest record of its key.
TEST(CdxTags, DescendingTagsWalkTheFileOrderBackwards) {
    TempDir dir;
    std::vector<TagSpec> specs{{"DN", "N", "", true, false, false}};
    CreateOptions opt;
    opt.tags = &specs;
    auto t = DbfTable::create(dir / "desc.dbf", kFields, opt);
    for (int n : {5, 7, 5, 5}) t->append({{1, Value::number(n)}});
    // The same definition as an order held in memory, so both kinds of tag go through identical
    // expectations.
    auto memory = t->addMemoryOrder({"MN", "N", "", true, false, false});
    for (IndexTag* tag : {t->tag("DN").get(), memory.get()}) {
        SCOPED_TRACE(tag->name());
        EXPECT_EQ(recnos(*tag), (std::vector<uint32_t>{2, 4, 3, 1}));
        EXPECT_EQ(pr(walkBack(*tag)), pr(walk(*tag)));
        EXPECT_EQ(pr(tag->seek(keys::number(5))), pr(KeyEntry{keys::number(5), 4}));
        EXPECT_EQ(pr(tag->seek(keys::number(6))), pr(KeyEntry{keys::number(5), 4}));  // the next lower key
        // Within key 5 a step forward goes to the next lower record number, and a step back from
        // the first of them reaches key 7.
        EXPECT_EQ(pr(tag->next(KeyEntry{keys::number(5), 4})), pr(KeyEntry{keys::number(5), 3}));
        EXPECT_EQ(pr(tag->prev(KeyEntry{keys::number(5), 4})), pr(KeyEntry{keys::number(7), 2}));
        // In descending order a seek settles for the next lower key; nothing lies below 4, so the
        // result is empty.
        EXPECT_FALSE(tag->seek(keys::number(4)));
    }
    t.reset();
    RefResult ref = readReference(dir / "desc.cdx", {"DN"});
    ASSERT_EQ(ref.status, 0) << ref.raw;
    std::vector<uint32_t> stored;
    for (const auto& e : ref.tags["DN"].entries) stored.push_back(e.second);
    // The file itself is ascending by key and then by record; the descending direction is applied
    // only while reading.
    EXPECT_EQ(stored, (std::vector<uint32_t>{1, 3, 4, 2}));
}

TEST(CdxTags, XbtoolListsSeeksChecksAndReindexes) {
    TempDir dir;
    copySamples(dir.path);
    std::string example = (dir / "EXAMPLE.DBF").string();
    RunResult info = xbtool({"info", example});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("NOTDELETED key=l_name+f_name for=.NOT.DELETED() type=C len=34 keys=3"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("CLASS_LIST key=grade type=N len=8 descending keys=4"), std::string::npos) << info.out;

    // The sample arrives with an index that disagrees with its records, which gives check
    // something to find and reindex something to repair.
    RunResult bad = xbtool({"check", example});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("Tag ID: record 4"), std::string::npos) << bad.out;

    RunResult found = xbtool({"seek", example, "name", "Jones"});
    EXPECT_EQ(found.status, 0) << found.err;
    // Output is compared up to the first tab, which leaves the verdict and the record number and
    // cuts off the field values.
    EXPECT_EQ(found.out.substr(0, found.out.find('\t')), "found: yes\nrecord: 1  ");
    RunResult near = xbtool({"seek", example, "name", "K"});
    // A key not found gives status 1 but still reports the record where the seek landed. Status 2,
    // as for the unknown tag below, means the command failed.
    EXPECT_EQ(near.status, 1);
    EXPECT_EQ(near.out.substr(0, near.out.find('\t')), "found: no\nrecord: 3  ");  // Smith follows
    RunResult grade = xbtool({"seek", example, "CLASS_LIST", "90"});
    // Descending: the first grade not above 90 is 89.2, of record 2.
    EXPECT_EQ(grade.out.substr(0, grade.out.find('\t')), "found: no\nrecord: 2  ") << grade.out;
    RunResult none = xbtool({"seek", example, "nosuch", "x"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("Error 1683"), std::string::npos) << none.err;

    RunResult re = xbtool({"reindex", example});
    EXPECT_EQ(re.status, 0) << re.err;
    RunResult good = xbtool({"check", example});
    EXPECT_EQ(good.status, 0) << good.out;
    RunResult dump = xbtool({"dump", example, "--tag", "NOTDELETED", "--deleted"});
    std::vector<std::string> first;
    std::istringstream lines(dump.out);
    for (std::string l; std::getline(lines, l);) first.push_back(l.substr(0, l.find('\t')));
    // The tag listed 3 keys before the reindex; now four records come out, with record 4 first.
    EXPECT_EQ(first, (std::vector<std::string>{"4  ", "2  ", "1  ", "3  "}));
}

TEST(CdxTags, XbtoolCreatesTablesWithTagsFromABareName) {
    TempDir dir;
    // The commas inside SUBSTR(NAME,1,3) belong to the expression, while those after it separate
    // the tag's options. The command runs in the temporary directory, so the bare file name
    // resolves there.
    RunResult made = xbtool({"create", "X.DBF", "NAME:C:10", "NOTE:M:10", "N:N:6", "--tag",
                             "KEY=UPPER(SUBSTR(NAME,1,3)),for=N>1,descending", "--tag", "NUM=N,candidate"},
                            dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
    // The memo field calls for the FPT and the tags for the CDX; both take their upper-case
    // extension from the name given.
    for (const char* f : {"X.DBF", "X.FPT", "X.CDX"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
    std::string file = (dir / "X.DBF").string();
    EXPECT_EQ(xbtool({"append", file, "NAME=fig", "N=5", "NOTE=memo"}).status, 0);
    EXPECT_EQ(xbtool({"append", file, "NAME=pear", "N=7"}).status, 0);
    // N=5 belongs to the fig record, so the candidate tag NUM refuses it. That is why both tags
    // list 2 keys below.
    RunResult taken = xbtool({"append", file, "NAME=kiwi", "N=5"});
    EXPECT_EQ(taken.status, 2);
    EXPECT_NE(taken.err.find("Error 1884"), std::string::npos) << taken.err;

    RunResult info = xbtool({"info", file});
    EXPECT_NE(info.out.find("KEY        key=UPPER(SUBSTR(NAME,1,3)) for=N>1 type=C len=3 descending keys=2"),
              std::string::npos) << info.out;
    EXPECT_NE(info.out.find("NUM        key=N type=N len=8 candidate keys=2"), std::string::npos) << info.out;
    RunResult c = xbtool({"check", file});
    EXPECT_EQ(c.status, 0) << c.out;
    RefResult ref = readReference(dir / "X.CDX", {"NUM"});
    EXPECT_EQ(ref.status, 0) << ref.raw;
    EXPECT_TRUE(ref.tags["KEY"].descending);
    EXPECT_EQ(ref.tags["NUM"].entries.size(), 2u);
}

// Each case adds its bad arguments to a command that is otherwise complete, so the refusal can
// only come from them. The last case is a malformed field definition and not an option.
TEST(CdxTags, XbtoolCreateRefusesBadOptionsWithAUsageErrorAndLeavesNothing) {
    struct Case {
        std::vector<std::string> options;
    } cases[] = {
        {{"--version", "zz"}},      {{"--version", "0x99"}},      {{"--version"}},
        {{"--codepage", "cp1252"}}, {{"--codepage", "77"}},       {{"--tag", "NOEXPR"}},
        {{"--tag", "A=NAME,unique,candidate"}}, {{"--tag", "A=NAME,sideways"}}, {{"NAME:C:ten"}},
    };
    for (const Case& c : cases) {
        // A new directory for each case, so that finding it empty proves this very command created
        // no file.
        TempDir dir;
        std::vector<std::string> args{"create", "X.DBF", "NAME:C:10", "NOTE:M:10"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = xbtool(args, dir.path);
        EXPECT_EQ(r.status, 2) << c.options[0];
        // rfind with position 0 returns 0 only if the text starts with the phrase, so this is a
        // prefix test.
        EXPECT_EQ(r.err.rfind("Error 11: usage: xbtool create", 0), 0u) << r.err;
        EXPECT_TRUE(fs::is_empty(dir.path)) << c.options[0];
    }
}
