#include "ui/HelpViewer.h"

#include "platform/MessageBoxes.h"
#include "ui/HelpViewerFiles.h"
#include "ui/HelpViewerFindBar.h"
#include "ui/HelpViewerPictures.h"

#include <QCoreApplication>
#include <QDir>

#include <QFileInfo>
#include <QImage>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

namespace tw {

namespace {

const QString kHelpTitle = QStringLiteral("Trapwise Help");
const QSize kPreferredSize(620, 520);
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

void reportUnreadable(MessageBoxes& boxes, const QString& path, const QString& reason) {
    boxes.MsgBox(QStringLiteral("Cannot open the help file '%1': %2.").arg(path, reason), style::Exclamation,
                 kHelpTitle);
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

bool isInPageLink(const QUrl& url) {
    return url.scheme().isEmpty() && url.host().isEmpty() && url.path().isEmpty() && url.hasFragment();
}

bool isHelpFileName(const QString& path) {
    return path.endsWith(QLatin1String(".hlp"), Qt::CaseInsensitive);
}

// The frame a window manager draws around a window, judged by one it already framed.
QMargins frameMarginsOf(const QWidget& framed) {
    const QRect frame = framed.frameGeometry();
    const QRect inner = framed.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

} // namespace

// Loads nothing a help file names but regular files of bounded size in its own directory: a
// picture of /dev/zero or a pipe would otherwise exhaust or block the host, and a link could show
// any local file.
class HelpBrowser : public QTextBrowser {
public:
    explicit HelpBrowser(QWidget* parent) : QTextBrowser(parent) {}
    void setDirectory(const QString& directory) { m_directory = directory; }
    const QString& directory() const { return m_directory; }

    QVariant loadResource(int type, const QUrl& name) override {
        const std::optional<QString> file = fileInside(m_directory, name);
        if (type != QTextDocument::ImageResource) {
            const std::optional<QByteArray> bytes = file ? readRegularFile(*file).bytes : std::nullopt;
            // An empty answer, not none: given none, the document would read the file itself.
            return bytes.value_or(QByteArray(""));
        }
        // Always a picture: given none, the layout would load the name directly.
        return file ? picture(*file) : HelpViewerPictures::missing();
    }

    /// Forgets the pictures of the text shown so far.
    void forgetPictures() { m_pictures.clear(); }

private:
    QImage picture(const QString& file) {
        std::optional<QImage> picture = m_pictures.known(file);
        if (!picture) {
            const std::optional<QByteArray> bytes = readRegularFile(file).bytes;
            picture = bytes ? m_pictures.decode(file, *bytes) : QImage();
        }
        return picture->isNull() ? HelpViewerPictures::missing() : *picture;
    }

    QString m_directory;
    HelpViewerPictures m_pictures;
};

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
    const FileRead read = readRegularFile(path);
    if (!read.bytes) {
        reportUnreadable(boxes, path, read.reason);
        return std::nullopt;
    }
    return QString::fromUtf8(*read.bytes);
}

HelpViewer::HelpViewer(MessageBoxes& boxes, QWidget* parent, LinkOpener* links)
    : QWidget(parent, Qt::Window), m_boxes(boxes), m_links(links != nullptr ? *links : m_desktop),
      m_browser(new HelpBrowser(this)), m_findBar(new HelpViewerFindBar(*m_browser, this)) {
    setObjectName(QStringLiteral("HelpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kHelpTitle);
    m_browser->setObjectName(QStringLiteral("helpText"));
    // Every link is judged here; the browser itself follows none.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewer::followLink);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_browser, 1);
    layout->addWidget(m_findBar);

    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, m_findBar, &HelpViewerFindBar::start);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &HelpViewer::pressEscape);
    resize(kPreferredSize);
}

HelpViewer::~HelpViewer() = default;

QTextBrowser& HelpViewer::browser() {
    return *m_browser;
}

void HelpViewer::setHelpText(const QString& markdown, const QString& directory) {
    m_browser->setDirectory(directory);
    m_browser->forgetPictures();
    m_browser->setMarkdown(markdown);
    nameHeadings(*m_browser->document());
}

QString HelpViewer::shownText() const {
    return m_browser->toPlainText();
}

void HelpViewer::followLink(const QUrl& url) {
    if (isInPageLink(url)) {
        scrollToFragment(url);
        return;
    }
    if (isDesktopLink(url)) {
        m_links.openUrl(url);
        return;
    }
    const std::optional<QString> file = fileInside(m_browser->directory(), url);
    if (file && isHelpFileName(*file) &&
        QFileInfo(*file).absolutePath() == QFileInfo(m_browser->directory()).canonicalFilePath()) {
        const std::optional<QString> text = readHelpFile(*file, m_boxes);
        if (text) {
            setHelpText(*text, m_browser->directory());
            scrollToFragment(url);
        }
        return;
    }
    refuseLink(url);
}

void HelpViewer::scrollToFragment(const QUrl& url) {
    if (url.hasFragment()) {
        m_browser->scrollToAnchor(url.fragment());
    }
}

void HelpViewer::refuseLink(const QUrl& url) {
    m_boxes.MsgBox(QStringLiteral("The help viewer does not open '%1': it follows links within the help, to other "
                                  "help files beside it, and to web pages and mail addresses.")
                       .arg(url.toDisplayString()),
                   48, kHelpTitle);
}

void HelpViewer::pressEscape() {
    if (m_findBar->isVisible() && m_findBar->hasFocusedField()) {
        m_findBar->stop();
        return;
    }
    close();
}

void HelpViewer::showEvent(QShowEvent* event) {
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        placeOnScreen();
    }
    QWidget::showEvent(event);
}

// Centred over the window that opened it, then moved and if need be shrunk until the whole frame
// lies on that window's screen.
void HelpViewer::placeOnScreen() {
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    QScreen* screen = owner != nullptr ? owner->screen() : this->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    const QMargins frame = owner != nullptr ? frameMarginsOf(*owner) : QMargins();
    const QRect room = available.marginsRemoved(frame);
    const QSize size = kPreferredSize.boundedTo(room.size());
    QRect placed(QPoint(), size);
    placed.moveCenter(owner != nullptr ? owner->geometry().center() : available.center());
    placed.moveLeft(std::clamp(placed.left(), room.left(), room.right() - size.width() + 1));
    placed.moveTop(std::clamp(placed.top(), room.top(), room.bottom() - size.height() + 1));
    setGeometry(placed);
}

} // namespace tw
