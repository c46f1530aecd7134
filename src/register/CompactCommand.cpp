#include "platform/MousePointer.h"
#include "register/Commands.h"
#include "store/CompactRepair.h"
#include "store/DataSource.h"
#include "store/StorePaths.h"
#include "store/StoreState.h"

#include <QDir>
#include <QFileInfo>

namespace tw::reg {

namespace {

/// The window's message boxes, written to the terminal; remembers whether a failure was shown.
class TerminalBoxes : public MessageBoxes {
public:
    explicit TerminalBoxes(Output& err) : m_err(err) {}
    int MsgBox(const QString& text, int /*buttons*/, const QString& /*title*/) override {
        m_err << text << '\n';
        m_err.flush();
        m_shown = true;
        return answer::OK;
    }
    bool shown() const { return m_shown; }

private:
    Output& m_err;
    bool m_shown = false;
};

class NoPointer : public MousePointer {
public:
    void setMousePointer(int) override {}
};

QString sizeText(qint64 bytes) {
    return QStringLiteral("%1 bytes").arg(bytes);
}

/// The bytes the store takes: the file, or the two tables with their indexes on the server.
qint64 storeSize(const StoreLocation& store) {
    if (store.kind == StoreLocation::Kind::File) {
        return QFileInfo(store.address).size();
    }
    engine::Database db = engine::Database::open(store.address);
    const engine::Recordset size =
        db.OpenRecordset(engine::Query::readOnly(QStringLiteral("SELECT pg_total_relation_size('\"%1\"') + "
                                                                "pg_total_relation_size('\"%2\"')")
                                                     .arg(kCustomErrorsTable, kVBErrorsTable)));
    return size.value(0, 0).toInteger();
}

/// Makes the store the window's code chooses this one while it lives: the window's command finds
/// its store as the window does, and a setting elsewhere must not send it to another store.
class ChosenStorePin {
public:
    explicit ChosenStorePin(const StoreLocation& store)
        : m_name(kStoreEnvironment.toLatin1()), m_had(qEnvironmentVariableIsSet(m_name.constData())),
          m_old(qgetenv(m_name.constData())) {
        const QString choice =
            store.kind == StoreLocation::Kind::File ? QFileInfo(store.address).absolutePath() : store.address;
        qputenv(m_name.constData(), choice.toUtf8());
    }
    ~ChosenStorePin() {
        if (m_had) {
            qputenv(m_name.constData(), m_old);
        } else {
            qunsetenv(m_name.constData());
        }
    }
    ChosenStorePin(const ChosenStorePin&) = delete;
    ChosenStorePin& operator=(const ChosenStorePin&) = delete;

private:
    QByteArray m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

int runCompact(const CommandLine& line, const StoreLocation& store, Output& out, Output& err) {
    if (!line.positionals.isEmpty()) {
        throw UsageError(QStringLiteral("compact takes no other arguments"));
    }
    // Opened first, so that a store that is not there or no store fails as every command does.
    engine::Database::open(store.address).Close();
    const qint64 before = storeSize(store);

    const ChosenStorePin pin(store);
    if (store.kind == StoreLocation::Kind::File) {
        // The window's command keeps its scratch copy in the current directory, beside the store.
        const QString folder = QFileInfo(store.address).absolutePath();
        if (!QDir::setCurrent(folder)) {
            err << QStringLiteral("Could not enter the folder '%1'.\n").arg(folder);
            return status::Store;
        }
    }
    StoreState state;
    DataSource data1(QStringLiteral("Data1"));
    DataSource data2(QStringLiteral("Data2"));
    DataSource data3(QStringLiteral("Data3"));
    DataSources data{data1, data2, data3};
    TerminalBoxes boxes(err);
    NoPointer mouse;
    SetDatabasePaths(state, data, boxes);
    CompactRepairDatabase(state, data, boxes, mouse);
    if (boxes.shown()) {
        return status::Problems;
    }
    const QString shown =
        store.kind == StoreLocation::Kind::File ? QDir::toNativeSeparators(store.address) : store.shown();
    out << QStringLiteral("Compacted '%1': %2 before, %3 after.\n")
               .arg(shown, sizeText(before), sizeText(storeSize(store)));
    return status::Ok;
}

const CommandEntry& compactCommand() {
    static const CommandEntry kEntry{
        "compact",
        "compact",
        "Checks and compacts the store where it lies, as the window's Compact / Repair does, and prints\n"
        "its size before and after.\n",
        {},
        StoreArgument::Option,
        0,
        runCompact};
    return kEntry;
}

} // namespace tw::reg
