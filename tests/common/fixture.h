// The fixture of the runtime tests: a fresh default folder of system tables in a temporary folder
// (also the current folder), a Session with the host variables and the scripted dialogs, a
// recorded quit hook, and the independent reader of table files.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QWidget>

#include "common/hostcontract.h"
#include "common/session.h"
#include "common/systables.h"
#include "ui/dialogs.h"

namespace fs = std::filesystem;

// Runs /usr/bin/python3 (with dbfread) on SCRIPT; its standard output.
inline std::string runPython(const std::string& script) {
    static std::atomic<int> n{0};
    fs::path file = fs::temp_directory_path() / ("rt-py-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + ".py");
    {
        std::ofstream out(file);
        out << script;
    }
    std::string cmd = std::string(PYTHON3) + " " + file.string() + " 2>&1";
    std::string output;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t k;
        while ((k = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, k);
        pclose(p);
    }
    fs::remove(file);
    return output;
}

// The records of a table file as the independent reader sees them (deleted records left out).
inline QJsonArray readTable(const fs::path& dbf) {
    std::string out = runPython(
        "import dbfread, json\n"
        "t = dbfread.DBF(r'''" + dbf.string() + "''', char_decode_errors='replace')\n"
        "rows = [{k: (v.decode('latin-1') if isinstance(v, bytes) else v) for k, v in r.items()} for r in t]\n"
        "print(json.dumps(rows, default=str))\n");
    QJsonParseError err;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError) << out;
    return doc.array();
}

inline std::string field(const QJsonArray& rows, int i, const char* name) {
    QJsonValue v = rows.at(i).toObject().value(name);
    if (v.isDouble()) return std::to_string(static_cast<long long>(v.toDouble()));
    if (v.isBool()) return v.toBool() ? "T" : "F";
    return v.toString().toStdString();
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        root = fs::temp_directory_path() / ("rt-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(root);
        sys = root / "system";
        rt::makeDefaultFolder(sys);
        oldCwd = fs::current_path();
        fs::current_path(sys);
        s.defaultFolder = sys;
        auto d = std::make_unique<ui::ScriptedDialogs>();
        dialogs = d.get();
        dialogs->onExhausted = [](const std::string& m) { ADD_FAILURE() << m; };
        s.setDialogs(std::move(d));
        rt::declareHostVariables(s);
        s.quit = [this] { ++quits; };
    }
    void TearDown() override {
        s.data.closeAll();
        fs::current_path(oldCwd);
        std::error_code ec;
        fs::remove_all(root, ec);
        EXPECT_EQ(dialogs->unusedAnswers(), 0u) << "answers were queued that no dialog asked for";
    }

    fs::path root, sys, oldCwd;
    rt::Session s;
    ui::ScriptedDialogs* dialogs = nullptr;
    int quits = 0;
};

// Clicks EXIT on the system shutdown screen whenever it is up, remembering the text it showed.
class ShutdownClicker {
public:
    ShutdownClicker() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != "HM000S00" || !w->isVisible()) continue;
                ++shown;
                if (auto* box = w->findChild<QTextBrowser*>("mesage")) text = box->toPlainText().toStdString();
                if (auto* exit = w->findChild<QPushButton*>("cmdExit")) exit->click();
            }
        });
        timer_.start();
    }
    int shown = 0;
    std::string text;

private:
    QTimer timer_;
};
