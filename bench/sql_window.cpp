// The SQL window over a large DB2 table: how long until the first page of a query shows,
// and the process's memory while the grid is scrolled to the last row. Prints one line
// of "name=value" figures. Offscreen; the DB2 coordinates come from the environment the
// DB2 test server writes (FERROVAN_TEST_DB2_*).
//
//   sql_window "<select statement>"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dac/UDataAccess.h"
#include "db2/UDB2DBObjectFactory.h"
#include "ui/USqlForm.h"
#include "ui/USqlResultModel.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Resident memory of this process in MB, from /proc.
double RssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sql_window \"<select statement>\"\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TDB2DBObjectFactory dest;
  dest.Initialize();
  TUniConnection& c = *dest.Connection();
  c.Username = Env("FERROVAN_TEST_DB2_USER");
  c.Password = Env("FERROVAN_TEST_DB2_PASSWORD");
  c.Server = "Driver=IBM DB2 ODBC DRIVER;Database=" + Env("FERROVAN_TEST_DB2_DATABASE") +
             ";Protocol=TCPIP;Hostname=" + Env("FERROVAN_TEST_DB2_HOST") + ";Port=" + Env("FERROVAN_TEST_DB2_PORT");
  c.Connect();

  TSqlForm form;
  form.SetDB(&dest);
  form.resize(1000, 700);
  form.show();
  QApplication::processEvents();
  double rssBefore = RssMb();

  QElapsedTimer timer;
  timer.start();
  bool done = false;
  QObject::connect(&form, &TSqlForm::Finished, [&] { done = true; });
  form.SetSql(argv[1]);
  form.Run();
  while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  QApplication::processEvents();
  qint64 firstPageMs = timer.elapsed();
  int firstRows = form.Model->rowCount();
  if (firstRows == 0) {
    std::fprintf(stderr, "no rows: %s\n", form.memInfo->toPlainText().toStdString().c_str());
    return 1;
  }
  double rssFirst = RssMb();

  // Scrolled to the end as a user dragging the scroll bar down would: the view asks for
  // more rows each time it reaches the bottom.
  double rssPeak = rssFirst;
  timer.restart();
  QScrollBar* bar = form.SqlGrid->verticalScrollBar();
  int steps = 0;
  while (form.Model->canFetchMore()) {
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    if (++steps % 100 == 0) rssPeak = std::max(rssPeak, RssMb());
  }
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  qint64 scrollMs = timer.elapsed();
  double rssEnd = RssMb();
  rssPeak = std::max(rssPeak, rssEnd);

  // Back to rows dropped on the way down: the window runs the statement anew and reads
  // up to them, on its own thread (the grid waits).
  int keptBlocks = form.Model->KeptBlocks();
  timer.restart();
  form.Model->Text(0, 0);
  qint64 backToFirstMs = timer.elapsed();
  timer.restart();
  form.Model->Text(form.Model->rowCount() / 2, 0);
  qint64 backToMiddleMs = timer.elapsed();

  // The same statement opened bare on the connection, after the window's figures are
  // taken: what the driver alone takes to the first row, so the window's share of the
  // first page can be told apart.
  int rows = form.Model->rowCount();
  form.Model->Detach();
  timer.restart();
  {
    TUniQuery bare(&c);
    bare.ParamCheck = false;
    bare.SQL = argv[1];
    bare.Open();
  }
  qint64 bareOpenMs = timer.elapsed();

  std::printf(
      "rows=%d bare_open_s=%.3f first_page_s=%.3f scroll_to_end_s=%.1f rss_before_mb=%.1f rss_first_page_mb=%.1f "
      "rss_peak_mb=%.1f "
      "rss_end_mb=%.1f kept_blocks=%d back_to_first_s=%.3f back_to_middle_s=%.3f status=\"%s\"\n",
      rows, bareOpenMs / 1000.0, firstPageMs / 1000.0, scrollMs / 1000.0, rssBefore, rssFirst, rssPeak, rssEnd,
      keptBlocks, backToFirstMs / 1000.0, backToMiddleMs / 1000.0, form.lblStatus->text().toStdString().c_str());
  return 0;
}
