// One QApplication for the edit tests that build windows (offscreen), with the
// build's program folder, where Data/oldfilm.dat lies.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>

#include "widgets/skin.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "edit_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    tess::LoadPictureResources();
    tess::SetProgramFolder(QStringLiteral(TESS_PROGRAM_DIR));
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
