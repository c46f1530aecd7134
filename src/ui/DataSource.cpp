/*
 * Records paths and queries at once but opens the store only when Refresh or Database needs it,
 * keeping the rows apart from the connection.
 */
#include "ui/DataSource.h"

#include "store/CustomErrorQueries.h"

namespace tw {

DataSource::DataSource(const QString& name, QObject* parent) : QObject(parent) {
    setObjectName(name);
}

void DataSource::setDatabaseName(const QString& path) {
    // An unchanged path keeps its open connection; a new one must drop it, or Database() would go
    // on returning the old store.
    if (path != m_databaseName) {
        m_database.Close();
    }
    m_databaseName = path;
}

void DataSource::setDatabaseName(const QString& path, engine::Workspace& through) {
    setDatabaseName(path);
    // The other overload leaves this pointer alone, so a workspace once given stays in use.
    m_workspace = &through;
}

void DataSource::setRecordSource(engine::Query query) {
    m_recordSource = std::move(query);
}

void DataSource::Refresh() {
    if (!m_recordSource) {
        return;
    }
    engine::Recordset rows = Database().OpenRecordset(*m_recordSource);
    m_recordset = std::move(rows);
    emit refreshed();
}

engine::Database& DataSource::Database() {
    if (!m_database.stillConnected()) {
        m_database = m_workspace ? m_workspace->OpenDatabase(m_databaseName) : engine::Database::open(m_databaseName);
    }
    return m_database;
}

void DataSource::closeDatabase() {
    m_database.Close();
}

void DataSources::setRecordListProject(const Variant& project) {
    Data1.setRecordSource(queries::projectRows(project));
}

} // namespace tw
