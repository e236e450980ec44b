#include <gtest/gtest.h>

#include <QApplication>

#include "ui/Fonts.h"

// The widgets need an application object; the tests run offscreen, also when the build lists them.
int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tessel::ApplyDesignedFonts();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
