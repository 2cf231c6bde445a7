// QtApplicationEnvironment.h - one QApplication for every test of a gtest
// program that shows windows: offscreen unless QT_QPA_PLATFORM names another
// platform, made before the first test and ended after the last. Header only,
// for the programs that link Qt Widgets.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>

#include <functional>
#include <memory>

namespace testsupport {

class QtApplicationEnvironment : public ::testing::Environment {
  public:
    // setUp runs on the application once it exists (a style, for example).
    explicit QtApplicationEnvironment(std::function<void(QApplication&)> setUp = {})
        : setUp_(std::move(setUp)) {}
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "keytune_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        if (setUp_)
            setUp_(*app_);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::function<void(QApplication&)> setUp_;
    std::unique_ptr<QApplication> app_;
};

}  // namespace testsupport
