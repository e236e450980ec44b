/*
 * Opens a document in three steps, each of which can refuse it: the file must be readable, its
 * type must have a program, and the desktop must accept the request.
 */
#include "platform/DocumentOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "platform/QtText.h"

namespace tessel {

namespace {

// False only when the desktop's list says for certain that no program takes the type.
bool HasProgramFor(const QString& mimeType) {
  const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (query.isEmpty()) return true;
  QProcess process;
  process.start(query, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
  // Blocks the caller for up to five seconds; a query that fails to start, hangs or crashes proves
  // nothing and counts as yes.
  if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit) return true;
  return !process.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

bool OpenDocument(const std::string& path) {
  const QString file = FromFileName(path);
  const QFileInfo info(file);
  if (!info.isFile() || !info.isReadable()) return false;
  if (!HasProgramFor(QMimeDatabase().mimeTypeForFile(info).name())) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

}  // namespace tessel
