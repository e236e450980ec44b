#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

#include "ehr/EhrOutbox.h"
#include "shell/UserTextMarks.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace tessel {

class UserTexts;

// The messages the EHR refused, each with its result, its patient and the receiver's words: the
// one chosen is sent again (once its cause is mended at the receiver) or set aside for good,
// which is audited. GUI thread only.
class EhrRefusalsDialog : public QDialog {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  // read: the refused messages now; sendAgain and setAside act on one, by its number. Each may
  // throw: the caller's boxes say it.
  EhrRefusalsDialog(const UserTexts& texts, std::function<std::vector<EhrRefusal>()> read,
                    std::function<void(std::int64_t)> sendAgain,
                    std::function<void(std::int64_t)> setAside, QWidget* parent = nullptr);

  // Reads the list again: the link told of an answer.
  void Reload();

 private:
  std::int64_t Chosen() const;

  const UserTexts& texts_;
  const std::function<std::vector<EhrRefusal>()> read_;
  QTableWidget* list_ = nullptr;
  QLabel* said_ = nullptr;
  QPushButton* again_ = nullptr;
  QPushButton* aside_ = nullptr;
};

}  // namespace tessel
