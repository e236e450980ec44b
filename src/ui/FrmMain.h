#pragma once

#include <QMainWindow>
#include <memory>

#include "meter/HBMeter.h"
#include "shell/AppPaths.h"
#include "shell/Settings.h"

namespace tessel {

// The main window. It owns the one meter driver for its whole life.
class TFrmMain : public QMainWindow {
  Q_OBJECT

 public:
  TFrmMain(const AppPaths& paths, const TGlobalOption& option, QWidget* parent = nullptr);
  ~TFrmMain() override;

  // Answers a later copy of the program: restore the window if minimised, else bring it forward.
  void BringToFront();

  CHBMeter& Meter() { return *meter_; }

 private:
  void ApplyAppearance();

  const AppPaths& paths_;
  const TGlobalOption& option_;
  std::unique_ptr<CHBMeter> meter_;
};

}  // namespace tessel
