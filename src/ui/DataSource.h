#pragma once

#include "builder/WindowLists.h"
#include "platform/Engine.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tw {

/// A data source of the main window: a database path, a record source, the rows that the record
/// source last produced and its own connection to the store while open. Never seen by the user.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(const QString& name, QObject* parent = nullptr);

    QString DatabaseName() const { return m_databaseName; }
    /// Connects nothing; the next Refresh connects to the new path.
    void setDatabaseName(const QString& path);
    /// As above, connecting through the window's workspace, which holds one connection to a
    /// server store for all of the window's commands. The workspace outlives the data source.
    void setDatabaseName(const QString& path, engine::Workspace& through);

    const std::optional<engine::Query>& RecordSource() const { return m_recordSource; }
    void setRecordSource(engine::Query query);

    /// Connects if needed and runs the record source again; bound controls then show the new
    /// rows. Without a record source there is nothing to run and nothing happens. On failure the
    /// rows held before stay and the error goes to the caller.
    void Refresh();
    /// Ends the connection. Rows already read stay readable, others read as failures; changing
    /// them, or reading the rest, needs a new Refresh.
    void closeDatabase();
    bool isConnected() const { return m_database.isOpen(); }
    /// The data source's own connection, made now if there is none; fails as Refresh does when
    /// the store cannot be opened.
    engine::Database& Database();

    /// The current rows, or nullptr before the first successful Refresh.
    engine::Recordset* Recordset() { return m_recordset ? &*m_recordset : nullptr; }
    const engine::Recordset* Recordset() const { return m_recordset ? &*m_recordset : nullptr; }

signals:
    /// Emitted after every successful Refresh.
    void refreshed();

private:
    QString m_databaseName;
    std::optional<engine::Query> m_recordSource;
    engine::Database m_database;
    engine::Workspace* m_workspace = nullptr;
    std::optional<engine::Recordset> m_recordset;
};

/// The three data sources of the main window: Data1 the record list, Data2 the project box's list,
/// Data3 the catalogue. The builder sees the first two as the window's lists.
class DataSources : public WindowLists {
public:
    DataSources(DataSource& data1, DataSource& data2, DataSource& data3) : Data1(data1), Data2(data2), Data3(data3) {}

    void setRecordListProject(const Variant& project) override;
    void refreshRecordList() override { Data1.Refresh(); }
    engine::Database& recordListDatabase() override { return Data1.Database(); }
    const engine::Recordset* projectList() const override { return Data2.Recordset(); }

    DataSource& Data1;
    DataSource& Data2;
    DataSource& Data3;
};

} // namespace tw
