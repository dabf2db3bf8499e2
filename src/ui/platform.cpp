#include "ui/platform.h"

#include <QDir>
#include <QLibraryInfo>
#include <QtGlobal>

namespace ui {

bool preferXcbUnderWayland() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return false;
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qgetenv("XDG_SESSION_TYPE").toLower() == "wayland";
    if (!wayland || !qEnvironmentVariableIsSet("DISPLAY")) return false;
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    if (platforms.entryList({QStringLiteral("*qxcb*")}, QDir::Files).isEmpty()) return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

}  // namespace ui
