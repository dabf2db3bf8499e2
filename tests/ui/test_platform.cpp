// The platform choice under a Wayland session.
#include <gtest/gtest.h>

#include <QDir>
#include <QLibraryInfo>

#include "ui/platform.h"
#include "uitest_support.h"

namespace {

// Checks ui::preferXcbUnderWayland by its return value and by what QT_QPA_PLATFORM holds
// afterwards. SavedEnv copies the named variables when built and, on leaving scope, writes them
// back or unsets those that were absent, so it has to exist before the loop changes them. Every
// case sets or clears all four variables, so nothing carries over from the case before.
struct SavedEnv {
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
    // Looked up at run time because the first case depends on it: without an xcb plugin file under
    // platforms, that case expects false.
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
        EXPECT_EQ(ui::preferXcbUnderWayland(), c.chooses);
        // qgetenv gives an empty array for an unset variable, so nullptr in qpa is compared as "".
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.chooses ? QByteArray("xcb") : QByteArray(c.qpa ? c.qpa : ""));
    }
}

}  // namespace
