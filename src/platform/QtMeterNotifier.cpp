#include "platform/QtMeterNotifier.h"

#include <QCoreApplication>

namespace tessel {

QEvent::Type MeterEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void QtMeterNotifier::PostMeterMessage(unsigned message, std::int64_t wParam, std::int64_t lParam) {
  QCoreApplication::postEvent(receiver_, new MeterEvent(message, wParam, lParam));
}

}  // namespace tessel
