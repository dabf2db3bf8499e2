// Helpers of the picture, video and master-database tests: a volume layer with drives, shares and
// serials set by the test (stored paths go to folders of the test), a dialog service that answers
// from a queue and records every box, and a session over a fresh plant database.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "pd_fixture.h"
#include "plantdata/dbcreate.h"
#include "common/systables.h"
#include "xbase/workarea.h"

#include "plantdata/volumes.h"

namespace pdtest {

class FakeVolumes : public plantdata::LinuxVolumes {
public:
    struct Drive {
        int type = plantdata::kHardDisk;
        std::optional<uint32_t> serial;
    };
    std::map<char, Drive> drives;                       // by upper-case letter
    std::map<std::string, uint32_t> shareSerials;       // "\\SRV\SHARE" -> serial

    // Drive LETTER of TYPE with SERIAL (none: unreadable), stored paths on it under FOLDER.
    void drive(char letter, int type, std::optional<uint32_t> serial, const std::filesystem::path& folder = {}) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        drives[letter] = {type, serial};
        if (!folder.empty()) map(std::string(1, letter), folder);
    }
    int driveType(char letter) const override {
        auto it = drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
        return it == drives.end() ? plantdata::kNoDrive : it->second.type;
    }
    std::optional<uint32_t> volumeSerial(std::string_view root) const override {
        std::string r(root);
        while (r.size() > 3 && r.back() == '\\') r.pop_back();
        for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (r.size() >= 2 && r[1] == ':') {
            if (r.size() > 3) return std::nullopt;
            auto it = drives.find(r[0]);
            return it == drives.end() ? std::nullopt : it->second.serial;
        }
        auto it = shareSerials.find(r);
        if (it == shareSerials.end()) return std::nullopt;
        return it->second;
    }
};

// Records every dialog; message boxes with more than an OK button take the next queued answer (a
// test that runs out of answers fails).
class AnsweringDialogs : public rt::DialogService {
public:
    std::vector<rt::MessageSpec> messages;
    std::vector<std::string> waits;
    std::vector<int> waitTimeouts;  // of each wait window, in milliseconds (negative: no wait)
    std::deque<rt::Answer> answers;
    std::function<void()> onQuestion;  // runs while a question is open (another program at work)
    rt::Answer message(const rt::MessageSpec& spec) override {
        messages.push_back(spec);
        if (spec.buttons == rt::Buttons::Ok) return rt::Answer::Ok;
        if (onQuestion) onQuestion();
        if (answers.empty()) {
            ADD_FAILURE() << "unplanned question: " << spec.text;
            return rt::Answer::No;
        }
        rt::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void waitWindow(const std::string& text, int timeoutMs) override {
        waits.push_back(text);
        waitTimeouts.push_back(timeoutMs);
    }
    std::string openFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string pickFolder(const std::string&, const std::string&) override { return {}; }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const auto& m : messages) t.push_back(m.text);
        return t;
    }
};

// A session over a fresh, empty plant database (fipath) and default folder with every system table.
struct MediaSession {
    HostSession h;
    rt::Session& s = h.s;
    AnsweringDialogs* dialogs = nullptr;
    MediaSession() {
        auto d = std::make_unique<AnsweringDialogs>();
        dialogs = d.get();
        s.setDialogs(std::move(d));
        plantdata::createDatabase(h.data);
        rt::makeDefaultFolder(h.system);
    }
    xb::WorkArea& use(const std::string& name) { return s.data.use(h.data, name); }
    xb::WorkArea& useSystem(const std::string& name) { return s.data.use(h.system, name); }
};

}  // namespace pdtest
