#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace {

// A parametrised case named by its index, or printed as a dump of its bytes, reads as nothing and
// changes between two listings of the same program: CTest filters, reruns and history break.
bool everyParametrisedCaseIsNamed() {
    bool named = true;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            if (test.value_param() == nullptr) {
                continue;
            }
            const std::string_view name = test.name();
            const std::string_view last = name.substr(name.rfind('/') + 1);
            const bool numbered =
                std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c); });
            const bool dumped = std::string_view(test.value_param()).find("-byte object <") != std::string_view::npos;
            if (numbered) {
                std::fprintf(stderr, "%s.%s: give INSTANTIATE_TEST_SUITE_P a name generator\n", suite.name(),
                             test.name());
            }
            if (dumped) {
                std::fprintf(stderr, "%s.%s: give the parameter type a PrintTo\n", suite.name(), test.name());
            }
            named = named && !numbered && !dumped;
        }
    }
    return named;
}

} // namespace

// Every test program gets one QApplication (offscreen unless told otherwise).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!everyParametrisedCaseIsNamed()) {
        return 1;
    }
    return RUN_ALL_TESTS();
}
