/*
 * Builds a fixed-size modal dialog whose layout is written in twips and converted to pixels with
 * the widget's logical DPI. The constructor creates the children, places them and connects the
 * button that closes the dialog; the first show then centres the window. The store text is used
 * only during construction, where it joins the summary label.
 */
#include "ui/FrmAbout.h"

#include "ui/Icons.h"
#include "ui/Layout.h"
#include "ui/Twips.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tw {

namespace {

// A picture box shows its picture as it is, enabled or not (a disabled label would grey it).
class PictureBox : public QFrame {
public:
    explicit PictureBox(const QPixmap& picture, QWidget* parent) : QFrame(parent), m_picture(picture) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        // The pixmap is drawn unscaled, so the clip keeps one larger than the box from covering
        // the sunken border.
        painter.setClipRect(contentsRect());
        painter.drawPixmap(contentsRect().topLeft(), m_picture);
    }

private:
    QPixmap m_picture;
};

QLabel* addLabel(QWidget& form, const char* name, const QString& text, Qt::Alignment alignment) {
    auto* label = new QLabel(text, &form);
    label->setObjectName(QLatin1String(name));
    // With the default format, Qt would render text that looks like HTML instead of showing it
    // literally.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    return label;
}

} // namespace

// CustomizeWindowHint turns off the default title bar buttons, so just the hints named here apply.
FrmAbout::FrmAbout(QWidget* parent, const QString& store)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_placement(new CentredPlacement(*this)) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About..."));
    setWindowIcon(trapwiseIcon());
    setFont(formFont());
    setModal(true);

    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    const auto place = [&](QWidget* w, int left, int top, int width, int height) {
        // At 96 DPI a pixel is 15 twips: the title's 105, 0, 4110, 540 becomes 7, 0, 274, 36.
        w->setGeometry(twipsToPixels(QRect(left, top, width, height), dpiX, dpiY));
        w->setFocusPolicy(Qt::NoFocus);
    };

    QLabel* title = addLabel(*this, "Label3", QStringLiteral("Visual Basic 32 Trapwise Add-in   ver1.0"),
                             Qt::AlignHCenter | Qt::AlignVCenter);
    QFont titleFont = formFont(9.75);
    titleFont.setBold(true);
    title->setFont(titleFont);
    place(title, 105, 0, 4110, 540);

    auto* picture = new PictureBox(aboutPicture(), this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setEnabled(false);
    place(picture, 3255, 630, 960, 590);

    QLabel* tagline = addLabel(*this, "Label2", QStringLiteral("Error handlers for every procedure"),
                               Qt::AlignLeft | Qt::AlignVCenter);
    place(tagline, 105, 735, 3060, 330);

    QLabel* summary =
        addLabel(*this, "Label4",
                 QStringLiteral("Trapwise gives each procedure its own error number, counting down from 32767, "
                                "puts the matching error handler on the clipboard and keeps it, so that "
                                "a reported number leads back to its procedure."),
                 Qt::AlignLeft | Qt::AlignTop);
    summary->setFrameStyle(QFrame::Box | QFrame::Plain);
    summary->setMargin(3);
    // Without this the label leaves its background unpainted and the grey set below would not
    // show.
    summary->setAutoFillBackground(true);
    QPalette summaryPalette = summary->palette();
    summaryPalette.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    summary->setPalette(summaryPalette);
    place(summary, 105, 1260, 4110, 1170);
    // Runs after place(), because the room comes from the label's final width. At 96 DPI that is
    // 274 pixels, less a one-pixel frame and a margin of 3 on each side: 266.
    if (!store.isEmpty()) {
        // On a line of its own under the summary; a long address loses its middle, not its end.
        const int room = summary->contentsRect().width() - 2 * summary->margin();
        summary->setText(summary->text() + QStringLiteral("\n") +
                         summary->fontMetrics().elidedText(QStringLiteral("Store: ") + store, Qt::ElideMiddle, room));
    }

    QLabel* warning = addLabel(
        *this, "Label1",
        QStringLiteral("Warning: this program is protected by copyright law. Copying or distributing it, or any "
                       "part of it, without the permission of its owner is not allowed and may be prosecuted."),
        Qt::AlignCenter);
    warning->setAutoFillBackground(true);
    QPalette warningPalette = warning->palette();
    warningPalette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    // Set without a colour group, the active text colour holds for the inactive and disabled
    // states too.
    warningPalette.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::Text));
    warning->setPalette(warningPalette);
    place(warning, 105, 2520, 4110, 1065);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdAboutOK1"));
    // Placed directly, since place() would set NoFocus and the button has to take the keyboard
    // focus.
    ok->setGeometry(twipsToPixels(QRect(525, 3675, 1380, 435), dpiX, dpiY));
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(twipsToPixels(kFrmAboutClientTwips, dpiX, dpiY));
}

void FrmAbout::showEvent(QShowEvent* event) {
    // Later shows skip the centring, so a dialog the user has moved keeps its position.
    if (!m_loaded) {
        m_loaded = true;
        m_placement->centre();
    }
    QDialog::showEvent(event);
}

} // namespace tw
