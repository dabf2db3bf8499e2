// Picture folders and drive identification; see pictures.h.
#include "plantdata/pictures.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include <QObject>
#include <QVariant>

#include "common/tables.h"
#include "common/text.h"
#include "plantdata/openfiles.h"
#include "xbase/error.h"

namespace plantdata {

namespace fs = std::filesystem;

// Keeps the picture-folder rows of "paths", works out which drive letter now carries a recorded
// volume, and writes or renames picture files. The folder routines open the table for one call,
// and the single-folder ones find their row through seekPath. Lists are collected in a vector
// first and reach the session through storeArray. Serials come from Volumes by way of DiskSerial
// into the "drvs" array, which getTNpath searches, so fillDRVS has to run before getTNpath can
// resolve a folder stored without its drive.
double initnoOr(const rt::Session& s) { return s.vars.numberOr("initno", 99999999999.0); }

// The array is declared with the new dimensions and then overwritten whole, so rows of an earlier,
// longer list do not survive.
void storeArray(rt::Session& s, std::string_view name, const rt::VarArray& a) {
    rt::VarArray& dst = s.vars.declareArray(name, a.rows, a.cols);
    dst = a;
}

namespace {

// Local time as a datetime value: tm_year counts from 1900 and tm_mon from 0, hence the
// corrections. The second argument is milliseconds since midnight, so 01:02:03 gives
// ((1*60+2)*60+3)*1000 = 3723000.
xb::Value now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return xb::Value::datetime(xb::julianDay(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                               ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000);
}

// The paths row of CODE made current; false when absent.
bool seekPath(xb::WorkArea& paths, double code) {
    // The seek searches the order in force, so the order has to be set first; it stays set for the
    // caller.
    paths.setOrder("pathcd");
    return paths.seek(xb::Value::number(code));
}

}  // namespace

}  // namespace plantdata

namespace K6COMMON {

using plantdata::Volumes;
using xb::Value;
namespace fs = std::filesystem;

void K6FillPTHS(rt::Session& s) {
    rt::UseTable paths(s, "paths", "paths", plantdata::folderOf(s, "fipath"));
    struct Row {
        std::string display;
        Value code, last;
    };
    std::vector<Row> rows;
    for (paths->goTop(); !paths->eof(); paths->skip()) {
        if (!paths->logical("pathp")) continue;
        std::string p = rt::trim(paths->str("picpath"));
        if (rt::beginsWith(p, "\\\\")) p = " " + p;  // a network folder: two backslashes
        rows.push_back({p, paths->get("pathcd"), paths->get("lastdttime")});
    }
    rt::sortByCodePage(rows, paths->table().codePage(), [](const Row& r) -> const std::string& { return r.display; });
    rt::VarArray a(std::max<int>(1, static_cast<int>(rows.size())), 3);
    if (rows.empty()) {
        a.at(1, 1) = Value::str("None");
        a.at(1, 2) = Value::number(plantdata::initnoOr(s));
        a.at(1, 3) = Value::str("");
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        a.at(r, 1) = Value::str(rows[i].display);
        a.at(r, 2) = rows[i].code;
        a.at(r, 3) = rows[i].last;
    }
    plantdata::storeArray(s, "pths", a);
}

void setlastDtTime(rt::Session& s, double code) {
    rt::UseTable paths(s, "paths", "paths", plantdata::folderOf(s, "fipath"));
    if (plantdata::seekPath(*paths, code)) paths->replace("lastdttime", plantdata::now());
}

std::pair<double, double> getPathPhotog(rt::Session& s, QObject* form, double code) {
    std::pair<double, double> r{0, 0};
    rt::UseTable paths(s, "paths", "paths", plantdata::folderOf(s, "fipath"));
    if (paths->recordCount() > 0 && plantdata::seekPath(*paths, code))
        r = {paths->num("picowner"), paths->num("locationno")};
    // The form is written even when the code was not found; the zeros then replace the values of a
    // folder shown earlier.
    if (form) {
        form->setProperty("papicowner", r.first);
        form->setProperty("palocationno", r.second);
    }
    return r;
}

void setPathPhotog(rt::Session& s, double code, double photographer, double location) {
    rt::UseTable paths(s, "paths", "paths", plantdata::folderOf(s, "fipath"));
    // An empty table or an unknown code changes nothing; no row is added.
    if (paths->recordCount() == 0 || !plantdata::seekPath(*paths, code)) return;
    paths->replace({{"picowner", Value::number(photographer)},
                    {"locationno", Value::number(location)},
                    {"lastdttime", plantdata::now()}});
}

std::string getnwSerialNO(const Volumes& v, std::string_view path) {
    // The platform answers a signed 32-bit number; a negative one is the serial plus 2^32.
    int64_t serial = 0;
    if (auto got = v.volumeSerial(path)) serial = static_cast<int32_t>(*got);
    // Example: serial bits FFFFFFFF arrive as -1 and become 4294967295. With no answer the serial
    // stays 0.
    if (serial < 0) serial += 4294967296LL;
    return plantdata::serialText(static_cast<uint32_t>(serial));
}

std::string DiskSerial(const Volumes& v, std::string_view letter) {
    // Only the first character counts, so a longer text such as "c:" works as well.
    const char l = letter.empty() ? v.currentDrive() : letter[0];
    // The platform writes the serial's four bytes, least significant first, into a blank buffer.
    unsigned char buffer[10];
    // The blanks decide the result when no serial can be read: each is hex 20, so four of them
    // print as "20202020".
    std::memset(buffer, ' ', sizeof buffer);
    if (auto got = v.volumeSerial(std::string(1, l) + ":\\"))
        for (int i = 0; i < 4; ++i) buffer[i] = static_cast<unsigned char>((*got >> (8 * i)) & 0xFF);
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    // Reading backwards undoes the byte order of the buffer: 1A2B3C4D is stored as 4D 3C 2B 1A and
    // comes out as "1A2B3C4D".
    for (int i = 3; i >= 0; --i) {
        out += hex[buffer[i] >> 4];
        out += hex[buffer[i] & 15];
    }
    return out;
}

std::string GetSerial(const Volumes& v, std::string_view path) {
    // Without two leading backslashes the path is judged by its first character, and an empty path
    // means the current drive.
    if (!rt::beginsWith(path, "\\\\")) return DiskSerial(v, path.substr(0, std::min<size_t>(1, path.size())));
    // The prefixes ending at the third backslash, the fourth, ...: server, server and share, ...
    size_t count = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '\\') continue;
        // For "\\nas\pics\a.jpg" the first two backslashes are passed over; then "\\nas" and
        // "\\nas\pics" are tried in turn, without their closing backslash. The first one with a
        // serial wins.
        if (++count < 3) continue;
        std::string serial = getnwSerialNO(v, path.substr(0, i));
        if (serial != plantdata::kNoNetworkSerial) return serial;
    }
    return plantdata::kNoNetworkSerial;
}

std::string getDiskType(int type) {
    switch (type) {
        case 2: return "Flash Disk";
        case 3: return "Hard Disk";
        case 4: return "Removable Drive or Network Drive";
        case 5: return "CD ROM";
        case 6: return "RAM Disk";
        default: return "No Type";
    }
}

void fillDRVS(rt::Session& s, const Volumes& v) {
    rt::UseTable disks(s, "mydisks");
    disks->setOrder("vserialno");
    struct Drive {
        std::string letter;
        int type;
        std::string serial, name;
    };
    std::vector<Drive> found;
    for (char l = 'B'; l <= 'Z'; ++l) {
        const int type = v.driveType(l);
        if (type == plantdata::kNoDrive) continue;
        const std::string letter(1, static_cast<char>(std::tolower(static_cast<unsigned char>(l))));
        const std::string serial = DiskSerial(v, letter);
        if (serial == plantdata::kNoDriveSerial) continue;
        std::string name = "(Un-named)";
        {
            // With exact off, a seek compares only as far as its key reaches. The inner block
            // keeps the exact setting to this one search.
            xb::ExactOn exact(s.data.settings);
            if (disks->seek(Value::str(serial))) name = rt::trim(disks->str("mydiskname"));
        }
        found.push_back({letter, type, serial, name});
    }
    // No placeholder row here, unlike K6FillPTHS: readers must cope with zero rows, as the loop in
    // getTNpath does.
    rt::VarArray a(static_cast<int>(found.size()), 4);
    for (size_t i = 0; i < found.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        a.at(r, 1) = Value::str(found[i].letter);
        a.at(r, 2) = Value::number(found[i].type);
        a.at(r, 3) = Value::str(found[i].serial);
        a.at(r, 4) = Value::str(found[i].name);
    }
    plantdata::storeArray(s, "drvs", a);
}

std::string getTNpath(rt::Session& s) {
    xb::WorkArea& wp = s.data.area("WPfoldrs");
    wp.setOrder("projno");
    if (!wp.seek(Value::number(0))) return {};
    const std::string serial = rt::trim(wp.str("vserialno"));
    // This test comes before the network case, so a network folder also needs a recorded serial to
    // be returned.
    if (serial.empty()) return {};
    const std::string letter = wp.str("drvletter");
    // A lone backslash as the letter marks a network folder; its full path is returned without
    // consulting drvs.
    if (letter == "\\") return rt::trim(wp.str("folderpath"));
    const std::string nodrv = rt::trim(wp.str("nodrvpath"));
    if (nodrv.empty()) return {};
    if (!s.vars.exists("drvs")) return {};
    const rt::VarArray& drvs = s.vars.array("drvs");
    // The serial, not the stored letter, identifies the volume, so the folder is still found after
    // its letter changes. If drvs lists the serial under "e" and nodrv is "\thumbs\", the result
    // is "e:\thumbs\". The first matching row wins.
    for (int r = 1; r <= drvs.rows && drvs.cols >= 3; ++r)
        if (drvs.at(r, 3).asText() == serial) return drvs.at(r, 1).asText() + ":" + nodrv;
    return {};
}

fs::path MYUDF(std::string_view name, std::string_view contents) {
    const std::string n(name);
    const bool bad = n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos ||
                     n.find('\\') != std::string::npos || n.find(':') != std::string::npos ||
                     n.find('\0') != std::string::npos;
    if (bad) throw xb::Error(xb::err::InvalidPath, "Invalid path or file name: " + n);
    const fs::path folder = "JPGTEMP";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw xb::Error(xb::err::AccessDenied, "Cannot make the folder JPGTEMP: " + ec.message());

    const fs::path stem = fs::path(n).stem(), ext = fs::path(n).extension();
    fs::path target = folder / n;
    // With different bytes already in "fern.jpg", the next candidates are "fern~2.jpg" and
    // "fern~3.jpg". Each gets the same test, so a numbered copy with equal bytes is reused too.
    for (int k = 2;; ++k) {
        // The link itself is examined, not its target: even a dangling link counts as taken, and
        // since it is no regular file the next name is tried.
        fs::file_status st = fs::symlink_status(target, ec);
        if (!fs::exists(st)) break;
        if (fs::is_regular_file(st)) {
            std::ifstream in(target, std::ios::binary);
            std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (have == contents) return target;  // the same picture is there already
        }
        target = folder / (stem.string() + "~" + std::to_string(k) + ext.string());
    }
    // The temporary file lies in the same folder, so the rename stays within one file system.
    const fs::path temp = folder / ("." + target.filename().string() + ".part");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.close();
        // Tested after the close, because buffered bytes may fail only when they are flushed.
        if (!out) {
            fs::remove(temp, ec);
            throw xb::Error(xb::err::IoFailure, "Cannot write " + target.string());
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw xb::Error(xb::err::AccessDenied, "Cannot write " + target.string());
    }
    return target;
}

std::string renameFile(rt::Session& s, const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) {
        s.dialogs().message({"File cannot be located - not Renamed and fixed", "Warning", rt::Icon::Question});
        return {};
    }
    const fs::path p(path);
    const std::string file = p.filename().string();
    const size_t dot = file.rfind('.');
    // A name without a dot, or with its only dot in front, has no separate name part; the empty
    // result comes without a message.
    if (dot == std::string::npos || dot == 0) return {};
    const std::string ext = file.substr(dot + 1);
    // Only the part before the last dot is trimmed: "rose .jpg" becomes "rose.jpg", and blanks
    // between words stay.
    const std::string fixed = (p.parent_path() / (rt::trim(file.substr(0, dot)) + "." + ext)).string();
    const std::string reason =
        "Filename: " + path + "\nCannot use this file\n\nReason:\n"
        "There is a space at the end of the NAME part of this filename.\n"
        "Look closely. It is just before the ." + ext + " (above)\n\n";
    // The caller must already know that the name part ends in a blank. Otherwise the repaired name
    // equals the old one, and the file itself is found here as the obstacle.
    if (fs::exists(fs::symlink_status(fixed, ec))) {
        s.dialogs().message({reason + "Cannot be renamed by Plumo Tavra\n"
                                      "A Disc File with this name WITHOUT THE SPACE already exists on your computer\n\n"
                                      "Suggestions\n1.  Use that file instead\n"
                                      "2.  Rename the file using Windows tools and try again",
                             "WARNING", rt::Icon::Question});
        return {};
    }
    rt::MessageSpec ask{reason + "Solution\nAllow Plumo Tavra to RENAME and use this file\n\n"
                                 "Currrent Name= " + path + "\n     New Name= " + fixed +
                            "\n\nRename and use this file?",
                        "Confirmation Required", rt::Icon::Question, rt::Buttons::YesNo, 2};
    if (s.dialogs().message(ask) != rt::Answer::Yes) return {};
    fs::rename(path, fixed, ec);
    if (ec) {
        s.dialogs().message({"The file could not be renamed\n\nFilename: " + path + "\nReason: " + ec.message(),
                             "Warning", rt::Icon::Exclamation});
        return {};
    }
    // Only the file on disk has changed; the caller has to carry the returned path into whatever
    // still holds the old one.
    return fixed;
}

}  // namespace K6COMMON
