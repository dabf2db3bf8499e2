// Captions in two languages and the language flag (modules K6COMMON and HM004P01).
//
// getcaptions switches every caption of a screen between its designed English and the other
// language of the table `captions`, keyed by screen name (capitals, 8), parent path (40; a longer
// path keeps its last 40 characters) and control name (15). What is visited: the screen's title;
// every control directly on the screen that has a caption; each page of a page frame and the
// controls on it (the buttons of an option group on a page with the path frame.page.group); the
// buttons of an option group on the screen (path: the group). The buttons of command groups,
// controls inside containers and grids, and nested page frames keep their captions. The design
// caption is remembered once per run (cursor wfcaptions, kept until all tables are closed) at the
// first switch to the other language; the way back puts it back. Rows marked canvary are left
// alone in both directions.
//
// Captions of Qt widgets: a screen's window title, a button's or a label's text, a group box's
// title, a page's tab text.
#pragma once
#include <QString>
#include <QWidget>
#include <string>

#include "common/session.h"

namespace ui {

bool hasCaption(const QWidget* w);
QString captionOf(const QWidget* w);
void setCaptionOf(QWidget* w, const QString& text);
// The parent path (dadname) of an object of FORM: empty for the form itself, the form's name for a
// control on it, frame / frame.page / group / frame.page.group further in.
std::string parentPath(const QWidget* form, const QWidget* w);
// The parent path as keys and rows hold it: its last 40 characters when longer.
std::string keyPath(std::string_view dadname);
// The lookup key: screen name (capitals, padded to 8), parent path (padded to 40 or cut to its
// last 40), control name (trimmed, padded to 15), joined and in capitals.
std::string captionKey(std::string_view screen, std::string_view dadname, std::string_view control);

}  // namespace ui

namespace K6COMMON {

// Switches every caption of FORM: "o" to the other language, any other letter to English.
void getcaptions(rt::Session& s, QWidget* form, char letter);
void readcaptions(rt::Session& s, const std::string& screen, const std::string& dadname, QWidget* object);
void resetcaptions(rt::Session& s, const std::string& screen, const std::string& dadname, QWidget* object);

// Shows flag FLAGNO of the table `flags` in FORM's picture control FLAG (proportions kept). A
// missing row or an empty or unreadable picture leaves the flag as it is. The picture is read
// from memory: no file is written. This variant always closes `flags`.
void showflag(rt::Session& s, QWidget* form, int flagno);

// Records CONTROL's present caption as its English caption in the open table `captions` (the
// caller opens it): the row of the screen, the control's parent path on the screen and its name
// (the key the switch reads), recalled when deleted; an empty ocaption gets the caption too.
void MKcaptions(rt::Session& s, const std::string& screen, QWidget* control);

}  // namespace K6COMMON

namespace HM004P01 {

// The same flag as K6COMMON::showflag; `flags` is closed only when this call opened it.
void showflag(rt::Session& s, QWidget* form, int flagno);
inline void MKcaptions(rt::Session& s, const std::string& screen, QWidget* control) {
    K6COMMON::MKcaptions(s, screen, control);
}

}  // namespace HM004P01
