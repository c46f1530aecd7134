#include "store/ProjectSpelling.h"

#include "platform/CaseFolding.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectList.h"

#include <algorithm>

namespace tw {

namespace {

QString folded(const QString& text) {
    return fullyCaseFolded(text);
}

// Every character that folds to several lies at U+00DF or above; names without one compare
// equal folded exactly when Qt's one-to-one case-insensitive comparison says so.
bool foldsOneToOne(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0xDF; });
}

bool isAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

class FoldedName {
public:
    explicit FoldedName(const QString& text) : m_text(text), m_simple(foldsOneToOne(text)), m_folded(folded(text)) {}
    bool matches(const QString& name) const {
        if (m_simple && foldsOneToOne(name)) {
            return QString::compare(name, m_text, Qt::CaseInsensitive) == 0;
        }
        return folded(name) == m_folded;
    }

private:
    QString m_text;
    bool m_simple;
    QString m_folded;
};

} // namespace

QString foldedProjectName(const QString& name) {
    return folded(name);
}

void lockProject(engine::Database& db, const Variant& typed) {
    db.lockName(foldedProjectName(queries::boundProject(typed).toText()));
}

Variant storedProjectSpelling(engine::Database& db, const Variant& typed) {
    const Variant project = queries::boundProject(typed);
    if (!project.isText()) {
        return project;
    }
    const bool kept = projectlist::isCurrent(db);
    // Names equal in the store's comparison are equal when folded too; one index look-up finds them.
    const engine::Recordset same = db.OpenRecordset(projectlist::entryQuery(kept, project));
    if (same.rowCount() > 0 && same.value(0, 0).isText()) {
        return same.value(0, 0);
    }
    const FoldedName wanted(project.toText());
    if (kept) {
        // A name of ASCII letters alone matches under folding exactly when it matches the folded
        // name in the store's own comparison, and lies before any other match in the list's order.
        if (const QString fold = folded(project.toText()); !isAscii(project.toText()) && isAscii(fold)) {
            const engine::Recordset ascii = db.OpenRecordset(projectlist::entryQuery(kept, Variant(fold)));
            if (ascii.rowCount() > 0 && ascii.value(0, 0).isText()) {
                return ascii.value(0, 0);
            }
        }
        const engine::Recordset wide = db.OpenRecordset(projectlist::beyondAsciiQuery(db));
        for (int r = 0; r < wide.rowCount(); ++r) {
            if (const Variant name = wide.value(r, 0); name.isText() && wanted.matches(name.toText())) {
                return name;
            }
        }
        return project;
    }
    const engine::Recordset names = db.OpenRecordset(projectlist::listQuery(db, kept));
    for (int r = 0; r < names.rowCount(); ++r) {
        const Variant name = names.value(r, 0);
        if (name.isText() && wanted.matches(name.toText())) {
            return name;
        }
    }
    return project;
}

} // namespace tw
