// Helpers of the plant-data tests: temporary folders, the independent reader (/usr/bin/python3 with
// dbfread), running xbtool, a recording dialog service, and a session prepared as the host prepares
// it (default folder, fipath, progspath).
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/session.h"
#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"

namespace pdtest {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               ("pdtest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::all, ec);
        for (auto it = fs::recursive_directory_iterator(path, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    fs::path operator/(const std::string& name) const { return path / name; }
};

inline std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs a program; its exit status and output.
inline RunResult run(const std::vector<std::string>& argv) {
    static std::atomic<int> counter{0};
    std::string base = (fs::temp_directory_path() /
                        ("pdtest-run-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                           .string();
    std::string outPath = base + ".out", errPath = base + ".err";
    pid_t pid = ::fork();
    if (pid == 0) {
        int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, 1);
        ::dup2(e, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    RunResult r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = readBytes(outPath);
    r.err = readBytes(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return r;
}

// Runs SCRIPT with the independent reader's python; its standard output (and errors).
inline std::string python(const std::string& script) {
    static std::atomic<int> n{0};
    fs::path file = fs::temp_directory_path() /
                    ("pdtest-py-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + ".py");
    {
        std::ofstream out(file);
        out << script;
    }
    RunResult r = run({PYTHON3, file.string()});
    fs::remove(file);
    return r.out + r.err;
}

// `xbtool check FILE`: status 0 and no output about problems when the file and its tags are sound.
inline RunResult xbtoolCheck(const fs::path& file) { return run({XBTOOL, "check", file.string()}); }

// Records every message box and answers with its default button.
class RecordingDialogs : public rt::DialogService {
public:
    std::vector<rt::MessageSpec> messages;
    rt::Answer message(const rt::MessageSpec& spec) override {
        messages.push_back(spec);
        return rt::Answer::Ok;
    }
    void waitWindow(const std::string&, int) override {}
    std::string openFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string pickFolder(const std::string&, const std::string&) override { return {}; }
};

// A session as the host leaves it before it opens a plant database: the default folder of the
// system tables, fipath (with its trailing separator) and progspath set, a recording dialog service.
struct HostSession {
    TempDir root;
    rt::Session s;
    RecordingDialogs* dialogs = nullptr;
    fs::path data, system;

    HostSession() {
        data = root / "plants";
        system = root / "system";
        fs::create_directories(data);
        fs::create_directories(system);
        s.defaultFolder = system;
        auto d = std::make_unique<RecordingDialogs>();
        dialogs = d.get();
        s.setDialogs(std::move(d));
        s.vars.declare("fipath", xb::Value::str(data.string() + "/"));
        s.vars.declare("progspath", xb::Value::str((root / "progs").string() + "/"));
        s.data.settings.deletedHidden = true;
        s.data.settings.near = true;
    }
};

}  // namespace pdtest
