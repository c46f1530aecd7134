#pragma once

#include "ui/DataSource.h"

#include <QAbstractListModel>

#include <optional>

namespace tw {

/// The project box's drop-down list: the field "Project" of each row of a data source, read from
/// its rows when shown rather than copied, so that filling the list costs the same at any number
/// of projects. A null name shows as empty. The list follows the rows only at reload(), which the
/// owner calls after each refresh.
class ProjectListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ProjectListModel(DataSource& source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    /// As the base finds a name, but a whole name sought from the top (the project box's own look-up
    /// at Enter and at a chosen entry) is found by halving the list in the store's order, so that it
    /// reads a few of its pages at any number of projects. Other searches go through every row.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

    /// Takes the data source's current rows (a model reset).
    void reload();

private:
    std::optional<QModelIndex> findByHalving(const QString& name, Qt::CaseSensitivity cs) const;

    DataSource& m_source;
    // What the views were told at the last reset; rows come and go only through reload().
    int m_rows = 0;
    int m_field = -1;
};

} // namespace tw
