// The system shutdown screen.
#include "common/HM000S00.h"

#include <QGuiApplication>
#include <QScreen>

#include "common/links.h"
#include "ui_HM000S00.h"

// Builds the dialog from its designer form, fills it from the session variable mesage (blank when
// that is unset), and centres it on the primary screen if there is one.
HM000S00::HM000S00(rt::Session& s, QWidget* parent)
    : QDialog(parent), s_(s), ui_(std::make_unique<Ui::HM000S00>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    ui_->mesage->setHtml(QString::fromStdString(rt::linkedHtml(s_.vars.textOr("mesage", ""))));
    connect(ui_->mesage, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // The application is ending: an address that cannot be opened is passed over silently.
        rt::openAddressQuietly(s_, url.toString().toStdString());
    });
    connect(ui_->cmdExit, &QPushButton::clicked, this, &QDialog::accept);
    if (QScreen* sc = QGuiApplication::primaryScreen()) {
        QRect a = sc->availableGeometry();
        move(a.center() - QPoint(width() / 2, height() / 2));
    }
}

// Defined here because unique_ptr needs the complete Ui::HM000S00 to delete it, and the header
// only declares that class.
HM000S00::~HM000S00() = default;
