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

#include "support/files.h"

namespace pdtest {

namespace fs = std::filesystem;

using testsupport::readBytes;
using testsupport::writeBytes;
using testsupport::RunResult;
using testsupport::run;

struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("pdtest") {}
};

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
