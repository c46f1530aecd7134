/*
 * Checks how a table model carries edits, additions and deletions through a data source to the
 * store, and which of them it refuses. The fixture sets up a project of two rows and a default for
 * new rows, then refreshes; the tests act on the model and read the result back from the model,
 * the store or both. A model tester watches alongside and aborts the run if the model breaks Qt's
 * rules for item models.
 */
#include "ui/DataSourceModel.h"
#include "store/CustomErrorQueries.h"
#include "store/StoreState.h"
#include "support/StoreRows.h"
#include "support/TempDirTest.h"
#include "ui/GridColumns.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace tw::test {
namespace {

class DataSourceModelTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_path = makeStore();
        // Inserted in falling order but shown in rising order, so row 0 is 32766 and row 1 is
        // 32767.
        insertRows(m_path, QStringLiteral("Billing"), {32767, 32766});
        m_source.setDatabaseName(m_path);
        m_source.setRecordSource(queries::projectRows(Variant(QStringLiteral("Billing"))));
        // The tests give a new row its number alone. This supplies the project, without which the
        // query for Billing would not find the row.
        m_model.setNewRowDefaults([] {
            return std::vector<std::pair<QString, Variant>>{
                {QStringLiteral("Project"), Variant(QStringLiteral("Billing"))}};
        });
        m_source.Refresh();
    }
    /// The texts of "VB Error Codes" in the store, by code.
    std::vector<QString> storedCatalogueTexts() const {
        // Reads over a separate connection, so the result is what reached the store and not what
        // the model holds.
        engine::Database db = engine::Database::open(m_path);
        engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(
            QStringLiteral("SELECT [VBErrorText] FROM [VB Error Codes] ORDER BY [VBErrorCode]")));
        std::vector<QString> texts;
        for (; !rs.AtEOF(); rs.MoveNext()) {
            texts.push_back(rs.Field(QStringLiteral("VBErrorText")).toText());
        }
        return texts;
    }
    QString m_path;
    DataSource m_source{QStringLiteral("Data1")};
    DataSourceModel m_model{m_source, recordListColumns(), recordListPermissions()};
    QAbstractItemModelTester m_tester{&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(DataSourceModelTest, ShowsTheRowsAndANewRowLine) {
    // Two stored rows and the line at the end for a new one.
    ASSERT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(m_model.data(m_model.index(0, 0)).toInt(), 32766);
    EXPECT_EQ(m_model.data(m_model.index(1, 1)).toString(), QStringLiteral("Proc"));
    EXPECT_TRUE(m_model.isNewRowLine(2));
    EXPECT_EQ(m_model.data(m_model.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
}

TEST_F(DataSourceModelTest, ANameWithALineBreakStoredByAnotherProgramIsShownEscaped) {
    {
        engine::Database db = engine::Database::open(m_path);
        db.Execute(
            QStringLiteral("UPDATE [Custom Error Numbers] SET [CustFunctionName] = ?1 WHERE [CustErrNum] = 32766"),
            {Variant(QStringLiteral("Pay\rKill x"))});
    }
    m_source.Refresh();
    // The display role shows a backslash and an r as two characters; the edit role keeps the real
    // carriage return, so an edit starts from the stored text.
    EXPECT_EQ(m_model.data(m_model.index(0, 1)).toString(), QStringLiteral("Pay\\rKill x"));
    EXPECT_EQ(m_model.data(m_model.index(0, 1), Qt::EditRole).toString(), QStringLiteral("Pay\rKill x"));
}

TEST_F(DataSourceModelTest, EditsAddsAndDeletesGoToTheStore) {
    EXPECT_TRUE(m_model.setData(m_model.index(0, 1), QStringLiteral("Renamed")));
    EXPECT_EQ(m_model.data(m_model.index(0, 1)).toString(), QStringLiteral("Renamed"));

    // Row 2 is the new-row line: setting its number stores a record and a new empty line follows,
    // so 3 rows become 4.
    EXPECT_TRUE(m_model.setData(m_model.index(2, 0), QStringLiteral("100")));
    EXPECT_EQ(m_model.rowCount(), 4);
    EXPECT_EQ(countRows(m_path, QStringLiteral("Billing"), 100), 1);

    EXPECT_TRUE(m_model.removeRows(0, 1));
    EXPECT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(countRows(m_path, QStringLiteral("Billing"), 32766), 0);
    // Two rows at the start, plus 100, less 32766, leaves two.
    EXPECT_EQ(countAllRows(m_path), 2);
}

TEST_F(DataSourceModelTest, ARefusedWriteChangesNothingAndIsAnnounced) {
    QSignalSpy failed(&m_model, &DataSourceModel::writeFailed);
    // One write is refused on a stored row and one on the new-row line; the count of 2 below means
    // one signal for each.
    EXPECT_FALSE(m_model.setData(m_model.index(0, 0), QStringLiteral("abc")));
    EXPECT_FALSE(m_model.setData(m_model.index(2, 0), QStringLiteral("99999")));
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(m_model.data(m_model.index(0, 0)).toInt(), 32766);
    EXPECT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(countAllRows(m_path), 2);
    // The row stays editable after a refusal.
    EXPECT_TRUE(m_model.setData(m_model.index(0, 0), QStringLiteral("32000")));
}

TEST_F(DataSourceModelTest, CatalogueOnlyUpdates) {
    {
        engine::Database db = engine::Database::open(m_path);
        for (const auto& [code, text] : {std::pair{5, "Invalid procedure call"}, std::pair{13, "Type mismatch"}}) {
            db.Execute(QStringLiteral("INSERT INTO [VB Error Codes] ([VBErrorCode], [VBErrorText]) VALUES (?1, ?2)"),
                       {Variant(code), Variant(QString::fromUtf8(text))});
        }
    }
    DataSource catalogue(QStringLiteral("Data3"));
    catalogue.setDatabaseName(m_path);
    catalogue.setRecordSource(engine::Query::wholeTable(tw::kVBErrorsTable));
    DataSourceModel model(catalogue, catalogueColumns(), cataloguePermissions());
    // Attached before the refresh, so the tester also sees the model go from empty to two rows.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    catalogue.Refresh();

    ASSERT_EQ(model.rowCount(), 2) << "no new-row line";
    EXPECT_FALSE(model.isNewRowLine(1));
    for (const int row : {0, 1}) {
        EXPECT_FALSE(model.removeRows(row, 1)) << row;
    }
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(storedCatalogueTexts(), (std::vector<QString>{"Invalid procedure call", "Type mismatch"}));

    // The codes sort as 5 and 13, so row 1 is "Type mismatch" and the text of code 5 must stay as
    // it was.
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("Edited")));
    EXPECT_EQ(storedCatalogueTexts(), (std::vector<QString>{"Invalid procedure call", "Edited"}));
}

} // namespace
} // namespace tw::test
