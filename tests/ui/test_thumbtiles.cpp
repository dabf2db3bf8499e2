// The photo thumbnail tiles: the button table as a pure function, and tiles on an offscreen form
// clicked as a user would, with their screen served by NamedTileScreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "ui/dialogs.h"
#include "ui/thumbtiles.h"
#include "uitest_support.h"
#include "xbase/index.h"
#include "xbase/workarea.h"

using ui::TileKind;
using ui::TileNav;
using xb::Value;

// Pure arithmetic is tested here, so no form is built. The rows show that firstPic and lastPic
// follow the tile while PrevPic and nextPic follow the block: tile 12 of 12 has firstPic on, as a
// tile precedes it, but PrevPic off, as its block starts at picture 1.
TEST(TileButtons, PreviousNextAndBlockButtons) {
    // The arguments stand in the order cmdPrev, cmdnext, firstPic, PrevPic, nextPic, lastPic.
    // blocks is true in all these wanted values, even for a single picture: it tells that the kind
    // has block buttons, not that one of them is enabled.
    auto nav = [](bool p, bool n, bool f, bool pb, bool nb, bool l) {
        TileNav t;
        t.cmdPrev = p, t.cmdnext = n, t.blocks = true, t.firstPic = f, t.PrevPic = pb, t.nextPic = nb, t.lastPic = l;
        return t;
    };
    // nextPic needs a picture beyond the block. From 21 in blocks of 20 the next block would start
    // at 41, so a count of 40 turns it off and 41 turns it on. In the block from 41 lastPic is
    // still on for tile 41 of 45 and goes off at tile 45.
    struct Case { const char* what; TileKind kind; int n, count, showfrom, block; TileNav want; } cases[] = {
        {"45 in 20s, middle block, tile 25", TileKind::Weethumb, 25, 45, 21, 20, nav(1, 1, 1, 1, 1, 1)},
        {"45 in 20s, last block, tile 45", TileKind::Weethumb, 45, 45, 41, 20, nav(1, 0, 1, 1, 0, 0)},
        {"45 in 20s, last block, tile 41", TileKind::Thumbs05, 41, 45, 41, 20, nav(1, 1, 1, 1, 0, 1)},
        {"45 in 20s, first block, tile 1", TileKind::Thumbs22, 1, 45, 1, 20, nav(0, 1, 0, 0, 1, 1)},
        {"12 in one block, tile 1", TileKind::Weethumb, 1, 12, 1, 20, nav(0, 1, 0, 0, 0, 1)},
        {"12 in one block, tile 12", TileKind::Thumbs05, 12, 12, 1, 20, nav(1, 0, 1, 0, 0, 0)},
        {"40, block 21-40 is the last", TileKind::Weethumb, 30, 40, 21, 20, nav(1, 1, 1, 1, 0, 1)},
        {"41, block 21-40 is not", TileKind::Weethumb, 30, 41, 21, 20, nav(1, 1, 1, 1, 1, 1)},
        {"single picture, weethumb", TileKind::Weethumb, 1, 1, 1, 20, nav(0, 0, 0, 0, 0, 0)},
        {"single picture, thumbs05", TileKind::Thumbs05, 1, 1, 1, 20, nav(0, 0, 0, 0, 0, 0)},
        {"single picture, thumbs22", TileKind::Thumbs22, 1, 1, 1, 12, nav(0, 0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::tileButtons(c.kind, c.n, c.count, c.showfrom, c.block), c.want) << c.what;
    // thumbs42 counts the rows of its list and has no block buttons.
    TileNav one = ui::tileButtons(TileKind::Thumbs42, 1, 1, 1, 1);
    EXPECT_FALSE(one.cmdPrev || one.cmdnext || one.blocks);
    // Row 3 of 3 has a row before it and none after it, so the two step buttons must differ.
    TileNav last = ui::tileButtons(TileKind::Thumbs42, 3, 3, 1, 3);
    EXPECT_TRUE(last.cmdPrev);
    EXPECT_FALSE(last.cmdnext);
}

namespace {

// A photo screen: the main image, the detail boxes, the six buttons, and the tables the tiles read.
struct PhotoScreen {
    // Qt needs the application object before the first QWidget. Members are constructed in the
    // order of their declaration, so this one has to stay above form.
    struct App {
        App() { uitest::app(); }
    } app;
    rt::Session s;
    // A borrowed pointer: the constructor moves the object itself into the session, and the tests
    // keep this one to script answers and read what was said.
    ui::ScriptedDialogs* dialogs = nullptr;
    QWidget form;
    // Built from s and form, so both must be declared above it; destruction runs the other way and
    // takes the screen down first.
    ui::NamedTileScreen screen{s, &form};
    uitest::TempDir dir;

    PhotoScreen() {
        auto d = std::make_unique<ui::ScriptedDialogs>();
        dialogs = d.get();
        s.setDialogs(std::move(d));
        (new ui::ImageBox(&form))->setObjectName("Image1");
        // The tests look these boxes up by object name, so a name changed here makes findChild
        // return null and the helpers below crash. The form owns them as their parent.
        for (const char* n : {"thumbname", "justFileNa", "picfdets", "picsindx", "plantdets", "wpicsx"})
            (new QLineEdit(&form))->setObjectName(n);
        for (const char* n : {"cmdPrev", "cmdnext", "firstPic", "PrevPic", "nextPic", "lastPic", "cmdEdit", "getVidPhoto",
                              "imgVidArrow"})
            (new QPushButton(n, &form))->setObjectName(n);
        (new QTimer(&form))->setObjectName("pictimer");
        // The order of the three appends matters: the tests put record numbers 1, 2 and 3 into the
        // tile tables and do not search by picno.
        xb::WorkArea& heads = s.data.createCursor(
            "picheads", {{"picno", 'N', 8, 0}, {"picpathcd", 'N', 4, 0}, {"picfname", 'C', 60, 0}, {"picftype", 'C', 10, 0},
                         {"phototitle", 'C', 60, 0}, {"photodesc", 'M', 4, 0}, {"oleflag", 'C', 1, 0},
                         {"VidPicName", 'C', 60, 0}, {"strpic", 'M', 4, 0}});
        // Record 1 is a picture kept on disk. Its strpic stays empty, so a tile has to get a file
        // path for it through the screen.
        heads.append({{"PICNO", Value::number(11)}, {"PICPATHCD", Value::number(3)}, {"PICFNAME", Value::str("rose")},
                      {"PICFTYPE", Value::str("jpg")}, {"PHOTOTITLE", Value::str("Rose in June")},
                      {"PHOTODESC", Value::str("By the gate")}});
        // Record 2 is the video. VidPicName is left empty, which is the case of a video without a
        // still; a later test fills it in.
        heads.append({{"PICNO", Value::number(12)}, {"PICFNAME", Value::str("clip")}, {"PICFTYPE", Value::str("mp4")},
                      {"OLEFLAG", Value::str("M")}});
        // Record 3 carries its image bytes in strpic, an 8 x 6 PNG, so it can be shown without a
        // file.
        heads.append({{"PICNO", Value::number(13)}, {"PICPATHCD", Value::number(4)}, {"PICFNAME", Value::str("stored")},
                      {"PICFTYPE", Value::str("png")}, {"STRPIC", Value::blob(uitest::png(Qt::red, 8, 6))}});
        s.data.createCursor("gardpics", {{"picno", 'N', 8, 0}}).append({{"PICNO", Value::number(11)}});
        xb::WorkArea& pp = s.data.createCursor("plantpic", {{"picno", 'N', 8, 0}, {"plantno", 'N', 6, 0}, {"specimenNo", 'N', 4, 0}});
        pp.append({{"PICNO", Value::number(11)}, {"PLANTNO", Value::number(5)}, {"SPECIMENNO", Value::number(2)}});
        // STR pads to ten places, so the key for picture 11 and plant 5 is 20 characters long with
        // both numbers right-aligned. A seek has to build its key with the same widths.
        pp.indexOn({"PICNOxPLNO", "STR(picno,10)+STR(plantno,10)"});
        xb::WorkArea& sp = s.data.createCursor("specimen", {{"plantno", 'N', 6, 0}, {"specimenno", 'N', 4, 0}, {"gardRef", 'C', 12, 0}});
        // The end of the chain behind the accession line: picture 11 with plant 5 gives specimen 2
        // in plantpic, and plant 5 with specimen 2 gives 2024.117 here. The number is stored in no
        // other row.
        sp.append({{"PLANTNO", Value::number(5)}, {"SPECIMENNO", Value::number(2)}, {"GARDREF", Value::str("2024.117")}});
        sp.indexOn({"PNOxSNO", "STR(plantno,10)+STR(specimenno,10)"});
        form.resize(800, 600);
        // isVisible is true for a control only when its parents are visible too, so the tests of
        // the video buttons need the form shown.
        form.show();
    }
    // One NamedTileScreen serves all the tile classes; the caller casts it to the interface S that
    // the class T expects. The form becomes the parent and deletes the tile.
    template <class T, class S>
    T* tile(int n, S& iface) {
        auto* t = new T(n, iface, &form);
        // A child added to a form that is already visible stays hidden until it is shown itself.
        t->show();
        return t;
    }
    bool on(const char* name) { return form.findChild<QWidget*>(name)->isEnabled(); }
    std::string text(const char* name) { return form.findChild<QLineEdit*>(name)->text().toStdString(); }
    std::string shown() { return ui::shownPicture(screen.Image1()); }
    // Sends a press and a release to the middle of the tile's image. sendEvent delivers at once,
    // so the effects of the click can be checked as soon as this returns, but a scripted menu
    // answer has to be queued before the call.
    void click(ui::Tile* t, Qt::MouseButton b = Qt::LeftButton) {
        const QPointF at(t->Image1()->width() / 2.0, t->Image1()->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, t->Image1()->mapToGlobal(at), b, b, Qt::NoModifier);
        // On release the button is named as the cause but is no longer among the buttons held,
        // hence NoButton here and b in the press.
        QMouseEvent release(QEvent::MouseButtonRelease, at, t->Image1()->mapToGlobal(at), b, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(t->Image1(), &press);
        QApplication::sendEvent(t->Image1(), &release);
    }
};

}  // namespace

TEST(Weethumb, MovesTheSelectionAndNamesLinkedPictures) {
    PhotoScreen p;
    rt::VarArray& fils = p.s.vars.declareArray("fils", 12, 6);
    for (int r = 1; r <= 12; ++r) {
        // Column 1 holds the description and column 6 the file name. The three asterisks on row 7
        // are what makes the name box add "(Linked)" to pic7.jpg.
        fils.at(r, 1) = Value::str(r == 7 ? "***Linked rose" : "Rose");
        fils.at(r, 6) = Value::str("pic" + std::to_string(r) + ".jpg");
    }
    // The expected pax is folder followed directly by the file name, so folder has to end in a
    // separator.
    p.screen.folder = (p.dir.path() / "").string();
    p.screen.pictures = 12;
    p.screen.from = 1;
    p.screen.to = 12;
    ui::weethumb* t3 = p.tile<ui::weethumb>(3, static_cast<ui::WeethumbScreen&>(p.screen));
    ui::weethumb* t7 = p.tile<ui::weethumb>(7, static_cast<ui::WeethumbScreen&>(p.screen));
    p.click(t3);
    EXPECT_EQ(t3->background(), ui::kTileSelected);
    EXPECT_EQ(p.text("justFileNa"), "pic3.jpg");
    // The second click is the real test: the mark must leave tile 3 as it arrives on tile 7,
    // though the two tiles know of each other only through the screen.
    p.click(t7);
    EXPECT_EQ(p.screen.now, 7);
    EXPECT_EQ(t3->background(), ui::kTileNormal);
    EXPECT_EQ(t7->background(), ui::kTileSelected);
    EXPECT_EQ(p.text("justFileNa"), "pic7.jpg (Linked)");
    EXPECT_EQ(p.screen.pax, p.screen.folder + "pic7.jpg");
    EXPECT_TRUE(p.on("cmdPrev") && p.on("cmdnext") && p.on("firstPic") && p.on("lastPic"));
    // Pictures 1 to 12 make up the whole set, so there is no block before or after, although tile
    // 7 has neighbours on both sides.
    EXPECT_FALSE(p.on("PrevPic") || p.on("nextPic"));
}

TEST(Thumbs05, SeparatorStoredPictureAndEdit) {
    PhotoScreen p;
    const auto old = std::filesystem::current_path();
    // The working folder becomes the empty test folder, so that a temporary file written there
    // while a stored picture is shown would be noticed by the is_empty check below.
    std::filesystem::current_path(p.dir.path());
    p.screen.thumbs.resize(3, 5);
    p.screen.thumbs.at(1, 1) = Value::str("GardenSeparator.gif");
    // Column 5 is the record number in picheads. The separator has 0, as it belongs to no record.
    p.screen.thumbs.at(1, 5) = Value::number(0);
    p.screen.thumbs.at(2, 5) = Value::number(3);  // the stored picture
    p.screen.thumbs.at(2, 2) = Value::number(1);
    p.screen.thumbs.at(3, 5) = Value::number(1);  // a picture on disk that is not found
    p.screen.thumbs.at(3, 2) = Value::number(1);
    p.screen.pictures = 3;
    p.screen.to = 3;
    int edits = 0;
    QObject::connect(p.form.findChild<QPushButton*>("cmdEdit"), &QPushButton::clicked, [&] { ++edits; });
    // Stands in for the search for a file and reports a failure, which is what turns the third
    // tile into a missing picture.
    p.screen.onGetPicPaxNm = [](ui::NamedTileScreen& sc) { sc.gotPath = false; };
    auto* sep = p.tile<ui::thumbs05>(1, static_cast<ui::Thumbs05Screen&>(p.screen));
    auto* stored = p.tile<ui::thumbs05>(2, static_cast<ui::Thumbs05Screen&>(p.screen));
    auto* missing = p.tile<ui::thumbs05>(3, static_cast<ui::Thumbs05Screen&>(p.screen));
    // Tile 1 of 3 would normally have cmdnext enabled. Switching it off first makes it visible
    // whether the separator click recalculates the buttons.
    p.form.findChild<QWidget*>("cmdnext")->setEnabled(false);

    p.click(sep);
    // The tile names GardenSeparator.gif, while the main image gets the name with -L put before
    // the extension.
    EXPECT_EQ(p.shown(), "GardenSeparator-L.gif");
    EXPECT_EQ(p.screen.now, 1);
    EXPECT_EQ(sep->background(), ui::kTileNormal) << "no mark";
    EXPECT_FALSE(p.on("cmdnext")) << "no buttons";

    p.click(stored, Qt::RightButton);
    EXPECT_EQ(p.shown(), "strpic");
    EXPECT_FALSE(p.screen.Image1()->picture().isNull());
    EXPECT_EQ(stored->background(), ui::kTileSelected05);
    EXPECT_EQ(p.text("picsindx"), "2");
    // The count covers both clicks so far: the left click on the separator did not press cmdEdit,
    // the right click here did so once.
    EXPECT_EQ(edits, 1);
    EXPECT_TRUE(std::filesystem::is_empty(p.dir.path())) << "no temporary file";

    // A picture that cannot be found still takes the selection: the old mark goes and the buttons
    // are set for tile 3 of 3. Thumbs22 behaves differently and stops the click.
    p.click(missing);
    EXPECT_EQ(p.shown(), "");
    EXPECT_EQ(p.screen.cpax, "xxxxxxxx");
    EXPECT_EQ(stored->background(), ui::kTileNormal);
    EXPECT_TRUE(p.on("cmdPrev"));
    EXPECT_FALSE(p.on("cmdnext"));
    // Restored because the working folder belongs to the whole process and later tests would
    // otherwise inherit it.
    std::filesystem::current_path(old);
}

TEST(Thumbs42, AVideoWithoutAStillAndTheRefresh) {
    PhotoScreen p;
    p.screen.thumbs.resize(2, 5);
    // For this kind column 4 is the record number and column 5 the video flag. Record 2 has no
    // still, so the play image is expected.
    p.screen.thumbs.at(1, 4) = Value::number(2);
    p.screen.thumbs.at(1, 5) = Value::str("M");
    p.screen.thumbs.at(2, 4) = Value::number(1);
    int shows = 0, wpics = 0;
    p.screen.onShowPicdata = [&](ui::NamedTileScreen&) { ++shows; };
    p.screen.onWpicsx = [&](ui::NamedTileScreen&) { ++wpics; };
    auto* video = p.tile<ui::thumbs42>(1, static_cast<ui::Thumbs42Screen&>(p.screen));
    // The right click opens a popup menu, so its answer must be waiting. Bars count from 1 with
    // the separators included, which makes the refresh line between them bar 2.
    p.dialogs->menuBar(2);
    p.click(video, Qt::RightButton);
    EXPECT_EQ(p.shown(), "PlayVideo.gif");
    EXPECT_FALSE(p.form.findChild<QWidget*>("imgVidArrow")->isVisible());
    EXPECT_TRUE(p.form.findChild<QWidget*>("getVidPhoto")->isVisible());
    EXPECT_EQ(p.text("wpicsx"), "1");
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(wpics, 1);
    EXPECT_FALSE(p.on("cmdPrev"));
    EXPECT_TRUE(p.on("cmdnext"));
    // The refresh does not happen within the click: it leaves a name in screen.timer and starts
    // pictimer, which would fire after 150 ms.
    EXPECT_EQ(p.screen.timer, "TNREFRESHED");
    QTimer* timer = p.form.findChild<QTimer*>("pictimer");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 150);
    EXPECT_EQ(p.dialogs->records().front().prompts,
              (std::vector<std::string>{"\\-", "\\<Refresh this Thumbnail image", "\\-"}));

    // A tile the screen does not know: the refresh is refused and stops.
    timer->stop();
    // Together with stopping the timer this wipes the traces of the first refresh, so that the
    // checks at the end speak for the stray tile alone.
    p.screen.timer.clear();
    QWidget elsewhere;
    // Its parent is another window, so a search among the children of the form does not find it,
    // although it shares the same screen object.
    auto* stray = new ui::thumbs42(2, static_cast<ui::Thumbs42Screen&>(p.screen), &elsewhere);
    elsewhere.show();
    p.dialogs->menuBar(2);
    p.click(stray, Qt::RightButton);
    EXPECT_EQ(p.dialogs->texts().back(), "Invalid Image - Cannot Refresh this thumbnail");
    EXPECT_EQ(p.screen.timer, "");
    EXPECT_FALSE(timer->isActive());
}

TEST(Thumbs42, AVideosStillIsFoundAsStoredPathsAreFound) {
    PhotoScreen p;
    // The name on disk differs from the stored one in case, separators and drive. Opening the
    // stored text as it stands would fail on a case-sensitive file system.
    const std::filesystem::path still = p.dir.path() / "Pictures" / "Garden" / "pond corner.jpg";
    std::filesystem::create_directories(still.parent_path());
    QImage(8, 6, QImage::Format_RGB32).save(QString::fromStdString(still.string()), "JPG");
    xb::WorkArea& heads = p.s.data.area("picheads");
    // replace writes to the current record, so the video's record has to be made current first.
    heads.go(2);
    heads.replace("VidPicName", Value::str("P:\\Pictures\\Garden\\Pond corner.JPG"));
    std::vector<std::string> asked;
    // Answers for the exact stored text alone and records what was asked, which proves that the
    // tile passes the path on unchanged and asks once per click.
    p.screen.onFindStored = [&](const std::string& stored) -> std::string {
        asked.push_back(stored);
        return stored == "P:\\Pictures\\Garden\\Pond corner.JPG" ? still.string() : std::string();
    };
    p.screen.thumbs.resize(1, 5);
    p.screen.thumbs.at(1, 4) = Value::number(2);
    p.screen.thumbs.at(1, 5) = Value::str("M");
    auto* video = p.tile<ui::thumbs42>(1, static_cast<ui::Thumbs42Screen&>(p.screen));
    p.click(video);
    EXPECT_EQ(asked, (std::vector<std::string>{"P:\\Pictures\\Garden\\Pond corner.JPG"}));
    EXPECT_EQ(p.shown(), still.string()) << "the still, not the generic play image";
    EXPECT_TRUE(p.form.findChild<QWidget*>("imgVidArrow")->isVisible());

    // The same tile is clicked again with the lookup now failing. It must fall back to the play
    // image and not keep the still it found before.
    p.screen.onFindStored = [](const std::string&) { return std::string(); };  // the volume is not mounted
    p.click(video);
    EXPECT_EQ(p.shown(), "PlayVideo.gif");
}

TEST(Thumbs22, AccessionLineAndAFileThatIsNotFound) {
    PhotoScreen p;
    rt::VarArray& pths = p.s.vars.declareArray("pths", 1, 3);
    pths.at(1, 1) = Value::str("D:\\Photos\\");
    // Matches the path code 3 of record 1. Record 3 has code 4, which has no row here, so its
    // details show the number in place of a folder.
    pths.at(1, 2) = Value::number(3);
    p.screen.thumbs.resize(2, 7);
    for (int r : {1, 2}) {
        // Columns 3 and 7 hold the picture and plant numbers that lead to the accession, and
        // column 5 the picheads record: 1 for the rose on disk, 3 for the stored picture.
        p.screen.thumbs.at(r, 3) = Value::number(11);
        p.screen.thumbs.at(r, 4) = Value::str("Rosa 'Gloire de Dijon'");
        p.screen.thumbs.at(r, 5) = Value::number(r == 1 ? 1 : 3);
        p.screen.thumbs.at(r, 7) = Value::number(5);
    }
    p.screen.pictures = 2;
    p.screen.to = 2;
    p.screen.rowsxcols = 12;
    auto* t1 = p.tile<ui::thumbs22>(1, static_cast<ui::Thumbs22Screen&>(p.screen));
    auto* t2 = p.tile<ui::thumbs22>(2, static_cast<ui::Thumbs22Screen&>(p.screen));
    // Tile 2 goes first so that a selection exists. The failed click on tile 1 can then be seen to
    // leave it where it was.
    p.click(t2);  // kept in the table
    EXPECT_EQ(p.screen.now, 2);
    EXPECT_EQ(p.shown(), "strpic");
    EXPECT_EQ(p.text("picfdets"), "File name:- STORED.png\nIn folder Path No:-          4");

    p.screen.onGetPicPaxNm = [](ui::NamedTileScreen& sc) { sc.gotPath = false; };
    p.click(t1);
    // The plant details are filled in although the file is not found, so they must be written
    // before the click stops.
    EXPECT_EQ(p.text("plantdets"),
              "Rosa 'Gloire de Dijon'\n\nPhoto of Accession No:- 2024.117\n\nRose in June\nBy the gate");
    EXPECT_EQ(p.dialogs->texts().back(), "Unable to show this Image\nin Folder: -D:\\Photos\\\nROSEType: jpg");
    EXPECT_EQ(p.text("picfdets"), "File name:- ROSE.jpg\nin Folder: -D:\\Photos\\");
    EXPECT_EQ(p.screen.now, 2) << "the click stopped";
    EXPECT_EQ(t1->background(), ui::kTileNormal);
    EXPECT_EQ(p.shown(), "");

    const std::string file = (p.dir.path() / "rose.jpg").string();
    // The hook now reports success with a path. The test writes no file there: gotPath and cpax
    // are enough for the selection to move.
    p.screen.onGetPicPaxNm = [&](ui::NamedTileScreen& sc) { sc.gotPath = true, sc.cpax = file; };
    p.click(t1);
    EXPECT_EQ(p.screen.now, 1);
    EXPECT_EQ(p.screen.pax, file);
    // The folder now comes from the path that was found, not from pths, whose folder appeared in
    // the failure text.
    EXPECT_EQ(p.text("picfdets"), "File name:- ROSE.jpg\nIn folder:- " + (p.dir.path() / "").string());
    EXPECT_EQ(t2->background(), ui::kTileNormal);
    EXPECT_EQ(t1->background(), ui::kTileSelected);
    EXPECT_FALSE(p.on("cmdPrev"));
    EXPECT_TRUE(p.on("cmdnext"));
}
