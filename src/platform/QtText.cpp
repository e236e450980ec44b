/*
 * Converts byte strings for display through Utf8Text, while file names go through QFile's
 * decodeName and encodeName instead, one for each direction.
 */
#include "platform/QtText.h"

#include <QFile>

#include "shell/Utf8.h"

namespace tessel {

QString ToQString(std::string_view bytes) {
  const std::string text = Utf8Text(bytes);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromFileName(const std::string& name) {
  return QFile::decodeName(QByteArray::fromStdString(name));
}

std::string ToFileName(const QString& name) {
  return QFile::encodeName(name).toStdString();
}

}  // namespace tessel
