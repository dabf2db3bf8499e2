// The document view and the web search view with the real web engine: the search request reaches a
// loopback HTTP server set as the search host; Back and Start Again; a local page's script reaches
// neither another file nor the network; addresses that are not web pages or documents are refused;
// making the editor active again closes a view; the Done gestures.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>
#include <QWebEngineHistory>
#include <QWebEngineView>
#include <fstream>

#include "common/errors.h"
#include "common/systables.h"
#include "common/userguide.h"
#include "notes/HM100S09.h"
#include "notes/HM100S34.h"
#include "ui/linkedit.h"
#include "notes_fixture.h"

namespace {

using namespace uitest;

// Polls DONE while keeping the event loop turning. The server, the page loads and the closing of
// views all run through events on this thread, so a plain sleep would hold up the very thing
// waited for. DONE is tested before the clock, so a condition already met returns at once.
bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        // Handles events for at most about 50 ms, so DONE and the time limit are looked at again
        // soon.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

// A one-page-per-path HTTP server on the loopback interface; it records the paths asked for.
class LoopbackServer : public QObject {
public:
    LoopbackServer() {
        // Port 0 lets the system choose a free port, so test runs side by side do not collide;
        // base() reads the number back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* sock = server_.nextPendingConnection()) {
                // With the socket as context, the handler goes when the socket does.
                connect(sock, &QTcpSocket::readyRead, sock, [this, sock] {
                    // A request can arrive in pieces, so it is collected per socket and answered
                    // only once the blank line that ends its headers is there.
                    buffer_[sock] += sock->readAll();
                    if (!buffer_[sock].contains("\r\n\r\n")) return;
                    // In "GET /second HTTP/1.1" item 1 of the split is "/second". The path stays
                    // percent-encoded, which lets the search test check the encoding itself.
                    const QByteArray path = buffer_[sock].split(' ').value(1);
                    paths.push_back(QString::fromLatin1(path));
                    // The path becomes the page title, so a test can tell from the view's title
                    // which page has finished loading.
                    const QByteArray body = "<html><head><title>page " + path + "</title></head><body>" + path +
                                            "</body></html>";
                    sock->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                                QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the pending answer has been written, as the Connection:
                    // close header announced.
                    sock->disconnectFromHost();
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // The paths asked for that begin with PREFIX.
    std::vector<QString> asked(const QString& prefix) const {
        // Filtering by prefix keeps other requests the browser makes by itself out of the result.
        std::vector<QString> out;
        for (const QString& p : paths)
            if (p.startsWith(prefix)) out.push_back(p);
        return out;
    }
    std::vector<QString> paths;

private:
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffer_;
};

// Swallows the window system's activation of the object it watches.
struct ActivationSwallower : QObject {
    using QObject::QObject;
    // Returning true stops the event from reaching the watched object; every other event passes.
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::WindowActivate; }
};

struct ViewsTest : ::testing::Test {
    Env env;
    Driver driver;
    LoopbackServer server;

    // The server is a member and so is already listening when this body runs, which is why its
    // port can be put in the search host setting. The surfbord table is for the board that one
    // test opens from the editor.
    ViewsTest() {
        notestest::makeSources(env, {});
        env.s.installHandler("errtrapa", HMPROCS::errtrapa);
        env.s.vars.setText("puSearchHost", server.base().toStdString());
        rt::createSystemTable(env.sysDir.path(), "surfbord");
    }
    void edit(const std::string& notes, const std::function<void(notes::HM100S09*)>& act) {
        notestest::runEditor(env, driver, notes, act);
    }
    // Waits for an open view of type T with this object name among the editor's children. Views
    // already closing do not count. It returns null after MS, so a short limit also serves to show
    // that no view opens.
    template <class T>
    static T* openView(QWidget* ed, const char* name, int ms = 2000) {
        T* v = nullptr;
        waitFor([&] {
            for (auto* w : ed->findChildren<T*>())
                if (w->objectName() == name && !w->closing()) v = w;
            return v != nullptr;
        }, ms);
        return v;
    }
    static QString pageUrl(notes::WebViewScreen* v) { return v->view()->url().toString(); }
    static void pressIn(QWidget* w) {
        // A scroll area receives its mouse events through its viewport, so the press has to go
        // there to arrive as a real click would.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) w = area->viewport();
        const QPointF at(3, 3);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
    // Only the activation event, with no click, as a window manager may send on its own.
    static void activate(QWidget* w) {
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(w, &e);
    }
    std::string writeFile(const std::string& name, const std::string& text) {
        const auto p = env.dataDir.path() / name;
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before its path is handed out.
        std::ofstream(p) << text;
        return p.string();
    }
};

TEST_F(ViewsTest, SearchReachesTheLoopbackHostWithTheDecodedQuery) {
    const QString text = QString::fromUtf8("a&b c#d 1+1 Äpfel 薔薇");
    edit("notes", [&](notes::HM100S09* ed) {
        // The added outer blanks must be gone from both the title and the query, while the inner
        // ones stay.
        ed->findChild<QLineEdit*>("txtFind")->setText("  " + text + " ");
        ed->findChild<QPushButton*>("cmdGoogle")->click();
        auto* v = openView<notes::HM100S35>(ed, "HM100S35");
        // A failed ASSERT leaves only this lambda, not the whole test. It still keeps the lines
        // below from using a null view.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->windowTitle(), "HM100S35 - Searching the Internet for: " + text);
        // Waits for the request to reach the server, which is earlier than the page being shown;
        // the title is waited for separately below.
        ASSERT_TRUE(waitFor([&] { return !server.asked("/search").empty(); }))
            << v->view()->url().toString().toStdString() << " / " << v->firstPage().toString().toStdString() << " / "
            << v->view()->title().toStdString();
        const QString path = server.asked("/search").front();
        const QUrl asked(server.base() + path);
        const QUrlQuery q(asked);
        EXPECT_EQ(q.queryItemValue("q", QUrl::FullyDecoded), text);
        QStringList keys;
        for (const auto& [k, val] : q.queryItems()) keys << k;
        // Compares the names in their order of appearance, so a missing, extra or moved field
        // fails.
        EXPECT_EQ(keys, (QStringList{"q", "ie", "oe", "hl", "meta"}));
        EXPECT_TRUE(path.endsWith("&ie=UTF-8&oe=UTF-8&hl=en&meta=")) << path.toStdString();

        // Browse on, go back, start again: the first page each time; the history is kept.
        ASSERT_TRUE(waitFor([&] { return v->view()->title().startsWith("page /search"); }));
        v->view()->setUrl(QUrl(server.base() + "/second"));
        ASSERT_TRUE(waitFor([&] { return v->view()->title() == "page /second"; }));
        v->findChild<QPushButton*>("BAKbutton")->click();
        ASSERT_TRUE(waitFor([&] { return v->view()->title().startsWith("page /search"); }));
        v->view()->setUrl(QUrl(server.base() + "/third"));
        ASSERT_TRUE(waitFor([&] { return v->view()->title() == "page /third"; }));
        v->findChild<QPushButton*>("startagain")->click();
        ASSERT_TRUE(waitFor([&] { return v->view()->title().startsWith("page /search"); }));
        EXPECT_EQ(v->view()->url(), v->firstPage());
        // Going back and then opening /third drops /second from the history. That leaves search,
        // /third and the search page again, which is 3, so Start Again adds an entry and does not
        // wipe the list.
        EXPECT_GE(v->view()->history()->count(), 3);

        // The window system's activation alone leaves the view open; a click in the editor closes it.
        QPointer<notes::HM100S35> alive(v);
        activate(ed);
        EXPECT_TRUE(alive && alive->isVisible());
        // A real press inside the editor's text is the sign that the user has gone back to it, and
        // this is what closes the view.
        pressIn(ed->findChild<QWidget*>("INFO"));
        EXPECT_TRUE(waitFor([&] { return !alive || alive->closing() || !alive->isVisible(); }, 3000));
        EXPECT_FALSE(ed->closing());
    });
}

TEST_F(ViewsTest, GoogleWithBlanksOnlyGivesTheHint) {
    edit("notes", [&](notes::HM100S09* ed) {
        // Once trimmed nothing is left to search for, so the hint appears and no request is made.
        ed->findChild<QLineEdit*>("txtFind")->setText("   ");
        ed->findChild<QPushButton*>("cmdGoogle")->click();
        EXPECT_EQ(env.dialogs->texts(), std::vector<std::string>{"Enter some text in the FIND field below"});
        EXPECT_EQ(openView<notes::HM100S35>(ed, "HM100S35", 300), nullptr);
    });
}

// A search host setting that is no http(s) address with a host is refused before any view opens.
TEST_F(ViewsTest, ASearchHostWithoutASchemeOpensNoView) {
    // Three ways to fail: no scheme, a scheme other than http or https, and a scheme with no host.
    for (const char* host : {"www.example.org", "ftp://www.example.org", "https://"}) {
        SCOPED_TRACE(host);
        env.s.vars.setText("puSearchHost", host);
        edit("notes", [&](notes::HM100S09* ed) {
            env.dialogs->clear();
            ed->findChild<QLineEdit*>("txtFind")->setText("roses");
            ed->findChild<QPushButton*>("cmdGoogle")->click();
            EXPECT_EQ(env.dialogs->texts(), std::vector<std::string>{"Error in hyperlink\n\nEdit the hyperlink"});
            // No waiting is needed here: the refusal happens during the click, before a view is
            // created.
            EXPECT_TRUE(ed->findChildren<notes::HM100S35*>().isEmpty());
            EXPECT_FALSE(ed->closing());
        });
    }
    // No case may fall back on the loopback address that the fixture set at first.
    EXPECT_TRUE(server.paths.empty());
}

TEST_F(ViewsTest, RightClickPicksThenOpensALocalDocument) {
    const std::string page = writeFile("page.html", "<html><head><title>local page</title></head><body>x</body></html>");
    const std::string notes = "see " + page + " here";
    edit(notes, [&](notes::HM100S09* ed) {
        auto* info = ed->findChild<ui::LinkEdit*>("INFO");
        // The path starts at offset 4, after "see ", so a caret at 10 with nothing selected lies
        // inside it.
        ed->setRawSelection(10, 0);
        // Emits the signal a right-click would cause. With nothing picked yet, it selects the
        // whole path and copies it to the address field.
        emit info->customContextMenuRequested(QPoint(1, 1));
        EXPECT_EQ(ed->findChild<QLineEdit*>("WebAddr")->text().toStdString(), page);
        EXPECT_EQ(info->textCursor().selectedText().toStdString(), page);
        EXPECT_EQ(openView<notes::HM100S34>(ed, "HM100S34", 300), nullptr);  // the first right-click opens nothing
        // The path is now selected and in the address field, so the same gesture opens it.
        emit info->customContextMenuRequested(QPoint(1, 1));
        auto* v = openView<notes::HM100S34>(ed, "HM100S34");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->windowTitle().toStdString(), page);
        ASSERT_TRUE(waitFor([&] { return v->view()->title() == "local page"; }));
        // Picking and viewing move the selection only and must not mark the notes as changed.
        EXPECT_FALSE(ed->changed());
    });
}

TEST_F(ViewsTest, LocalPagesReachNoOtherFileAndNoNetwork) {
    // Lies in the same directory as the page, so the relative address in the script would find it
    // if reading were allowed.
    writeFile("secret.txt", "the secret");
    // The script tries both reads synchronously and then sets the title, so a title that starts
    // with "file " means both attempts are over. Each part says "blocked" or "read:" with the
    // content.
    const std::string page = writeFile(
        "probe.html",
        "<html><head><script>\n"
        "function get(u) { try { var x = new XMLHttpRequest(); x.open('GET', u, false); x.send();"
        " return 'read:' + x.responseText; } catch (e) { return 'blocked'; } }\n"
        "document.title = 'file ' + get('secret.txt') + ' net ' + get('" +
            server.base().toStdString() + "/leak');\n"
        "</script></head><body></body></html>");
    // Opened without an editor, since the rule belongs to the view itself.
    auto* v = new notes::HM100S34(env.s, QString::fromStdString(page));
    QPointer<notes::HM100S34> p(v);
    ASSERT_TRUE(v->runModeless());
    ASSERT_TRUE(waitFor([&] { return v->view()->title().startsWith("file "); }));
    EXPECT_EQ(v->view()->title(), "file blocked net blocked");
    // The script would also report "blocked" if the request went out and only the answer was
    // withheld. The server's list shows that nothing was sent.
    EXPECT_TRUE(server.asked("/leak").empty());
    // Script and data addresses are not followed, nor are programs.
    for (const char* bad : {"javascript:document.title='ran'", "data:text/html,<title>ran</title>", "file:///usr/bin/env"}) {
        v->view()->setUrl(QUrl(bad));
        // A condition that is never true makes this a plain pause of 300 ms with events still
        // handled, time enough for a wrongly followed address to load.
        waitFor([] { return false; }, 300);
        EXPECT_NE(v->view()->title(), "ran") << bad;
    }
    v->close();
    // The closed view is deleted later, through the event loop. Waiting for that here lets it go
    // while env still exists.
    waitFor([&] { return !p; }, 2000);
}

// A page of the local user guide on a desktop without a browser for it: the suite's own document
// view shows the page, and no hyperlink error is raised.
TEST_F(ViewsTest, UserGuidePageWithoutABrowserOpensInTheDocumentView) {
    const std::string page = writeFile("ug611s0101.html", "<html><head><title>guide page</title></head><body>x</body></html>");
    rt::createSystemTable(env.sysDir.path(), "uglinks");
    // Links the call code to its page; ugLocPath below supplies the directory in front of the
    // local name.
    appendRow(env.sysDir.path(), "uglinks",
              {{"CALLCODE", S("UG611S0101")}, {"UGREMURL", S("ug611s0101.html")}, {"UGLOCURL", S("ug611s0101.html")}});
    env.s.vars.setText("ugLocPath", env.dataDir.path().string() + "/");
    // Makes every attempt to open an address outside the program fail, which forces the way
    // through showDocument.
    env.dialogs->setAddressesOpen(false);
    env.s.showDocument = [this](const std::string& url) { return notes::showLocalDocument(env.s, url); };
    K6COMMON::showUGpage(env.s, "UG611S0101", "L");
    notes::HM100S34* v = nullptr;
    // The view was opened without an editor, so it is looked for among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* view = qobject_cast<notes::HM100S34*>(w); view && !view->closing()) v = view;
    ASSERT_NE(v, nullptr);
    QPointer<notes::HM100S34> p(v);
    EXPECT_EQ(v->firstPage(), QUrl::fromLocalFile(QString::fromStdString(page)));
    EXPECT_TRUE(waitFor([&] { return v->view()->title() == "guide page"; }));
    // A fallback that worked must be silent: neither the failed browser nor the document view may
    // leave a message.
    EXPECT_TRUE(env.dialogs->texts().empty());
    v->close();
    waitFor([&] { return !p; }, 2000);
}

TEST_F(ViewsTest, ViewRefusesWhatIsNotAWebPageOrDocument) {
    edit("javascript:alert(1) /usr/bin/env", [&](notes::HM100S09* ed) {
        // The two spans cut the notes into "javascript:alert(1)" (19 characters from 0) and
        // "/usr/bin/env" (12 from 20), a script address and a program file.
        for (auto [start, length] : {std::pair{0, 19}, {20, 12}}) {
            env.dialogs->clear();
            ed->setRawSelection(start, length);
            // Takes the selected text over as the address, which the View button then tries to
            // open.
            ed->findChild<QPushButton*>("PASTEADDR")->click();
            ed->findChild<QPushButton*>("ViewDOCS")->click();
            EXPECT_EQ(env.dialogs->texts(), std::vector<std::string>{"Error in hyperlink\n\nEdit the hyperlink"});
            EXPECT_EQ(openView<notes::HM100S34>(ed, "HM100S34", 300), nullptr);
        }
        EXPECT_FALSE(ed->closing());
    });
}

// Done gives the editor back at once: its shade is lifted and offdoing cleared, even when the
// window system does not activate the editor (no window manager).
TEST_F(ViewsTest, DoneGivesTheEditorBackWithItsShadeLifted) {
    const std::string page = writeFile("doc.txt", "plain document");
    // The shade over the editor appears only with this setting, and the test needs to see it
    // lifted.
    env.s.vars.setLogical("windowshade", true);
    edit(page, [&](notes::HM100S09* ed) {
        ed->setRawSelection(0, static_cast<int>(page.size()));
        ed->findChild<QPushButton*>("PASTEADDR")->click();
        ed->findChild<QPushButton*>("ViewDOCS")->click();
        auto* v = openView<notes::HM100S34>(ed, "HM100S34");
        ASSERT_NE(v, nullptr);
        auto* shade = ed->findChild<QWidget*>("lbImage");
        ASSERT_NE(shade, nullptr);
        // Installed after the view has opened, so from here on the editor can come back only
        // through the view's own Done. The editor owns the filter and deletes it.
        ed->installEventFilter(new ActivationSwallower(ed));  // as without a window manager
        EXPECT_TRUE(shade->isVisible());
        // A filled offdoing marks the editor as waiting for a child screen; it has to be empty
        // again once the view is gone.
        EXPECT_EQ(ed->offdoing(), "XXXX");
        QPointer<notes::HM100S34> view(v);
        v->findChild<QPushButton*>("Escape")->click();
        // Waits for both effects, because the view's deletion and the clearing of offdoing need
        // not fall in the same event.
        EXPECT_TRUE(waitFor([&] { return !view && ed->offdoing().isEmpty(); }, 3000));
        EXPECT_FALSE(shade->isVisible());
        EXPECT_FALSE(ed->closing());
    });
}

// A gesture on a view's Done acts when the view closes: unchanged notes close the editor with the
// gesture passed on; changed notes get the editor's question first, and No keeps the editor, its
// text and nothing armed (a later child screen's return or the editor's own close does not act on it).
TEST_F(ViewsTest, DoneGestureActsWhenTheViewClosesAndAsksForChangedNotes) {
    const std::string page = writeFile("doc.txt", "plain document");
    // Closes the board as soon as it appears, so the modal call further down returns by itself.
    driver.onShown("SURFBORD", [&](ui::Screen* sc, int) { sc->findChild<QPushButton*>("cmdClose")->click(); });
    struct Case {
        bool wheel, changed;
        rt::Answer answer;  // to the editor's question (changed notes only)
        bool closes;
    };
    // Unchanged notes are never asked about, so their answer is only a filler and is not queued.
    // Changed notes run through both gestures with both answers.
    for (const Case c : {Case{false, false, rt::Answer::Yes, true}, Case{true, false, rt::Answer::Yes, true},
                         Case{false, true, rt::Answer::Yes, true}, Case{true, true, rt::Answer::Yes, true},
                         Case{false, true, rt::Answer::No, false}, Case{true, true, rt::Answer::No, false}}) {
        SCOPED_TRACE(::testing::Message() << "wheel " << c.wheel << " changed " << c.changed);
        env.s.vars.setLogical("getoutprog", false);
        env.s.vars.setLogical("goscreen1", false);
        edit(page, [&](notes::HM100S09* ed) {
            QPointer<notes::HM100S09> alive(ed);
            if (c.changed) ed->findChild<ui::LinkEdit*>("INFO")->insertPlainText("changed ");
            // "changed " goes in at the start and is 8 characters long, which moves the path from
            // offset 0 to 8.
            const int at = c.changed ? 8 : 0;
            ed->setRawSelection(at, static_cast<int>(page.size()));
            ed->findChild<QPushButton*>("PASTEADDR")->click();
            ed->findChild<QPushButton*>("ViewDOCS")->click();
            auto* v = openView<notes::HM100S34>(ed, "HM100S34");
            ASSERT_NE(v, nullptr);
            // Cleared just before the gesture, so the count below holds the editor's question and
            // nothing earlier.
            env.dialogs->clear();
            if (c.changed) env.dialogs->answer(c.answer);
            if (c.wheel)
                wheelTurn(v->findChild<QPushButton*>("Escape"));
            else
                rightClick(v->findChild<QPushButton*>("Escape"));
            // Either outcome ends the wait: the editor is closing or has asked its question.
            waitFor([&] { return !alive || alive->closing() || !env.dialogs->messages().empty(); }, 3000);
            // Another 100 ms of events gives a late second question or a delayed close the chance
            // to show before the checks.
            waitFor([] { return false; }, 100);
            EXPECT_EQ(!alive || alive->closing(), c.closes);
            EXPECT_EQ(env.dialogs->messages().size(), c.changed ? 1u : 0u);
            // A right-click passes on getoutprog and a wheel turn goscreen1, but only if the
            // editor really closes; after No both stay false.
            EXPECT_EQ(env.s.vars.logical("getoutprog"), c.closes && !c.wheel);
            EXPECT_EQ(env.s.vars.logical("goscreen1"), c.closes && c.wheel);
            // The editor may be destroyed by now, and the lines below use it.
            if (c.closes) return;
            EXPECT_EQ(alive->memo().raw().toStdString(), "changed " + page);
            // If the refused gesture were still remembered, the return from this child screen
            // would carry it out and close the editor.
            ed->findChild<QPushButton*>("cmdSurfBord")->click();  // a modal child's return acts on nothing
            EXPECT_FALSE(alive->closing());
            // Closing by the editor's own button asks about the changed notes again, so this
            // second Yes has to be queued first.
            env.dialogs->answer(rt::Answer::Yes);
            ed->findChild<QPushButton*>("cmdClose")->click();  // Discard changes? Yes: no gesture passed on
            EXPECT_TRUE(!alive || alive->closing());
            EXPECT_FALSE(env.s.vars.logical("getoutprog"));
            EXPECT_FALSE(env.s.vars.logical("goscreen1"));
        });
        // No way through this test accepts the changes, so the flag must be down in all six cases.
        EXPECT_FALSE(env.s.vars.logical("acceptchg"));
    }
}

}  // namespace
