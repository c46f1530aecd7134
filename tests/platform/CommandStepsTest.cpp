/*
 * Feeds lists of scripted steps to one CommandSteps object and checks which failures it puts in
 * message boxes. A step that throws a Failure of its own gets a box, while a step that asks for an
 * object from an empty optional is expected to be shown just when no earlier step has failed.
 * ScriptedBoxes records the boxes, and the test compares their texts, in order, with those built
 * from the case.
 */
#include "platform/CommandSteps.h"
#include "support/FakeSeams.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tw::test {
namespace {

enum class Outcome { Succeeds, Fails, LacksObject };

struct StepsCase {
    const char* name;
    std::vector<Outcome> steps;
    /// The failures shown, by the step's index.
    std::vector<int> shown;
};

void PrintTo(const StepsCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandStepsTest : public ::testing::TestWithParam<StepsCase> {};

TEST_P(CommandStepsTest, EveryStepRunsAndOnlyFailuresOfTheirOwnAreShown) {
    ScriptedBoxes boxes;
    CommandSteps step(boxes, 32761);
    std::vector<int> ran;
    const std::vector<Outcome>& steps = GetParam().steps;
    // The loop goes on after a failed step, so a list such as Fails, LacksObject, Fails, Succeeds
    // must record four runs, which the size check below confirms.
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
        const bool ok = step([&] {
            ran.push_back(i);
            const std::optional<int> none;
            switch (steps[i]) {
            case Outcome::Succeeds:
                return;
            case Outcome::Fails:
                throw Failure(QStringLiteral("failure of step %1").arg(i));
            // objectOf is expected to throw on an empty optional, so a false result for this step
            // comes from that call.
            case Outcome::LacksObject:
                (void)objectOf(none);
                return;
            }
        });
        EXPECT_EQ(ok, steps[i] == Outcome::Succeeds) << "step " << i;
    }
    EXPECT_EQ(ran.size(), steps.size());

    std::vector<QString> expected;
    for (const int i : GetParam().shown) {
        expected.push_back(QStringLiteral("Refer to Error number 32761 ") +
                           (steps[i] == Outcome::Fails
                                ? QStringLiteral("failure of step %1").arg(i)
                                : QStringLiteral("Object variable or With block variable not set")));
    }
    std::vector<QString> texts;
    for (const auto& box : boxes.shown) {
        texts.push_back(box.text);
        EXPECT_EQ(box.buttons, 0);
        EXPECT_EQ(box.title, QStringLiteral("VB32Trapwise"));
    }
    EXPECT_EQ(texts, expected);
    // In these cases the first failure is shown, so an empty list of shown steps means that
    // nothing failed.
    EXPECT_EQ(step.anyFailed(), !GetParam().shown.empty());
}

using O = Outcome;
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandStepsTest,
    ::testing::Values(StepsCase{"AllSucceed", {O::Succeeds, O::Succeeds}, {}},
                      StepsCase{"MissingObjectAfterAFailureIsSilent", {O::Fails, O::LacksObject, O::LacksObject}, {0}},
                      StepsCase{"MissingObjectWithoutAnEarlierFailureIsShown", {O::Succeeds, O::LacksObject}, {1}},
                      StepsCase{
                          "EachFailureOfItsOwnIsShown", {O::Fails, O::LacksObject, O::Fails, O::Succeeds}, {0, 2}},
                      StepsCase{"SucceedingStepsBetweenDoNotMatter", {O::Fails, O::Succeeds, O::LacksObject}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
