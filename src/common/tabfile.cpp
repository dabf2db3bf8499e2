#include "common/tabfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace K6COMMON {
namespace {

void tell(rt::Session& s, const std::string& title, const std::string& text) {
    rt::MessageSpec m;
    m.text = text;
    m.title = title;
    m.icon = rt::Icon::Question;
    s.dialogs().message(m);
}

void missingFile(rt::Session& s) { tell(s, "Warning", "Unable to make Tabbed file\ntxt File does not exist"); }

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        done += static_cast<size_t>(k);
    }
    return true;
}

// Replaces TARGET by a file holding BYTES: written to a temporary file beside it, flushed, given
// the target's permissions and renamed over it. False (and the target untouched) on any failure.
bool replaceFile(const fs::path& target, const std::string& bytes) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return false;
    std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, st.st_mode & 07777) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmpl.c_str(), target.c_str()) == 0) return true;
    ::unlink(tmpl.c_str());
    return false;
}

// Rewrites TARGET where it stands with BYTES, which are never longer than the ORIGINAL bytes it
// holds (tabText only shortens a text), so the file needs no room it has not got: written over its
// start, cut to the new length and flushed. Should that fail, the original bytes are written back
// and false is returned. The file stays the same file: its owner, its links and its folder untouched.
bool rewriteInPlace(const fs::path& target, const std::string& bytes, const std::string& original) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    auto put = [fd](const std::string& b) {
        return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, b) && ::ftruncate(fd, static_cast<off_t>(b.size())) == 0 &&
               ::fsync(fd) == 0;
    };
    bool ok = put(bytes);
    if (!ok) put(original);
    ok = (::close(fd) == 0) && ok;
    return ok;
}

// A new file can be made beside FILE (the temporary file and the rename need a writable folder).
bool folderWritable(const fs::path& file) { return ::access(file.parent_path().c_str(), W_OK | X_OK) == 0; }

// The file may be written: by the process's rights and by its attributes (a file without write
// permission bits counts as read-only even for the administrator, as for tables).
bool writable(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && (st.st_mode & 0222) != 0 && ::access(file.c_str(), W_OK) == 0;
}

}  // namespace

std::string tabText(std::string_view text, int& runs) {
    runs = 0;
    size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    size_t e = text.find_last_not_of(' ');
    text = text.substr(b, e - b + 1);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != ' ') {
            out += text[i++];
            continue;
        }
        size_t j = i;
        while (j < text.size() && text[j] == ' ') ++j;
        if (j - i >= 3) {
            out += '\t';
            ++runs;
        } else {
            out.append(j - i, ' ');
        }
        i = j;
    }
    return out;
}

void mktabFile(rt::Session& s, const std::string& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        missingFile(s);
        return;
    }
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int runs = 0;
    const std::string out = tabText(text, runs);

    // The file itself: the real file behind a link, replaced only when it may be written.
    const fs::path target = fs::canonical(file, ec);
    if (ec || !fs::is_regular_file(target, ec)) {
        missingFile(s);
        return;
    }
    // A replacement would be another file: it cannot be made in a folder the user may not write,
    // and the file's other names (hard links) would keep the old text. Such a file is rewritten in
    // place.
    struct stat st {};
    const bool inPlace = ::stat(target.c_str(), &st) == 0 && (st.st_nlink > 1 || !folderWritable(target));
    if (!writable(target) || !(inPlace ? rewriteInPlace(target, out, text) : replaceFile(target, out))) {
        tell(s, "Warning", "Cannot open or create output file");
        return;
    }
    tell(s, "Information",
         "Tab delimited txt file has been created\nFile is called:\n" + file + "\n\nMore info:\n" +
             std::to_string(runs) + " blocks of white space were removed");
}

}  // namespace K6COMMON
