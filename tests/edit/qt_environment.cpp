// The edit tests' windows, with the build's program folder, where
// Data/oldfilm.dat lies.
#include "tests/support/qt_environment.h"
#include "widgets/skin.h"

namespace {
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new tess::testing::QtEnvironment("edit_tests", [] {
  tess::LoadPictureResources();
  tess::SetProgramFolder(QStringLiteral(TESS_PROGRAM_DIR));
}));
}  // namespace
