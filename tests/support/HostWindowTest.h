#pragma once

#include "host/HostWindow.h"
#include "platform/ClassRegistry.h"
#include "support/FakeSeams.h"
#include "support/TempDirTest.h"

#include <memory>

namespace tw::test {

/// The host's window, shown and active for each test, over a registry and scripted boxes of the
/// test's own.
class HostWindowTest : public TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Called on the new window before it is shown.
    virtual void prepareWindow(host::HostWindow&) {}

    ClassRegistry registry;
    ScriptedBoxes boxes;
    std::unique_ptr<host::HostWindow> window;
};

} // namespace tw::test
