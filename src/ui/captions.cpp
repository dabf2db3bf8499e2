#include "ui/captions.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>
#include <QTabWidget>

#include "common/tables.h"
#include "common/text.h"
#include "ui/k6rescale.h"
#include "ui/picture.h"

namespace ui {

namespace {

// The widget a control logically sits on: its parent, skipping Designer's layout carriers.
QWidget* logicalParent(const QWidget* w) {
    // Only a plain QWidget whose name starts with layoutWidget is skipped. If such a carrier
    // stayed in the path, the key would name a widget that getcaptions leaves out of its paths.
    QWidget* p = w->parentWidget();
    while (p && std::string(p->metaObject()->className()) == "QWidget" &&
           p->objectName().startsWith(QLatin1String("layoutWidget")))
        p = p->parentWidget();
    return p;
}

std::string nameOf(const QWidget* w) { return w->objectName().toStdString(); }

}  // namespace

// Pages and windows are tested before the kind, because their caption is the tab text or the
// window title whatever class they are. captionOf and setCaptionOf test in the same order.
bool hasCaption(const QWidget* w) {
    if (frameOfPage(w)) return true;
    if (w->isWindow()) return true;
    switch (kindOf(w)) {
        case ControlKind::Label:
        case ControlKind::CommandButton:
        case ControlKind::CheckBox:
        case ControlKind::OptionButton:
            return true;
        default:
            return qobject_cast<const QGroupBox*>(w) != nullptr;
    }
}

// Gives a null string for a widget without a caption, which readcaptions and MKcaptions treat as
// blank and pass over. The cast only serves the call of indexOf; the page is not changed.
QString captionOf(const QWidget* w) {
    if (QTabWidget* f = frameOfPage(w)) return f->tabText(f->indexOf(const_cast<QWidget*>(w)));
    if (w->isWindow()) return w->windowTitle();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    return {};
}

// Tests in the order of captionOf, so a text goes back to the place it was read from. A widget of
// another kind is left alone without a report.
void setCaptionOf(QWidget* w, const QString& text) {
    if (QTabWidget* f = frameOfPage(w)) {
        f->setTabText(f->indexOf(w), text);
    } else if (w->isWindow()) {
        w->setWindowTitle(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(text);
    }
}

// A button on page P1 of frame F gives "F.P1", and a button in group G on that page gives
// "F.P1.G". A button in a group G directly on the form gives "G", without the form's name.
std::string parentPath(const QWidget* form, const QWidget* w) {
    if (w == form) return {};
    // Asked before the parent is used: a page's parent in Qt is the tab widget's inner stack, not
    // the tab widget itself.
    if (QTabWidget* f = frameOfPage(w)) return nameOf(f);
    QWidget* p = logicalParent(w);
    if (!p) return {};
    if (p == form) return nameOf(form);
    if (QTabWidget* f = frameOfPage(p)) return nameOf(f) + "." + nameOf(p);
    QWidget* pp = logicalParent(p);
    if (pp == form) return nameOf(p);
    if (QTabWidget* f = frameOfPage(pp)) return nameOf(f) + "." + nameOf(pp) + "." + nameOf(p);
    // Deeper nesting builds the path of the parent first: for a control in B, with B in A and A on
    // the form, the call for B gives "A" and the result is "A.B".
    return parentPath(form, p) + "." + nameOf(p);
}

// Lengths are counted in characters, not bytes, so the cut cannot split a UTF-8 character. A path
// of 43 characters loses its first 3. Paths that share their last 40 characters share a key part.
std::string keyPath(std::string_view dadname) {
    std::string dad(dadname);
    if (rt::charCount(dad) <= 40) return dad;
    size_t skip = rt::charCount(dad) - 40, i = 0;
    // Each turn steps over one lead byte and the continuation bytes (10xxxxxx) after it, so a
    // two-byte letter counts as one character skipped.
    while (skip > 0 && i < dad.size()) {
        ++i;
        while (i < dad.size() && (static_cast<unsigned char>(dad[i]) & 0xC0) == 0x80) ++i;
        --skip;
    }
    return dad.substr(i);
}

// The fixed widths keep the three parts from running into each other. Screen "main", path "main"
// and control "cmdOk" give MAIN and 4 blanks, MAIN and 36 blanks, CMDOK and 10 blanks: 63
// characters. The outer capitals make the match independent of case in the path and the control
// name too.
std::string captionKey(std::string_view screen, std::string_view dadname, std::string_view control) {
    return rt::upper(rt::padr(rt::upper(screen), 8) + rt::padr(keyPath(dadname), 40) +
                     rt::padr(rt::trim(control), 15));
}

}  // namespace ui

namespace K6COMMON {

namespace {

constexpr const char* kCursor = "wfcaptions";
constexpr size_t kTagKeyLength = 63;  // 8 + 40 + 15: the key of captions' tag fcdxlna

// An existing cursor is returned with its rows, so design captions remembered by an earlier switch
// survive later ones.
xb::WorkArea& designCaptions(rt::Session& s) {
    if (xb::WorkArea* wa = s.data.find(kCursor)) return *wa;
    // fkey holds the whole key: names longer than their fields are remembered too.
    xb::WorkArea& wa = s.data.createCursor(kCursor, {{"foname", 'C', 8},
                                                     {"dadname", 'C', 40},
                                                     {"labelname", 'C', 15},
                                                     {"oecaption", 'M'},
                                                     {"gotcaption", 'L'},
                                                     {"canvary", 'L'},
                                                     {"fkey", 'C', 160}});
    // seekDesign sets no order itself; it depends on this tag, built once with the cursor.
    xb::TagSpec tag;
    tag.name = "fonaxlblna";
    tag.expr = "fkey";
    wa.indexOn(tag);
    return wa;
}

// Must equal the width of fkey in designCaptions.
constexpr size_t kCursorKey = 160;

// The key is padded to the full field width, as the index holds it, so a short key cannot match
// the start of a longer one.
bool seekDesign(xb::WorkArea& wa, const std::string& key) {
    return wa.seek(xb::Value::str(rt::padr(key, kCursorKey)));
}

// The captions row of KEY; a key longer than the tag's cannot be in the table.
bool seekCaption(xb::WorkArea& wa, const std::string& key) {
    if (rt::charCount(key) > kTagKeyLength) return false;
    return wa.seek(xb::Value::str(key));
}

// A field of blanks comes back empty, which readcaptions takes as no translation.
QString fieldText(const xb::WorkArea& wa, const char* field) {
    return QString::fromStdString(xb::rtrim(wa.str(field)));
}

}  // namespace

// Shows the picture of flag FLAGNO from the open work area FLAGS (both showflag variants).
void showFlagFromArea(xb::WorkArea& flags, QWidget* form, int flagno) {
    // Leaves the area in the order flagno and, when the flag is found, on its row.
    flags.setOrder("flagno");
    if (!flags.seek(xb::Value::number(flagno))) return;
    const std::string bytes = flags.get("flagstrpic").asText();
    if (!bytes.empty()) {
        QPixmap pm;
        if (pm.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()))) {
            // Searched by name through the whole form. Without a FLAG both casts give null and
            // nothing is drawn.
            QWidget* target = form->findChild<QWidget*>(QStringLiteral("FLAG"));
            if (auto* box = qobject_cast<ui::ImageBox*>(target)) {
                box->setPicture(pm, ui::ImageBox::Fit::KeepAspect);
            } else if (auto* label = qobject_cast<QLabel*>(target)) {
                // A label gets a copy scaled once to its present size: a 200 by 100 picture in a
                // 50 by 50 label becomes 50 by 25.
                label->setPixmap(pm.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            }
        }
    }
    // A later picture is read afresh.
    QPixmapCache::clear();
}

namespace {

// Only the small letter 'o' leads to the other language; a capital 'O' resets.
void switchOne(rt::Session& s, const std::string& screen, const std::string& dad, QWidget* w, char letter) {
    if (letter == 'o')
        readcaptions(s, screen, dad, w);
    else
        resetcaptions(s, screen, dad, w);
}

// DAD already ends in the group's own name, as the buttons' keys need it.
void switchGroupButtons(rt::Session& s, const std::string& screen, const std::string& dad, QWidget* group,
                        char letter) {
    for (QWidget* b : ui::controlsOn(group))
        if (ui::hasCaption(b)) switchOne(s, screen, dad, b, letter);
}

}  // namespace

void readcaptions(rt::Session& s, const std::string& screen, const std::string& dadname, QWidget* object) {
    const std::string control = object->objectName().toStdString();
    const std::string key = ui::captionKey(screen, dadname, control);
    const QString present = ui::captionOf(object);
    if (present.trimmed().isEmpty()) return;
    xb::WorkArea& wf = designCaptions(s);
    if (!seekDesign(wf, key)) {
        wf.append({{"FONAME", xb::Value::str(rt::upper(screen))},
                   {"DADNAME", xb::Value::str(ui::keyPath(dadname))},
                   {"LABELNAME", xb::Value::str(rt::cutChars(control, 15))},  // the field's width
                   {"OECAPTION", xb::Value::str(present.toStdString())},
                   {"GOTCAPTION", xb::Value::boolean(false)},
                   {"CANVARY", xb::Value::boolean(false)},
                   {"FKEY", xb::Value::str(key)}});
    }
    xb::WorkArea& cap = s.data.area("captions");
    if (!seekCaption(cap, key)) return;
    if (cap.logical("canvary")) {
        wf.replace("canvary", xb::Value::boolean(true));
        return;
    }
    const QString other = fieldText(cap, "ocaption");
    if (!other.isEmpty()) ui::setCaptionOf(object, other);
    wf.replace("gotcaption", xb::Value::boolean(true));
}

void resetcaptions(rt::Session& s, const std::string& screen, const std::string& dadname, QWidget* object) {
    const std::string key = ui::captionKey(screen, dadname, object->objectName().toStdString());
    xb::WorkArea& wf = designCaptions(s);
    // The memo text is put back untrimmed, so blanks at the end of a designed caption return too.
    if (seekDesign(wf, key) && !wf.logical("canvary"))
        ui::setCaptionOf(object, QString::fromStdString(wf.get("oecaption").asText()));
}

void getcaptions(rt::Session& s, QWidget* form, char letter) {
    rt::UseTable captions(s, "captions");
    captions->setOrder("fcdxlna");
    // Made here so that the select at the end finds the cursor even when no caption was stored.
    designCaptions(s);
    const std::string screen = form->objectName().toStdString();
    // The form itself has an empty parent path; controls directly on it get the screen's name.
    switchOne(s, screen, "", form, letter);
    for (QWidget* w : ui::controlsOn(form)) {
        const ui::ControlKind kind = ui::kindOf(w);
        if (ui::hasCaption(w)) switchOne(s, screen, screen, w, letter);
        if (kind == ui::ControlKind::PageFrame) {
            auto* frame = static_cast<QTabWidget*>(w);
            const std::string fname = frame->objectName().toStdString();
            for (QWidget* page : ui::pagesOf(frame)) {
                switchOne(s, screen, fname, page, letter);
                const std::string pname = fname + "." + page->objectName().toStdString();
                for (QWidget* c : ui::controlsOn(page)) {
                    if (ui::kindOf(c) == ui::ControlKind::OptionGroup)
                        switchGroupButtons(s, screen, pname + "." + c->objectName().toStdString(), c, letter);
                    else if (ui::hasCaption(c))
                        switchOne(s, screen, pname, c, letter);
                }
            }
        } else if (kind == ui::ControlKind::OptionGroup) {
            // The path is the group's name alone, as parentPath gives it.
            switchGroupButtons(s, screen, w->objectName().toStdString(), w, letter);
        }
    }
    captions.close();
    s.data.select(kCursor);
}

void showflag(rt::Session& s, QWidget* form, int flagno) {
    rt::UseTable flags(s, "flags");
    showFlagFromArea(*flags, form, flagno);
    flags.close(true);
}

void MKcaptions(rt::Session& s, const std::string& screen, QWidget* control) {
    const QString caption = ui::captionOf(control);
    if (caption.trimmed().isEmpty()) return;
    const std::string dad = ui::parentPath(control->window(), control);
    const std::string key = ui::captionKey(screen, dad, control->objectName().toStdString());
    xb::WorkArea& cap = s.data.area("captions");
    cap.setOrder("fcdxlna");
    const double lang = s.vars.numberOr("altlangno", 0);
    const std::string text = caption.toStdString();
    xb::ShowDeleted visible(s.data.settings);
    if (seekCaption(cap, key)) {
        if (cap.deleted()) cap.recall();
        std::vector<std::pair<std::string, xb::Value>> changes{{"ecaption", xb::Value::str(text)},
                                                               {"altlangno", xb::Value::number(lang)}};
        if (rt::trim(cap.str("ocaption")).empty()) changes.push_back({"ocaption", xb::Value::str(text)});
        cap.replace(changes);
    } else {
        cap.append({{"FORMCD", xb::Value::str(rt::upper(screen))},
                    {"DADNAME", xb::Value::str(ui::keyPath(dad))},
                    {"LABELNAME", xb::Value::str(rt::cutChars(rt::trim(control->objectName().toStdString()), 15))},
                    {"ECAPTION", xb::Value::str(text)},
                    {"OCAPTION", xb::Value::str(text)},
                    {"ALTLANGNO", xb::Value::number(lang)}});
    }
}

}  // namespace K6COMMON

namespace HM004P01 {

void showflag(rt::Session& s, QWidget* form, int flagno) {
    rt::UseTable flags(s, "flags");
    K6COMMON::showFlagFromArea(*flags, form, flagno);
}

}  // namespace HM004P01
