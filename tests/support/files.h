// Helpers shared by the tests of every module: temporary folders, file bytes, running a program.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it (read-only
// files and folders included) when the test is done.
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& prefix = "plantsuite-test") {
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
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
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    fs::path operator/(const std::string& name) const { return path / name; }
};

inline std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const fs::path& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Runs a shell command line; its output (standard error joined in when the line says 2>&1) and, in
// STATUS when given, what pclose returned.
inline std::string capture(const std::string& command, int* status = nullptr) {
    std::string out;
    int rc = -1;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t k;
        while ((k = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, k);
        rc = ::pclose(p);
    }
    if (status) *status = rc;
    return out;
}

struct RunResult {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out, err;
};

// Runs a program (ARGV[0] is its path) in the folder CWD (empty: this process's folder); stdout
// and stderr are collected through temporary files.
inline RunResult run(const std::vector<std::string>& argv, const fs::path& cwd = {}) {
    static std::atomic<int> counter{0};
    std::string base = (fs::temp_directory_path() /
                        ("plantsuite-run-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                           .string();
    std::string outPath = base + ".out", errPath = base + ".err";
    pid_t pid = ::fork();
    if (pid == 0) {
        int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, 1);
        ::dup2(e, 2);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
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

}  // namespace testsupport
