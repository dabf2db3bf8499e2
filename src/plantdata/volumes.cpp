// The volume layer of volumes.h.
//  - A share in the map is a root of its own: the serial of "\\nas\photos\" is read, that of
//    "\\nas\" or "\\nas\photos\sub\" is not (as a volume root is asked for and nothing below it).
//  - A drive whose map names a serial uses it even where the file system has one (the user knows
//    which serial the data registered).
#include "plantdata/volumes.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>

#include "xbase/workarea.h"

namespace plantdata {

namespace fs = std::filesystem;

namespace {

// Works byte by byte and keeps the length, which entryFor relies on when it cuts the original path
// at a length measured on a key. The cast matters because toupper is undefined for negative char
// values.
std::string upperAsciiText(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string trimmed(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

// Lets the map and the stored paths use either slash: "//nas/photos" is then recognised as a
// share.
std::string backslashed(std::string_view s) {
    std::string r(s);
    std::replace(r.begin(), r.end(), '/', '\\');
    return r;
}

// "\\nas\photos\" -> "\\NAS\PHOTOS"; "d:" or "D" -> "D".
std::string mapKey(std::string_view name) {
    std::string k = upperAsciiText(trimmed(backslashed(name)));
    if (k.rfind("\\\\", 0) == 0) {
        while (k.size() > 2 && k.back() == '\\') k.pop_back();
        return k;
    }
    // "D:\VIDEO" also gives "D", while a longer word without the colon gives an empty key, which
    // loadMap skips.
    if (!k.empty() && std::isalpha(static_cast<unsigned char>(k[0])) && (k.size() == 1 || k[1] == ':'))
        return k.substr(0, 1);
    return {};
}

// The mount table's octal escapes ("\040" for a blank).
std::string unescapeMount(std::string_view s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        // An escape takes four characters: the backslash and three octal digits. The index moves
        // on by three here and by one in the loop.
        if (s[i] == '\\' && i + 3 < s.size() + 0 && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            r += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 3)), nullptr, 8));
            i += 3;
        } else {
            r += s[i];
        }
    }
    return r;
}

// Resolves links in the part of the path that exists; on an error the path comes back unchanged,
// so callers still have something to compare.
fs::path canonicalOr(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p : c;
}

// Compares whole components, so "/mnt/photos2" is not within "/mnt/photos". The empty component
// left by a trailing slash in the root is skipped.
bool pathWithin(const fs::path& p, const fs::path& root) {
    auto pi = p.begin();
    for (auto ri = root.begin(); ri != root.end(); ++ri) {
        if (ri->empty()) continue;
        if (pi == p.end() || *pi != *ri) return false;
        ++pi;
    }
    return true;
}

// File systems that are network shares.
bool isShareType(const std::string& fstype) {
    static const std::vector<std::string> shares = {"cifs", "smb3", "smbfs", "nfs", "nfs4"};
    return std::find(shares.begin(), shares.end(), fstype) != shares.end();
}

// The name Windows gives a share: "//nas/photos" (cifs) and "nas:/export/photos" (nfs) are
// "\\nas\photos" and "\\nas\export\photos"; empty when the source names no server.
std::string shareName(const std::string& fstype, const std::string& source) {
    std::string server, path;
    if (source.rfind("//", 0) == 0) {
        const size_t slash = source.find('/', 2);
        if (slash == std::string::npos) return {};
        server = source.substr(2, slash - 2);
        path = source.substr(slash + 1);
    } else if (fstype.rfind("nfs", 0) == 0) {
        const size_t colon = source.find(':');
        if (colon == std::string::npos || colon == 0) return {};
        server = source.substr(0, colon);
        path = source.substr(colon + 1);
    } else {
        return {};
    }
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (server.empty() || path.empty()) return {};
    return "\\\\" + server + "\\" + backslashed(path);
}

// The mounts of a mount table, in its order.
struct MountLine {
    fs::path point;
    std::string fstype, source, devno;
};
std::vector<MountLine> readMounts(const fs::path& mountinfo) {
    std::vector<MountLine> mounts;
    std::ifstream in(mountinfo);
    std::string line;
    while (std::getline(in, line)) {
        // id parent maj:min root mountpoint options [optional fields] - fstype source superoptions
        std::istringstream ls(line);
        std::string id, parent, devno, root, point;
        if (!(ls >> id >> parent >> devno >> root >> point)) continue;
        std::string tok, fstype, source;
        while (ls >> tok && tok != "-") {
        }
        ls >> fstype >> source;
        mounts.push_back({unescapeMount(point), fstype, unescapeMount(source), devno});
    }
    return mounts;
}

}  // namespace

std::vector<fs::path> LinuxVolumes::defaultMountPlaces() {
    std::vector<fs::path> places = {"/media", "/mnt"};
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
        places.push_back(fs::path("/run/media") / pw->pw_name);
    return places;
}

std::optional<uint32_t> serialFromUuid(std::string_view uuid) {
    if (uuid.size() < 8) return std::nullopt;
    uint32_t v = 0;
    for (size_t i = 0; i < 8; ++i) {
        const unsigned char c = static_cast<unsigned char>(uuid[i]);
        if (!std::isxdigit(c)) return std::nullopt;
        v = v * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return v;
}

std::string serialText(uint32_t serial) {
    // Eight digits and the closing zero byte; small serials are padded, so 0x1A2B gives
    // "00001A2B".
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", serial);
    return buf;
}

std::optional<uint32_t> serialFromVolumeId(std::string_view id) {
    auto hex = [](std::string_view h) -> std::optional<uint32_t> {
        // At most eight digits, so the 32-bit value cannot overflow.
        if (h.empty() || h.size() > 8) return std::nullopt;
        uint32_t v = 0;
        for (char c : h) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            v = v * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
        }
        return v;
    };
    // The short form joins its two halves: "1A2B-3C4D" gives 0x1A2B3C4D.
    if (id.size() == 9 && id[4] == '-') {
        auto hi = hex(id.substr(0, 4)), lo = hex(id.substr(5, 4));
        if (hi && lo) return (*hi << 16) | *lo;
        return std::nullopt;
    }
    // Of sixteen digits the last eight are the serial: "0123456789ABCDEF" gives 0x89ABCDEF. The
    // first eight are parsed only to make sure they are hexadecimal. An id of another length gives
    // nothing.
    if (id.size() == 16 && hex(id.substr(0, 8))) return hex(id.substr(8, 8));
    return std::nullopt;
}

std::optional<fs::path> findIgnoringCase(const fs::path& given) {
    std::error_code ec;
    if (given.empty()) return std::nullopt;
    // A path that exists as spelled is returned as given, possibly relative; otherwise it is
    // rebuilt from the root, part by part.
    if (fs::exists(given, ec)) return given;
    const fs::path p = given.is_absolute() ? given : fs::current_path(ec) / given;
    fs::path cur = p.root_path();
    for (const fs::path& part : p.relative_path()) {
        const std::string name = part.string();
        if (name.empty()) continue;
        // The exact spelling is preferred at each level, and a folder is listed only when that
        // spelling is absent.
        if (fs::exists(cur / name, ec)) {
            cur /= name;
            continue;
        }
        // A folder listing does not contain these two names, so a search for them could not
        // succeed.
        if (name == "." || name == "..") return std::nullopt;
        const std::string want = xb::upperText(name);
        std::optional<fs::path> hit;
        // Where several names differ only in case, the first one listed is taken, and the listing
        // order is not defined. A folder that cannot be read ends the loop without a hit.
        for (auto it = fs::directory_iterator(cur, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (xb::upperText(it->path().filename().string()) == want) {
                hit = it->path();
                break;
            }
        if (!hit) return std::nullopt;
        cur = *hit;
    }
    return cur;
}

Volumes::~Volumes() = default;

std::optional<fs::path> Volumes::find(std::string_view stored) const {
    // An empty path means the stored name has no place on this machine, such as a drive that is
    // not mapped.
    fs::path local = localPath(stored);
    if (local.empty()) return std::nullopt;
    return findIgnoringCase(local);
}

// Each line sets one field of an entry, so the mount, serial and type lines of a drive may come in
// any order, and a later line for the same field wins. A file that cannot be opened adds nothing.
void LinuxVolumes::loadMap(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trimmed(line);
        if (t.empty() || t[0] == '#') continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string left = trimmed(t.substr(0, eq)), value = trimmed(t.substr(eq + 1));
        std::string attr;
        // The last word is split off only when it is SERIAL or TYPE; any other stays in the name,
        // so a share called "\\nas\my photos" keeps its blank.
        size_t sp = left.find_last_of(" \t");
        if (sp != std::string::npos) {
            attr = upperAsciiText(trimmed(left.substr(sp + 1)));
            if (attr == "SERIAL" || attr == "TYPE")
                left = trimmed(left.substr(0, sp));
            else
                attr.clear();
        }
        const std::string key = mapKey(left);
        if (key.empty()) continue;
        try {
            if (attr == "SERIAL") {
                std::optional<uint32_t> v;
                // The digits are checked first because stoul would also accept a sign, a "0x"
                // prefix or trailing text. A serial written with a dash is passed over.
                if (value.size() <= 8 && !value.empty() &&
                    std::all_of(value.begin(), value.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
                    v = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
                if (v) map_[key].serial = v;
            } else if (attr == "TYPE") {
                map_[key].type = std::stoi(value);
            } else if (!value.empty()) {
                map_[key].mount = value;
            }
        } catch (const std::exception&) {
            // a line that cannot be read is skipped
        }
    }
}

void LinuxVolumes::map(std::string_view name, fs::path mount, std::optional<uint32_t> serial, int type) {
    // Replaces all three fields of an existing entry, unlike a line of the map file, which changes
    // only its own.
    Entry& e = map_[mapKey(name)];
    e.mount = std::move(mount);
    e.serial = serial;
    e.type = type;
}

const LinuxVolumes::Entry* LinuxVolumes::entryFor(std::string_view stored, std::string* rest) const {
    const std::string path = backslashed(stored);
    if (path.rfind("\\\\", 0) == 0) {
        const std::string up = upperAsciiText(path);
        const Entry* best = nullptr;
        size_t bestLen = 0;
        for (const auto& [key, e] : map_) {
            // The longest matching share wins: with "\\NAS\PHOTOS" and "\\NAS\PHOTOS\OLD" both
            // mapped, "\\nas\photos\old\a.jpg" takes the second and leaves "\a.jpg" as the rest.
            if (key.rfind("\\\\", 0) != 0 || key.size() <= bestLen) continue;
            if (up.compare(0, key.size(), key) != 0) continue;
            if (up.size() > key.size() && up[key.size()] != '\\') continue;  // whole parts only
            best = &e;
            bestLen = key.size();
        }
        // Cut from the path as stored, not from its upper-case copy, so file names keep their
        // case.
        if (best && rest) *rest = path.substr(std::min(bestLen, path.size()));
        return best;
    }
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        auto it = map_.find(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))));
        if (it == map_.end()) return nullptr;
        if (rest) *rest = path.substr(2);
        return &it->second;
    }
    return nullptr;
}

fs::path LinuxVolumes::localPath(std::string_view stored) const {
    const std::string path = backslashed(stored);
    std::string rest;
    const bool windowsRooted = path.rfind("\\\\", 0) == 0 ||
                               (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
    if (windowsRooted) {
        const Entry* e = entryFor(stored, &rest);
        // A drive or share without a mount gives an empty path, which find reports as not found.
        if (!e || e->mount.empty()) return {};
        // Leading slashes must go as well: joining a path that begins with "/" would discard the
        // mount. With D mounted at /mnt/d, "D:\Vid\a.mp4" gives "/mnt/d/Vid/a.mp4".
        std::replace(rest.begin(), rest.end(), '\\', '/');
        while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
        return rest.empty() ? e->mount : e->mount / rest;
    }
    std::string p(stored);
    // Returned before the slashes are changed, because a backslash is a legal character in a Linux
    // file name.
    if (!p.empty() && p[0] == '/') return p;
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.rfind("./", 0) == 0) p.erase(0, 2);
    return p;
}

std::optional<LinuxVolumes::Mount> LinuxVolumes::mountOf(const fs::path& p) const {
    const fs::path target = canonicalOr(p);
    std::optional<Mount> best;
    size_t bestLen = 0;
    for (const MountLine& l : readMounts(src_.mountinfo)) {
        Mount m{l.point, l.fstype, l.source, l.devno};
        const size_t len = m.point.string().size();
        if (pathWithin(target, m.point) && (!best || len >= bestLen)) {
            best = m;
            bestLen = len;
        }
    }
    return best;
}

int LinuxVolumes::typeOfMount(const Mount& m) const {
    static const std::vector<std::string> optical = {"iso9660", "udf"};
    static const std::vector<std::string> ram = {"tmpfs", "ramfs"};
    static const std::vector<std::string> net = {"cifs", "smb3", "smbfs", "nfs", "nfs4", "sshfs", "fuse.sshfs",
                                                 "9p", "afs"};
    auto in = [&](const std::vector<std::string>& v) { return std::find(v.begin(), v.end(), m.fstype) != v.end(); };
    if (in(optical)) return kCdRom;
    if (in(ram)) return kRamDisk;
    if (in(net)) return kNetworkDrive;
    // A partition carries the flag of its disk, one folder up in sysfs.
    std::error_code ec;
    const fs::path dev = src_.sysBlock / m.devno;
    // The device's own folder is tried first, which serves a whole disk; for a partition the link
    // is resolved and the parent folder read. Without a readable flag the drive counts as a hard
    // disk.
    for (const fs::path& flag : {dev / "removable", canonicalOr(dev).parent_path() / "removable"}) {
        std::ifstream f(flag);
        char c = 0;
        if (f >> c) return c == '1' ? kFlashDisk : kHardDisk;
    }
    return kHardDisk;
}

std::optional<uint32_t> LinuxVolumes::serialOfMount(const Mount& m) const {
    static const std::vector<std::string> withSerial = {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk"};
    const bool windowsSerial = std::find(withSerial.begin(), withSerial.end(), m.fstype) != withSerial.end();
    if (isShareType(m.fstype) || m.source.empty() || m.source[0] != '/') return std::nullopt;
    const fs::path device = canonicalOr(m.source);
    std::error_code ec;
    for (auto it = fs::directory_iterator(src_.byUuid, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code ec2;
        fs::path target = fs::read_symlink(it->path(), ec2);
        if (ec2) continue;
        if (target.is_relative()) target = it->path().parent_path() / target;
        if (canonicalOr(target) != device) continue;
        const std::string id = it->path().filename().string();
        return windowsSerial ? serialFromVolumeId(id) : serialFromUuid(id);
    }
    return std::nullopt;
}

int LinuxVolumes::driveType(char letter) const {
    auto it = map_.find(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))));
    if (it == map_.end() || it->second.mount.empty()) return kNoDrive;
    std::error_code ec;
    // Checked before the mapped type, so a drive whose mount folder is missing is no drive even
    // when the map names its type.
    if (!fs::is_directory(it->second.mount, ec)) return kNoDrive;
    // A type from the map overrides detection; 0 or less leaves it to the mount table.
    if (it->second.type > 0) return it->second.type;
    std::optional<Mount> m = mountOf(it->second.mount);
    return m ? typeOfMount(*m) : kHardDisk;
}

std::optional<uint32_t> LinuxVolumes::volumeSerial(std::string_view root) const {
    std::string rest;
    const Entry* e = entryFor(root, &rest);
    if (!e || e->mount.empty()) return std::nullopt;
    // Only the root of a drive or of a mapped share is a volume root.
    if (rest.find_first_not_of('\\') != std::string::npos) return std::nullopt;
    std::error_code ec;
    // Even a serial named in the map is given only while the mount folder exists.
    if (!fs::is_directory(e->mount, ec)) return std::nullopt;
    if (e->serial) return e->serial;
    std::optional<Mount> m = mountOf(e->mount);
    return m ? serialOfMount(*m) : std::nullopt;
}

std::vector<std::string> LinuxVolumes::discover() {
    std::vector<std::string> lines;
    std::set<fs::path> mapped;
    for (const auto& [key, e] : map_)
        if (!e.mount.empty()) mapped.insert(canonicalOr(e.mount));
    char next = 'D';
    auto freeLetter = [&]() -> char {
        for (; next <= 'Z'; ++next)
            if (!map_.count(std::string(1, next))) return next++;
        return 0;
    };
    for (const MountLine& m : readMounts(src_.mountinfo)) {
        if (m.fstype == "autofs") continue;  // a mount point waiting for its volume, not a volume
        const bool share = isShareType(m.fstype);
        bool below = false;
        for (const fs::path& place : src_.mountPlaces)
            below = below || (m.point != place && pathWithin(m.point, place));
        if (!share && !below) continue;
        const fs::path point = canonicalOr(m.point);
        if (mapped.count(point)) continue;
        const char letter = freeLetter();
        if (!letter) break;
        const std::string drive(1, letter);
        map_[drive].mount = m.point;
        lines.push_back(drive + ": = " + m.point.string());
        mapped.insert(point);
        if (!share) continue;
        const std::string name = shareName(m.fstype, m.source);
        if (name.empty() || map_.count(mapKey(name))) continue;  // the map's own line wins
        map_[mapKey(name)].mount = m.point;
        lines.push_back(name + " = " + m.point.string());
    }
    return lines;
}

LinuxVolumes loadVolumes(const fs::path& defaultFolder, LinuxVolumes::Sources sources) {
    const fs::path file = defaultFolder / "volumes.ini";
    LinuxVolumes v(sources);
    v.loadMap(file);
    if (v.discover().empty()) return v;
    // New volumes: their letters are decided again under the file's lock from the map as it is then,
    // so two programs starting together give one volume one letter.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return v;  // a map that cannot be written: the letters hold for this run
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    LinuxVolumes w(sources);
    w.loadMap(file);
    const std::vector<std::string> lines = w.discover();
    if (!lines.empty()) {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        std::string text;
        char last = '\n';
        if (end > 0 && ::pread(fd, &last, 1, end - 1) == 1 && last != '\n') text += '\n';
        text += "# Volumes found mounted, each kept under the letter it was given:\n";
        for (const std::string& l : lines) text += l + "\n";
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (done < text.size() && end >= 0 && ::ftruncate(fd, end) != 0) {
            // the map keeps its earlier lines; a torn line that could not be taken back is skipped on reading
        }
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return w;
}

}  // namespace plantdata
