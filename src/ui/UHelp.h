#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// The help pages ship as HTML: installed in <prefix>/share/ferrovan/help (found from the
// program's own folder), in a build tree read from the source tree's docs/help.

// What a test replaces to see which page would open, or to point the search elsewhere.
struct THelpSeams {
  // Opens the page instead of the desktop's default handler; true when it opened.
  std::function<bool(const QUrl& url)> OpenUrl;
  // Searched instead of the installed and the source-tree folder.
  std::optional<QStringList> Folders;
};
THelpSeams& HelpSeams();

// The folders searched for the pages, in order.
QStringList HelpFolders();
// The full name of a page ("index.html", "using/unload.html"); empty when no folder has it.
QString FindHelpPage(const QString& page);
// Opens the page with the desktop's default handler; when the pages are missing or no
// handler opens them, says so in a message and returns false.
bool ShowHelp(const QString& page);

// The pages the windows open.
namespace HelpPage {
inline const QString Contents = "index.html";
inline const QString MainWindow = "using/mainwindow.html";
inline const QString StartWindow = "using/start.html";
inline const QString ImportFromTable = "using/unload.html";
inline const QString ImportFromQuery = "using/unloadquery.html";
inline const QString ImportAllTables = "using/unloadall.html";
inline const QString SqlWindow = "using/sql.html";
inline const QString BatchFile = "using/batchfile.html";
inline const QString SqliteLogon = "logon/sqlite_logon.html";
inline const QString DB2Logon = "logon/db2_logon.html";
}  // namespace HelpPage
