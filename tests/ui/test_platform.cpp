// The platform choice under a Wayland session.
#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <fstream>
#include <QLibraryInfo>

#include "ui/platform.h"
#include "uitest_support.h"

namespace {

// Runs the two platform questions against tables of made-up environments, setting the variables
// afresh for each case and comparing the answer. The environment belongs to the whole process, so
// each test creates a SavedEnv before its first change, and its destructor puts the old values
// back when the test ends.
struct SavedEnv {
    // An empty optional marks a variable that was not set; qgetenv alone returns an empty value
    // for that and for a variable set to nothing.
    std::map<std::string, std::optional<QByteArray>> saved;
    explicit SavedEnv(std::initializer_list<const char*> names) {
        for (const char* n : names)
            saved[n] = qEnvironmentVariableIsSet(n) ? std::optional(qgetenv(n)) : std::nullopt;
    }
    ~SavedEnv() {
        for (const auto& [n, v] : saved) {
            if (v)
                qputenv(n.c_str(), *v);
            else
                qunsetenv(n.c_str());
        }
    }
};

TEST(Platform, XcbIsAskedForOnlyUnderWaylandWithAnXServerAndThePlugin) {
    uitest::app();
    SavedEnv keep{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY"};
    // Depends on the machine: the first case expects a choice only where Qt's plugin folder holds
    // an xcb plugin.
    const bool plugin = !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms")
                             .entryList({"*qxcb*"}, QDir::Files)
                             .isEmpty();
    struct Case {
        const char* name;
        const char* qpa;  // nullptr: not set
        const char* wayland;
        const char* display;
        bool chooses;
    } cases[] = {
        {"Wayland with XWayland", nullptr, "wayland-0", ":0", plugin},
        {"Wayland without an X server", nullptr, "wayland-0", nullptr, false},
        {"X11 session", nullptr, nullptr, ":0", false},
        {"platform chosen by the user", "wayland", "wayland-0", ":0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = [](const char* n, const char* v) { v ? qputenv(n, v) : qunsetenv(n); };
        set("QT_QPA_PLATFORM", c.qpa);
        set("WAYLAND_DISPLAY", c.wayland);
        set("XDG_SESSION_TYPE", c.wayland ? "wayland" : "x11");
        set("DISPLAY", c.display);
        // The call itself may set QT_QPA_PLATFORM, which is why every case sets all four variables
        // again.
        EXPECT_EQ(ui::preferXcbUnderWayland(), c.chooses);
        // When nothing is chosen the variable must be as the case left it; an unset one reads as
        // empty.
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.chooses ? QByteArray("xcb") : QByteArray(c.qpa ? c.qpa : ""));
    }
}

// Whether local pages have a browser: a BROWSER setting, or the desktop's opener with a handler for
// web pages; a fresh machine without either gets the suite's own document view.
TEST(Platform, LocalPagesHaveABrowserOnlyWhereTheDesktopHasOne) {
    uitest::app();
    SavedEnv keep{"PATH", "BROWSER"};
    uitest::TempDir bin;
    // The scripts name their shell by full path and use only its built-in commands, so they run
    // although PATH holds nothing but this folder.
    auto tool = [&](const char* name, const char* body) {
        const auto p = bin.path() / name;
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    };
    struct Case {
        const char* what;
        const char* browser;  // BROWSER; nullptr: not set
        const char* opener;   // the body of xdg-open; nullptr: none on PATH
        const char* mime;     // the body of xdg-mime; nullptr: none on PATH
        // With an opener present, an xdg-mime that prints nothing means no browser, but a missing
        // xdg-mime counts as having one.
        bool browses;
    } cases[] = {
        {"nothing at all", nullptr, nullptr, nullptr, false},
        {"a BROWSER setting", "lynx", nullptr, nullptr, true},
        {"an opener with a handler for web pages", nullptr, "exit 0", "echo firefox.desktop", true},
        {"an opener without one", nullptr, "exit 0", "exit 0", false},
        {"an opener that cannot be asked", nullptr, "exit 0", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Scripts of the previous case must go, or a case without an opener would still find one.
        for (const char* n : {"xdg-open", "xdg-mime"}) std::filesystem::remove(bin.path() / n);
        if (c.opener) tool("xdg-open", c.opener);
        if (c.mime) tool("xdg-mime", c.mime);
        qputenv("PATH", QByteArray::fromStdString(bin.path().string()));
        if (c.browser)
            qputenv("BROWSER", c.browser);
        else
            qunsetenv("BROWSER");
        EXPECT_EQ(ui::desktopBrowsesLocalPages(), c.browses);
    }
}

}  // namespace
