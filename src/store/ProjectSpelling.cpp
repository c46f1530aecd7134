#include "store/ProjectSpelling.h"

#include "store/CustomErrorQueries.h"
#include "store/ProjectList.h"

namespace tw {

namespace {

// Full case folding. Qt folds one character to one, which leaves "ß" apart from "ss"; the
// upper-casing between maps such characters to their several letters.
QString folded(const QString& text) {
    return text.toCaseFolded().toUpper().toCaseFolded();
}

} // namespace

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
    const QString typedFolded = folded(project.toText());
    const engine::Recordset names = db.OpenRecordset(projectlist::listQuery(kept));
    for (int r = 0; r < names.rowCount(); ++r) {
        const Variant name = names.value(r, 0);
        if (name.isText() && folded(name.toText()) == typedFolded) {
            return name;
        }
    }
    return project;
}

} // namespace tw
