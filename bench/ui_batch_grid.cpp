// How long the "Import All Tables" window takes to list a SQLite file of many tables and
// a DB2 schema of as many, on the DB2 test server whose environment the caller sets
// (bench/run sources it). Prints one Markdown table row per step.
//
//   ui_batch_grid WORKDIR [TABLES]     (TABLES defaults to 2000)
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "dac/UDataAccess.h"
#include "db2/UDB2ConvertObjectFactory.h"
#include "db2/UDB2DBObjectFactory.h"
#include "session/UConvertSession.h"
#include "session/USessionManager.h"
#include "session/UTableMapOptions.h"
#include "sqlite/USqliteConvertObjectFactory.h"
#include "sqlite/USqliteDBObjectFactory.h"
#include "ui/UDBBatchLoadForm.h"

namespace {

const char* Schema = "BENCH_GRID";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string TableName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "t%04d", i);
  return name;
}

void Run(TUniConnection& connection, const std::string& script) {
  TUniScript s(&connection);
  s.SQL = script;
  s.Execute();
}

template <class F>
double Millis(F&& step) {
  auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Row(const char* step, int tables, double ms) {
  std::printf("| %s | %d | %.0f |\n", step, tables, ms);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ui_batch_grid WORKDIR [TABLES]\n");
    return 2;
  }
  std::string work = argv[1];
  int tables = argc > 2 ? std::atoi(argv[2]) : 2000;
  if (Env("QT_QPA_PLATFORM").empty()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  // The SQLite file: TABLES small tables of three columns, one row each.
  std::string file = work + "/batch-grid.sqlite";
  std::remove(file.c_str());
  // An empty file is an empty database; the connection does not create one.
  std::ofstream(file).flush();
  TSqliteDBObjectFactory source;
  source.Initialize();
  source.Connection()->Database = file;
  source.Connection()->Connect();
  std::string script = "begin;";
  for (int i = 1; i <= tables; ++i)
    script += "create table " + TableName(i) + " (Id integer, Name text, Seen text); insert into " + TableName(i) +
              " values (1, 'a', '2020-01-01');";
  Run(*source.Connection(), script + "commit;");

  // The DB2 schema: the same tables in capitals, so every row matches one.
  TDB2DBObjectFactory dest;
  dest.Initialize();
  TUniConnection& db2 = *dest.Connection();
  db2.Username = Env("FERROVAN_TEST_DB2_USER");
  db2.Password = Env("FERROVAN_TEST_DB2_PASSWORD");
  db2.Server =
      "Driver=IBM DB2 ODBC DRIVER;Database=" + Env("FERROVAN_TEST_DB2_DATABASE") + ";Protocol=Standard;Hostname=;Port=";
  db2.Connect();
  script = std::string("drop schema if exists \"") + Schema + "\" cascade; create schema \"" + Schema + "\";";
  for (int i = 1; i <= tables; ++i)
    script += std::string("create table \"") + Schema + "\".\"T" + TableName(i).substr(1) +
              "\" (\"ID\" integer, \"NAME\" varchar(20), \"SEEN\" date);";
  Run(db2, script);

  TSqliteConvertObjectFactory sourceConvert;
  TDB2ConvertObjectFactory destConvert;
  sourceConvert.SetConnection(source.Connection());
  destConvert.SetConnection(dest.Connection());
  TSessionManager manager{nullptr};

  std::printf("| step | tables | ms |\n|---|---|---|\n");
  std::unique_ptr<TDBBatchLoadForm> form;
  Row("window opened: source tables listed, default schema", tables, Millis([&] {
        form.reset(CreateBatchLoadForm(&source, &dest, &sourceConvert, &destConvert, &manager, nullptr, ""));
        form->show();
        QApplication::processEvents();
      }));
  if (form->TableMap().RowCount() != tables) {
    std::fprintf(stderr, "ui_batch_grid: %d rows, expected %d\n", form->TableMap().RowCount(), tables);
    return 1;
  }
  Row("destination schema chosen: its tables listed and matched", tables, Millis([&] {
        form->findChild<QComboBox*>("cbbDestSchema")->setCurrentText(Schema);
        QApplication::processEvents();
      }));
  int matched = 0;
  for (int r = 0; r < form->TableMap().RowCount(); ++r) matched += form->TableMap().RowIncluded(r) ? 1 : 0;
  if (matched != tables) {
    std::fprintf(stderr, "ui_batch_grid: %d tables matched, expected %d\n", matched, tables);
    return 1;
  }
  Row("Select None, then Select All", tables, Millis([&] {
        form->findChild<QAbstractButton*>("btnSelectNone")->click();
        form->findChild<QAbstractButton*>("btnSelectAll")->click();
        QApplication::processEvents();
      }));
  // What the grid leaves to the check before a run or a save: each matched table's
  // field map, built from both databases' descriptions of it. Filling the grid with
  // them, as it once was, would have cost this much more.
  auto& maps = static_cast<TTransveyTableMapOptions&>(*form->Session()->TableMapOptions).FieldsMaps;
  auto check = [&](bool atOnce) {
    form->TableMap().ReadSchemaColumnsAtOnce = atOnce;
    maps.Clear();
    if (!form->BatchConfiguration()->ValidateAll()) std::fprintf(stderr, "ui_batch_grid: the check failed\n");
  };
  Row("check before a run or save: the field map of every matched table", tables, Millis([&] { check(true); }));
  std::string atOnce = maps.Text();
  // The same check asking the catalogue table by table, as it did before it read the
  // schema's columns at once; the maps must come out the same.
  Row("the same check, each table's columns asked for on its own", tables, Millis([&] { check(false); }));
  if (maps.Count() != tables || maps.Text() != atOnce) {
    std::fprintf(stderr, "ui_batch_grid: the maps differ (%d maps, expected %d)\n", maps.Count(), tables);
    return 1;
  }
  form.reset();
  Run(db2, std::string("drop schema \"") + Schema + "\" cascade");
  return 0;
}
