// Helpers of the program tests: the independent reader of what reached disk, `xbtool check`, and
// small drivers of the screens' controls (boxes typed into, buttons clicked, list rows chosen), the
// menu bar found by its prompt.
#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/captionseed.h"
#include "common/hostcontract.h"
#include "common/menu.h"
#include "common/systables.h"
#include "plantdata/demo.h"
#include "support/files.h"
#include "ui/dialogs.h"
#include "ui/uitest_support.h"
#include "xbase/table.h"

namespace progtest {

namespace fs = std::filesystem;

// Output of /usr/bin/python3 running SCRIPT.
inline std::string python(const std::string& script) {
    static int n = 0;
    const fs::path file = fs::temp_directory_path() / ("progtest-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(n++) + ".py");
    std::ofstream(file) << script;
    std::string out = testsupport::capture(std::string(PYTHON3) + " " + file.string() + " 2>&1");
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

// The texts of FIELD in the live records of TABLE, decoded from ENCODING by the independent reader
// and right-trimmed (memos as they are).
inline std::vector<std::string> textsOf(const fs::path& folder, const std::string& table, const std::string& field,
                                        const std::string& encoding) {
    const std::string out = python(
        "import dbfread, glob, os, sys\n"
        "path = [p for p in glob.glob(os.path.join(r'''" + folder.string() + "''', '*')) "
        "if os.path.basename(p).lower() == '" + table + ".dbf'][0]\n"
        "for r in dbfread.DBF(path, encoding='" + encoding + "', lowernames=True):\n"
        "    sys.stdout.buffer.write(((r['" + field + "'] or '').rstrip(' ') + '\\x1e').encode('utf-8'))\n");
    std::vector<std::string> texts;
    size_t at = 0;
    for (size_t end; (end = out.find('\x1e', at)) != std::string::npos; at = end + 1) texts.push_back(out.substr(at, end - at));
    return texts;
}

inline std::string hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) h += {d[c >> 4], d[c & 15]};
    return h;
}


// The seeded captions of one screen against the screen as shown: every caption the language switch
// visits has its row with the design caption as its English, the flag shows the other language and
// a second click brings the design back. A caption set at run time is only required to have a row;
// a title only to begin with its caption (a list screen appends its version).
inline void expectSeededCaptions(ui::Screen* sc, const rt::ScreenCaptions& seed) {
    SCOPED_TRACE(seed.screen);
    std::map<std::string, const rt::SeedCaption*> rows;
    for (const rt::SeedCaption& c : seed.captions) {
        const bool title = std::string(c.control) == seed.screen;
        rows[(c.dadname ? c.dadname : title ? "" : seed.screen) + std::string("/") + c.control] = &c;
    }
    const std::string titleKey = std::string("/") + seed.screen;
    auto same = [&](const std::map<std::string, std::string>& shown, bool other) {
        for (const auto& [key, text] : shown) {
            if (!rows.count(key)) {
                ADD_FAILURE() << key << " \"" << text << "\" has no caption row";
                continue;
            }
            const rt::SeedCaption& c = *rows.at(key);
            if (!c.other) continue;
            const std::string want = other ? c.other : c.english;
            if (key == titleKey) EXPECT_EQ(text.rfind(want, 0), 0u) << key << ": " << text;
            else EXPECT_EQ(text, want) << key;
        }
    };
    const auto design = uitest::visitedCaptions(sc);
    same(design, false);
    sc->flagClick();
    same(uitest::visitedCaptions(sc), true);
    sc->flagClick();
    EXPECT_EQ(uitest::visitedCaptions(sc), design);
}


// The captions table of the folder SYSDIR as a first run writes it, and a check of each screen
// shown against its seeded captions in LIST; `checked` names the screens checked.
struct SeededCaptionCheck {
    SeededCaptionCheck(const fs::path& sysDir, const std::vector<rt::ScreenCaptions>& list) {
        for (const char* ext : {".dbf", ".cdx", ".fpt"}) fs::remove(sysDir / (std::string("captions") + ext));
        rt::makeDefaultFolder(sysDir);
        for (const rt::ScreenCaptions& sc : list) seeded[sc.screen] = &sc;
    }
    void operator()(ui::Screen* sc) {
        const std::string name = sc->objectName().toStdString();
        ASSERT_TRUE(seeded.count(name)) << name;
        expectSeededCaptions(sc, *seeded.at(name));
        checked.insert(name);
    }
    std::map<std::string, const rt::ScreenCaptions*> seeded;
    std::set<std::string> checked;
};

// A message box or a wait window as a program shows it, one row of the program's table of messages.
// TEXT may hold "*" for a part that varies (a count, a name, a path).
struct Shown {
    std::string text;
    std::string title;  // the message box's; a wait window has none
    rt::Icon icon = rt::Icon::None;
    rt::Buttons buttons = rt::Buttons::Ok;
    int defaultButton = 1;
    int timeoutMs = 0;
    bool wait = false;  // a wait window: its text and time-out
};
inline Shown waitWindow(std::string text, int timeoutMs) { return {std::move(text), "", rt::Icon::None, rt::Buttons::Ok, 1, timeoutMs, true}; }

// TEXT matched by PATTERN, where "*" stands for any run of characters.
inline bool matches(std::string_view pattern, std::string_view text) {
    const size_t star = pattern.find('*');
    if (star == std::string_view::npos) return pattern == text;
    if (text.substr(0, star) != pattern.substr(0, star)) return false;
    const std::string_view rest = pattern.substr(star + 1);
    for (size_t at = star; at <= text.size(); ++at)
        if (matches(rest, text.substr(at))) return true;
    return false;
}

// The messages of the shared screens and services that the programs' screens open or use: the
// refusal of text the code page lacks, the printed report's PDF notice, the error handler, the
// program shell, the help message and user guide screens, the notes editor (HM620 opens it) and its
// paste board.
inline const std::vector<Shown>& sharedMessages() {
    using rt::Buttons;
    using rt::Icon;
    static const std::vector<Shown> table = {
        // the refusal of text the code page lacks; the printed report
        {"The character * cannot be stored in this database (code page *)", "Warning", Icon::Exclamation},
        {"The characters * cannot be stored in this database (code page *)", "Warning", Icon::Exclamation},
        {"The report has been written to the file:\n\n*", "Print", Icon::Information},
        // the error handler
        {"SYSTEM ERROR. See Error File for details*", "Warning", Icon::Exclamation},
        {"Error in hyperlink\n\nEdit the hyperlink*", "Warning", Icon::Exclamation},
        {"File access is denied\n\n*", "Warning", Icon::Exclamation},
        {"File does not exist on this Drive or in this Directory*", "Warning", Icon::Exclamation},
        {"This text cannot be stored in this database*", "Warning", Icon::Exclamation},
        {"Printer is not ready", "Warning", Icon::Exclamation},
        // the program shell and the window layouts
        {"Program:- *\n\nThis program is out of date and incompatible*", "Warning", Icon::Question},
        {"A Tutorial has been primed\n\nIn the NEXT screen to appear, Click on the Tutorial Icon to begin",
         "Reminder,,,", Icon::Question},
        {"*Windows in Rull Tavra are resizable and can be repositioned*", "Information", Icon::Information},
        // the help message screen and the user guide
        {"Record not found in Language", "Warning", Icon::Question},
        {"Message Text has been saved", "Confirmation", Icon::Question, Buttons::Ok, 1, 400},
        {"ERROR- NOT saved. Record not found.", "Warning", Icon::Question},
        {"Enter your translation text and try again", "Information", Icon::Question},
        waitWindow("ERROR- Record not found. Press a key", 0),
        {"Cannot show Web Page\n\nERROR reference: URL record not found in UGLINKS for *", "Warning", Icon::Question},
        {"Your preferences have been saved", "Warning", Icon::Question},
        {"Your preference holds until you close the suite*", "Warning", Icon::Question},
        {"Invalid Folder Name", "Warning", Icon::Question},
        {"The User Guide location holds until you close the suite*", "Warning", Icon::Question},
        {"The folder name is too long to be saved*", "Warning", Icon::Question},
        // the notes editor and its source picker
        {"Not found scanning FORWARD", "Result...", Icon::Question, Buttons::Ok, 1, 400},
        {"Not found going BACK", "Result...", Icon::Question, Buttons::Ok, 1, 400},
        {"Select some text from your document", "Hint", Icon::Question, Buttons::Ok, 1, 1000},
        {"Changes have not been saved\n\nPRINT not permitted until changes have been saved", "Warning",
         Icon::Exclamation},
        {"Discard changes?", "Warning", Icon::Question, Buttons::YesNo, 2},
        {"Your changes have not been saved\n\nDo you wish to continue (changes will not be saved)", "Warning",
         Icon::Question, Buttons::YesNo, 2},
        {"WRAPPING to end of document", "Warning", Icon::Question, Buttons::Ok, 1, 1000},
        {"Web Page not found", "Information", Icon::Exclamation},
        {"Enter some text in the FIND field below", "Hint", Icon::Question, Buttons::Ok, 1, 1000},
        {"No Text selected\n\nHighlight Source reference in the notes above and try again", "Hint", Icon::Exclamation},
        {"No numbers in selected text\n\nHighlight Source reference in the notes above and try again", "Hint",
         Icon::Exclamation},
        {"Ref:- *\n\nNo matching record found in SOURCE\n\nTry again", "Hint", Icon::Exclamation},
        {"Ref:- *\n\nAuthor:- *\n\nTitle:-*", "Source Details", Icon::Exclamation},
        {"ERROR:- Original record not found", "", Icon::None, Buttons::Ok, 1, 1000},
        // the paste board
        {"The text has not been saved\n\nDo you wish to close the board (the text will not be saved)", "Warning",
         Icon::Question, Buttons::YesNo, 2},
    };
    return table;
}

// From now on every message box and wait window shown through DIALOGS is checked, as it is shown,
// against TABLE (the program's table of messages) and the shared table: a row whose text it matches
// must give it its title, icon, buttons, default button and time-out; a message that no row names is
// a failure, so a new message comes with its row.
inline void checkShownAgainst(ui::ScriptedDialogs& dialogs, const std::vector<Shown>& table) {
    dialogs.onShown = [&table](const ui::ScriptedDialogs::Record& r) {
        const bool wait = r.kind == ui::ScriptedDialogs::Kind::Wait;
        auto same = [&](const Shown& row) {
            return r.spec.timeoutMs == row.timeoutMs &&
                   (wait || (r.spec.title == row.title && r.spec.icon == row.icon && r.spec.buttons == row.buttons &&
                             r.spec.defaultButton == row.defaultButton));
        };
        const Shown* named = nullptr;  // the first row of its text (rows may share a text, not a title)
        for (const std::vector<Shown>* t : {&table, &sharedMessages()})
            for (const Shown& row : *t) {
                if (row.wait != wait || !matches(row.text, r.spec.text)) continue;
                if (same(row)) return;
                if (!named) named = &row;
            }
        if (!named) {
            ADD_FAILURE() << (wait ? "wait window \"" : "message \"") << r.spec.text << "\" (" << r.spec.title
                          << ") is in no table of messages";
            return;
        }
        ADD_FAILURE() << (wait ? "wait window \"" : "message \"") << r.spec.text << "\" shown as (title \""
                      << r.spec.title << "\", icon " << static_cast<int>(r.spec.icon) << ", buttons "
                      << static_cast<int>(r.spec.buttons) << ", default " << r.spec.defaultButton << ", time-out "
                      << r.spec.timeoutMs << "), its row says (title \"" << named->title << "\", icon "
                      << static_cast<int>(named->icon) << ", buttons " << static_cast<int>(named->buttons)
                      << ", default " << named->defaultButton << ", time-out " << named->timeoutMs << ")";
    };
}

// `xbtool check` of one table file: its exit status; OUTPUT receives what it printed.
inline int xbtoolCheck(const fs::path& dbf, std::string* output = nullptr) {
    int rc = -1;
    std::string out = testsupport::capture(std::string(XBTOOL) + " check " + dbf.string() + " 2>&1", &rc);
    if (output) *output = out;
    return rc;
}

// Marks record RECNO of FOLDER/TABLE as deleted, through a handle of its own.
inline void deleteRecord(const fs::path& folder, const std::string& table, uint32_t recno) {
    xb::DbfTable::open(folder, table)->setDeleted(recno, true);
}

// The table file TABLE of FOLDER, its name matched ignoring case.
inline fs::path tableFile(const fs::path& folder, const std::string& table) {
    for (const auto& e : fs::directory_iterator(folder))
        if (xb::iequalsAscii(e.path().filename().string(), table + ".dbf")) return e.path();
    ADD_FAILURE() << "no table " << table << " in " << folder;
    return folder / (table + ".dbf");
}

// Another user of the same files: `xbtool` in a process of its own on FOLDER/TABLE, given
// {"delete", RECNO}, {"replace", RECNO, "NAME=VALUE", ...} or {"append", "NAME=VALUE", ...}.
inline void otherUser(const fs::path& folder, const std::string& table, const std::vector<std::string>& args) {
    std::vector<std::string> argv{XBTOOL, args.at(0), tableFile(folder, table).string()};
    argv.insert(argv.end(), args.begin() + 1, args.end());
    const testsupport::RunResult r = testsupport::run(argv);
    EXPECT_EQ(r.status, 0) << "xbtool " << args.at(0) << ": " << r.out << r.err;
}

// Another user who adds a row at the very moment this one writes: a process of its own that, once
// started, takes the lock of FOLDER/TABLE, holds it a moment, appends ROW under it and lets go. It
// is forked when made, before the test opens the tables: a child shares the files its parent has
// open, and their locks with them.
class LockingUser {
public:
    LockingUser(const fs::path& folder, const std::string& table, const xb::ValueMap& row, int holdMs = 300) {
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            char c;
            if (::read(down[0], &c, 1) != 1) ::_exit(2);  // never started
            int rc = 1;
            try {
                auto t = xb::DbfTable::open(folder, table);
                xb::TableLock lock(*t);
                (void)!::write(up[1], "x", 1);
                ::usleep(static_cast<useconds_t>(holdMs) * 1000);
                std::vector<std::pair<int, xb::Value>> v;
                for (const auto& [field, value] : row) v.push_back({t->requireField(field), value});
                t->append(v);
                rc = 0;
            } catch (...) {
            }
            ::_exit(rc);
        }
        ::close(down[0]);
        ::close(up[1]);
        in_ = down[1];
        out_ = up[0];
    }
    ~LockingUser() { join(); }
    // Returns once the other user holds the lock.
    void start() {
        char c;
        ASSERT_EQ(::write(in_, "x", 1), 1);
        ASSERT_EQ(::read(out_, &c, 1), 1) << "the other user did not take the lock";
    }
    // Its exit status: 0 when it appended the row, 2 when it was never started.
    int join() {
        if (pid_ <= 0) return status_;
        ::close(in_);
        int st = 0;
        ::waitpid(pid_, &st, 0);
        ::close(out_);
        pid_ = -1;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    int status_ = -1;
};

// The texts of the wait windows shown, in order.
inline std::vector<std::string> waitTexts(const ui::ScriptedDialogs& d) {
    std::vector<std::string> out;
    for (const auto& r : d.records())
        if (r.kind == ui::ScriptedDialogs::Kind::Wait) out.push_back(r.spec.text);
    return out;
}

// A list screen prepared and shown, as a test drives it (the entry may run it modally).
template <class S>
S* openShown(rt::Session& s) {
    auto* screen = new S(s);
    EXPECT_TRUE(screen->runModeless());
    QApplication::processEvents();
    return screen;
}

// The bytes of every file of a folder, to tell afterwards that nothing was written.
struct Files {
    std::vector<std::pair<fs::path, std::string>> bytes;
    explicit Files(const fs::path& folder) {
        for (const auto& e : fs::directory_iterator(folder)) bytes.emplace_back(e.path(), testsupport::readBytes(e.path()));
    }
    bool unchanged() const {
        for (const auto& [p, b] : bytes)
            if (testsupport::readBytes(p) != b) return false;
        return true;
    }
};

// What a work screen's write came to while another user was at work on TABLE: the notice of a record
// gone meanwhile shown once, with not a byte of the folder changed (MEANWHILE: the files as the user
// left them), or not at all; a refusal's message (REFUSAL, null for none) as the last box, under the
// title of an Add's refusal or of a change's (TITLED: whether the screen titles it).
inline void expectMeanwhileOutcome(const ui::ScriptedDialogs& d, const std::string& table, bool gone,
                                   const Files* meanwhile, const std::string* refusal, bool adding, bool titled = true) {
    const auto waits = waitTexts(d);
    EXPECT_EQ(std::count(waits.begin(), waits.end(), "Original record NOT FOUND in " + table), gone ? 1 : 0);
    if (gone) {
        EXPECT_TRUE(meanwhile && meanwhile->unchanged());
    }
    if (refusal) {
        const auto shown = d.messages();
        EXPECT_EQ(shown.empty() ? "" : shown.back().text, *refusal);
        if (titled) EXPECT_EQ(shown.empty() ? "" : shown.back().title, adding ? "Warning:- Cannot Add" : "Warning");
    }
}

// `xbtool check` of FOLDER/TABLE.dbf passes.
inline void expectChecked(const fs::path& folder, const std::string& table) {
    std::string out;
    EXPECT_EQ(xbtoolCheck(folder / (table + ".dbf"), &out), 0) << table << "\n" << out;
}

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

// The layout of SCREEN is usable at its smallest size, at the size it opened with and at a large
// one: every label with a buddy sits on the row of its box, just left of it; no two visible controls
// overlap; every label and every read-only box shows the whole of its text. At its smallest and at
// the whole display the window lies on the display with every control inside it, and showing or
// hiding one control moves no other. The screen gets its size back.
inline void expectUsableLayout(QWidget* screen) {
    uitest::expectStandsStill(screen);
    uitest::expectFitsTheDisplay(screen);
    const QSize opened = screen->size();
    auto where = [&](QWidget* w) { return QRect(w->mapTo(screen, QPoint(0, 0)), w->size()); };
    for (const QSize size : {screen->minimumSizeHint(), opened, QSize(1400, 1000)}) {
        screen->resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(QString("%1 at %2x%3").arg(screen->objectName()).arg(screen->width()).arg(screen->height()).toStdString());
        std::vector<QWidget*> controls;
        for (QWidget* w : screen->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                 qobject_cast<QLineEdit*>(w) || qobject_cast<QListWidget*>(w);
            if (control && w->isVisibleTo(screen) && !w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
                controls.push_back(w);
        }
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(where(controls[i]).intersects(where(controls[j])))
                    << controls[i]->objectName().toStdString() << " over " << controls[j]->objectName().toStdString();
        for (QWidget* w : controls) {
            if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) {
                const QRect l = where(label), b = where(label->buddy());
                EXPECT_TRUE(l.right() < b.left() && b.left() - l.right() <= 24 && l.top() <= b.center().y() &&
                            b.center().y() <= l.bottom() && l.height() <= 3 * b.height())
                    << label->objectName().toStdString() << " is not beside its box";
            }
            if (auto* label = qobject_cast<QLabel*>(w)) {
                const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
                EXPECT_TRUE(label->height() >= needed && (label->wordWrap() || label->width() >= label->sizeHint().width()))
                    << label->objectName().toStdString() << " cuts its text";
            }
            if (auto* box = qobject_cast<QLineEdit*>(w); box && box->isReadOnly()) {
                const int room = box->contentsRect().width() - box->textMargins().left() - box->textMargins().right() - 8;
                EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), room)
                    << box->objectName().toStdString() << " cuts \"" << box->text().toStdString() << "\"";
            }
        }
    }
    screen->resize(opened);
}

// The layout check on a program's screens as a user reaches them: the list screen, the work screen
// WORK opened for adding (button ADD) and for changing the first row (button EDIT; PREPARE runs on
// it first), and the screen USAGE that its Show opens. Returns the screens checked, in order.
inline std::vector<QString> checkEveryLayout(uitest::Driver& driver, QWidget* list, const QString& work,
                                             const QString& usage, const char* add, const char* edit,
                                             const std::function<void(ui::Screen*)>& prepare) {
    std::vector<QString> checked;
    driver.onShown(usage, [&](ui::Screen* sc, int) {
        expectUsableLayout(sc);
        checked.push_back(sc->name());
        sc->close();
    });
    driver.onShown(work, [&](ui::Screen* sc, int n) {
        if (n == 2) prepare(sc);
        expectUsableLayout(sc);
        checked.push_back(sc->name());
        if (n == 2) click(sc, "NOPshow");
        sc->close();
    });
    expectUsableLayout(list);
    click(list, add);
    click(list, edit);
    return checked;
}

// The current folder for a scope (the menu table is opened from the start-up folder).
struct InFolder {
    fs::path was;
    explicit InFolder(const fs::path& p) : was(fs::current_path()) { fs::current_path(p); }
    ~InFolder() { fs::current_path(was); }
};

// The menu bar whose prompt is TEXT, null when the menu has none.
inline QAction* findBar(QMenuBar& bar, const QString& text) {
    for (QMenu* m : bar.findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->text().remove('&') == text) return a;
    return nullptr;
}

// The world of an end-to-end run: a default folder with the seeded system tables, the demo database
// (of the given options; the system tables in its code page too) as the plant database folder, the current folder set to the default folder,
// a session as the host leaves it (host variables, the programs folder of the build, scripted
// dialogs, pfrms with the main form) and the menu bar built from the menu table.
struct HostWorld {
    uitest::TempDir root;
    fs::path sys, data;
    std::unique_ptr<InFolder> cwd;
    rt::Session s;
    ui::ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<QMenuBar> bar;

    explicit HostWorld(const plantdata::DemoOptions& demo = {}) {
        uitest::app();
        sys = root.path() / "system";
        data = root.path() / "plants";
        // The whole folder in the demo's code page, as a first run writes it.
        rt::SeedOptions seed;
        seed.codePage = demo.codePage;
        rt::makeDefaultFolder(sys, seed);
        plantdata::makeDemoDatabase(data, demo);
        cwd = std::make_unique<InFolder>(sys);
        s.defaultFolder = sys;
        auto scripted = std::make_unique<ui::ScriptedDialogs>();
        dialogs = scripted.get();
        s.setDialogs(std::move(scripted));
        rt::declareHostVariables(s);
        s.vars.setText("fipath", data.string() + "/");
        s.vars.setText("progspath", std::string(LIB_DIR) + "/");
        s.vars.setText("datefmt", "BRITISH");
        s.vars.setLogical("windowshade", true);
        s.pfrms = {rt::FormRow{"MAINFORM", false, nullptr}};
        bar = std::make_unique<QMenuBar>();
        HMPROCS::DoOtherMenu(s, bar.get());
    }
    ~HostWorld() { s.data.closeAll(); }
    QAction* menuBar(const QString& prompt) { return findBar(*bar, prompt); }
};

}  // namespace progtest
