#include <gtest/gtest.h>

#include <QApplication>

#include "ui/Fonts.h"

// The widgets need an application object; the tests run offscreen.
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  tessel::ApplyDesignedFonts();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
