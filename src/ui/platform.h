// The windowing platform. Screens keep the positions the users gave them only where the windowing
// system lets a program place its windows (X11, and XWayland under a Wayland session); under
// Wayland proper every window is placed by the compositor. preferXcbUnderWayland is called by the
// host before it creates its QApplication.
#pragma once

namespace ui {

// Under a Wayland session with an X server beside it (DISPLAY set) and the xcb platform plugin
// installed, asks Qt for the xcb platform; an explicit QT_QPA_PLATFORM is left alone. Returns
// true when it chose xcb.
bool preferXcbUnderWayland();

// What the embedded web view needs to start on any machine, set once before the QApplication is
// created (the host's main and the tests call it): GPU compositing off (a virtual display or the
// offscreen platform has no GPU, and the suite's pages need none), Chromium's sandbox off when
// running as root (it refuses to start there), and the shared GL contexts Qt asks for. Flags the
// environment already gives in QTWEBENGINE_CHROMIUM_FLAGS are kept.
void prepareWebEngine();

// Whether the desktop has a browser for local web pages: a BROWSER setting, or the desktop's
// opener (xdg-open) with a handler for HTML pages. A fresh machine may have neither; the suite then
// shows its own pages in its document view.
bool desktopBrowsesLocalPages();

}  // namespace ui
