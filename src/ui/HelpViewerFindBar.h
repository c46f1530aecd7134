#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextEdit;

namespace tw {

/// A line under the help text that finds words in it as they are typed: Enter finds the next,
/// Shift+Enter the previous, and the search wraps at either end. Says "Not found" when the text
/// holds no such word.
class HelpViewerFindBar : public QWidget {
    Q_OBJECT
public:
    HelpViewerFindBar(QTextEdit& text, QWidget* parent);
    /// Shows the bar with its field focused and its text selected, ready for a new word.
    void start();
    /// Hides the bar and gives the focus back to the text.
    void stop();
    bool hasFocusedField() const;

private:
    void find(bool backward, bool fromSelectionStart);

    QTextEdit& m_text;
    QLineEdit* m_field;
    QLabel* m_status;
};

} // namespace tw
