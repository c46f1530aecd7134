#include "platform/MousePointer.h"
#include "register/Commands.h"
#include "store/CompactRepair.h"
#include "store/DataSource.h"
#include "store/StorePaths.h"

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

} // namespace

int runCompact(const CommandLine& line, const QString& store, Output& out, Output& err) {
    if (!line.positionals.isEmpty()) {
        throw UsageError(QStringLiteral("compact takes no other arguments"));
    }
    // Opened first, so that a store that is not there or no store fails as every command does.
    engine::Database::open(store).Close();
    const qint64 before = QFileInfo(store).size();

    // The window's command works on the store of the current directory, as the window does.
    const QString folder = QFileInfo(store).absolutePath();
    if (!QDir::setCurrent(folder)) {
        err << QStringLiteral("Could not enter the folder '%1'.\n").arg(folder);
        return status::Store;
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
    out << QStringLiteral("Compacted '%1': %2 before, %3 after.\n")
               .arg(QDir::toNativeSeparators(store), sizeText(before), sizeText(QFileInfo(store).size()));
    return status::Ok;
}

} // namespace tw::reg
