/*
 * Checks the About box in two ways. Some tests build the dialog directly and compare its size,
 * texts, places and focus policies with a table in twips, or give it store addresses of different
 * lengths and measure whether they fit. The others open it from the main window's menu, where
 * trigger() does not return until the box has closed, so a callback registered beforehand has to
 * inspect the box and close it.
 */
#include "UiTestSupport.h"

#include "ui/FrmAbout.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using FrmAboutTest = UiTest;

// The expected text and place of one control; the numbers are twips relative to the control's
// parent.
struct AboutControl {
    const char* name;
    const char* text; // nullptr: not checked
    int left, top, width, height;
};

const AboutControl kAboutControls[] = {
    {"Label3", "Visual Basic 32 Trapwise Add-in   ver1.0", 105, 0, 4110, 540},
    {"Picture1", nullptr, 3255, 630, 960, 590},
    {"Label2", nullptr, 105, 735, 3060, 330},
    {"Label4", nullptr, 105, 1260, 4110, 1170},
    {"Label1", nullptr, 105, 2520, 4110, 1065},
    {"cmdAboutOK1", "OK", 525, 3675, 1380, 435},
};

TEST_F(FrmAboutTest, HasItsControlsInTheirPlaces) {
    FrmMain* main = openMain();
    FrmAbout about(main);
    const int dpiX = about.logicalDpiX();
    const int dpiY = about.logicalDpiY();
    EXPECT_EQ(about.windowTitle(), "About...");
    // Equal minimum and maximum sizes are what keeps the user from resizing the box.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    // The twips are converted at the dialog's own DPI, so the check holds on screens of other
    // densities.
    EXPECT_EQ(about.size(), twipsToPixels(QSize(4305, 4155), dpiX, dpiY));
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_FALSE(about.windowIcon().isNull());
    for (const AboutControl& c : kAboutControls) {
        SCOPED_TRACE(c.name);
        const auto* w = about.findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), twipsToPixels(QRect(c.left, c.top, c.width, c.height), dpiX, dpiY));
        if (c.text != nullptr) {
            // The rows with a text are a QLabel and a QPushButton, so one of the two casts
            // succeeds. A text given for another kind of control would make button null here.
            const auto* label = qobject_cast<const QLabel*>(w);
            const auto* button = qobject_cast<const QPushButton*>(w);
            EXPECT_EQ(label != nullptr ? label->text() : button->text(), QString::fromUtf8(c.text));
        }
    }
    const auto* title = about.findChild<QLabel*>("Label3");
    EXPECT_TRUE(title->font().bold());
    // The tolerance allows for rounding when the font's point size is stored as a floating-point
    // number.
    EXPECT_NEAR(title->font().pointSizeF(), 9.75, 0.01);
    EXPECT_EQ(title->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const auto* warning = about.findChild<QLabel*>("Label1");
    EXPECT_TRUE(warning->autoFillBackground());
    EXPECT_EQ(warning->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(warning->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(warning->text().isEmpty());
    EXPECT_FALSE(about.findChild<QWidget*>("Picture1")->isEnabled());
    // The OK button is the only control that takes the focus.
    const auto children = about.findChildren<QWidget*>();
    for (const QWidget* child : children) {
        if (child->objectName() != "cmdAboutOK1") {
            EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->objectName().toStdString();
        }
    }
}

TEST_F(FrmAboutTest, NamesTheStoreInUseWithinTheSummaryBlock) {
    FrmMain* main = openMain();
    // A short path and a connection text too long for one line of the block. For the first, the
    // last 8 characters looked for below are "owin.mdb".
    for (const QString& store : {QStringLiteral("/home/ann/register/Tallowin.mdb"),
                                 QStringLiteral("host=/var/run/postgresql/a-rather-long-socket-folder port=5432 "
                                                "user=ann dbname=the_register_of_the_accounts_team")}) {
        SCOPED_TRACE(store.toStdString());
        FrmAbout about(main, store);
        about.show();
        const auto* summary = about.findChild<QLabel*>("Label4");
        const QStringList lines = summary->text().split(u'\n');
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[1].startsWith(QLatin1String("Store: ")));
        // Both the last part of the address and the whole text show inside the block.
        EXPECT_TRUE(lines[1].endsWith(store.right(8)));
        // The store line must fit between margins of 3 pixels on each side without wrapping.
        const QRect room = summary->contentsRect().marginsRemoved(QMargins(3, 3, 3, 3));
        EXPECT_LE(summary->fontMetrics().horizontalAdvance(lines[1]), room.width());
        // The height the whole text needs once wrapped to the label's width must not exceed the
        // label's height.
        EXPECT_LE(summary->heightForWidth(summary->width()), summary->height());
    }
}

TEST_F(FrmAboutTest, AboutOpensModalCentredWithOkFocusedAndOkClosesIt) {
    FrmMain* main = openActiveMain();
    // Holds what the callback saw, because the dialog is gone by the time the expectations run.
    // The defaults are failing values, so a box that never opened cannot pass.
    struct Seen {
        bool found = false;
        QString name;
        bool modal = false;
        QWidget* parent = nullptr;
        Qt::WindowType type = Qt::Widget;
        QString focus;
        bool isDefault = false;
        bool centred = false;
        bool closedByOk = false;
    } seen;
    // Must be registered before the trigger below, which blocks while the box is open.
    onNextModal([&](QWidget* modal) {
        seen.found = true;
        seen.name = modal->objectName();
        seen.modal = modal->isModal() && modal->windowModality() == Qt::ApplicationModal;
        seen.parent = modal->parentWidget();
        seen.type = modal->windowType();
        auto* ok = modal->findChild<QPushButton*>("cmdAboutOK1");
        // The fields not yet filled keep their defaults, so the expectations on them fail after
        // the trigger.
        if (ok == nullptr) {
            return;
        }
        seen.focus = modal->focusWidget() != nullptr ? modal->focusWidget()->objectName() : QString();
        seen.isDefault = ok->isDefault();
        const QRect area = modal->screen()->geometry();
        const QSize outer = modal->frameGeometry().size();
        // pos() includes the window frame, so the centre is worked out from the frame's size and
        // not from the client area. The division is in whole pixels, as the dialog's must be to
        // match exactly.
        seen.centred = modal->pos() == QPoint(area.left() + (area.width() - outer.width()) / 2,
                                              area.top() + (area.height() - outer.height()) / 2);
        QTest::mouseClick(ok, Qt::LeftButton);
        seen.closedByOk = !modal->isVisible();
    });
    main->action("mnuAbout")->trigger();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.name, "frmAbout");
    EXPECT_TRUE(seen.modal);
    // A dialog owned by the main window has no task-bar button of its own.
    EXPECT_EQ(seen.parent, main);
    EXPECT_EQ(seen.type, Qt::Dialog);
    EXPECT_EQ(seen.focus, "cmdAboutOK1");
    EXPECT_TRUE(seen.isDefault);
    EXPECT_TRUE(seen.centred);
    EXPECT_TRUE(seen.closedByOk);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The box must not stay behind as a hidden child of the main window after it closes.
    EXPECT_EQ(main->findChild<FrmAbout*>(), nullptr);
}

TEST_F(FrmAboutTest, EnterAndEscapeCloseTheBoxToo) {
    FrmMain* main = openActiveMain();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        bool closedByKey = false;
        onNextModal([&](QWidget* modal) {
            // Sent to the widget with the focus, as a real key press would be, so the dialog has
            // to handle the key from there.
            QTest::keyClick(modal->focusWidget(), key);
            closedByKey = !modal->isVisible();
        });
        main->action("mnuAbout")->trigger();
        EXPECT_TRUE(closedByKey) << key;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

} // namespace
} // namespace tw::test
