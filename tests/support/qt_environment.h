// One QApplication for a whole test program, made before its first test and
// deleted after its last (the windows run offscreen, or on the display the
// wm tests start). A test folder registers it once, with what its windows
// need besides the application (pictures, the program folder).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <functional>
#include <utility>

namespace tess::testing {

class QtEnvironment : public ::testing::Environment {
 public:
  explicit QtEnvironment(const char* programName, std::function<void()> prepare = {})
      : name_(programName), prepare_(std::move(prepare)) {}

  void SetUp() override {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name_), nullptr};
    app_ = new QApplication(argc, argv);
    // Qt sets the locale from the environment; numbers in files and option
    // texts are read and written with a point.
    std::setlocale(LC_NUMERIC, "C");
    if (prepare_) prepare_();
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  const char* name_;
  std::function<void()> prepare_;
  QApplication* app_ = nullptr;
};

}  // namespace tess::testing
