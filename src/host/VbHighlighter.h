#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace tw::host {

/// Colours Visual Basic keywords, comments (' and Rem, continued with " _") and string literals.
class VbHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit VbHighlighter(QTextDocument* document);

    QTextCharFormat keywordFormat;
    QTextCharFormat commentFormat;
    QTextCharFormat stringFormat;

protected:
    void highlightBlock(const QString& text) override;
};

} // namespace tw::host
