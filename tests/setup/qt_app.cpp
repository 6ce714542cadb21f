// The setup tools' windows.
#include "tests/support/qt_environment.h"

namespace {
const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new tess::testing::QtEnvironment("setup_tests"));
}  // namespace
