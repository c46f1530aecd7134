// The main window as it is drawn, at the resolution this program runs under: CTest runs it at
// 96 dpi, at 120 dpi scaled by Qt (1.25 device pixels per pixel) and at 120 dpi unscaled.
#include "platform/Engine.h"
#include "support/MainWindowTest.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

double luminance(const QColor& c) {
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class FrmMainLookTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore();
        open();
        const QByteArray expected = qgetenv("TRAPWISE_EXPECT_DPI");
        if (!expected.isEmpty()) {
            ASSERT_EQ(dpi(), expected.toInt()) << "the screen is not at the resolution this run is for";
        }
    }

    // The resolution as the user sees it, whether Qt scales or not.
    int dpi() const { return qRound(window()->logicalDpiX() * window()->devicePixelRatioF()); }
    int scaled(int pixelsAt96) const { return qRound(pixelsAt96 * window()->logicalDpiX() / 96.0); }

    template <typename T> QList<T*> controls() const { return window()->centralWidget()->findChildren<T*>(); }
    std::vector<QWidget*> captions() const {
        std::vector<QWidget*> all;
        for (QWidget* w : controls<QLabel>()) {
            all.push_back(w);
        }
        for (QWidget* w : controls<QRadioButton>()) {
            all.push_back(w);
        }
        for (QWidget* w : controls<QGroupBox>()) {
            all.push_back(w);
        }
        return all;
    }
    static QRect indicatorOf(const QRadioButton& option) {
        QStyleOptionButton styleOption;
        styleOption.initFrom(&option);
        return option.style()->subElementRect(QStyle::SE_RadioButtonIndicator, &styleOption, &option);
    }
    static int captionStart(const QRadioButton& option) {
        return indicatorOf(option).right() + 1 +
               option.style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &option);
    }

    // The window as drawn, in device pixels.
    QImage picture() const { return window()->grab().toImage(); }
    // The device pixels of the logical pixel at p (in the window): its edges scaled and rounded,
    // as Qt rounds a widget's clip, so that each device pixel goes to the logical pixel holding its
    // centre and to no neighbour. At 1.25 a logical pixel gets one or two of them.
    QRect devicePixelsOf(const QPoint& p) const {
        const qreal dpr = window()->devicePixelRatioF();
        const QPoint topLeft = (QPointF(p) * dpr).toPoint();
        const QPoint end = (QPointF(p + QPoint(1, 1)) * dpr).toPoint();
        return {topLeft, end - QPoint(1, 1)};
    }
    // Whether the logical pixel at p holds a drawn line: some device pixel of it stands out from
    // the window's background.
    bool drawnAt(const QImage& image, const QPoint& p) const {
        const QColor background = window()->palette().color(QPalette::Window);
        const QRect pixels = devicePixelsOf(p);
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                if (contrast(image.pixelColor(x, y), background) >= 1.5) {
                    return true;
                }
            }
        }
        return false;
    }
    // Whether every device pixel of the logical pixel at p is of that colour, none blended.
    bool allOf(const QImage& image, const QPoint& p, const QColor& colour) const {
        const QRect pixels = devicePixelsOf(p);
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                if (image.pixelColor(x, y).rgb() != colour.rgb()) {
                    return false;
                }
            }
        }
        return true;
    }
    void savePicture(const QImage& image) const {
        const QString dir = qEnvironmentVariable("TRAPWISE_SHOT_DIR", this->dir());
        const QString name = QStringLiteral("/frmMain-%1dpi%2.png")
                                 .arg(dpi())
                                 .arg(window()->devicePixelRatioF() > 1.0 ? QStringLiteral("-scaled") : QString());
        EXPECT_TRUE(image.save(dir + name)) << (dir + name).toStdString();
    }
};

TEST_F(FrmMainLookTest, EveryCaptionFitsItsControlInTheSameFont) {
    const QFont reference = window()->control<QLabel>("Label2")->font();
    EXPECT_GE(reference.pointSizeF(), 8.0);
    for (QWidget* c : captions()) {
        SCOPED_TRACE(c->objectName().toStdString());
        // One face and size for every caption: none squeezed or smaller than its neighbours.
        EXPECT_EQ(c->font().family(), reference.family());
        EXPECT_EQ(c->font().pointSizeF(), reference.pointSizeF());
        EXPECT_EQ(c->font().stretch(), reference.stretch());
        EXPECT_EQ(c->font().weight(), reference.weight());
        const QFontMetrics metrics = c->fontMetrics();
        if (const auto* label = qobject_cast<const QLabel*>(c)) {
            if (label->wordWrap()) {
                const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 1000),
                                                          Qt::TextWordWrap | label->alignment(), label->text());
                EXPECT_LE(needed.height(), label->height());
                EXPECT_LE(needed.width(), label->width());
            } else {
                EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width());
                EXPECT_LE(metrics.height(), label->height());
            }
        } else if (const auto* option = qobject_cast<const QRadioButton*>(c)) {
            EXPECT_LE(captionStart(*option) + metrics.horizontalAdvance(option->text()), option->width());
            EXPECT_LE(metrics.height(), option->height());
        } else if (const auto* frame = qobject_cast<const QGroupBox*>(c)) {
            EXPECT_LE(7 + metrics.horizontalAdvance(frame->title()) + 2, frame->width());
        }
    }
    savePicture(picture());
}

TEST_F(FrmMainLookTest, EveryIndicatorFitsItsButton) {
    for (const QRadioButton* option : controls<QRadioButton>()) {
        SCOPED_TRACE(option->objectName().toStdString());
        EXPECT_TRUE(option->rect().contains(indicatorOf(*option))) << "indicator cut off";
    }
}

TEST_F(FrmMainLookTest, ACaptionEndsWellBeforeTheNextButtonOnItsLine) {
    std::map<std::pair<QWidget*, int>, std::vector<QRadioButton*>> lines; // by frame and top edge
    for (QRadioButton* option : controls<QRadioButton>()) {
        lines[{option->parentWidget(), option->y()}].push_back(option);
    }
    for (auto& [line, options] : lines) {
        std::sort(options.begin(), options.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        for (std::size_t i = 1; i < options.size(); ++i) {
            const QRadioButton& left = *options[i - 1];
            SCOPED_TRACE(left.objectName().toStdString());
            const int captionEnd = left.x() + captionStart(left) + left.fontMetrics().horizontalAdvance(left.text());
            EXPECT_LE(captionEnd + scaled(4), options[i]->x()) << "touches " << options[i]->objectName().toStdString();
        }
    }
}

TEST_F(FrmMainLookTest, EveryFrameShowsAllItsBordersInsideItsRectangle) {
    const QImage image = picture();
    for (const QGroupBox* frame : controls<QGroupBox>()) {
        SCOPED_TRACE(frame->objectName().toStdString());
        const QRect r(frame->mapTo(window(), QPoint(0, 0)), frame->size());
        const int lineTop = r.top() + frame->fontMetrics().height() / 2;
        // The right and bottom lines one pixel in from the edge, where nothing outside the frame
        // (the window's own edge) can take them away; the left line on the edge.
        int right = 0, left = 0, rows = 0;
        for (int y = lineTop + 2; y <= r.bottom() - 3; ++y, ++rows) {
            right += drawnAt(image, QPoint(r.right() - 1, y)) ? 1 : 0;
            left += drawnAt(image, QPoint(r.left(), y)) ? 1 : 0;
        }
        int bottom = 0, columns = 0;
        for (int x = r.left() + 2; x <= r.right() - 3; ++x, ++columns) {
            bottom += drawnAt(image, QPoint(x, r.bottom() - 1)) ? 1 : 0;
        }
        EXPECT_EQ(right, rows) << "right border";
        EXPECT_EQ(left, rows) << "left border";
        EXPECT_EQ(bottom, columns) << "bottom border";
    }
}

TEST_F(FrmMainLookTest, EveryFrameLineCoversItsPixelsWholly) {
    const QImage image = picture();
    for (const QGroupBox* frame : controls<QGroupBox>()) {
        SCOPED_TRACE(frame->objectName().toStdString());
        const QColor dark = frame->palette().color(QPalette::Dark);
        const QColor light = frame->palette().color(QPalette::Light);
        const QRect r(frame->mapTo(window(), QPoint(0, 0)), frame->size());
        const int lineTop = r.top() + frame->fontMetrics().height() / 2;
        const int captionEnd = r.left() + 7 + frame->fontMetrics().horizontalAdvance(frame->title()) + 1;
        // The shadow, then the highlight beside it toward the inside on the left and top and
        // toward the edge on the right and bottom; corners left out, where the lines cross.
        int faults = 0;
        for (int y = lineTop + 2; y <= r.bottom() - 2; ++y) {
            faults += allOf(image, QPoint(r.left(), y), dark) ? 0 : 1;
            faults += allOf(image, QPoint(r.left() + 1, y), light) ? 0 : 1;
            faults += allOf(image, QPoint(r.right() - 1, y), dark) ? 0 : 1;
            faults += allOf(image, QPoint(r.right(), y), light) ? 0 : 1;
        }
        for (int x = r.left() + 2; x <= r.right() - 2; ++x) {
            if (x > captionEnd) {
                faults += allOf(image, QPoint(x, lineTop), dark) ? 0 : 1;
                faults += allOf(image, QPoint(x, lineTop + 1), light) ? 0 : 1;
            }
            faults += allOf(image, QPoint(x, r.bottom() - 1), dark) ? 0 : 1;
            faults += allOf(image, QPoint(x, r.bottom()), light) ? 0 : 1;
        }
        EXPECT_EQ(faults, 0) << "logical pixels of a line not wholly in its colour";
    }
}

TEST_F(FrmMainLookTest, TheDisabledStyleBoxReadsLikeTheBoxesBesideIt) {
    const QLineEdit* value = line("txtCustErrMB2");
    const QLineEdit* neighbour = line("txtCustErrNum");
    ASSERT_FALSE(value->isEnabled());
    const QColor base = value->palette().color(QPalette::Disabled, QPalette::Base);
    const QColor text = value->palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(base, neighbour->palette().color(QPalette::Active, QPalette::Base));
    EXPECT_GE(contrast(text, base), 4.5);
    // And drawn so: the inside of the box shows that background.
    const QImage image = picture();
    const QPoint inside = value->mapTo(window(), QPoint(value->width() - 4, value->height() / 2));
    EXPECT_TRUE(allOf(image, inside, base));
}

class GridLookTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore();
        for (int code = 1; code <= 120; ++code) {
            insertCatalogueRow(code, QStringLiteral("Error text %1").arg(code));
        }
        insertRows(m_store, QStringLiteral("Billing"), {32767, 32766});
        open();
    }
    void insertCatalogueRow(int code, const QString& text) {
        engine::Database db = engine::Database::open(m_store);
        db.Execute(QStringLiteral("INSERT INTO [VB Error Codes] ([VBErrorCode], [VBErrorText]) VALUES (?1, ?2)"),
                   {Variant(static_cast<std::int64_t>(code)), Variant(text)});
    }
    void expectColumnsFitBesideTheScrollBar(QTableView* grid) {
        const QHeaderView* header = grid->horizontalHeader();
        int sum = 0;
        for (int i = 0; i < header->count(); ++i) {
            SCOPED_TRACE(i);
            // The header's own measure of its caption, drawn bold as for the current column.
            EXPECT_GE(grid->columnWidth(i), header->sectionSizeHint(i));
            sum += grid->columnWidth(i);
        }
        EXPECT_EQ(sum, grid->viewport()->width());
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    }
};

TEST_F(GridLookTest, TheCatalogueFillsTheRoomBesideItsScrollBarAndShowsItsCaptions) {
    trigger("mnuViewVBErrors");
    settle();
    QTableView* catalogue = grid(2);
    ASSERT_TRUE(catalogue->isVisible());
    ASSERT_GE(catalogue->model()->rowCount(), 120);
    EXPECT_TRUE(catalogue->verticalScrollBar()->isVisible());
    expectColumnsFitBesideTheScrollBar(catalogue);
    EXPECT_GE(catalogue->columnWidth(1), catalogue->columnWidth(0));
}

TEST_F(GridLookTest, TheRecordListFillsItsGridWithoutAScrollBar) {
    project()->lineEdit()->setText(QStringLiteral("Billing"));
    project()->setFocus();
    pressKey(project(), Qt::Key_Return);
    settle();
    ASSERT_EQ(grid(1)->model()->rowCount(), 3); // two rows and the new-row line
    EXPECT_FALSE(grid(1)->verticalScrollBar()->isVisible());
    expectColumnsFitBesideTheScrollBar(grid(1));
}

} // namespace
} // namespace tw::test
