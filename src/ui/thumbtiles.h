// The photo thumbnail tiles (class library qzlib): small tiles with which the photo screens show
// many pictures at once. Clicking a tile shows its picture large in the screen's main image
// (Image1), marks the tile, fills the screen's detail boxes and sets its navigation buttons.
//
// A tile is named "img" + the number of its picture in the screen's list and reads that number
// from its name. What a tile reads from and writes to its screen is one small interface per class
// (WeethumbScreen ...); NamedTileScreen serves them all for a form whose controls carry the given
// names. The previous/next and block buttons come from one pure function, tileButtons.
//
// Choices made here:
//  - With a single picture every class turns cmdPrev off (there is no previous picture).
//  - A refused thumbnail refresh ("Invalid Image - Cannot Refresh this thumbnail") stops there.
//  - A picture kept in the table (strpic) is decoded from memory; no temporary file is written.
//  - The pictures of separators, videos and the video arrow are drawn here.
#pragma once
#include <functional>
#include <map>
#include <string>

#include <QColor>
#include <QFrame>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>

#include "common/session.h"
#include "ui/picture.h"

namespace ui {

// ---- the button logic ----------------------------------------------------------------------
enum class TileKind { Weethumb, Thumbs05, Thumbs42, Thumbs22 };

struct TileNav {
    bool cmdPrev = false, cmdnext = false;
    bool blocks = false;  // whether the class sets the block buttons
    bool firstPic = false, PrevPic = false, nextPic = false, lastPic = false;
    bool operator==(const TileNav&) const = default;
};

// The buttons after tile N was clicked: COUNT pictures (thumbs42: the rows of aThumbs), the block
// on view beginning at SHOWFROM, BLOCK pictures to a block.
TileNav tileButtons(TileKind kind, int n, int count, int showfrom, int block);

// The selection colours.
inline const QColor kTileSelected(214, 250, 254), kTileSelected05(255, 255, 0), kTileNormal(255, 250, 234);

// The pictures the tiles show for separators and videos, by the names the screens know them by.
QPixmap tilePicture(const std::string& name);  // "GardenSeparator-L.gif", "PlayVideo.gif", "video-play-arrow-tn.gif"

// ---- what the tiles expect of their screen --------------------------------------------------
struct TileButtons {
    QWidget *cmdPrev = nullptr, *cmdnext = nullptr, *firstPic = nullptr, *PrevPic = nullptr, *nextPic = nullptr,
            *lastPic = nullptr;
};

class ThumbnailScreen {
public:
    virtual ~ThumbnailScreen();
    virtual QLineEdit* thumbname() = 0;
    virtual ImageBox* Image1() = 0;
};

// Shared by the tiles that mark their selection.
class TileScreenBase {
public:
    virtual ~TileScreenBase();
    virtual rt::Session& session() = 0;
    virtual QWidget* tile(int n) = 0;  // the screen's tile "img" + n, null when it has none
    virtual int& nowshowing() = 0;
};

class WeethumbScreen : public virtual TileScreenBase {
public:
    virtual int showfrom() = 0;
    virtual int showto() = 0;
    virtual int NoOfPics() = 0;
    virtual std::string fpath() = 0;  // the folder of the pictures in fils
    virtual std::string& paxfna() = 0;
    virtual ImageBox* Image1() = 0;
    virtual QLineEdit* justFileNa() = 0;
    virtual TileButtons buttons() = 0;
};

class Thumbs74Screen : public virtual TileScreenBase {
public:
    virtual rt::VarArray& aThumbs() = 0;
    virtual double& selPicSeq() = 0;
    virtual QLineEdit* picfdets() = 0;
};

// The methods and results of the screens that find a picture's file: getPicPaxNm works on the
// current picheads record and sets GotPath and cPaxFna.
class PictureFinder : public virtual TileScreenBase {
public:
    virtual rt::VarArray& aThumbs() = 0;
    virtual std::string& cPaxFna() = 0;
    virtual bool& GotPath() = 0;
    virtual void getPicPaxNm() = 0;
    virtual ImageBox* Image1() = 0;
};

class Thumbs05Screen : public virtual PictureFinder {
public:
    virtual int showfrom() = 0;
    virtual int showto() = 0;
    virtual int NoOfPics() = 0;
    virtual int RowsxCols() = 0;
    virtual QLineEdit* picsindx() = 0;
    virtual QWidget* cmdEdit() = 0;
    virtual TileButtons buttons() = 0;
};

class Thumbs42Screen : public virtual PictureFinder {
public:
    virtual void showPicdata() = 0;
    virtual QWidget* imgVidArrow() = 0;
    virtual QWidget* getVidPhoto() = 0;
    virtual QLineEdit* wpicsx() = 0;
    virtual void wpicsxClick() = 0;
    virtual TileButtons buttons() = 0;  // cmdPrev and cmdnext
    virtual std::string& timercode() = 0;
    virtual QTimer* pictimer() = 0;
    // Where a stored path (a drive letter, a network share, a path of this machine) lives here, as
    // every stored path is found (through the volume layer); empty when it is not here.
    virtual std::string findStored(const std::string& stored) = 0;
};

class Thumbs22Screen : public virtual PictureFinder {
public:
    virtual int showfrom() = 0;
    virtual int showto() = 0;
    virtual int NoOfPics() = 0;
    virtual int RowsxCols() = 0;
    virtual std::string& paxfna() = 0;
    virtual QLineEdit* plantdets() = 0;
    virtual QLineEdit* picfdets() = 0;
    virtual TileButtons buttons() = 0;
};

// Serves every tile interface for FORM: controls by their names (Image1, cmdPrev, picfdets, the
// tiles "img1" ...), the properties as members, the methods as callbacks. Text parts may be any
// QLineEdit; the detail boxes of several lines are QLineEdit too (their text keeps its line breaks).
class NamedTileScreen : public WeethumbScreen, public Thumbs74Screen, public Thumbs05Screen, public Thumbs42Screen,
                        public Thumbs22Screen, public ThumbnailScreen {
public:
    NamedTileScreen(rt::Session& s, QWidget* form) : s_(s), form_(form) {}
    int now = 0, from = 1, to = 0, pictures = 0, rowsxcols = 20;
    std::string folder, pax, cpax, timer;
    bool gotPath = false;
    double picSeq = 0;
    rt::VarArray thumbs;
    std::function<void(NamedTileScreen&)> onGetPicPaxNm, onShowPicdata, onWpicsx;
    // Finds a stored path here (the screen gives its volume layer); without it a stored path is
    // taken as a path of this machine.
    std::function<std::string(const std::string&)> onFindStored;

    rt::Session& session() override { return s_; }
    QWidget* tile(int n) override;
    int& nowshowing() override { return now; }
    int showfrom() override { return from; }
    int showto() override { return to; }
    int NoOfPics() override { return pictures; }
    int RowsxCols() override { return rowsxcols; }
    std::string fpath() override { return folder; }
    std::string& paxfna() override { return pax; }
    std::string& cPaxFna() override { return cpax; }
    bool& GotPath() override { return gotPath; }
    std::string& timercode() override { return timer; }
    double& selPicSeq() override { return picSeq; }
    rt::VarArray& aThumbs() override { return thumbs; }
    void getPicPaxNm() override { if (onGetPicPaxNm) onGetPicPaxNm(*this); }
    void showPicdata() override { if (onShowPicdata) onShowPicdata(*this); }
    void wpicsxClick() override { if (onWpicsx) onWpicsx(*this); }
    std::string findStored(const std::string& stored) override;
    ImageBox* Image1() override { return find<ImageBox>("Image1"); }
    QLineEdit* thumbname() override { return find<QLineEdit>("thumbname"); }
    QLineEdit* justFileNa() override { return find<QLineEdit>("justFileNa"); }
    QLineEdit* picfdets() override { return find<QLineEdit>("picfdets"); }
    QLineEdit* picsindx() override { return find<QLineEdit>("picsindx"); }
    QLineEdit* plantdets() override { return find<QLineEdit>("plantdets"); }
    QLineEdit* wpicsx() override { return find<QLineEdit>("wpicsx"); }
    QWidget* cmdEdit() override { return find<QWidget>("cmdEdit"); }
    QWidget* imgVidArrow() override { return find<QWidget>("imgVidArrow"); }
    QWidget* getVidPhoto() override { return find<QWidget>("getVidPhoto"); }
    QTimer* pictimer() override { return form_->findChild<QTimer*>("pictimer"); }
    TileButtons buttons() override;

private:
    template <class W>
    W* find(const char* name) {
        return form_->findChild<W*>(name, Qt::FindChildrenRecursively);
    }
    rt::Session& s_;
    QWidget* form_;
};

// ---- the classes ----------------------------------------------------------------------------
// The form with a vertical scroll bar that holds tiles.
class picholder : public QScrollArea {
    Q_OBJECT
public:
    explicit picholder(QWidget* parent = nullptr);
};

class qztoolbar : public QToolBar {
    Q_OBJECT
public:
    explicit qztoolbar(QWidget* parent = nullptr);
};

// A tile: its picture (Image1) and name (thumbname). Subclasses add their parts and their click.
class Tile : public QFrame {
    Q_OBJECT
public:
    Tile(int n, QWidget* parent);
    ImageBox* Image1() const { return image_; }
    QLineEdit* thumbname() const { return name_; }
    // The tile's number: its name after the first three characters ("img7" -> 7).
    int number() const;
    // Shows PM in the tile (the screen does, when it makes its tiles).
    void setThumb(const QPixmap& pm, const std::string& caption);
    // What a left and a right click on Image1 do; a guarded event handler of the session runs them.
    virtual void click() = 0;
    virtual void rightClick() {}
    void setBackground(const QColor& c);
    QColor background() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    QLineEdit* addText(const char* name);
    virtual rt::Session* sessionForGuard() = 0;

private:
    ImageBox* image_;
    QLineEdit* name_;
};

class thumbnail : public Tile {
    Q_OBJECT
public:
    thumbnail(int n, ThumbnailScreen& screen, rt::Session& s, std::string file, QWidget* parent);
    void click() override;

protected:
    rt::Session* sessionForGuard() override { return &s_; }

private:
    ThumbnailScreen& screen_;
    rt::Session& s_;
    std::string file_;
};

class weethumb : public Tile {
    Q_OBJECT
public:
    weethumb(int n, WeethumbScreen& screen, QWidget* parent);
    QLineEdit* txtLinked() const { return linked_; }
    void click() override;

protected:
    rt::Session* sessionForGuard() override { return &screen_.session(); }

private:
    WeethumbScreen& screen_;
    QLineEdit* linked_;
};

class thumbs74 : public Tile {
    Q_OBJECT
public:
    thumbs74(int n, Thumbs74Screen& screen, QWidget* parent);
    void click() override;

protected:
    rt::Session* sessionForGuard() override { return &screen_.session(); }

private:
    Thumbs74Screen& screen_;
};

class thumbs05 : public Tile {
    Q_OBJECT
public:
    thumbs05(int n, Thumbs05Screen& screen, QWidget* parent);
    QLineEdit* tnfilename() const { return file_; }
    void click() override;
    void rightClick() override;

protected:
    rt::Session* sessionForGuard() override { return &screen_.session(); }

private:
    Thumbs05Screen& screen_;
    QLineEdit* file_;
};

class thumbs42 : public Tile {
    Q_OBJECT
public:
    thumbs42(int n, Thumbs42Screen& screen, QWidget* parent);
    ImageBox* imgVidTN() const { return arrow_; }
    void click() override;
    void rightClick() override;

protected:
    rt::Session* sessionForGuard() override { return &screen_.session(); }

private:
    Thumbs42Screen& screen_;
    ImageBox* arrow_;
};

class thumbs22 : public Tile {
    Q_OBJECT
public:
    thumbs22(int n, Thumbs22Screen& screen, QWidget* parent);
    QLineEdit* plname() const { return plname_; }
    void click() override;

protected:
    rt::Session* sessionForGuard() override { return &screen_.session(); }

private:
    Thumbs22Screen& screen_;
    QLineEdit* plname_;
};

// The name of the picture an image control shows now (a file, a resource name above, "strpic" for
// a picture kept in the table, "" when empty): the tiles record it for the screen.
std::string shownPicture(const ImageBox* image);

}  // namespace ui
