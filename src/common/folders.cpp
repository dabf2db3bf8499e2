// The program register, special folders and the database version.
#include "common/folders.h"

#include <QStandardPaths>
#include <QString>

#include "common/guard.h"
#include "common/tables.h"
#include "common/text.h"
#include "xbase/table.h"

namespace HMPROCS {

using rt::Session;

namespace {

// Looks up one numeric field of the program's row for getFMT and getOKF. The result 0 also stands
// for a missing row, so callers cannot tell that from a stored 0.
double registerField(Session& s, const std::string& progcode, const char* field) {
    rt::UseTable t(s, "proglog");
    // The seek below needs this order, as its key is the program name.
    t->setOrder("PROGNAME");
    const std::string code = xb::rtrim(progcode);
    // The key is 8 characters wide, so a longer code has no row. Shorter codes are padded with
    // blanks to that width: "HM100" is sought with three blanks after it.
    if (rt::charCount(code) > 8) return 0;
    if (!t->seek(xb::Value::str(rt::padr(code, 8)))) return 0;
    return t->num(field);
}

// The desktop's location standing for a Windows special-folder identifier.
std::string standardFolder(int id) {
    auto first = [](QStandardPaths::StandardLocation loc) {
        return QStandardPaths::writableLocation(loc).toStdString();
    };
    switch (id) {
        case 26:  // the user's roaming application data
            return first(QStandardPaths::GenericConfigLocation);
        case 28:  // the user's local application data
            return first(QStandardPaths::GenericDataLocation);
        case 35: {  // application data of all users: the first shared data folder
            // Qt lists the user's own writable folder first, so the shared one is the second
            // entry. With a single entry there is no shared folder and the result is empty.
            QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
            return all.size() > 1 ? all.at(1).toStdString() : std::string();
        }
        case 16:
            return first(QStandardPaths::DesktopLocation);
        case 5:
            return first(QStandardPaths::DocumentsLocation);
        default:
            return {};
    }
}

// Compares beginnings without regard to ASCII case, so a longer field name that starts with the
// wanted text also counts.
bool hasFieldBeginning(xb::WorkArea& w, const std::string& name) {
    for (const auto& f : w.table().fields())
        if (rt::beginsWith(xb::upperAscii(f.name), xb::upperAscii(name))) return true;
    return false;
}

}  // namespace

double getFMT(Session& s, const std::string& progcode) { return registerField(s, progcode, "FVERSION"); }

double getOKF(Session& s, const std::string& progcode) { return registerField(s, progcode, "OKVERSION"); }

std::string getFOLDER(Session& s, const xb::Value& folder) {
    // -1 marks "no name matched" for the test after the loop.
    int id = -1;
    if (folder.kind == xb::Kind::Number) {
        // The fraction is cut off, so 26.9 counts as 26. A number that standardFolder does not
        // know gives an empty text without a message.
        id = static_cast<int>(folder.num);
    } else if (folder.kind == xb::Kind::Text && !folder.text.empty()) {
        static const std::pair<const char*, int> names[] = {
            {"APPDATA", 26}, {"COMMONAPPDATA", 35}, {"DESKTOP", 16}, {"LOCALAPPDATA", 28}, {"PERSONAL", 5}};
        // Upper-casing makes "Desktop" match DESKTOP and give 16. None of the names begins with
        // another one, so their order in the table does not affect the result.
        const std::string up = rt::upper(folder.text);
        for (const auto& [n, i] : names) {
            if (rt::beginsWith(up, n)) {
                id = i;
                break;
            }
        }
        if (id < 0) {
            rt::MessageSpec m;
            m.text = "Not programmed for this parametr type";
            m.title = "Warning";
            m.icon = rt::Icon::Question;
            s.dialogs().message(m);
            return {};
        }
    } else {
        // When the installed handler lets the program go on and the call returns, the caller gets
        // an empty path.
        rt::raiseError(s, xb::err::InvalidArgument, "Invalid function argument value, type, or count.",
                       "getFOLDER");
        return {};
    }
    return rt::trim(standardFolder(id));
}

// Just the four exact spellings are translated: ".\backup" without its last separator comes back
// as it is.
std::string getGoodPath(const std::string& path) {
    const std::string here = std::filesystem::current_path().string();
    if (path == ".\\" || path == "./") return here + "/";
    if (path == ".\\backup\\" || path == "./backup/") return here + "/backup/";
    return path;
}

void whatVerCLOSE(Session& s) {
    for (const char* a : {"pdbflog", "pparametr", "pplants"})
        if (s.data.find(a)) s.data.close(a);
}

void whatVer(Session& s, const std::filesystem::path& folder) {
    // dbversion is preset to 2 and written again after the checks, so it stays 2 when opening or
    // reading a table throws.
    s.vars.setNumber("dbversion", 2);
    double version = 2;
    try {
        xb::WorkArea& dbflog = s.data.use(folder, "dbflog", "pdbflog");
        xb::WorkArea& parametr = s.data.use(folder, "parametr", "pparametr");
        xb::WorkArea& plants = s.data.use(folder, "plants", "pplants");
        parametr.setOrder("");
        parametr.goTop();
        // Databases without this field leave sysissue as it was; with the field but no row it
        // becomes empty.
        if (parametr.table().fieldIndex("SYSISSUE") >= 0)
            s.vars.setText("sysissue", parametr.eof() ? std::string() : parametr.str("SYSISSUE"));
        dbflog.setOrder("");
        dbflog.goTop();
        // Reads the first row in record order, and gives an empty text when dbflog has no row or
        // no TAGNAME field, so neither version 5 nor 6 can match.
        auto tagname = [&]() -> std::string {
            if (dbflog.eof() || dbflog.table().fieldIndex("TAGNAME") < 0) return {};
            return xb::alltrim(dbflog.str("TAGNAME"));
        };
        // Each step needs the one before it. Without SUBSPECIES the version is 0, and without
        // V3DBFNAME it stays 2. UGSKIP raises 3 to 4, and 5 or 6 also need the variable stpath,
        // the table SEBITS and the right tag. For example, tag "6" without USERFONT stays 4.
        if (!hasFieldBeginning(plants, "SUBSPECIES")) {
            version = 0;
        } else if (hasFieldBeginning(dbflog, "V3DBFNAME")) {
            version = 3;
            if (hasFieldBeginning(dbflog, "UGSKIP")) {
                version = 4;
                if (s.vars.exists("stpath") && rt::tableExists(folder, "SEBITS")) {
                    if (tagname() == "5") version = 5;
                    if (tagname() == "6" && hasFieldBeginning(parametr, "USERFONT")) version = 6;
                }
            }
        }
    } catch (...) {
        // A missing table is an error for the installed handler; what was opened is closed first.
        whatVerCLOSE(s);
        throw;
    }
    s.vars.setNumber("dbversion", version);
    whatVerCLOSE(s);
}

}  // namespace HMPROCS
