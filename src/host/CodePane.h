#pragma once

#include "host/SourceText.h"

#include <QPlainTextEdit>

namespace tw::host {

class VbHighlighter;

/// A code pane over one source file: line numbers in a margin, Visual Basic colouring, tab stops
/// every four characters. Pasted text takes CR, LF and CRLF alike as line breaks.
class CodePane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CodePane(QWidget* parent = nullptr);

    /// The file the pane shows; empty for a new text.
    QString filePath() const { return m_path; }
    /// Loads the file's bytes; the pane is then unmodified and has no undo history.
    void loadBytes(const QString& path, const QByteArray& bytes);
    /// The bytes to write back (see saveSource); nullopt with the 1-based line when a character
    /// cannot be written.
    std::optional<QByteArray> bytes(int* badLine = nullptr) const;
    /// After a save under that name.
    void savedAs(const QString& path);

    int lineNumberAreaWidth() const;
    void paintLineNumbers(QPaintEvent* event);

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMargin();

    QString m_path;
    SourceFormat m_format;
    QWidget* m_lineNumbers;
    VbHighlighter* m_highlighter;
};

} // namespace tw::host
