/*
 * Shows the web addresses of a plain-text box as links and turns a click on one into a signal.
 * Painting and hit-testing both use webAddresses, so what is underlined is what can be clicked. A
 * press on a link is remembered in pressedLink_, and the release emits linkActivated only if it
 * ends on the same address text.
 */
#include "ui/linkedit.h"

#include <QMouseEvent>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include "common/links.h"

namespace ui {

int schemeAt(const QString& text, int pos) { return rt::webSchemeAt(text, pos); }

int addressEnd(const QString& text, int start) { return rt::webAddressEnd(text, start); }

std::vector<AddressSpan> webAddresses(const QString& text) {
    std::vector<AddressSpan> out;
    for (const rt::WebAddress& a : rt::linkedAddresses(text)) out.push_back({a.start, a.length});
    return out;
}

namespace {

// Addresses never cross a line break, so each block is highlighted on its own.
class LinkHighlighter : public QSyntaxHighlighter {
public:
    explicit LinkHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {}
    bool on = true;

protected:
    void highlightBlock(const QString& text) override {
        // Qt drops a block's old formats before each call, so returning here removes the
        // underlines.
        if (!on) return;
        QTextCharFormat f;
        f.setForeground(QColor(0, 0, 238));
        f.setFontUnderline(true);
        for (const AddressSpan& a : webAddresses(text)) setFormat(a.start, a.length, f);
    }
};

}  // namespace

LinkEdit::LinkEdit(QWidget* parent) : QPlainTextEdit(parent), highlighter_(new LinkHighlighter(document())) {
    // Without tracking, moves arrive only while a button is held and the pointer shape would not
    // follow the links.
    viewport()->setMouseTracking(true);
}

void LinkEdit::setLinksEnabled(bool on) {
    if (on == links_) return;
    links_ = on;
    // Must be set before rehighlight, which reads it for each block.
    static_cast<LinkHighlighter*>(highlighter_)->on = on;
    highlighter_->rehighlight();
    viewport()->unsetCursor();
}

QString LinkEdit::addressAt(int pos) const {
    const QTextBlock block = document()->findBlock(pos);
    if (!block.isValid()) return {};
    const QString text = block.text();
    // Spans count from the block's start: position 14 in a block starting at 10 is 4.
    const int inBlock = pos - block.position();
    for (const AddressSpan& a : webAddresses(text))
        if (inBlock >= a.start && inBlock < a.start + a.length) return text.mid(a.start, a.length);
    return {};
}

void LinkEdit::mousePressEvent(QMouseEvent* e) {
    pressedLink_.clear();
    if (links_ && e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier) {
        const QTextCursor c = cursorForPosition(e->position().toPoint());
        pressedLink_ = addressAt(c.position());
        if (!pressedLink_.isEmpty()) {
            // The base class never sees this press, so the caret stays put and no selection
            // starts.
            e->accept();
            return;
        }
    }
    QPlainTextEdit::mousePressEvent(e);
}

void LinkEdit::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressedLink_.isEmpty() && e->button() == Qt::LeftButton) {
        const QString link = pressedLink_;
        // Cleared before the signal, so a slot finds no press pending.
        pressedLink_.clear();
        const QTextCursor c = cursorForPosition(e->position().toPoint());
        if (addressAt(c.position()) == link) emit linkActivated(link);
        e->accept();
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(e);
}

void LinkEdit::mouseMoveEvent(QMouseEvent* e) {
    if (links_ && e->buttons() == Qt::NoButton) {
        const bool over = !addressAt(cursorForPosition(e->position().toPoint()).position()).isEmpty();
        viewport()->setCursor(over ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
    QPlainTextEdit::mouseMoveEvent(e);
}

}  // namespace ui
