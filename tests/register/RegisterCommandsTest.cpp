#include "platform/Engine.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/ServerAddress.h"
#include "register/RegisterDocuments.h"
#include "store/Schema.h"
#include "support/ProgramRun.h"
#include "support/StoreOfKind.h"
#include "support/TempDirTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <ostream>
#include <tuple>

namespace tw {
namespace {

using test::readFile;
using test::writeFile;

using Outcome = test::ProgramRun;

const QStringList kFixtureFiles = {QStringLiteral("Demo.vbp"), QStringLiteral("Billing.bas"),
                                   QStringLiteral("frmOrder.frm"), QStringLiteral("Invoice.cls")};

class RegisterCommandsTest : public test::TempDirTest {
protected:
    Outcome tool(const QStringList& args, const std::function<void()>& inChild = {}) {
        return test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000, inChild);
    }

    void copyFixture() {
        for (const QString& f : kFixtureFiles) {
            writeFile(path(f), readFile(QStringLiteral(TRAPWISE_FIXTURES "/register/") + f));
        }
    }

    QMap<QString, QByteArray> snapshot() {
        QMap<QString, QByteArray> files;
        for (const QString& f : QDir(dir()).entryList(QDir::Files | QDir::Hidden)) {
            files.insert(f, readFile(path(f)));
        }
        return files;
    }

    void insert(const QString& store, const QString& project, int number, const QString& function) {
        engine::Database db = engine::Database::open(store);
        db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName], "
                                  "[CustErrStmt], [CustErrHandler], [CustErrMB1], [CustErrMB2], [CustErrMB3], "
                                  "[CustErrEDS], [CustErrEF]) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?1, 1, 1)"),
                   {Variant(project), Variant(number), Variant(function),
                    Variant(QStringLiteral("On Error GoTo err_%1").arg(number)),
                    Variant(QStringLiteral("err_%1:").arg(number)),
                    Variant(QStringLiteral("Refer to Error number %1 ").arg(number))});
    }

    long rowCount(const QString& store) {
        engine::Database db = engine::Database::open(store);
        return db.OpenRecordset(QStringLiteral("Custom Error Numbers")).RecordCount();
    }

private:
    // A store the user running the tests has chosen is never reached.
    test::StoreChoice m_noChoice;
};

/// A store of either kind for the case, the store the tool finds by itself.
class OnStoreOfKindTest : public RegisterCommandsTest {
protected:
    void useStore(test::StoreKind kind) { m_store = std::make_unique<test::StoreOfKind>(kind, dir()); }
    void TearDown() override {
        m_store.reset();
        RegisterCommandsTest::TearDown();
    }

    const QString& store() const { return m_store->address(); }
    bool onServer() const { return m_store->onServer(); }
    /// What --store takes for this store.
    QString storeArgument() const { return onServer() ? store() : dir(); }
    /// The store as the tool names it.
    QString storeShown() const { return onServer() ? engine::pg::shownAddress(store()) : store(); }

private:
    std::unique_ptr<test::StoreOfKind> m_store;
};

/// A case run on a store file and on a server store.
class RegisterOnBothTest : public OnStoreOfKindTest, public ::testing::WithParamInterface<test::StoreKind> {
protected:
    void SetUp() override {
        OnStoreOfKindTest::SetUp();
        useStore(GetParam());
    }
};

/// A table of cases, each run on a store file and on a server store.
template <typename Case>
class CasesOnBothTest : public OnStoreOfKindTest,
                        public ::testing::WithParamInterface<std::tuple<Case, test::StoreKind>> {
protected:
    void SetUp() override {
        OnStoreOfKindTest::SetUp();
        useStore(std::get<1>(this->GetParam()));
    }
    const Case& theCase() const { return std::get<0>(this->GetParam()); }
};

/// The case's name and the store's kind: "Orphan_Server".
template <typename Case>
std::string caseOnStoreName(const ::testing::TestParamInfo<std::tuple<Case, test::StoreKind>>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == test::StoreKind::File ? "_File" : "_Server");
}

INSTANTIATE_TEST_SUITE_P(Engines, RegisterOnBothTest, test::kBothStores, test::storeKindName);

// ---------------------------------------------------------------------------------------------
// Conventions shared by every command

struct CommandCase {
    const char* name;
    QStringList args; // a use that needs the store
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class EveryCommandTest : public RegisterCommandsTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(EveryCommandTest, AnswersHelpWithItsUsage) {
    const Outcome run = tool({QString::fromLatin1(GetParam().name), QStringLiteral("--help")});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: trapwise-store ") + QString::fromLatin1(GetParam().name)))
        << run.out.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
}

TEST_P(EveryCommandTest, AnUnknownOptionIsAWrongUse) {
    QStringList args = GetParam().args;
    args << QStringLiteral("--frobnicate");
    const Outcome run = tool(args);

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("unknown option '--frobnicate'"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: trapwise-store ") + QString::fromLatin1(GetParam().name)));
    EXPECT_TRUE(run.out.isEmpty());
}

TEST_P(EveryCommandTest, AMissingStoreExitsWithThreeAndSaysHowToMakeOne) {
    copyFixture();
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("empty")));
    if (QString::fromLatin1(GetParam().name) == QLatin1String("create")) {
        GTEST_SKIP() << "create makes the store";
    }
    QStringList args = GetParam().args;
    args << QStringLiteral("--store") << path(QStringLiteral("empty"));
    const Outcome run = tool(args);

    EXPECT_EQ(run.exitCode, 3) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Could not find file"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("trapwise-store create"))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("empty/Tallowin.mdb"))));
    EXPECT_EQ(readFile(path(QStringLiteral("Billing.bas"))),
              readFile(QStringLiteral(TRAPWISE_FIXTURES "/register/Billing.bas")));
}

TEST_P(EveryCommandTest, AServerWithoutTheTablesExitsWithThreeNamingItWithoutItsPassword) {
    copyFixture();
    if (QString::fromLatin1(GetParam().name) == QLatin1String("create")) {
        GTEST_SKIP() << "create makes the tables";
    }
    const test::StoreOfKind server(test::StoreKind::Server, dir());
    engine::pg::PgConnection::open(server.address())
        .exec(QStringLiteral("DROP TABLE \"Custom Error Numbers\", \"VB Error Codes\""));
    QStringList args = GetParam().args;
    args << QStringLiteral("--store") << server.address() + QStringLiteral(" password=s3cr3t");
    const Outcome run = tool(args);

    EXPECT_EQ(run.exitCode, 3) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(engine::pg::shownAddress(server.address()))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("trapwise-store create --store"))) << run.err.toStdString();
    EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("s3cr3t"))) << run.err.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("Billing.bas"))),
              readFile(QStringLiteral(TRAPWISE_FIXTURES "/register/Billing.bas")));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EveryCommandTest,
    ::testing::Values(
        CommandCase{"create", {QStringLiteral("create")}}, CommandCase{"list", {QStringLiteral("list")}},
        CommandCase{"find", {QStringLiteral("find"), QStringLiteral("32767")}},
        CommandCase{"decode", {QStringLiteral("decode"), QStringLiteral("Refer to Error number 1")}},
        CommandCase{"check", {QStringLiteral("check"), QStringLiteral("--project=Demo"), QStringLiteral("Demo.vbp")}},
        CommandCase{"number", {QStringLiteral("number"), QStringLiteral("--project=Demo"), QStringLiteral("Demo.vbp")}},
        CommandCase{"export", {QStringLiteral("export"), QStringLiteral("--format=html")}},
        CommandCase{"compact", {QStringLiteral("compact")}}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(RegisterCommandsTest, TheProgramAnswersHelpAndVersion) {
    const Outcome help = tool({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("trapwise-store decode"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("3 the store cannot be opened")));

    const Outcome helpOf = tool({QStringLiteral("help"), QStringLiteral("check")});
    EXPECT_EQ(helpOf.exitCode, 0);
    EXPECT_TRUE(helpOf.out.startsWith(QStringLiteral("Usage: trapwise-store check")));

    const Outcome version = tool({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("trapwise-store "))) << version.out.toStdString();
}

TEST_F(RegisterCommandsTest, OnlyTheHelpOfACommandThatTakesAStoreDescribesTheStoreOption) {
    const Outcome copy = tool({QStringLiteral("copy"), QStringLiteral("--help")});
    EXPECT_EQ(copy.exitCode, 0);
    EXPECT_FALSE(copy.out.contains(QStringLiteral("--store"))) << copy.out.toStdString();
    EXPECT_EQ(
        tool({QStringLiteral("copy"), QStringLiteral("--store=x"), QStringLiteral("a"), QStringLiteral("b")}).exitCode,
        2);

    const Outcome list = tool({QStringLiteral("list"), QStringLiteral("--help")});
    EXPECT_TRUE(list.out.contains(QStringLiteral("--store DIR or --store SERVER"))) << list.out.toStdString();
}

TEST_F(RegisterCommandsTest, TheStoreFolderIsGivenByOptionOrAsTheOldLastArgument) {
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("data")));
    ASSERT_EQ(tool({QStringLiteral("create"), QStringLiteral("--store"), QStringLiteral("data")}).exitCode, 0);
    insert(path(QStringLiteral("data/Tallowin.mdb")), QStringLiteral("Demo"), 32767, QStringLiteral("Wanted"));

    for (const QStringList& args :
         {QStringList{QStringLiteral("find"), QStringLiteral("Demo"), QStringLiteral("32767"), QStringLiteral("data")},
          QStringList{QStringLiteral("find"), QStringLiteral("--store=data"), QStringLiteral("Demo"),
                      QStringLiteral("32767")},
          QStringList{QStringLiteral("list"), QStringLiteral("data")}}) {
        const Outcome run = tool(args);
        EXPECT_EQ(run.exitCode, 0) << args.join(u' ').toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("Wanted"))) << args.join(u' ').toStdString();
    }
    const Outcome twice = tool({QStringLiteral("list"), QStringLiteral("--store=data"), QStringLiteral("data")});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_TRUE(twice.err.contains(QStringLiteral("given twice")));
}

struct WrongUseCase {
    const char* name;
    QStringList args;
    const char* says;
};

void PrintTo(const WrongUseCase& c, std::ostream* os) {
    *os << c.name;
}

class WrongUseTest : public RegisterCommandsTest, public ::testing::WithParamInterface<WrongUseCase> {};

TEST_P(WrongUseTest, ExitsWithTwoSayingWhatIsWrongAndTouchesNothing) {
    const QString store = makeStore();
    copyFixture();
    const auto before = snapshot();

    const Outcome run = tool(GetParam().args);

    EXPECT_EQ(run.exitCode, 2) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().says))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: trapwise-store ")));
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Uses, WrongUseTest,
    ::testing::Values(
        WrongUseCase{"ListFormat", {QStringLiteral("list"), QStringLiteral("--format=xml")}, "tsv, csv or json"},
        WrongUseCase{"FindNoNumber", {QStringLiteral("find")}, "needs an error number"},
        WrongUseCase{"FindProcedureAndNumber",
                     {QStringLiteral("find"), QStringLiteral("--procedure=A"), QStringLiteral("1")},
                     "takes no number"},
        WrongUseCase{"DecodeNoMessage", {QStringLiteral("decode")}, "needs the message"},
        WrongUseCase{"CheckNoProject", {QStringLiteral("check"), QStringLiteral("Demo.vbp")}, "needs --project"},
        WrongUseCase{"CheckNoFiles", {QStringLiteral("check"), QStringLiteral("--project=Demo")}, "files or folders"},
        WrongUseCase{"CheckMissingFile",
                     {QStringLiteral("check"), QStringLiteral("--project=Demo"), QStringLiteral("Gone.bas")},
                     "'Gone.bas' is not there"},
        WrongUseCase{"CheckFormat",
                     {QStringLiteral("check"), QStringLiteral("--project=Demo"), QStringLiteral("--format=xml"),
                      QStringLiteral("Demo.vbp")},
                     "text or json"},
        WrongUseCase{"NumberEmptyProject",
                     {QStringLiteral("number"), QStringLiteral("--project="), QStringLiteral("Demo.vbp")},
                     "needs a project name"},
        WrongUseCase{"NumberNoFiles", {QStringLiteral("number"), QStringLiteral("--project=Demo")}, "files to number"},
        WrongUseCase{"NumberValueForFlag",
                     {QStringLiteral("number"), QStringLiteral("--project=Demo"), QStringLiteral("--dry-run=yes"),
                      QStringLiteral("Demo.vbp")},
                     "takes no value"},
        WrongUseCase{"ExportNoFormat", {QStringLiteral("export")}, "needs --format"},
        WrongUseCase{"StoreWithoutFolder", {QStringLiteral("list"), QStringLiteral("--store")}, "needs a value"},
        WrongUseCase{"CompactArgument", {QStringLiteral("compact"), QStringLiteral("extra")}, "no other arguments"}),
    [](const ::testing::TestParamInfo<WrongUseCase>& info) { return std::string(info.param.name); });

TEST_F(RegisterCommandsTest, AServerAddressInTheWrongPlaceIsShownWithoutItsPassword) {
    const QString address = QStringLiteral("postgresql://ann:s3cr3t@db.example/team");
    for (const QStringList& args : {QStringList{QStringLiteral("check"), QStringLiteral("--project=Demo"), address},
                                    QStringList{address, QStringLiteral("list")}}) {
        const Outcome run = tool(args);

        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("user=ann"))) << run.err.toStdString();
        EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("s3cr3t"))) << run.err.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// find and decode

TEST_P(RegisterOnBothTest, FindWithoutAProjectListsTheNumberInEveryProject) {
    insert(store(), QStringLiteral("Alpha"), 32765, QStringLiteral("InAlpha"));
    insert(store(), QStringLiteral("Beta"), 32765, QStringLiteral("InBeta"));
    insert(store(), QStringLiteral("Beta"), 32764, QStringLiteral("Elsewhere"));

    const Outcome run = tool({QStringLiteral("find"), QStringLiteral("32765")});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("InAlpha")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("InBeta")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("Elsewhere")));

    const Outcome none = tool({QStringLiteral("find"), QStringLiteral("1")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, QStringLiteral("No row has the error number 1.\n"));
}

struct ProcedureCase {
    const char* name;
    const char* pattern;
    QStringList found;
};

void PrintTo(const ProcedureCase& c, std::ostream* os) {
    *os << c.name;
}

class FindProcedureTest : public CasesOnBothTest<ProcedureCase> {};

TEST_P(FindProcedureTest, MatchesNamesIgnoringCaseWithOnlyStarAndQuestionMarkAsWildcards) {
    const QStringList names = {QStringLiteral("LoadOrder"), QStringLiteral("LoadOrders"), QStringLiteral("Load_Item"),
                               QStringLiteral("LoadXItem"), QStringLiteral("Save%All"),   QStringLiteral("SaveAll")};
    int number = 32767;
    for (const QString& n : names) {
        insert(store(), QStringLiteral("Demo"), number--, n);
    }

    const Outcome run = tool({QStringLiteral("find"), QStringLiteral("--procedure"),
                              QString::fromUtf8(theCase().pattern), QStringLiteral("--format=tsv")});

    QStringList found;
    for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts).mid(1)) {
        found << line.section(u'\t', 2, 2);
    }
    EXPECT_EQ(found, theCase().found) << run.out.toStdString();
    EXPECT_EQ(run.exitCode, theCase().found.isEmpty() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FindProcedureTest,
    ::testing::Combine(::testing::Values(ProcedureCase{"Exact", "loadorder", {QStringLiteral("LoadOrder")}},
                                         ProcedureCase{"Star",
                                                       "load*",
                                                       {QStringLiteral("LoadXItem"), QStringLiteral("Load_Item"),
                                                        QStringLiteral("LoadOrders"), QStringLiteral("LoadOrder")}},
                                         ProcedureCase{"QuestionMark", "LoadOrder?", {QStringLiteral("LoadOrders")}},
                                         ProcedureCase{"UnderscoreIsLiteral", "Load_*", {QStringLiteral("Load_Item")}},
                                         ProcedureCase{"PercentIsLiteral", "Save%*", {QStringLiteral("Save%All")}},
                                         ProcedureCase{"NoMatch", "Nothing*", {}}),
                       test::kBothStores),
    caseOnStoreName<ProcedureCase>);

TEST_P(RegisterOnBothTest, DecodeNamesTheProcedureAndTheRunTimeErrorOfAReportedMessage) {
    insert(store(), QStringLiteral("Demo"), 32762, QStringLiteral("LoadCustomer"));
    insert(store(), QStringLiteral("Other"), 32700, QStringLiteral("NotThis"));

    const Outcome run =
        tool({QStringLiteral("decode"), QStringLiteral("Refer to Error number 32762 Invalid use of Null")});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("project Demo, procedure LoadCustomer"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("run-time error 94 \"Invalid use of Null\""))) << run.out.toStdString();
    // The row's handler shows exactly this: nothing of Trapwise's own failures is mixed in.
    EXPECT_FALSE(run.out.contains(QStringLiteral("Trapwise"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("NotThis")));
}

TEST_P(RegisterOnBothTest, DecodeTakesTheRowsCustomisedMessageAwayBeforeReadingTheRunTimeError) {
    insert(store(), QStringLiteral("Demo"), 32762, QStringLiteral("Totals"));
    {
        engine::Database db = engine::Database::open(store());
        db.Execute(QStringLiteral("UPDATE [Custom Error Numbers] SET [CustErrMB1] = ?1"),
                   {Variant(QStringLiteral("Refer to Error number 32762 while totalling: "))});
    }

    for (const QString& shown : {QStringLiteral("Refer to Error number 32762 while totalling: Type mismatch"),
                                 QStringLiteral("Error number &H7FFA while totalling: Type mismatch")}) {
        const Outcome run = tool({QStringLiteral("decode"), shown});

        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("procedure Totals"))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("run-time error 13 \"Type mismatch\""))) << run.out.toStdString();
        EXPECT_FALSE(run.out.contains(QStringLiteral("Trapwise"))) << run.out.toStdString();
    }
}

TEST_P(RegisterOnBothTest, DecodeGivesTrapwisesOwnReadingOnlyWhenNoRowsHandlerShowsTheText) {
    insert(store(), QStringLiteral("Demo"), 32765, QStringLiteral("Reset"));

    const Outcome engineText =
        tool({QStringLiteral("decode"), QStringLiteral("Refer to Error number 32765 Could not find file 'x'.")});
    EXPECT_EQ(engineText.exitCode, 0) << engineText.err.toStdString();
    EXPECT_TRUE(engineText.out.startsWith(QStringLiteral("Error number 32765: project Demo, procedure Reset")))
        << "the register's rows come first: " << engineText.out.toStdString();
    EXPECT_TRUE(engineText.out.contains(
        QStringLiteral("This may also be Trapwise's own message: Trapwise shows 32765 when File > VB Errors > "
                       "Delete VB Errors fails.")))
        << engineText.out.toStdString();
    EXPECT_FALSE(engineText.out.contains(QStringLiteral("DeleteVBErrors"))) << "no routine's name";

    const Outcome noRow = tool({QStringLiteral("decode"), QStringLiteral("--project"), QStringLiteral("Demo"),
                                QStringLiteral("Refer to Error number 32764 Could not find file 'x'.")});
    EXPECT_EQ(noRow.exitCode, 1) << noRow.err.toStdString();
    EXPECT_TRUE(noRow.out.contains(QStringLiteral("no row of project 'Demo' has it"))) << noRow.out.toStdString();
    EXPECT_TRUE(noRow.out.contains(QStringLiteral("Trapwise shows 32764 when reading the list of projects")));
    EXPECT_TRUE(noRow.out.contains(QStringLiteral("is no run-time error text")));
}

TEST_P(RegisterOnBothTest, FindAndDecodeWithSourceNameTheLineOfEachRowsHandler) {
    insert(store(), QStringLiteral("Demo"), 32767, QStringLiteral("Total"));
    insert(store(), QStringLiteral("Other"), 32767, QStringLiteral("Elsewhere"));
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("code")));
    writeFile(path(QStringLiteral("code/Sums.bas")),
              "Attribute VB_Name = \"Sums\"\r\nFunction Total() As Long\r\n    On Error GoTo err_32767\r\n"
              "    Total = 1\r\n    Exit Function\r\nerr_32767:\r\n"
              "    MsgBox \"Refer to Error number 32767 \" & Error$, 0, \"Demo\"\r\nEnd Function\r\n");
    const QString at = path(QStringLiteral("code")) + QStringLiteral("/Sums.bas:3");

    const Outcome find = tool(
        {QStringLiteral("find"), QStringLiteral("32767"), QStringLiteral("--source"), path(QStringLiteral("code"))});
    EXPECT_EQ(find.exitCode, 0) << find.err.toStdString();
    EXPECT_TRUE(find.out.contains(QStringLiteral("32767 of project Demo (Total): ") + at + QLatin1Char('\n')))
        << find.out.toStdString();
    EXPECT_TRUE(
        find.out.contains(QStringLiteral("32767 of project Other (Elsewhere): ") + at + QStringLiteral(" (in Total)")))
        << find.out.toStdString();

    const Outcome decode = tool({QStringLiteral("decode"), QStringLiteral("--project=Demo"), QStringLiteral("--source"),
                                 path(QStringLiteral("code")), QStringLiteral("Refer to Error number 32767 Overflow")});
    EXPECT_EQ(decode.exitCode, 0) << decode.err.toStdString();
    EXPECT_TRUE(decode.out.contains(QStringLiteral("  Handler at ") + at + QLatin1Char('\n')))
        << decode.out.toStdString();

    const Outcome machine = tool({QStringLiteral("find"), QStringLiteral("32767"), QStringLiteral("--format=tsv"),
                                  QStringLiteral("--source"), path(QStringLiteral("code"))});
    EXPECT_EQ(machine.exitCode, 2) << machine.out.toStdString();
}

TEST_P(RegisterOnBothTest, DecodeOfAnUnknownNumberExitsWithOneAndWithoutANumberWithTwo) {
    const Outcome unknown = tool({QStringLiteral("decode"), QStringLiteral("Refer to Error number 100 Type mismatch")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.out.contains(QStringLiteral("run-time error 13 \"Type mismatch\"")))
        << unknown.out.toStdString();

    const Outcome noNumber = tool({QStringLiteral("decode"), QStringLiteral("Something went wrong")});
    EXPECT_EQ(noNumber.exitCode, 2);
    EXPECT_TRUE(noNumber.err.contains(QStringLiteral("names no error number")));
}

// ---------------------------------------------------------------------------------------------
// list and export

TEST_P(RegisterOnBothTest, ListFormatsGiveEveryFieldUnderItsStoredName) {
    insert(store(), QStringLiteral("Demo"), 32767, QStringLiteral("Has, \"quotes\"\r\nand lines"));

    const Outcome csv = tool({QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    EXPECT_TRUE(csv.out.startsWith(QStringLiteral("Project,CustErrNum,CustFunctionName,CustErrStmt,CustErrHandler,"
                                                  "CustErrMB1,CustErrMB2,CustErrMB3,MB21,MB22,MB23,MB24,CustErrEDS,"
                                                  "CustErrEF\r\n")))
        << csv.out.toStdString();
    EXPECT_TRUE(
        csv.out.contains(QStringLiteral("\r\nDemo,32767,\"Has, \"\"quotes\"\"\r\nand lines\",On Error GoTo "
                                        "err_32767,err_32767:,Refer to Error number 32767 ,0,Demo,,,,,1,1\r\n")))
        << csv.out.toStdString();

    const Outcome json = tool({QStringLiteral("list"), QStringLiteral("--format=json")});
    ASSERT_EQ(json.exitCode, 0);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    ASSERT_EQ(doc.array().size(), 1);
    const QJsonObject row = doc.array().at(0).toObject();
    EXPECT_EQ(row.value(QStringLiteral("CustFunctionName")).toString(), QStringLiteral("Has, \"quotes\"\r\nand lines"));
    EXPECT_EQ(row.value(QStringLiteral("CustErrNum")).toInt(), 32767);
    EXPECT_TRUE(row.value(QStringLiteral("MB21")).isNull());
    EXPECT_EQ(row.size(), 14);

    const Outcome tsv = tool({QStringLiteral("list"), QStringLiteral("--format=tsv")});
    EXPECT_TRUE(tsv.out.contains(QStringLiteral("Demo\t32767\tHas, \"quotes\"\\r\\nand lines\t")))
        << tsv.out.toStdString();
}

TEST_P(RegisterOnBothTest, ListTruncatesLongTextsWithAnEllipsisWithin100Columns) {
    insert(store(), QString(40, u'P'), 32767, QString(80, u'F'));

    const Outcome run = tool({QStringLiteral("list")});

    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], QStringLiteral(" 32767  ") + QString(21, u'P') + QStringLiteral("\u2026  ") +
                            QString(29, u'F') + QStringLiteral("\u2026  ") + QString(20, u' ') +
                            QStringLiteral("  Exit Function"));
    EXPECT_LE(lines[2].size(), 100);
}

TEST_P(RegisterOnBothTest, ExportHtmlIsOnePageWithATablePerProjectAndEveryValueEscaped) {
    insert(store(), QStringLiteral("<b>Alpha</b>"), 32767, QStringLiteral("<script>alert(1)</script>"));
    insert(store(), QStringLiteral("Beta & Co"), 32767, QStringLiteral("Plain"));

    const Outcome run = tool({QStringLiteral("export"), QStringLiteral("--format=html"), QStringLiteral("-o"),
                              QStringLiteral("register.html")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString page = QString::fromUtf8(readFile(path(QStringLiteral("register.html"))));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_EQ(page.count(QStringLiteral("<section>")), 2);
    EXPECT_TRUE(page.contains(QStringLiteral("<h2>&lt;b&gt;Alpha&lt;/b&gt;</h2>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h2>Beta &amp; Co</h2>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<span role=\"cell\">&lt;script&gt;alert(1)&lt;/script&gt;</span>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<script>alert")));
    EXPECT_FALSE(page.contains(QStringLiteral("src=")));
    EXPECT_EQ(page.count(QStringLiteral("<script>")), 1);

    const Outcome md =
        tool({QStringLiteral("export"), QStringLiteral("--format=md"), QStringLiteral("--project=beta & co")});
    EXPECT_EQ(md.exitCode, 0);
    EXPECT_TRUE(md.out.contains(QStringLiteral("## Beta &amp; Co\n"))) << md.out.toStdString();
    EXPECT_FALSE(md.out.contains(QStringLiteral("Alpha")));
}

TEST_F(RegisterCommandsTest, ExportHtmlIntoAFolderWritesAnIndexAndAPagePerProject) {
    const QString store = makeStore();
    insert(store, QStringLiteral("Billing"), 32767, QStringLiteral("PostInvoice"));
    insert(store, QStringLiteral("../Pay Roll"), 32767, QStringLiteral("PayRun"));

    const Outcome run = tool(
        {QStringLiteral("export"), QStringLiteral("--format=html"), QStringLiteral("-o"), QStringLiteral("pages/")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(
        QDir(path(QStringLiteral("pages"))).entryList(QDir::Files | QDir::Hidden),
        QStringList({QStringLiteral("billing.html"), QStringLiteral("index.html"), QStringLiteral("pay_roll.html")}));
    EXPECT_TRUE(
        readFile(path(QStringLiteral("pages/index.html"))).contains("<a href=\"pay_roll.html\">../Pay Roll</a>"));
    EXPECT_TRUE(readFile(path(QStringLiteral("pages/billing.html"))).contains("id=\"Billing-32767\""));

    const Outcome csv =
        tool({QStringLiteral("export"), QStringLiteral("--format=csv"), QStringLiteral("-o"), QStringLiteral("pages")});
    EXPECT_EQ(csv.exitCode, 2) << "only the page set goes into a folder";
}

struct OnePageCase {
    const char* name;
    long rows;
    bool advised; // the page set is advised on standard error
};

void PrintTo(const OnePageCase& c, std::ostream* os) {
    *os << c.name;
}

class OnePageTest : public RegisterCommandsTest, public ::testing::WithParamInterface<OnePageCase> {};

TEST_P(OnePageTest, ALargeRegisterOnOnePageIsWrittenWithAdviceOfThePageSet) {
    const QString store = makeStore();
    {
        engine::Database db = engine::Database::open(store);
        // The export reads no project list; without its trigger the rows go in within a second.
        db.Execute(QStringLiteral("DROP TRIGGER [Project Names on insert]"), {});
        db.Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1) "
                                  "INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName]) "
                                  "SELECT 'Big', 32767 - i, 'P' || i FROM n"),
                   {Variant(static_cast<std::int64_t>(GetParam().rows))});
    }

    const Outcome run = tool({QStringLiteral("export"), QStringLiteral("--format=html"), QStringLiteral("-o"),
                              QStringLiteral("register.html")});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.contains(QStringLiteral("-o DIR/ writes an index and a page per project")), GetParam().advised)
        << run.err.toStdString();
    EXPECT_TRUE(readFile(path(QStringLiteral("register.html")))
                    .contains(QStringLiteral("id=\"Big-%1\"").arg(32768 - GetParam().rows).toUtf8()))
        << "the last row is there";
}

INSTANTIATE_TEST_SUITE_P(Sizes, OnePageTest,
                         ::testing::Values(OnePageCase{"AtTheLimit", reg::kRowsForOnePage, false},
                                           OnePageCase{"BeyondIt", reg::kRowsForOnePage + 1, true}),
                         [](const ::testing::TestParamInfo<OnePageCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RegisterCommandsTest, AnExportThatFailsHalfWayLeavesTheOldFileAndAGoodOneReplacesIt) {
    const QString store = makeStore();
    for (int n = 32767; n > 32467; --n) {
        insert(store, QStringLiteral("Demo"), n, QStringLiteral("Procedure%1").arg(n));
    }
    const QString file = path(QStringLiteral("register.csv"));
    writeFile(file, "the old export\n");
    ::chmod(QFile::encodeName(file).constData(), 0640);
    const QStringList names = QDir(dir()).entryList(QDir::Files | QDir::Hidden);

    // The rows outgrow the largest file the run may write; root is bound by the limit as everyone is.
    const Outcome failed = tool({QStringLiteral("export"), QStringLiteral("--format=csv"), QStringLiteral("-o"),
                                 QStringLiteral("register.csv")},
                                [] {
                                    ::signal(SIGXFSZ, SIG_IGN);
                                    const rlimit limit{4096, 4096};
                                    ::setrlimit(RLIMIT_FSIZE, &limit);
                                });

    EXPECT_EQ(failed.exitCode, 1) << failed.out.toStdString();
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Could not write 'register.csv'"))) << failed.err.toStdString();
    EXPECT_EQ(readFile(file), QByteArray("the old export\n"));
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden), names) << "nothing left beside it";

    const Outcome good = tool({QStringLiteral("export"), QStringLiteral("--format=csv"), QStringLiteral("-o"),
                               QStringLiteral("register.csv")});

    ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
    const QByteArray written = readFile(file);
    EXPECT_TRUE(written.startsWith("Project,CustErrNum,")) << written.left(200).toStdString();
    EXPECT_TRUE(written.contains("\r\nDemo,32468,Procedure32468,")) << "the last row too";
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "the old file's mode";
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden), names) << "nothing left beside it";
}

// ---------------------------------------------------------------------------------------------
// check

struct FindingCase {
    const char* name;
    const char* module; // lines joined by \n; written with CRLF
    QStringList extraArgs;
    const char* expected; // the one finding, as printed
};

void PrintTo(const FindingCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckFindingTest : public CasesOnBothTest<FindingCase> {};

TEST_P(CheckFindingTest, ReportsTheFindingAtItsLine) {
    insert(store(), QStringLiteral("Demo"), 32767, QStringLiteral("First"));
    insert(store(), QStringLiteral("Demo"), 32766, QStringLiteral("Second"));
    insert(store(), QStringLiteral("Other"), 32765, QStringLiteral("NotOurs"));
    QByteArray text(theCase().module);
    text.replace("\n", "\r\n");
    writeFile(path(QStringLiteral("M.bas")), text);

    QStringList args = {QStringLiteral("check"), QStringLiteral("--project"), QStringLiteral("demo")};
    args << theCase().extraArgs << QStringLiteral("M.bas");
    const Outcome run = tool(args);

    // A row of the store is named by the store.
    QString expected = QString::fromUtf8(theCase().expected);
    if (expected.startsWith(QLatin1String("Tallowin.mdb"))) {
        expected.replace(0, 12, storeShown());
    }
    EXPECT_EQ(run.out, expected) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, QString::fromUtf8(theCase().expected).isEmpty() ? 0 : 1);
}

#define HANDLER(n, proc)                                                                                               \
    "Sub " proc "()\n    On Error GoTo err_" #n "\n    x = 1\n    Exit Sub\nerr_" #n                                   \
    ":\n    MsgBox \"Refer to Error number " #n " \" & Error$ , 0,\"Demo\"\n    Exit Sub\nEnd Sub\n"

INSTANTIATE_TEST_SUITE_P(
    Kinds, CheckFindingTest,
    ::testing::Combine(
        ::testing::Values(
            FindingCase{"Clean", HANDLER(32767, "First") HANDLER(32766, "Second"), {}, ""},
            FindingCase{"Unregistered",
                        HANDLER(32767, "First") HANDLER(32765, "Second"),
                        {},
                        "M.bas:10: unregistered: err_32765 in Second has no row in the register\n"},
            FindingCase{"UsedInTwoProcedures",
                        HANDLER(32767, "First") HANDLER(32767, "Second"),
                        {},
                        "M.bas:10: renamed: err_32767 stands in Second but the register names First\n"
                        "M.bas:10: duplicate: err_32767 is used in two procedures; also in M.bas:2 (First)\n"},
            FindingCase{"UsedTwiceInOne",
                        "Sub First()\n    On Error GoTo err_32767\n    On Error GoTo err_32767\nerr_32767:\nEnd Sub\n",
                        {},
                        "M.bas:3: duplicate: err_32767 is used twice in First\n"},
            FindingCase{"Orphan",
                        HANDLER(32767, "First"),
                        {QStringLiteral("--all-files")},
                        "Tallowin.mdb: orphan: the row 32766 (Second) appears in no file\n"},
            FindingCase{"OrphanNeedsEveryFile", HANDLER(32767, "First"), {}, ""},
            FindingCase{"Renamed",
                        HANDLER(32767, "Renamed"),
                        {},
                        "M.bas:2: renamed: err_32767 stands in Renamed but the register names First\n"},
            FindingCase{"PartsDisagree",
                        "Sub First()\n    On Error GoTo err_32767\n    Exit Sub\nerr_32766:\n"
                        "    MsgBox \"Refer to Error number 32767 \"\nEnd Sub\n",
                        {},
                        "M.bas:4: mismatch: the label names 32766 but First has On Error GoTo err_32767\n"},
            FindingCase{"Uncovered",
                        HANDLER(32767, "First") HANDLER(32766, "Second") "Function Bare()\nEnd Function\n",
                        {QStringLiteral("--uncovered")},
                        "M.bas:17: uncovered: Bare has no error handler\n"}),
        test::kBothStores),
    caseOnStoreName<FindingCase>);

TEST_P(RegisterOnBothTest, CheckOrphanNamesTheStoreWithoutItsPasswordAndJsonListsFindings) {
    insert(store(), QStringLiteral("Demo"), 32700, QStringLiteral("Gone"));
    copyFixture();
    const QByteArray before = readFile(store());
    const QStringList listing{QStringLiteral("list"), QStringLiteral("--format=tsv")};
    const QString rowsBefore = tool(listing).out;

    // A server's address may carry a password; the finding names the store without it.
    const QString given = onServer() ? store() + QStringLiteral(" password=s3cr3t") : dir();
    const Outcome run =
        tool({QStringLiteral("check"), QStringLiteral("--project=Demo"), QStringLiteral("--format=json"),
              QStringLiteral("--store"), given, QStringLiteral("Demo.vbp")});

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QJsonArray findings = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(findings.size(), 1) << run.out.toStdString();
    EXPECT_EQ(findings.at(0).toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("orphan"));
    EXPECT_EQ(findings.at(0).toObject().value(QStringLiteral("file")).toString(), storeShown());
    EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("s3cr3t"))) << run.out.toStdString();
    EXPECT_EQ(tool(listing).out, rowsBefore);
    EXPECT_EQ(readFile(store()), before) << "a file store is not written at all";
}

// ---------------------------------------------------------------------------------------------
// number

TEST_P(RegisterOnBothTest, NumberGivesEachProcedureAHandlerAndCheckIsThenClean) {
    copyFixture();

    const Outcome run = tool(
        {QStringLiteral("number"), QStringLiteral("--project"), QStringLiteral("Demo"), QStringLiteral("Demo.vbp")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Invoice.cls:8: Property Get Amount gets err_32764")))
        << run.out.toStdString();
    EXPECT_EQ(rowCount(store()), 5);
    const QByteArray billing = readFile(path(QStringLiteral("Billing.bas")));
    EXPECT_TRUE(
        billing.contains("Private Sub Reset()\r\n    On Error GoTo err_32766\r\n    Dim i As Integer\r\n    i = "
                         "0\r\n    Exit Sub\r\n\r\nerr_32766:\r\n    MsgBox \"Refer to Error number 32766 \" & "
                         "Error$ , 0,\"Demo\"\r\n    Exit Sub\r\nEnd Sub\r\n"))
        << billing.toStdString();
    // Lines not edited keep their bytes: the Windows-1252 letter of the form stays one byte.
    EXPECT_TRUE(readFile(path(QStringLiteral("frmOrder.frm"))).contains("Me.Caption = \"Caf\xe9\"\r\n"));
    // A function that already ends in its exit gets no second one.
    EXPECT_TRUE(readFile(path(QStringLiteral("Invoice.cls")))
                    .contains("    Check = m > 0\r\n    Exit Function\r\n\r\nerr_32763:\r\n"));

    const Outcome check = tool({QStringLiteral("check"), QStringLiteral("--project=Demo"), QStringLiteral("Demo.vbp")});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    EXPECT_TRUE(check.out.isEmpty());

    const auto before = snapshot();
    const Outcome again =
        tool({QStringLiteral("number"), QStringLiteral("--project=Demo"), QStringLiteral("Demo.vbp")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_P(RegisterOnBothTest, AHandEditedNumberIsReportedAsAClashAtItsLine) {
    copyFixture();
    ASSERT_EQ(tool({QStringLiteral("number"), QStringLiteral("--project=Demo"), QStringLiteral("Demo.vbp")}).exitCode,
              0);
    // Reset's handler (lines 15 to 20) is made to use Total's number by hand.
    QByteArray billing = readFile(path(QStringLiteral("Billing.bas")));
    ASSERT_TRUE(billing.contains("    On Error GoTo err_32766\r\n"));
    billing.replace("    On Error GoTo err_32766\r\n", "    On Error GoTo err_32767\r\n");
    writeFile(path(QStringLiteral("Billing.bas")), billing);

    const Outcome run = tool({QStringLiteral("check"), QStringLiteral("--project=Demo"), QStringLiteral("Demo.vbp")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out,
              QStringLiteral("Billing.bas:15: renamed: err_32767 stands in Reset but the register names Total\n"
                             "Billing.bas:15: duplicate: err_32767 is used in two procedures; also in Billing.bas:5 "
                             "(Total)\n"
                             "Billing.bas:20: mismatch: the label names 32766 but Reset has On Error GoTo err_32767\n"
                             "Billing.bas:21: mismatch: the message names 32766 but Reset has On Error GoTo "
                             "err_32767\n") +
                  storeShown() + QStringLiteral(": orphan: the row 32766 (Reset) appears in no file\n"));
}

TEST_P(RegisterOnBothTest, NumberRefusesAProjectNameTheFilesCodePageCannotHoldAndChangesNothing) {
    copyFixture();
    const auto before = snapshot();

    const Outcome run = tool({QStringLiteral("number"), QStringLiteral("--project"), QStringLiteral("\u4e2d\u6587"),
                              QStringLiteral("Billing.bas")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Windows-1252"))) << run.err.toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(rowCount(store()), 0);
}

TEST_P(RegisterOnBothTest, NumberContinuesBelowTheProjectsLowestNumberAndKeepsLfLineEnds) {
    insert(store(), QStringLiteral("Demo"), 32700, QStringLiteral("Earlier"));
    writeFile(path(QStringLiteral("Lf.bas")), "Function A() As Long\n    A = 1\nEnd Function\n");

    const Outcome run = tool({QStringLiteral("number"), QStringLiteral("--project=DEMO"), QStringLiteral("Lf.bas")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(
        readFile(path(QStringLiteral("Lf.bas"))),
        QByteArray("Function A() As Long\n    On Error GoTo err_32699\n    A = 1\n    Exit Function\n\nerr_32699:\n"
                   "    MsgBox \"Refer to Error number 32699 \" & Error$ , 0,\"DEMO\"\n    Exit Function\nEnd "
                   "Function\n"));
    const Outcome found =
        tool({QStringLiteral("find"), QStringLiteral("demo"), QStringLiteral("32699"), QStringLiteral("--format=tsv")});
    EXPECT_TRUE(found.out.contains(QStringLiteral("Demo\t32699\tA\t"))) << found.out.toStdString();
}

TEST_P(RegisterOnBothTest, NumberOnAProjectWithoutANumberLeftSaysSoAsTheWindowDoesAndChangesNothing) {
    insert(store(), QStringLiteral("Demo"), -32768, QStringLiteral("Last"));
    writeFile(path(QStringLiteral("Lf.bas")), "Function A() As Long\n    A = 1\nEnd Function\n");
    const auto before = snapshot();

    const Outcome run = tool({QStringLiteral("number"), QStringLiteral("--project=Demo"), QStringLiteral("Lf.bas")});

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Project \"Demo\" has no error number left below its lowest one, "
                                                "-32768.")))
        << run.err.toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(rowCount(store()), 1);
}

TEST_P(RegisterOnBothTest, NumberDryRunPrintsADiffAndWritesNothing) {
    copyFixture();
    const auto before = snapshot();

    const Outcome run = tool({QStringLiteral("number"), QStringLiteral("--project=Demo"), QStringLiteral("--dry-run"),
                              QStringLiteral("Demo.vbp")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("--- a/Billing.bas\t\n+++ b/Billing.bas\t\n@@ -2,12 +2,24 @@\n")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("\r\n+    On Error GoTo err_32767\r\n     Total = a * 2\r\n")));
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("--- a/Billing.bas\t\n"))) << "the diff alone, ready to apply";
    EXPECT_TRUE(run.err.contains(QStringLiteral("Billing.bas:4: Function Total would get err_32767")));
    EXPECT_EQ(snapshot(), before);
}

TEST_P(RegisterOnBothTest, AFileThatCannotBeWrittenLeavesEveryFileAndTheStoreUnchanged) {
    copyFixture();
    // The last module grows past the largest file the run may write, so its new text fails to
    // be written after the others' have been; root is bound by the limit as everyone is.
    QByteArray big = readFile(path(QStringLiteral("Invoice.cls")));
    big.append(QByteArray(400 * 1024, '\''));
    big.append("\r\n");
    writeFile(path(QStringLiteral("Invoice.cls")), big);
    const auto before = snapshot();

    const Outcome run =
        tool({QStringLiteral("number"), QStringLiteral("--project=Demo"), QStringLiteral("Demo.vbp")}, [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{256 * 1024, 256 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });

    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Could not save '") + QStringLiteral("Invoice.cls")))
        << run.err.toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(rowCount(store()), 0);
}

// ---------------------------------------------------------------------------------------------
// compact

TEST_P(RegisterOnBothTest, CompactPrintsTheSizesAndKeepsTheRows) {
    for (int n = 32767; n > 32667; --n) {
        insert(store(), QStringLiteral("Demo"), n, QStringLiteral("P%1").arg(n));
    }
    {
        engine::Database db = engine::Database::open(store());
        db.Execute(QStringLiteral("DELETE FROM [Custom Error Numbers] WHERE [CustErrNum] < 32760"));
    }

    const Outcome run = tool({QStringLiteral("compact"), QStringLiteral("--store"), storeArgument()});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(" bytes before, "))) << run.out.toStdString();
    EXPECT_EQ(rowCount(store()), 8);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tempowin.mdb"))));
}

TEST_F(RegisterCommandsTest, CompactReportsTheWindowsMessageWhenItFails) {
    makeStore();
    writeFile(path(QStringLiteral("Tempowin.mdb")), "left over");

    const Outcome run = tool({QStringLiteral("compact")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("Refer to Error number 32767 "))) << run.err.toStdString();
}

} // namespace
} // namespace tw
