/*
 * Runs GetVBErrors and DeleteVBErrors against real stores and compares the rows left there with
 * the source table the program is built from. CatalogueTest hands both calls a context of test
 * doubles that write down gauge, pointer and message box traffic, while the grid's refresh goes to
 * a real DataSource. The store state and that data source have to be given the same address, which
 * SetUp and makeStore do. CatalogueWindowTest runs the menu command in the real window instead and
 * edits a row through the grid.
 */
#include "catalogue/VBErrorCatalogue.h"
#include "platform/RuntimeMessages.h"
#include "support/FakeSeams.h"
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"
#include "ui/DataSource.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tw::test {
namespace {

using CodeTexts = std::vector<std::pair<int, QString>>;

/// The codes and texts the catalogue keeps, read from the source table the program is built from
/// (ascending by code): every row but those with the text of a code without a message of its own.
CodeTexts sourceTable() {
    // The checks here are EXPECTs, because ASSERT returns without a value and does not compile in
    // a function that returns one. A file that cannot be opened therefore yields no rows, and the
    // size check at the end reports it too.
    QFile file(QStringLiteral(TRAPWISE_RUNTIME_ERRORS_TSV));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0).trimmed(), QStringLiteral("code\ttext"));
    CodeTexts rows;
    // The header is skipped, and so is the empty piece that split leaves after a final line break.
    for (const QString& line : lines.mid(1)) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        // indexOf gives -1 without a tab and 0 with nothing in front of it, so tab > 0 demands a
        // code before the text. For code 13 the tab is at position 2 and the text starts at 3.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool ok = false;
        const int code = line.left(tab).toInt(&ok);
        EXPECT_TRUE(tab > 0 && ok) << line.toStdString();
        const QString text = line.mid(tab + 1);
        if (text != kApplicationDefinedError) {
            rows.emplace_back(code, text);
        }
    }
    // Guards the comparisons: with an empty source, a rebuild that stored nothing would pass.
    EXPECT_GT(rows.size(), 50u);
    return rows;
}

class RecordingCatalogueView : public CatalogueView {
public:
    explicit RecordingCatalogueView(DataSource& data3) : m_data3(data3) {}
    void setGaugeVisible(bool visible) override { gaugeShown.push_back(visible); }
    void setGaugeValue(int value) override { gaugeValues.push_back(value); }
    void showCatalogue() override { ++shown; }
    // Refreshing for real lets a failing data source raise its error inside the rebuild, which the
    // case without a store counts as its second box.
    void refreshCatalogue() override { m_data3.Refresh(); }
    std::vector<bool> gaugeShown;
    std::vector<int> gaugeValues;
    int shown = 0;

private:
    DataSource& m_data3;
};

class CountingPointer : public MousePointer {
public:
    void setMousePointer(int value) override { values.push_back(value); }
    std::vector<int> values;
};

class CatalogueTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // No file is created at this path. The case without a store relies on that, and the cases
        // on an engine replace the path through makeStore.
        m_state.store.DatabasePath = path(QStringLiteral("Tallowin.mdb"));
        m_data3.setDatabaseName(m_state.store.DatabasePath);
        m_data3.setRecordSource(engine::Query::wholeTable(kVBErrorsTable));
    }
    /// An empty store of that kind for the case, the one the catalogue works on.
    void makeStore(StoreKind kind) {
        m_storeOfKind.emplace(kind, dir());
        m_state.store.DatabasePath = m_storeOfKind->address();
        m_data3.setDatabaseName(m_state.store.DatabasePath);
    }
    int storedCodes() {
        engine::Database db = engine::Database::open(m_state.store.DatabasePath);
        return static_cast<int>(db.OpenRecordset(kVBErrorsTable).RecordCount());
    }
    CodeTexts storedRows() {
        engine::Database db = engine::Database::open(m_state.store.DatabasePath);
        // Sorted by code to match the ascending order of sourceTable(), since the two lists are
        // compared element by element.
        engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(
            QStringLiteral("SELECT [VBErrorCode], [VBErrorText] FROM [VB Error Codes] ORDER BY [VBErrorCode]")));
        CodeTexts rows;
        for (; !rs.AtEOF(); rs.MoveNext()) {
            rows.emplace_back(static_cast<int>(rs.Field(kVBErrorCodeField).toInteger()),
                              rs.Field(kVBErrorTextField).toText());
        }
        return rows;
    }
    // Optional because the engine is known only once the case calls makeStore.
    std::optional<StoreOfKind> m_storeOfKind;
    ModuleState m_state;
    DataSource m_data3{QStringLiteral("Data3")};
    // Members are built in the order they are declared, so m_data3 has to stand above the view
    // that refers to it, and m_ctx below everything it is made from.
    RecordingCatalogueView m_view{m_data3};
    ScriptedBoxes m_boxes;
    CountingPointer m_pointer;
    CatalogueContext m_ctx{m_state.store, m_view, m_boxes, m_pointer};
};

/// The cases that read or write the store, run on each engine.
class CatalogueOnStoreTest : public CatalogueTest, public ::testing::WithParamInterface<StoreKind> {};

TEST_P(CatalogueOnStoreTest, RebuildKeepsEveryCodeWithATextOfItsOwnOnce) {
    makeStore(GetParam());
    GetVBErrors(m_ctx);
    // The second run starts on a filled table, so it must replace the rows; leftovers would show
    // up as extra rows in storedRows().
    GetVBErrors(m_ctx);
    EXPECT_TRUE(m_boxes.shown.empty());
    const CodeTexts source = sourceTable();
    EXPECT_EQ(storedRows(), source);
    // One known row, found by value, shows that the source was split into the right pairs; the
    // equality above carries that over to the store.
    EXPECT_NE(std::find(source.begin(), source.end(), std::pair{13, QStringLiteral("Type mismatch")}), source.end());
    // The gauge moves every 500th code, 65 times per rebuild, and ends hidden.
    ASSERT_EQ(m_view.gaugeValues.size(), 130u);
    EXPECT_EQ(m_view.gaugeValues.front(), 500);
    // Index 64 is the last step of the first run: 65 * 500 = 32500.
    EXPECT_EQ(m_view.gaugeValues[64], 32500);
    EXPECT_EQ(m_view.gaugeShown, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(m_pointer.values, (std::vector<int>{11, 0, 11, 0}));
    EXPECT_EQ(m_view.shown, 2);
    ASSERT_NE(m_data3.Recordset(), nullptr);
    EXPECT_EQ(m_data3.Recordset()->rowCount(), static_cast<int>(source.size()));
}

TEST_F(CatalogueTest, RebuildWithoutAStoreShowsOneBoxPerCauseAndStillShowsTheGrid) {
    GetVBErrors(m_ctx);
    // The opening and the grid's own refresh fail; the steps that only lack the connection or the
    // recordset the opening should have made stay silent.
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    for (const auto& box : m_boxes.shown) {
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Refer to Error number 32763 "))) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(QStringLiteral("Object variable"))) << box.text.toStdString();
        EXPECT_EQ(box.buttons, 0);
        EXPECT_EQ(box.title, QStringLiteral("VB32Trapwise"));
    }
    EXPECT_TRUE(m_boxes.shown[0].text.contains(QStringLiteral("Tallowin.mdb")));
    EXPECT_EQ(m_view.gaugeShown, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_pointer.values, (std::vector<int>{11, 0}));
    // The loop over the codes runs to its end even without a recordset, so the gauge still makes
    // its 65 steps.
    EXPECT_EQ(m_view.gaugeValues.size(), 65u);
    EXPECT_EQ(m_view.shown, 1);
    EXPECT_FALSE(QFile::exists(m_state.store.DatabasePath));
}

TEST_P(CatalogueOnStoreTest, DeleteAsksThenEmptiesTheTable) {
    makeStore(GetParam());
    GetVBErrors(m_ctx);
    m_boxes.answers = {answer::No};
    DeleteVBErrors(m_ctx);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, kConfirmDeleteVBErrorsMessage);
    EXPECT_EQ(m_boxes.shown[0].buttons, 276);
    EXPECT_EQ(storedRows(), sourceTable());

    m_boxes.answers = {answer::Yes};
    DeleteVBErrors(m_ctx);
    EXPECT_EQ(storedCodes(), 0);
    EXPECT_EQ(m_data3.Recordset()->rowCount(), 0);

    // On an empty table there is no first row to move to.
    m_boxes.shown.clear();
    m_boxes.answers = {answer::Yes};
    DeleteVBErrors(m_ctx);
    // The list was cleared just before, so index 0 is the question and index 1 the error that
    // follows the answer Yes.
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    EXPECT_TRUE(m_boxes.shown[1].text.startsWith(QStringLiteral("Refer to Error number 32765 ")));
    EXPECT_TRUE(m_boxes.shown[1].text.contains(QStringLiteral("No current record")));
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogueOnStoreTest, kBothStores, storeKindName);

class CatalogueWindowTest : public MainWindowTest, public ::testing::WithParamInterface<StoreKind> {};

TEST_P(CatalogueWindowTest, MenuCommandsShowTheCatalogueInPlaceOfTheRecordList) {
    makeStore(GetParam());
    open();
    EXPECT_FALSE(grid(2)->isVisible());
    trigger("mnuGetVBErrors");
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_TRUE(grid(2)->isVisible());
    EXPECT_FALSE(grid(1)->isVisible());
    EXPECT_FALSE(window()->findChild<QWidget*>(QStringLiteral("Gauge1"))->isVisible());
    EXPECT_EQ(grid(2)->model()->rowCount(), static_cast<int>(sourceTable().size()));
    EXPECT_EQ(grid(2)->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("VBErrors"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The catalogue accepts changes in place, written to the store, but neither adds nor deletes rows.
    const QModelIndex text = grid(2)->model()->index(0, 1);
    // The code is read along with the position of the text, so that the edited row can be found in
    // the store by its key.
    const int code = grid(2)->model()->index(0, 0).data().toInt();
    EXPECT_TRUE(grid(2)->model()->setData(text, QStringLiteral("Edited")));
    EXPECT_EQ(grid(2)->model()->data(text).toString(), QStringLiteral("Edited"));
    // Reading through a separate connection shows that the edit reached the store and not just the
    // grid's model.
    engine::Database db = engine::Database::open(m_store);
    const engine::Recordset stored = db.OpenRecordset(engine::Query::readOnly(
        QStringLiteral("SELECT [VBErrorText] FROM [VB Error Codes] WHERE [VBErrorCode] = ?1"), {Variant(code)}));
    ASSERT_EQ(stored.RecordCount(), 1);
    EXPECT_EQ(stored.Field(kVBErrorTextField).toText(), QStringLiteral("Edited"));
    EXPECT_FALSE(grid(2)->model()->removeRow(0));
    EXPECT_EQ(grid(2)->model()->rowCount(), static_cast<int>(sourceTable().size()));
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogueWindowTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
