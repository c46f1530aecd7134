#include "catalogue/VBErrorCatalogue.h"

#include "platform/Failure.h"
#include "platform/RuntimeMessages.h"

#include <optional>

namespace tw {

namespace {
constexpr int kGetVBErrorsFailure = 32763;
constexpr int kDeleteVBErrorsFailure = 32765;
constexpr int kLastCode = 32767;
constexpr int kGaugeStep = 500;

} // namespace

void GetVBErrors(CatalogueContext& ctx) {
    MessageBoxes& boxes = ctx.boxes;
    const int n = kGetVBErrorsFailure;
    trapStep(boxes, n, [&] { ctx.view.setGaugeVisible(true); });
    std::optional<engine::Database> db;
    trapStep(boxes, n, [&] { db = ctx.store.DBEngine.Workspaces(0).OpenDatabase(ctx.store.DatabasePath); });
    trapStep(boxes, n, [&] { ctx.mouse.setMousePointer(pointer::Hourglass); });
    trapStep(boxes, n, [&] { objectOf(db).Execute(QStringLiteral("DELETE FROM [VB Error Codes]")); });
    std::optional<engine::Recordset> rs;
    trapStep(boxes, n, [&] { rs = objectOf(db).OpenRecordset(kVBErrorsTable); });
    for (int code = 1; code <= kLastCode; ++code) {
        QString text;
        trapStep(boxes, n, [&] { text = runtimeErrorText(code); });
        if (text != kApplicationDefinedError) {
            trapStep(boxes, n, [&] { objectOf(rs).AddNew(); });
            trapStep(boxes, n, [&] { objectOf(rs).SetField(kVBErrorCodeField, Variant(code)); });
            trapStep(boxes, n, [&] { objectOf(rs).SetField(kVBErrorTextField, Variant(text)); });
            trapStep(boxes, n, [&] { objectOf(rs).Update(); });
        }
        if (code % kGaugeStep == 0) {
            trapStep(boxes, n, [&] { ctx.view.setGaugeValue(code); });
        }
    }
    trapStep(boxes, n, [&] { objectOf(rs).Close(); });
    trapStep(boxes, n, [&] { ctx.mouse.setMousePointer(pointer::Default); });
    trapStep(boxes, n, [&] { ctx.view.setGaugeVisible(false); });
    trapStep(boxes, n, [&] { ctx.Data3.Refresh(); });
    trapStep(boxes, n, [&] { ctx.view.showCatalogue(); });
}

void DeleteVBErrors(CatalogueContext& ctx) {
    try {
        if (ctx.boxes.MsgBox(kConfirmDeleteVBErrorsMessage, 276, kAppTitle) == answer::No) {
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
        ctx.Data3.Refresh();
    } catch (const Failure& f) {
        reportFailure(ctx.boxes, kDeleteVBErrorsFailure, f.text());
    }
}

} // namespace tw
