#include "builder/ProjectBox.h"
#include "support/FakeFormView.h"
#include "support/FakeSeams.h"
#include "ui/DataSource.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// The type-ahead over a window without widgets and without a store: a key can change nothing but
// the typed prefix there, which is what these rules are about.
class TypeAheadRulesTest : public ::testing::Test {
protected:
    ModuleState state;
    FakeFormView view;
    DataSource d1{QStringLiteral("Data1")}, d2{QStringLiteral("Data2")}, d3{QStringLiteral("Data3")};
    DataSources data{d1, d2, d3};
    ScriptedBoxes boxes;
    MemoryClipboard clipboard;
    HandlerContext ctx{state, view, data, boxes, clipboard};
};

TEST_F(TypeAheadRulesTest, TabNeverReachesTheTypeAhead) {
    view.project = QStringLiteral("Payroll");
    ProjectBoxKeyRelease(ctx, keycode::Tab);
    EXPECT_EQ(state.TypedPrefix, QString());
    EXPECT_EQ(view.project, QStringLiteral("Payroll"));
}

TEST_F(TypeAheadRulesTest, AKeyGathersWhatWasTypedSinceThePrefixWasLastRead) {
    view.project = QStringLiteral("Pa");
    ProjectBoxKeyRelease(ctx, 'A');
    EXPECT_EQ(state.TypedPrefix, QStringLiteral("Pa"));
    view.project = QStringLiteral("Pay");
    ProjectBoxKeyRelease(ctx, 'Y');
    EXPECT_EQ(state.TypedPrefix, QStringLiteral("Pay"));
    EXPECT_EQ(view.project, QStringLiteral("Pay"));
}

} // namespace
} // namespace tw::test
