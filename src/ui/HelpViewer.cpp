#include "ui/HelpViewer.h"

#include "platform/MessageBoxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tw {

namespace {

const QString kHelpTitle = QStringLiteral("Trapwise Help");
const QString kHelpFileName = QStringLiteral("Tallowin.hlp");

// The installed copy lies at a fixed place relative to the installed programs, so an unpacked
// or relocated tree finds its own.
QString installedHelpDir() {
#ifdef TRAPWISE_INSTALLED_HELP_DIR
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QStringLiteral(TRAPWISE_INSTALLED_HELP_DIR));
#else
    return {};
#endif
}

// A help file is a short text; anything far larger is not one.
constexpr qint64 kMaxHelpBytes = 4 * 1024 * 1024;

void reportUnreadable(MessageBoxes& boxes, const QString& path, const QString& reason) {
    boxes.MsgBox(QStringLiteral("Cannot open the help file '%1': %2.").arg(path, reason), 48, kHelpTitle);
}

// The anchor a heading is linked by, as Markdown writers spell it: lower case, spaces as hyphens,
// punctuation dropped.
QString headingAnchor(const QString& heading) {
    QString anchor;
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) {
            anchor += c;
        } else if (c == QLatin1Char(' ')) {
            anchor += QLatin1Char('-');
        }
    }
    return anchor;
}

// The Markdown reader makes no anchors of headings; the contents' links need them.
void nameHeadings(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.text().isEmpty()) {
            continue;
        }
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorNames({headingAnchor(block.text())});
        cursor.mergeCharFormat(format);
    }
}

} // namespace

QString helpFilePath(const QDir& current, const QString& installedDir) {
    const QString here = current.filePath(kHelpFileName);
    if (QFileInfo::exists(here) || installedDir.isEmpty()) {
        return here;
    }
    const QString installed = QDir(installedDir).filePath(kHelpFileName);
    return QFileInfo::exists(installed) ? installed : here;
}

QString helpFilePath() {
    return helpFilePath(QDir::current(), installedHelpDir());
}

std::optional<QString> readHelpFile(const QString& path, MessageBoxes& boxes) {
    const QFileInfo info(path);
    // Checked before opening: a directory cannot be read and opening a pipe would block.
    if (info.exists() && !info.isFile()) {
        reportUnreadable(boxes, path, QStringLiteral("it is not a regular file"));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportUnreadable(boxes, path, file.errorString());
        return std::nullopt;
    }
    if (file.size() > kMaxHelpBytes) {
        reportUnreadable(boxes, path, QStringLiteral("the file is too large"));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kHelpTitle);
    m_browser->setObjectName(QStringLiteral("helpText"));
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(620, 520);
}

void HelpViewer::setHelpText(const QString& markdown) {
    m_browser->setMarkdown(markdown);
    nameHeadings(*m_browser->document());
}

QString HelpViewer::shownText() const {
    return m_browser->toPlainText();
}

} // namespace tw
