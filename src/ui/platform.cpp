/*
 * Steers Qt's platform choice and the web engine's start through environment variables, and asks
 * the desktop's own tools about an HTML handler. The two start-up functions write variables that
 * Qt reads while starting, so calling them later has no effect on what already runs.
 */
#include "ui/platform.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QLibraryInfo>
#include <QCoreApplication>
#include <QtGlobal>
#include <unistd.h>

namespace ui {

bool preferXcbUnderWayland() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return false;
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qgetenv("XDG_SESSION_TYPE").toLower() == "wayland";
    if (!wayland || !qEnvironmentVariableIsSet("DISPLAY")) return false;
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    // Qt aborts at start when QT_QPA_PLATFORM names a plugin it cannot load, so the variable is
    // written only once a matching plugin file is found.
    if (platforms.entryList({QStringLiteral("*qxcb*")}, QDir::Files).isEmpty()) return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

void prepareWebEngine() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    auto add = [&flags](const char* flag) {
        if (flags.contains(flag)) return;
        if (!flags.isEmpty()) flags += ' ';
        flags += flag;
    };
    add("--disable-gpu");
    add("--disable-gpu-compositing");
    if (::geteuid() == 0) {
        add("--no-sandbox");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool desktopBrowsesLocalPages() {
    if (!qEnvironmentVariableIsEmpty("BROWSER")) return true;
    if (QStandardPaths::findExecutable("xdg-open").isEmpty()) return false;
    const QString mime = QStandardPaths::findExecutable("xdg-mime");
    if (mime.isEmpty()) return true;  // an opener that cannot be asked is taken at its word
    QProcess query;
    query.start(mime, {"query", "default", "text/html"});
    // A query that does not start or runs past three seconds counts as yes; the second wait lets
    // the killed process end before its QProcess is destroyed.
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished();
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace ui
