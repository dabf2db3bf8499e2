// The edit box whose web addresses are links: a plain-text edit box that shows every web address of
// its text underlined in the link colour and, while links are enabled, opens the one clicked. The
// text itself stays plain and editable: nothing is added to it, and with links disabled the
// addresses are ordinary text that a click puts the caret into.
//
// A web address: the suite's one rule of web addresses (common/links.h): "http://" or "https://" in
// any letter case, up to (not including) the first blank, carriage return or line feed after it, or
// the end of the text; a tab does not end it. An address is underlined only when it opens. The
// notes editor's Web Address tool finds addresses by the same rule (addressEnd, schemeAt).
//
// A click opens nothing by itself: the box emits linkActivated with the address, and the screen hands
// it to the desktop through the one checked path (rt::hypug), so only http(s) addresses and local
// documents are ever opened.
#pragma once
#include <QPlainTextEdit>
#include <QString>
#include <vector>

class QSyntaxHighlighter;

namespace ui {

// The length of the web scheme ("http://" 7, "https://" 8) that begins at POS of TEXT, any letter
// case; 0 when none begins there.
int schemeAt(const QString& text, int pos);
// Where the address beginning at START ends: the first blank, CR or LF after it, or the text's end.
int addressEnd(const QString& text, int start);

struct AddressSpan {
    int start = 0;
    int length = 0;
};
// Every web address of TEXT that is shown as a link (one that opens), in order.
std::vector<AddressSpan> webAddresses(const QString& text);

class LinkEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LinkEdit(QWidget* parent = nullptr);

    bool linksEnabled() const { return links_; }
    void setLinksEnabled(bool on);
    // The address at display position POS, empty when there is none there.
    QString addressAt(int pos) const;

signals:
    void linkActivated(const QString& address);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QSyntaxHighlighter* highlighter_;
    bool links_ = true;
    QString pressedLink_;
};

}  // namespace ui
