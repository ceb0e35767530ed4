/*
 * Checks how the dictionary layer quotes, names and lists database objects for the plain, SQLite
 * and DB2 kinds. The helper tests call QuoteName, QuoteValue, GetFullName and JoinNames on freshly
 * made objects. The fixture tests build objects in SetUp, read them back through the factory's
 * dictionary and compare lists flattened by Joined. SQLite tests use a SqliteFile of their own,
 * while the DB2 tests share one server, so each DB2 fixture drops its objects before creating them
 * and again in TearDown. Several tests also check LastError and OnShowMessage to see how catalogue
 * failures are reported.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "db2/UDB2DBDictionary.h"
#include "dialect/DialectTestSupport.h"
#include "dialect/UDBDictionary.h"
#include "dialect/USqlExecutor.h"
#include "sqlite/USqliteDBDictionary.h"

namespace {

// Flattens a list into one '|'-separated text so a whole list compares in one EXPECT_EQ; entries
// with blanks, such as "Zebra Table", stay unquoted, as the expectations below show.
std::string Joined(const TStringList& list) { return list.DelimitedText('|', '"', true); }

// ---------------------------------------------------------------------------
// Quoting

TEST(DBHelper, QuotesNamesPerKindAndDoublesTheClosingCharacter) {
  // The plain helper returns names unchanged, while the SQLite and DB2 helpers wrap them in double
  // quotes and double each inner double quote, so say "hi" becomes "say ""hi""". Brackets are
  // ordinary characters for all three, as the "a]b" and "[x]" rows show.
  TDBHelper plain;
  TSqliteDBHelper sqlite;
  TDB2DBHelper db2;
  struct Case {
    std::string Name, Plain, Sqlite, Db2;
  } cases[] = {
      {"Track", "Track", "\"Track\"", "\"Track\""},
      {"unit price", "unit price", "\"unit price\"", "\"unit price\""},
      {"a]b", "a]b", "\"a]b\"", "\"a]b\""},
      {"[x]", "[x]", "\"[x]\"", "\"[x]\""},
      {"say \"hi\"", "say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
      {"", "", "\"\"", "\"\""},
  };
  for (const auto& c : cases) {
    // Tags each failure with the case's name, so a mismatch among the six rows points to its
    // input.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(plain.QuoteName(c.Name), c.Plain);
    EXPECT_EQ(sqlite.QuoteName(c.Name), c.Sqlite);
    EXPECT_EQ(db2.QuoteName(c.Name), c.Db2);
  }
}

// QuoteValue only doubles single quotes and adds no enclosing quotes, so callers write the
// surrounding '...' themselves, as ColumnsSql and CatalogueValue do; two adjacent quotes become
// four.
TEST(DBHelper, QuoteValueDoublesSingleQuotesWithoutEnclosingThem) {
  TDB2DBHelper db2;
  EXPECT_EQ(db2.QuoteValue("O'Brien''s"), "O''Brien''''s");
  EXPECT_EQ(db2.QuoteValue("plain"), "plain");
}

// GetFullName trims both parts before quoting; a schema that is empty or only blanks yields the
// quoted table name alone, with no leading dot.
TEST(DBHelper, FullNameTrimsAndLeavesOutABlankSchema) {
  TSqliteDBHelper sqlite;
  TDB2DBHelper db2;
  EXPECT_EQ(sqlite.GetFullName(" S ", " T "), "\"S\".\"T\"");
  EXPECT_EQ(db2.GetFullName(" S ", " T "), "\"S\".\"T\"");
  EXPECT_EQ(sqlite.GetFullName("  ", "T"), "\"T\"");
  EXPECT_EQ(db2.GetFullName("", "T"), "\"T\"");
}

// Each name is quoted and the names are separated by a comma without blanks; an empty list gives
// an empty text.
TEST(DBHelper, JoinNames) {
  TDB2DBHelper db2;
  EXPECT_EQ(db2.JoinNames(TStringList{"a", "b c"}), "\"a\",\"b c\"");
  EXPECT_EQ(db2.JoinNames(TStringList{}), "");
}

// Count and select-all texts use the same full-name rule, so a blank schema leaves just "T" and a
// named one gives "DB2INST1"."T".
TEST(DBDictionary, SelectAllAndCountTexts) {
  TSqliteDBDictionary sqlite;
  TDB2DBDictionary db2;
  EXPECT_EQ(sqlite.GetCountSql("", "T"), "select count(1) from \"T\"");
  EXPECT_EQ(sqlite.GetSelectAllSql("", "T"), "select * from \"T\"");
  EXPECT_EQ(db2.GetCountSql("DB2INST1", "T"), "select count(1) from \"DB2INST1\".\"T\"");
  EXPECT_EQ(db2.GetFullTableName(" ", "T"), "\"T\"");
}

// SetColumn keeps one entry per column name, compared without case: "ID" replaces "id" in its
// first place and brings its own spelling and type. The empty type of "untyped" adds no entry.
TEST(DBDictionary, ColumnListEntriesAreSetByName) {
  TStringList columns;
  TDBDictionary::SetColumn(columns, "id", "INTEGER");
  TDBDictionary::SetColumn(columns, "untyped", "");
  TDBDictionary::SetColumn(columns, "name", "VARCHAR");
  TDBDictionary::SetColumn(columns, "ID", "TEXT");
  EXPECT_EQ(Joined(columns), "ID=TEXT|name=VARCHAR");
}

// Each group compares the upper-cased type exactly with a fixed set of words, so "DATE " with its
// trailing blank and "INT" fall in no group, while "date" and "DateTime" are dates. The DB2 sets
// differ: time counts as a date, and vargraphic and long vargraphic count as large objects.
TEST(DBDictionary, GroupsCompareUpperCasedTypesExactly) {
  TStringList columns{"a=date", "b=DateTime", "c=DATE ", "d=integer", "e=INT", "f=varchar", "g=Blob"};
  TSqliteDBDictionary sqlite;
  EXPECT_EQ(Joined(*sqlite.GetDateFields(columns)), "a|b");
  EXPECT_EQ(Joined(*sqlite.GetNumberFields(columns)), "d");
  EXPECT_EQ(Joined(*sqlite.GetLobFields(columns)), "g");
  TDB2DBDictionary db2;
  TStringList db2Columns{"a=timestamp", "b=decimal",         "c=vargraphic", "d=double precision",
                         "e=varchar",   "f=long vargraphic", "g=time"};
  EXPECT_EQ(Joined(*db2.GetDateFields(db2Columns)), "a|g");
  EXPECT_EQ(Joined(*db2.GetNumberFields(db2Columns)), "b|d");
  EXPECT_EQ(Joined(*db2.GetLobFields(db2Columns)), "c|f");
}

// ---------------------------------------------------------------------------
// SQLite

class SqliteDictionary : public ::testing::Test {
protected:
  // One Exec creates three tables and two views. Blanks in two of the names, an untyped column and
  // type texts with sizes give the listing, sorting and type-cutting tests below something to
  // check.
  void SetUp() override {
    File.Exec(
        "create table people (id INTEGER, name VARCHAR(40), born DATE, photo BLOB, n INT, untyped, "
        "spaced VARCHAR (50), price NUMERIC(10,2), stamp DATETIME, memo TEXT);"
        "create table \"Zebra Table\" (z REAL);"
        "create table alpha (a integer);"
        "create view adults as select * from people;"
        "create view \"B view\" as select a from alpha;");
  }
  TDBDictionary& Dictionary() { return *File.Factory.Dictionary(); }
  SqliteFile File;
};

// For SQLite the caption is "@:" followed by the database path, with no user before the "@".
TEST_F(SqliteDictionary, TheFactoryMakesTheSqliteKind) {
  EXPECT_NE(dynamic_cast<TSqliteDBDictionary*>(&Dictionary()), nullptr);
  EXPECT_EQ(Dictionary().GetConnection(), File.Factory.Connection());
  EXPECT_EQ(Dictionary().GetProviderName(), "Sqlite");
  EXPECT_EQ(Dictionary().GetConnectionCaption(), "@:" + File.Factory.Connection()->Database);
}

TEST_F(SqliteDictionary, NoSchemas) {
  EXPECT_TRUE(Dictionary().GetSchemas()->Empty());
  EXPECT_EQ(Dictionary().GetDefaultSchema(), "");
}

// Tables and views are listed apart and sorted with upper-case letters before lower case ("Zebra
// Table" before "alpha"); for SQLite the schema argument makes no difference.
TEST_F(SqliteDictionary, TablesAndViewsByName) {
  EXPECT_EQ(Joined(*Dictionary().GetTables("")), "Zebra Table|alpha|people");
  EXPECT_EQ(Joined(*Dictionary().GetViews("")), "B view|adults");
  EXPECT_EQ(Joined(*Dictionary().GetTables("ignored")), "Zebra Table|alpha|people");
}

// The declared type is cut at the first "(", so "VARCHAR (50)" keeps its blank as "VARCHAR " and
// "NUMERIC(10,2)" becomes "NUMERIC"; the untyped column does not appear. Under the exact-match
// groups "INT" is no number, while "TEXT" counts as a large object.
TEST_F(SqliteDictionary, ColumnsKeepTheDeclaredTypeWithoutSize) {
  auto columns = Dictionary().GetColumns("", "people");
  EXPECT_EQ(Joined(*columns),
            "id=INTEGER|name=VARCHAR|born=DATE|photo=BLOB|n=INT|spaced=VARCHAR |price=NUMERIC|stamp=DATETIME|"
            "memo=TEXT");
  EXPECT_EQ(Joined(*Dictionary().GetDateFields(*columns)), "born|stamp");
  EXPECT_EQ(Joined(*Dictionary().GetNumberFields(*columns)), "id|price");
  EXPECT_EQ(Joined(*Dictionary().GetLobFields(*columns)), "photo|memo");
  EXPECT_TRUE(Dictionary().CanQueryRecCount("select 1"));
}

// An unknown table gives an empty column list rather than an error.
TEST_F(SqliteDictionary, UnknownTableHasNoColumns) { EXPECT_TRUE(Dictionary().GetColumns("", "nosuch")->Empty()); }

// Two rows are inserted, so the count text must read 2, and the select-all's first field gives the
// REAL 1.5 as the text "1.5".
TEST_F(SqliteDictionary, CountAndSelectTextsRunOnTheFile) {
  File.Exec("insert into \"Zebra Table\" values (1.5); insert into \"Zebra Table\" values (2)");
  TUniQuery q(File.Factory.Connection());
  q.SQL = Dictionary().GetCountSql("", "Zebra Table");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 2);
  q.SQL = Dictionary().GetSelectAllSql("", "Zebra Table");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "1.5");
}

TEST_F(SqliteDictionary, ANameCannotEndItsQuotesAndRunStatementsOfItsOwn) {
  // Unescaped, the name would close its quoting after "x" and the rest would run.
  File.Exec("create table x (a integer); create table victim (a integer)");
  // Each name below ends one quoting style early and adds a second statement. Because the whole
  // name is quoted as one identifier, the select fails on an unknown table, and the listing
  // afterwards shows victim still exists.
  auto executor = File.Factory.CreateSqlExecutor();
  for (const char* name : {"x]; drop table victim; --", "x\"; drop table victim; --"})
    EXPECT_THROW(executor->Execute(Dictionary().GetSelectAllSql("", name)), EDatabaseError) << name;
  EXPECT_EQ(Joined(*Dictionary().GetTables("")), "Zebra Table|alpha|people|victim|x");
}

// ---------------------------------------------------------------------------
// DB2

class Db2Dictionary : public ::testing::Test {
protected:
  // The server is shared with other tests, so leftovers of an earlier run are dropped first. The
  // table then covers every type group and a quoted mixed-case column, with a view over it.
  void SetUp() override {
    Db.DropTable("\"DICT_T1\"");
    Db.Exec("drop view if exists \"DICT_V1\"");
    Db.Exec(
        "create table \"DICT_T1\" (\"ID\" integer, \"NAME\" varchar(40), \"AMOUNT\" decimal(10,2), \"BORN\" date, "
        "\"AT\" time, \"STAMP\" timestamp, \"WIDE\" vargraphic(20), \"PIC\" blob(1000), \"NOTE\" clob(1000), "
        "\"RATE\" double, \"Mixed Case\" smallint)");
    Db.Exec("create view \"DICT_V1\" as select \"ID\" from \"DICT_T1\"");
  }
  // The view goes before its table, so the next test starts without either.
  void TearDown() override {
    Db.Exec("drop view if exists \"DICT_V1\"");
    Db.DropTable("\"DICT_T1\"");
  }
  TDBDictionary& Dictionary() { return *Db.Factory.Dictionary(); }
  Db2Database Db;
};

// The DB2 caption is user, "@", the server text and a trailing colon with nothing after it.
TEST_F(Db2Dictionary, TheFactoryMakesTheDB2Kind) {
  EXPECT_NE(dynamic_cast<TDB2DBDictionary*>(&Dictionary()), nullptr);
  EXPECT_EQ(Dictionary().GetProviderName(), "DB2");
  const auto& server = Db2Server::Get();
  EXPECT_EQ(Dictionary().GetConnectionCaption(), server.User + "@" + server.TcpipServerText() + ":");
}

// The default schema is the connecting user in upper case. The schema list must hold it and the
// system schema SYSIBM, and a successful read leaves LastError empty.
TEST_F(Db2Dictionary, SchemasAndTheDefaultSchema) {
  std::string schema = Dictionary().GetDefaultSchema();
  EXPECT_EQ(schema, UpperCase(Db2Server::Get().User));
  auto schemas = Dictionary().GetSchemas();
  EXPECT_GE(schemas->IndexOf(schema), 0) << Joined(*schemas);
  EXPECT_GE(schemas->IndexOf("SYSIBM"), 0) << Joined(*schemas);
  EXPECT_EQ(Dictionary().LastError, "");
}

// The view never appears among tables and the table never appears among views; an unknown schema
// gives an empty list rather than an error.
TEST_F(Db2Dictionary, TablesAndViewsOfASchema) {
  std::string schema = Dictionary().GetDefaultSchema();
  auto tables = Dictionary().GetTables(schema);
  auto views = Dictionary().GetViews(schema);
  EXPECT_GE(tables->IndexOf("DICT_T1"), 0) << Joined(*tables);
  EXPECT_LT(tables->IndexOf("DICT_V1"), 0) << Joined(*tables);
  EXPECT_GE(views->IndexOf("DICT_V1"), 0) << Joined(*views);
  EXPECT_LT(views->IndexOf("DICT_T1"), 0) << Joined(*views);
  EXPECT_TRUE(Dictionary().GetTables("NO_SUCH_SCHEMA")->Empty());
}

// DB2 types come back in lower case, without length or scale, in column order rather than by name;
// time counts as a date, and vargraphic counts as a large object alongside blob and clob.
TEST_F(Db2Dictionary, ColumnsWithLowerCaseTypesAndTheirGroups) {
  std::string schema = Dictionary().GetDefaultSchema();
  auto columns = Dictionary().GetColumns(schema, "DICT_T1");
  EXPECT_EQ(Joined(*columns),
            "ID=integer|NAME=varchar|AMOUNT=decimal|BORN=date|AT=time|STAMP=timestamp|WIDE=vargraphic|PIC=blob|"
            "NOTE=clob|RATE=double|Mixed Case=smallint");
  EXPECT_EQ(Joined(*Dictionary().GetDateFields(*columns)), "BORN|AT|STAMP");
  EXPECT_EQ(Joined(*Dictionary().GetNumberFields(*columns)), "ID|AMOUNT|RATE|Mixed Case");
  EXPECT_EQ(Joined(*Dictionary().GetLobFields(*columns)), "WIDE|PIC|NOTE");
  EXPECT_EQ(Dictionary().LastError, "");
}

// Schema and table must match the catalogue spelling exactly, so the lower-case form of either
// finds no columns.
TEST_F(Db2Dictionary, ColumnsNeedTheCatalogueSpelling) {
  EXPECT_TRUE(Dictionary().GetColumns(LowerCase(Dictionary().GetDefaultSchema()), "DICT_T1")->Empty());
  EXPECT_TRUE(Dictionary().GetColumns(Dictionary().GetDefaultSchema(), "dict_t1")->Empty());
}

// The program finds a table it created by the name it wrote: quoted names as written,
// unquoted ones in upper case, as DB2 keeps them; the other spelling finds nothing.
// The table list comes from the ODBC driver's own catalogue function, which on the test
// server shows PostgreSQL's lower case for an unquoted name: only quoted names are
// looked for there.
TEST_F(Db2Dictionary, TablesAndColumnsAreFoundByTheNamesTheirDdlWrote) {
  // Each case holds the DDL, the catalogue spelling of the table, a spelling that must not match,
  // the expected columns, the expected rules as name:nullability:key position, and whether the
  // table name was quoted.
  struct {
    const char* Ddl;
    const char* Table;
    const char* OtherSpelling;
    const char* Columns;
    const char* Rules;
    bool Quoted;
  } cases[] = {
      {"create table \"dict_low\" (\"id\" integer not null, name varchar(5), \"Mixed\" date, primary key (\"id\"))",
       "dict_low", "DICT_LOW", "id=integer|NAME=varchar|Mixed=date", "id:N:1|NAME:Y:0|Mixed:Y:0", true},
      {"create table dict_low (id integer not null primary key, \"name\" varchar(5))", "DICT_LOW", "dict_low",
       "ID=integer|name=varchar", "ID:N:1|name:Y:0", false},
  };
  std::string schema = Dictionary().GetDefaultSchema();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ddl);
    Db.Exec("drop table if exists dict_low");
    Db.Exec(c.Ddl);
    if (c.Quoted) {
      // IndexOf ignores case; the spellings must differ here.
      auto tables = Dictionary().GetTables(schema)->Strings();
      // std::find compares exactly, so "dict_low" must be present and "DICT_LOW" absent.
      EXPECT_NE(std::find(tables.begin(), tables.end(), c.Table), tables.end());
      EXPECT_EQ(std::find(tables.begin(), tables.end(), c.OtherSpelling), tables.end());
    }
    EXPECT_EQ(Joined(*Dictionary().GetColumns(schema, c.Table)), c.Columns);
    EXPECT_TRUE(Dictionary().GetColumns(schema, c.OtherSpelling)->Empty());
    // Each rule becomes name, N for a NOT NULL column or Y otherwise, and its position in the
    // primary key, 0 outside the key; in the first case "id:N:1" is the single key column.
    std::string rules;
    for (const auto& rule : Dictionary().GetColumnRules(schema, c.Table))
      rules +=
          (rules.empty() ? "" : "|") + rule.Name + ":" + (rule.NotNull ? "N" : "Y") + ":" + std::to_string(rule.KeySeq);
    EXPECT_EQ(rules, c.Rules);
  }
  Db.Exec("drop table if exists dict_low");
}

TEST_F(Db2Dictionary, QuotesInNamesReachTheServerIntact) {
  // The name holds both a single and a double quote. QuoteName doubles the double quotes for the
  // DDL, while the dictionary's catalogue queries take the raw name, so GetColumns must still find
  // the table.
  std::string table = "DICT_O'Brien \"q\"";
  TDB2DBHelper helper;
  Db.DropTable(helper.QuoteName(table));
  Db.Exec("create table " + helper.QuoteName(table) + " (\"It's\" integer)");
  Db.Exec("insert into " + helper.QuoteName(table) + " values (7)");
  std::string schema = Dictionary().GetDefaultSchema();
  EXPECT_EQ(Joined(*Dictionary().GetColumns(schema, table)), "It's=integer");
  EXPECT_EQ(Dictionary().LastError, "");
  EXPECT_EQ(Db.Scalar(Dictionary().GetCountSql(schema, table)), "1");
  EXPECT_EQ(Db.Scalar(Dictionary().GetSelectAllSql("", table)), "7");
  // ColumnsSql embeds schema and table as literals with each single quote doubled, so "S'1"
  // becomes 'S''1'.
  EXPECT_EQ(dynamic_cast<TDB2DBDictionary&>(Dictionary()).ColumnsSql("S'1", "T'2"),
            "SELECT COLNAME, TYPENAME, LENGTH, SCALE FROM syscat.COLUMNS WHERE tabschema='S''1' and tabname='T''2' "
            "ORDER BY COLNO");
  Db.DropTable(helper.QuoteName(table));
}

TEST_F(Db2Dictionary, AWholeSchemasColumnsAreThoseOfEachTable) {
  // A schema of its own, so that tables other tests make meanwhile do not come and go;
  // the same table name in the default schema must not leak in.
  Db.Exec(
      "drop schema if exists \"DICT_ALL\" cascade; create schema \"DICT_ALL\"; "
      "create table \"DICT_ALL\".\"DICT_T1\" (\"B\" integer, \"A\" varchar(5), \"Mixed Case\" date); "
      "create table \"DICT_ALL\".\"O'Brien \"\"q\"\"\" (\"It's\" double); "
      "create table \"DICT_ALL\".\"Lower\" (\"x\" smallint, \"Y\" timestamp, \"z\" blob(10)); "
      "create view \"DICT_ALL\".\"V\" as select \"B\" from \"DICT_ALL\".\"DICT_T1\"");
  // GetSchemaColumns maps each table and view name to its column list. Its keys must equal the
  // sorted union of GetTables and GetViews, and each entry must equal GetColumns for that name.
  auto all = Dictionary().GetSchemaColumns("DICT_ALL");
  ASSERT_NE(all, nullptr);
  std::vector<std::string> names, expected = Dictionary().GetTables("DICT_ALL")->Strings();
  for (const auto& [table, columns] : *all) names.push_back(table);
  auto views = Dictionary().GetViews("DICT_ALL");
  for (const auto& view : views->Strings()) expected.push_back(view);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  // Three tables and one view were created; this count keeps an empty union from passing the
  // comparison above.
  ASSERT_EQ(expected.size(), 4u);
  for (const auto& name : expected)
    EXPECT_EQ(Joined(all->at(name)), Joined(*Dictionary().GetColumns("DICT_ALL", name))) << name;
  EXPECT_EQ(Joined(all->at("DICT_T1")), "B=integer|A=varchar|Mixed Case=date");
  // An unknown schema gives an empty map rather than a null pointer.
  EXPECT_TRUE(Dictionary().GetSchemaColumns("NO_SUCH_SCHEMA")->empty());
  Db.Exec("drop schema \"DICT_ALL\" cascade");
}

TEST(Db2DictionaryErrors, CatalogueErrorsAreShownAndWhatWasReadIsReturned) {
  // A wrong password makes every catalogue read fail. GetSchemas, GetColumns and GetDefaultSchema
  // return empty results and report through OnShowMessage, two messages in all, the first naming
  // the password and the last kept in LastError. GetTables, GetSchemaColumns and CanQueryRecCount
  // throw EDatabaseError instead.
  TDB2DBObjectFactory factory;
  factory.Initialize();
  Db2Server::Get().Configure(*factory.Connection());
  factory.Connection()->Password = "not-the-password";
  TDBDictionary& dictionary = *factory.Dictionary();
  std::vector<std::string> shown;
  dictionary.OnShowMessage = [&](const std::string& text) { shown.push_back(text); };

  EXPECT_TRUE(dictionary.GetSchemas()->Empty());
  EXPECT_TRUE(dictionary.GetColumns("DB2INST1", "DICT_T1")->Empty());
  EXPECT_EQ(dictionary.GetDefaultSchema(), "");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("password"), std::string::npos) << shown[0];
  EXPECT_EQ(dictionary.LastError, shown[1]);
  EXPECT_THROW(dictionary.GetTables("DB2INST1"), EDatabaseError);
  EXPECT_THROW(dictionary.GetSchemaColumns("DB2INST1"), EDatabaseError);
  EXPECT_THROW(dictionary.CanQueryRecCount("select 1 from sysibm.sysdummy1"), EDatabaseError);
}

TEST_F(Db2Dictionary, VersionSixServersCannotCountRecordsThemselves) {
  // CanQueryRecCount turns false when the server reports a version 6 number. The dictionary's
  // check sees a change at once, while a TDB2RecordCounter keeps the version it loaded until
  // LoadVersion is called again.
  EXPECT_TRUE(Dictionary().CanQueryRecCount("select 1 from sysibm.sysdummy1"));
  TDB2RecordCounter counter;
  counter.SetConnection(Db.Factory.Connection());
  EXPECT_FALSE(counter.IsVersion6());
  std::string original = counter.Version;
  EXPECT_FALSE(original.empty());

  // Inside a transaction of this connection only, so the server is back as it was
  // for everyone however this test ends.
  Db.Factory.Connection()->StartTransaction();
  // 6010000 is a version number that IsVersion6 reports as version 6 once it is loaded.
  Db.Exec("update sysibm.sysversions set versionnumber = 6010000");
  EXPECT_FALSE(Dictionary().CanQueryRecCount("select 1 from sysibm.sysdummy1"));
  EXPECT_FALSE(counter.IsVersion6()) << "a counter keeps the version it loaded";
  counter.LoadVersion();
  EXPECT_EQ(counter.Version, "6010000");
  EXPECT_TRUE(counter.IsVersion6());
  // The rollback undoes the update, so the dictionary answers true again and a reload gives back
  // the saved version.
  Db.Factory.Connection()->Rollback();

  EXPECT_TRUE(Dictionary().CanQueryRecCount("select 1 from sysibm.sysdummy1"));
  counter.LoadVersion();
  EXPECT_EQ(counter.Version, original);
}

TEST_F(Db2Dictionary, CountRecordsGivesZeroForAFailingStatement) {
  TDB2RecordCounter counter;
  counter.SetConnection(Db.Factory.Connection());
  // CountSql wraps the statement as a subquery of count(1); CountRecords gives 0 instead of
  // throwing when the statement fails.
  EXPECT_EQ(TDB2RecordCounter::CountSql("select * from T"), "select count(1) from (select * from T)");
  EXPECT_EQ(counter.CountRecords("selec * frm nowhere"), 0);
  // The connection stays usable after the failed count.
  EXPECT_EQ(Db.Scalar("select count(1) from \"DICT_T1\""), "0");
}

}  // namespace
