/*
 * Shows and edits one source text beside a column of line numbers. Bytes come in through
 * loadBytes, which keeps the format it finds so that bytes() can write the text back in it. The
 * number column is a child widget that hands its painting back to the pane, since only the pane
 * can reach the block geometry. Signals from the editor keep the column's width and scroll
 * position in step with the text.
 */
#include "host/CodePane.h"

#include "host/VbHighlighter.h"

#include <QFontDatabase>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>

namespace tw::host {

namespace {

class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(CodePane* pane) : QWidget(pane), m_pane(pane) {
        setObjectName(QStringLiteral("lineNumbers"));
    }
    QSize sizeHint() const override { return {m_pane->lineNumberAreaWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_pane->paintLineNumbers(event); }

private:
    CodePane* m_pane;
};

} // namespace

CodePane::CodePane(QWidget* parent)
    : QPlainTextEdit(parent), m_lineNumbers(new LineNumberArea(this)), m_highlighter(new VbHighlighter(document())) {
    setObjectName(QStringLiteral("codePane"));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
    // Measured in the font just set, so it must follow setFont: with blanks 8 pixels wide, a tab
    // stop is 32.
    setTabStopDistance(4 * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CodePane::updateMargin);
    // A non-zero dy means the text scrolled, so the column's pixels are moved along; otherwise
    // only the strip beside the changed area is repainted.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy != 0) {
            m_lineNumbers->scroll(0, dy);
        } else {
            m_lineNumbers->update(0, rect.y(), m_lineNumbers->width(), rect.height());
        }
    });
    // Sets the first margin, as no block count has changed yet.
    updateMargin();
}

void CodePane::loadBytes(const QString& path, const QByteArray& bytes) {
    m_format = loadSource(*document(), bytes);
    m_path = path;
    moveCursor(QTextCursor::Start);
}

std::optional<QByteArray> CodePane::bytes(int* badLine) const {
    return saveSource(*document(), m_format, badLine);
}

void CodePane::savedAs(const QString& path) {
    m_path = path;
    document()->setModified(false);
}

void CodePane::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // The handler text separates its lines with CR alone; every line break becomes a block.
    QString text = source->text();
    // CRLF has to go first: replacing CR alone before it would turn each CRLF into two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    textCursor().insertText(text);
    ensureCursorVisible();
}

int CodePane::lineNumberAreaWidth() const {
    int digits = 1;
    // For 1200 lines max runs 1200, 120, 12, 1, which counts four digits. At least three are
    // allowed for, so the margin keeps its width up to 999 lines.
    for (int max = qMax(1, blockCount()); max >= 10; max /= 10) {
        ++digits;
    }
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(3, digits);
}

void CodePane::updateMargin() {
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

void CodePane::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    m_lineNumbers->setGeometry(QRect(r.left(), r.top(), lineNumberAreaWidth(), r.height()));
}

void CodePane::paintLineNumbers(QPaintEvent* event) {
    QPainter painter(m_lineNumbers);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    // Leaves 4 pixels between the right-aligned numbers and the text.
    const int width = m_lineNumbers->width() - 4;
    const int height = fontMetrics().height();
    // Starts at the first visible block and stops below the area to repaint, so the cost does not
    // grow with the length of the file.
    while (block.isValid() && top <= event->rect().bottom()) {
        const int bottom = top + qRound(blockBoundingRect(block).height());
        if (block.isVisible() && bottom >= event->rect().top()) {
            painter.drawText(0, top, width, height, Qt::AlignRight, QString::number(block.blockNumber() + 1));
        }
        block = block.next();
        top = bottom;
    }
}

} // namespace tw::host
