// The photo thumbnail tiles; see thumbtiles.h.
#include "ui/thumbtiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/guard.h"
#include "common/text.h"
#include "xbase/workarea.h"

namespace ui {

using xb::Value;

// Works out which navigation buttons are enabled when tile n of count is selected, showfrom being
// the first tile of the block on view and block its size. It touches no widget: setNav applies the
// result. Fields not assigned on a path keep the defaults of TileNav.
TileNav tileButtons(TileKind kind, int n, int count, int showfrom, int block) {
    TileNav b;
    if (count <= 1) {
        b.cmdPrev = b.cmdnext = false;
    } else if (n == count) {
        // The count <= 1 case is tested first, so here there are at least two pictures and a
        // previous one exists.
        b.cmdPrev = true;
    } else if (n == 1) {
        b.cmdnext = true;
    } else {
        b.cmdPrev = b.cmdnext = true;
    }
    // The four block buttons are left out for this kind: blocks is set just below, and setNav
    // skips those buttons when it is not set.
    if (kind == TileKind::Thumbs42) return b;
    b.blocks = true;
    // Everything fits in one block, so First and Last can do no more than move the selection; each
    // is off when the selection is already there.
    if (count <= block) {
        b.firstPic = n != 1;
        b.lastPic = n != count;
    } else if (count - showfrom < block) {  // the last block is on view
        // With count 45 and block 20, showfrom 41 gives 4 < 20 and lands here, while showfrom 21
        // gives 24 and a further block remains.
        b.firstPic = b.PrevPic = true;
        b.lastPic = n != count;
    } else {
        b.firstPic = n != 1;
        // Paging back depends on where the block starts, not on the tile selected: tile 5 of a
        // block that starts at 1 has firstPic on but PrevPic off.
        b.PrevPic = showfrom != 1;
        b.nextPic = b.lastPic = true;
    }
    return b;
}

// Draws the picture for a resource name in code, so no image file is read. The video arrow is
// small and transparent around its triangle; the others are 160 by 120. An unknown name gets the
// small triangle on the dark ground.
QPixmap tilePicture(const std::string& name) {
    QPixmap pm(name == "video-play-arrow-tn.gif" ? QSize(24, 24) : QSize(160, 120));
    pm.fill(name == "video-play-arrow-tn.gif" ? Qt::transparent : QColor(40, 40, 40));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == "GardenSeparator-L.gif") {
        pm.fill(QColor(122, 160, 90));
        p.setPen(QPen(QColor(250, 245, 220), 6));
        p.drawLine(10, 60, 150, 60);
    } else {
        // The triangle points right, from the two left corners to the middle of the right side.
        // For PlayVideo.gif that is (55,35), (55,85) and (105,60), centred on the 160 by 120
        // ground.
        const QRectF r = name == "PlayVideo.gif" ? QRectF(55, 35, 50, 50) : QRectF(2, 2, 20, 20);
        p.setBrush(QColor(255, 255, 255, 220));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({r.topLeft(), r.bottomLeft(), QPointF(r.right(), r.center().y())}));
    }
    return pm;
}

// Reads back the name that show() left on the image. It is empty for a null image, after clear(),
// and for an image that never went through show().
std::string shownPicture(const ImageBox* image) {
    return image ? image->property("shownPicture").toString().toStdString() : std::string();
}

namespace {

// The name is recorded even when the pixmap is null, as after a file that would not load, so
// shownPicture tells what was asked for, not that it was readable.
void show(ImageBox* image, const QPixmap& pm, const std::string& name) {
    if (!image) return;
    image->setPicture(pm, ImageBox::Fit::KeepAspect);
    image->setProperty("shownPicture", QString::fromStdString(name));
}
void showFile(ImageBox* image, const std::string& file) { show(image, QPixmap(QString::fromStdString(file)), file); }
void showResource(ImageBox* image, const std::string& name) { show(image, tilePicture(name), name); }
// The image format is detected from the bytes themselves. If they can't be decoded the pixmap
// stays null and the image is shown empty.
void showStored(ImageBox* image, const std::string& bytes) {
    QPixmap pm;
    pm.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
    show(image, pm, "strpic");
}
void clear(ImageBox* image) { show(image, QPixmap(), ""); }
// Step 3 of a click: the main image fits its picture, keeping proportions, neither rotated nor flipped.
void fit(ImageBox* image) {
    if (!image) return;
    image->setPicture(image->picture(), ImageBox::Fit::KeepAspect);
    image->setProperty("rotateflip", 0);
}
void setText(QLineEdit* box, const std::string& t) {
    if (box) box->setText(QString::fromStdString(t));
}
void enable(QWidget* w, bool on) {
    if (w) w->setEnabled(on);
}

// Buttons that a screen does not have are null and are skipped by enable().
void setNav(const TileButtons& b, const TileNav& nav) {
    enable(b.cmdPrev, nav.cmdPrev);
    enable(b.cmdnext, nav.cmdnext);
    if (!nav.blocks) return;
    enable(b.firstPic, nav.firstPic);
    enable(b.PrevPic, nav.PrevPic);
    enable(b.nextPic, nav.nextPic);
    enable(b.lastPic, nav.lastPic);
}

// Step 1: the tile selected before gets back its normal background.
void unmark(TileScreenBase& screen, int low, int high) {
    // Must run before nowshowing is overwritten, as it is the one record of the old selection.
    // Zero or less means none, and a selection outside low to high belongs to a tile not on view,
    // so nothing is repainted.
    const int was = screen.nowshowing();
    if (was > 0 && was >= low && was <= high)
        if (auto* t = qobject_cast<Tile*>(screen.tile(was))) t->setBackground(kTileNormal);
}

// Rows and columns count from 1. A row or column beyond the array yields an empty value instead of
// an access outside it; that value is static so the returned reference stays valid.
const Value& cell(rt::VarArray& a, int r, int c) {
    static const Value none;
    return (r >= 1 && r <= a.rows && c <= a.cols) ? a.at(r, c) : none;
}

// Moves ALIAS to record RECNO (column values are record numbers).
xb::WorkArea& goRecord(rt::Session& s, const char* alias, double recno) {
    // The work area belongs to the session, so the move outlasts this call and is seen by other
    // code using the same alias. RECNO must fit an unsigned 32-bit number; a fraction is dropped.
    xb::WorkArea& wa = s.data.area(alias);
    wa.go(static_cast<uint32_t>(recno));
    return wa;
}

// Accepts both kinds of slash and keeps the last one: "pics/2/rose.jpg" gives "pics/2/". A bare
// file name gives an empty string.
std::string folderOf(const std::string& file) {
    const size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

ThumbnailScreen::~ThumbnailScreen() = default;
TileScreenBase::~TileScreenBase() = default;

// Finds the tile by the object name that the Tile constructor gives it, at whatever depth of the
// form; null when there is no such tile.
QWidget* NamedTileScreen::tile(int n) {
    return form_->findChild<QWidget*>(QString("img%1").arg(n), Qt::FindChildrenRecursively);
}

TileButtons NamedTileScreen::buttons() {
    // The values are matched by position, so this order must follow the fields of TileButtons.
    return {find<QWidget>("cmdPrev"), find<QWidget>("cmdnext"), find<QWidget>("firstPic"),
            find<QWidget>("PrevPic"), find<QWidget>("nextPic"), find<QWidget>("lastPic")};
}

picholder::picholder(QWidget* parent) : QScrollArea(parent) {
    setWindowTitle("Form1");
    // A scroll bar that is always there keeps the width for the tiles the same, however many there
    // are.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWidgetResizable(true);
}

qztoolbar::qztoolbar(QWidget* parent) : QToolBar("Toolbar1", parent) {
    setWindowTitle("Toolbar1");
    for (const char* caption : {"1", "2", "3", "4"}) {
        addSeparator();
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString("Command%1").arg(caption));
        addWidget(b);
    }
    addSeparator();
}

Tile::Tile(int n, QWidget* parent) : QFrame(parent) {
    // This name is the tile's identity: number() parses it and NamedTileScreen::tile() searches
    // for it, so the "img" prefix must stay the same in all three.
    setObjectName(QString("img%1").arg(n));
    // Without this a child widget does not paint its own Window colour, and the selection mark
    // would not show.
    setAutoFillBackground(true);
    setBackground(kTileNormal);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(3, 3, 3, 3);
    image_ = new ImageBox(this);
    image_->setObjectName("Image1");
    image_->setMinimumSize(64, 48);
    // Mouse releases go to the image, not to the tile around it, so the tile has to watch them
    // there.
    image_->installEventFilter(this);
    lay->addWidget(image_, 1);
    name_ = addText("thumbname");
}

// Adds a display-only line below what the tile already holds. Derived constructors use it for
// their extra lines, which works because the base constructor has set the layout by then.
QLineEdit* Tile::addText(const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setEnabled(false);
    layout()->addWidget(e);
    return e;
}

// Skips the three letters of "img": "img12" gives 12. A name without a number there gives 0.
int Tile::number() const { return objectName().mid(3).toInt(); }

void Tile::setThumb(const QPixmap& pm, const std::string& caption) {
    image_->setPicture(pm, ImageBox::Fit::KeepAspect);
    name_->setText(QString::fromStdString(caption));
}

void Tile::setBackground(const QColor& c) {
    // Starts from the current palette so that the other colours are kept.
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
}

QColor Tile::background() const { return palette().color(QPalette::Window); }

bool Tile::eventFilter(QObject* o, QEvent* e) {
    if (o == image_ && e->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        // Qt keeps sending mouse events to the widget that was pressed, so a release can arrive
        // from outside it. Dragging off the image before letting go thus cancels the click.
        if (image_->rect().contains(m->position().toPoint())) {
            // Each kind of tile must supply a session, since the guard calls below dereference it.
            // The guard sends a failure in a handler to the error handler.
            rt::Session* s = sessionForGuard();
            if (m->button() == Qt::LeftButton) rt::guard(*s, "click", [this] { click(); });
            if (m->button() == Qt::RightButton) rt::guard(*s, "rightclick", [this] { rightClick(); });
        }
    }
    return QFrame::eventFilter(o, e);
}

// ---- thumbnail --------------------------------------------------------------------------------
thumbnail::thumbnail(int n, ThumbnailScreen& screen, rt::Session& s, std::string file, QWidget* parent)
    : Tile(n, parent), screen_(screen), s_(s), file_(std::move(file)) {}

// This kind keeps no selection: no tile is marked, and neither nowshowing nor the buttons change.
void thumbnail::click() {
    setText(screen_.thumbname(), file_);
    showFile(screen_.Image1(), file_);
}

// ---- weethumb ---------------------------------------------------------------------------------
weethumb::weethumb(int n, WeethumbScreen& screen, QWidget* parent) : Tile(n, parent), screen_(screen) {
    linked_ = addText("txtLinked");
}

void weethumb::click() {
    // Comes first so that a second click on the selected tile also ends right: it is unmarked here
    // and marked again at the end.
    unmark(screen_, screen_.showfrom(), screen_.showto());
    const int n = number();
    fit(screen_.Image1());
    rt::VarArray& fils = screen_.session().vars.array("fils");
    // Column 6 holds the file name. Nothing is put between the two parts, so fpath must end with
    // its own separator.
    const std::string file = screen_.fpath() + rt::trim(cell(fils, n, 6).asText());
    showFile(screen_.Image1(), file);
    screen_.paxfna() = file;
    std::string name = QFileInfo(QString::fromStdString(file)).fileName().toStdString();
    // Three asterisks at the start of column 1 mark a linked picture, shown for example as
    // "rose.jpg (Linked)".
    if (rt::beginsWith(cell(fils, n, 1).asText(), "***")) name += " (Linked)";
    setText(screen_.justFileNa(), name);
    screen_.nowshowing() = n;
    setNav(screen_.buttons(), tileButtons(TileKind::Weethumb, n, screen_.NoOfPics(), screen_.showfrom(), 20));
    setBackground(kTileSelected);
}

// ---- thumbs74 ---------------------------------------------------------------------------------
thumbs74::thumbs74(int n, Thumbs74Screen& screen, QWidget* parent) : Tile(n, parent), screen_(screen) {}

void thumbs74::click() {
    // The range is the whole array, because this screen has no block on view to limit it.
    unmark(screen_, 1, screen_.aThumbs().rows);
    const int n = number();
    screen_.selPicSeq() = cell(screen_.aThumbs(), n, 5).asNumber();
    xb::WorkArea& heads = goRecord(screen_.session(), "picheads", cell(screen_.aThumbs(), n, 4).asNumber());
    setText(screen_.picfdets(), rt::trim(heads.str("picfname")) + "." + heads.str("picftype"));
    screen_.nowshowing() = n;
    setBackground(kTileSelected);
}

// ---- thumbs05 ---------------------------------------------------------------------------------
thumbs05::thumbs05(int n, Thumbs05Screen& screen, QWidget* parent) : Tile(n, parent), screen_(screen) {
    file_ = addText("tnfilename");
}

void thumbs05::click() {
    unmark(screen_, screen_.showfrom(), screen_.showto());
    const int n = number();
    ImageBox* main = screen_.Image1();
    fit(main);
    rt::VarArray& a = screen_.aThumbs();
    rt::Session& s = screen_.session();
    // Record number 0 means there is no picheads record to go to, so the click ends in this
    // branch, before the buttons and the selected colour. A garden separator gets its large
    // drawing; another such row just empties the main image.
    if (cell(a, n, 5).asNumber() == 0) {
        if (rt::trim(cell(a, n, 1).asText()) == "GardenSeparator.gif") {
            showResource(main, "GardenSeparator-L.gif");
            screen_.nowshowing() = n;
        } else {
            clear(main);
        }
        return;
    }
    xb::WorkArea& heads = goRecord(s, "picheads", cell(a, n, 5).asNumber());
    goRecord(s, "gardpics", cell(a, n, 2).asNumber());
    // The strpic field may be absent from the table, so it is looked up before it is read.
    const std::string stored = heads.table().fieldIndex("strpic") >= 0 ? heads.get("strpic").asText() : std::string();
    if (!stored.empty()) {
        showStored(main, stored);
    } else {
        // The path is looked up just when no picture is stored in the record. GotPath then tells
        // whether cPaxFna can be used.
        screen_.getPicPaxNm();
        if (!screen_.GotPath()) {
            clear(main);
            screen_.cPaxFna() = "xxxxxxxx";
        }
    }
    // Type M replaces whatever was shown above with the play drawing. The file branch tests stored
    // first because getPicPaxNm was not called for a stored picture, so GotPath may still answer
    // for an earlier tile.
    if (rt::trim(heads.str("oleflag")) == "M")
        showResource(main, "PlayVideo.gif");
    else if (stored.empty() && screen_.GotPath())
        showFile(main, screen_.cPaxFna());
    setText(screen_.picsindx(), std::to_string(n));
    screen_.nowshowing() = n;
    setNav(screen_.buttons(), tileButtons(TileKind::Thumbs05, n, screen_.NoOfPics(), screen_.showfrom(), screen_.RowsxCols()));
    setBackground(kTileSelected05);
}

void thumbs05::rightClick() {
    // Selects the tile first, so that the edit button acts on this picture. Qt ignores click() on
    // a disabled button, so editing stays off when the button is.
    click();
    if (auto* edit = qobject_cast<QAbstractButton*>(screen_.cmdEdit())) edit->click();
}

std::string NamedTileScreen::findStored(const std::string& stored) {
    // A hook set by the screen takes over the search completely. Otherwise the name is accepted as
    // it stands if the file exists; an empty result means not found.
    if (onFindStored) return onFindStored(stored);
    return QFileInfo::exists(QString::fromStdString(stored)) ? stored : std::string();
}

// ---- thumbs42 ---------------------------------------------------------------------------------
thumbs42::thumbs42(int n, Thumbs42Screen& screen, QWidget* parent) : Tile(n, parent), screen_(screen) {
    arrow_ = new ImageBox(this);
    arrow_->setObjectName("imgVidTN");
    arrow_->setFixedSize(24, 24);
    // The qualifier is needed: inside the class a plain show would find QWidget::show.
    ui::show(arrow_, tilePicture("video-play-arrow-tn.gif"), "video-play-arrow-tn.gif");
    layout()->addWidget(arrow_);
}

void thumbs42::click() {
    rt::VarArray& a = screen_.aThumbs();
    unmark(screen_, 1, a.rows);
    const int n = number();
    ImageBox* main = screen_.Image1();
    fit(main);
    xb::WorkArea& heads = goRecord(screen_.session(), "picheads", cell(a, n, 4).asNumber());
    // Hidden for every picture and brought back below for type M alone, so it does not linger
    // after a video.
    if (QWidget* w = screen_.getVidPhoto()) w->hide();
    QWidget* arrow = screen_.imgVidArrow();
    if (rt::trim(cell(a, n, 5).asText()) == "M") {
        const std::string stored = rt::trim(heads.str("VidPicName"));
        // A video shows its still picture when one is named and found; otherwise the play drawing
        // takes its place and the arrow is hidden.
        const std::string still = stored.empty() ? std::string() : screen_.findStored(stored);
        if (!still.empty()) {
            showFile(main, still);
            if (arrow && main) {
                arrow->move(main->geometry().center());
                arrow->show();
            }
        } else {
            if (arrow) arrow->hide();
            showResource(main, "PlayVideo.gif");
        }
        if (QWidget* w = screen_.getVidPhoto()) w->show();
    } else {
        if (arrow) arrow->hide();
        screen_.getPicPaxNm();
        if (!screen_.GotPath()) {
            clear(main);
            screen_.cPaxFna() = "xxxxxxxx";
        } else {
            showFile(main, screen_.cPaxFna());
        }
    }
    setText(screen_.wpicsx(), std::to_string(n));
    screen_.nowshowing() = n;
    // The whole array counts as one block here; for this kind tileButtons returns before it uses
    // the last two arguments.
    setNav(screen_.buttons(), tileButtons(TileKind::Thumbs42, n, a.rows, 1, a.rows));
    setBackground(kTileSelected);
    // These two screen hooks run last, when the picture, the number and nowshowing already
    // describe the new tile.
    screen_.showPicdata();
    screen_.wpicsxClick();
}

void thumbs42::rightClick() {
    click();
    rt::Session& s = screen_.session();
    const int bar = s.dialogs().popupMenu({"\\-", "\\<Refresh this Thumbnail image", "\\-"});
    // The separators count as bars, so the refresh entry between them is number 2.
    if (bar != 2) return;
    const int n = number();
    if (!screen_.tile(n)) {
        s.dialogs().message({"Invalid Image - Cannot Refresh this thumbnail", "Warning", rt::Icon::Question});
        return;
    }
    // Positions picheads again, because the screen hooks that click() runs may have moved it.
    goRecord(s, "picheads", cell(screen_.aThumbs(), n, 4).asNumber());
    // The refresh is left to the timer's handler. The code is set before the timer starts so that
    // it is there on timeout, and the stop and start give a full 150 ms even if the timer was
    // already running.
    screen_.timercode() = "TNREFRESHED";
    if (QTimer* t = screen_.pictimer()) {
        t->stop();
        t->setInterval(150);
        t->start();
    }
}

// ---- thumbs22 ---------------------------------------------------------------------------------
thumbs22::thumbs22(int n, Thumbs22Screen& screen, QWidget* parent) : Tile(n, parent), screen_(screen) {
    plname_ = addText("plname");
}

void thumbs22::click() {
    unmark(screen_, screen_.showfrom(), screen_.showto());
    const int n = number();
    ImageBox* main = screen_.Image1();
    fit(main);
    rt::Session& s = screen_.session();
    rt::VarArray& a = screen_.aThumbs();
    xb::WorkArea& heads = goRecord(s, "picheads", cell(a, n, 5).asNumber());

    // The accession number of the specimen the picture shows.
    std::string accession;
    {
        xb::SearchMode mode(s.data.settings, false, false);
        const double picno = cell(a, n, 3).asNumber(), plantno = cell(a, n, 7).asNumber();
        xb::WorkArea& pp = s.data.area("plantpic");
        pp.setOrder("PICNOxPLNO");
        // The key joins both numbers as strN formats them, picture first, as the order expects.
        // The specimen number is read after a successful seek, when the record is the matching
        // one; if either seek fails the accession stays empty and its paragraph is left out.
        if (pp.seek(Value::str(rt::strN(picno) + rt::strN(plantno))) && pp.num("specimenNo") > 0) {
            xb::WorkArea& sp = s.data.area("specimen");
            sp.setOrder("PNOxSNO");
            if (sp.seek(Value::str(rt::strN(plantno) + rt::strN(pp.num("specimenNo")))))
                accession = "Photo of Accession No:- " + rt::trim(sp.str("gardRef"));
        }
    }
    std::string dets = cell(a, n, 4).asText() + "\n\n";
    if (!accession.empty()) dets += accession + "\n\n";
    dets += rt::trim(heads.str("photoTitle")) + "\n" + rt::trim(heads.get("photodesc").asText());
    setText(screen_.plantdets(), dets);

    // The name is put in capitals but the type is not: "rose" and "jpg" give "ROSE.jpg". This text
    // is for display; the file itself is opened through cPaxFna.
    const std::string fileName = rt::upper(rt::trim(heads.str("picfname"))) + "." + rt::trim(heads.str("picftype"));
    const std::string stored = heads.table().fieldIndex("strpic") >= 0 ? heads.get("strpic").asText() : std::string();
    if (!stored.empty()) {
        showStored(main, stored);
        setText(screen_.picfdets(), "File name:- " + fileName + "\nIn folder Path No:- " + rt::strN(heads.num("picpathcd")));
    } else {
        screen_.getPicPaxNm();
        if (!screen_.GotPath()) {
            std::string folder = "Path details not found in PATHS";
            if (s.vars.exists("pths")) {
                const rt::VarArray& pths = s.vars.array("pths");
                // Column 2 is the path number and column 1 the folder; the first match wins. The
                // column test in the loop condition keeps a narrower array from being read at
                // column 2.
                for (int r = 1; r <= pths.rows && pths.cols >= 2; ++r)
                    if (pths.at(r, 2).asNumber() == heads.num("picpathcd")) {
                        folder = "in Folder: -" + pths.at(r, 1).asText();
                        break;
                    }
            }
            setText(screen_.picfdets(), "File name:- " + fileName + "\n" + folder);
            clear(main);
            s.dialogs().message({"Unable to show this Image\n" + folder + "\n" + rt::upper(rt::trim(heads.str("picfname"))) +
                                     "Type: " + rt::trim(heads.str("picftype")),
                                 "Warning", rt::Icon::Question});
            // Leaves before nowshowing, the buttons and the background are set, so a picture that
            // can't be found does not become the selection.
            return;
        }
        showFile(main, screen_.cPaxFna());
        screen_.paxfna() = screen_.cPaxFna();
        setText(screen_.picfdets(), "File name:- " + fileName + "\nIn folder:- " + folderOf(screen_.cPaxFna()));
    }
    screen_.nowshowing() = n;
    setNav(screen_.buttons(), tileButtons(TileKind::Thumbs22, n, screen_.NoOfPics(), screen_.showfrom(), screen_.RowsxCols()));
    setBackground(kTileSelected);
}

}  // namespace ui
