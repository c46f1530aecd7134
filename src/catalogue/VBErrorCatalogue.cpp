/*
 * Rebuilds or empties the table of Visual Basic error codes and then has the window read its
 * catalogue grid again. The rebuild runs as a chain of separately guarded steps, so one failure
 * does not end it. The deletion runs inside a single try block, where the first failure ends the
 * work.
 */
#include "catalogue/VBErrorCatalogue.h"

#include "core/FailureNumbers.h"
#include "platform/CommandSteps.h"
#include "platform/Failure.h"
#include "platform/RuntimeMessages.h"

#include <optional>

namespace tw {

namespace {
constexpr int kLastCode = 32767;
// Setting the gauge repaints it at once, so it moves once per 500 codes: 65 times in a run, the
// last time at 32500.
constexpr int kGaugeStep = 500;

} // namespace

void GetVBErrors(CatalogueContext& ctx) {
    CommandSteps step(ctx.boxes, failure::GetVBErrors);
    step([&] { ctx.view.setGaugeVisible(true); });
    std::optional<engine::Database> db;
    step([&] { db = ctx.store.DBEngine.Workspaces(0).OpenDatabase(ctx.store.DatabasePath); });
    step([&] { ctx.mouse.setMousePointer(pointer::Hourglass); });
    // The old rows go first, since the loop below only adds rows and would otherwise store codes a
    // second time.
    step([&] { objectOf(db).Execute(QStringLiteral("DELETE FROM [VB Error Codes]")); });
    std::optional<engine::Recordset> rs;
    step([&] { rs = objectOf(db).OpenRecordset(kVBErrorsTable); });
    for (int code = 1; code <= kLastCode; ++code) {
        QString text;
        step([&] { text = runtimeErrorText(code); });
        // The general text marks a code that has no message of its own, and such a code gets no
        // row.
        if (text != kApplicationDefinedError) {
            step([&] { objectOf(rs).AddNew(); });
            step([&] { objectOf(rs).SetField(kVBErrorCodeField, Variant(code)); });
            step([&] { objectOf(rs).SetField(kVBErrorTextField, Variant(text)); });
            step([&] { objectOf(rs).Update(); });
        }
        if (code % kGaugeStep == 0) {
            step([&] { ctx.view.setGaugeValue(code); });
        }
    }
    step([&] { objectOf(rs).Close(); });
    // Pointer and gauge are put back in steps of their own, so they are reached even when the
    // database work before them failed.
    step([&] { ctx.mouse.setMousePointer(pointer::Default); });
    step([&] { ctx.view.setGaugeVisible(false); });
    step([&] { ctx.view.refreshCatalogue(); });
    step([&] { ctx.view.showCatalogue(); });
}

void DeleteVBErrors(CatalogueContext& ctx) {
    try {
        if (ctx.boxes.MsgBox(kConfirmDeleteVBErrorsMessage, style::Confirmation, kAppTitle) == answer::No) {
            return;
        }
        engine::Database db = ctx.store.DBEngine.Workspaces(0).OpenDatabase(ctx.store.DatabasePath);
        engine::Recordset rs = db.OpenRecordset(engine::Query::tableRows(kVBErrorsTable, QString(), {}));
        rs.MoveFirst();
        while (!rs.AtEOF()) {
            rs.Delete();
            rs.MoveNext();
        }
        rs.Close();
        ctx.view.refreshCatalogue();
    } catch (const Failure& f) {
        reportFailure(ctx.boxes, failure::DeleteVBErrors, f.text());
    }
}

} // namespace tw
