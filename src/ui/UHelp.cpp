/*
 * Finds and opens the HTML help pages. HelpFolders lists the candidate folders: the install folder
 * relative to the running program, then a source-tree folder when the build defines one, or the
 * test seam's list in their place. FindHelpPage takes the first folder holding the page, and
 * ShowHelp opens it through the seam or the desktop, telling the user when either step fails.
 */
#include "ui/UHelp.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "session/UBatchOptions.h"
#include "ui/UUiDialogs.h"

#ifndef FERROVAN_HELP_FROM_BIN
// Relative to the program's folder: a program in <prefix>/bin resolves to
// <prefix>/share/ferrovan/help after cleanPath.
#define FERROVAN_HELP_FROM_BIN "../share/ferrovan/help"
#endif

THelpSeams& HelpSeams() {
  static THelpSeams seams;
  return seams;
}

QStringList HelpFolders() {
  // A seam list replaces both default folders entirely, even when it is empty.
  if (HelpSeams().Folders) return *HelpSeams().Folders;
  QStringList folders;
  QString program = QString::fromStdString(RunningExecutablePath());
  if (!program.isEmpty()) folders << QDir::cleanPath(QFileInfo(program).absolutePath() + "/" + FERROVAN_HELP_FROM_BIN);
#ifdef FERROVAN_HELP_SOURCE_DIR
  folders << QDir::cleanPath(FERROVAN_HELP_SOURCE_DIR);
#endif
  return folders;
}

QString FindHelpPage(const QString& page) {
  for (const QString& folder : HelpFolders()) {
    QFileInfo file(folder + "/" + page);
    // The first folder in order wins; a directory with the page's name does not count.
    if (file.isFile()) return file.absoluteFilePath();
  }
  return {};
}

bool ShowHelp(const QString& page) {
  QString file = FindHelpPage(page);
  if (file.isEmpty()) {
    UiShowMessage("The help pages are not installed: \"" + page.toStdString() + "\" is in none of these folders:\n" +
                  HelpFolders().join("\n").toStdString());
    return false;
  }
  QUrl url = QUrl::fromLocalFile(file);
  bool opened = HelpSeams().OpenUrl ? HelpSeams().OpenUrl(url) : QDesktopServices::openUrl(url);
  if (!opened)
    UiShowMessage("No program on this desktop opens the help page: open \"" + file.toStdString() +
                  "\" in a web browser.");
  return opened;
}
