// A table created from a SQLite table holds every value of it, in types a DB2 user would
// choose, with its keys, indexes and foreign keys.
#include <gtest/gtest.h>

#include "db2/UDB2TableCreator.h"
#include "dialect/DialectTestSupport.h"
#include "dialect/UColumnTypeRules.h"
#include "dialect/UDBDictionary.h"
#include "dialect/UTableDesign.h"
#include "support/WebSchema.h"

namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += (text.empty() ? "" : ",") + n;
  return text;
}

// Each declared type is passed to SqliteAffinity as written, case included; the empty type must
// come out BLOB and a name that matches no rule, such as STRING, must come out NUMERIC.
TEST(ColumnTypeRules, SqliteAffinityOfDeclaredTypes) {
  struct Case {
    const char *Declared, *Affinity;
  } cases[] = {
      {"INTEGER", "INTEGER"}, {"tinyint", "INTEGER"}, {"UNSIGNED BIG INT", "INTEGER"},
      {"FLOATING POINT", "INTEGER"},  // "INT" in "POINT": SQLite's own rule, checked first
      {"VARCHAR(40)", "TEXT"},        {"NCHAR(5)", "TEXT"},     {"CLOB", "TEXT"},
      {"", "BLOB"},                   {"blob", "BLOB"},         {"REAL", "REAL"},
      {"double precision", "REAL"},   {"FLOAT", "REAL"},        {"NUMERIC", "NUMERIC"},
      {"DECIMAL(10,5)", "NUMERIC"},   {"BOOLEAN", "NUMERIC"},   {"DATETIME", "NUMERIC"},
      {"STRING", "NUMERIC"},
  };
  // Streaming the declared type names the failing case, since every case shares one loop.
  for (const auto& c : cases) EXPECT_EQ(SqliteAffinity(c.Declared), c.Affinity) << c.Declared;
}

// What the values held; fields left out are zero.
TColumnProfile Ints(int64_t low, int64_t high) {
  // Integers is a nonzero count so the choice rules see integer values; the other counts stay at
  // zero.
  TColumnProfile p;
  p.Integers = 2;
  p.MinInteger = low;
  p.MaxInteger = high;
  // The digit count is the longer of the two ends as IntToStr writes them, so a profile covering
  // both a large negative and a small positive bound takes its width from the wider one.
  p.MaxIntegerDigits = static_cast<int>(std::max(IntToStr(low).size(), IntToStr(high).size()));
  // MaxBytes equals the digit count, the length of the widest integer written out.
  p.MaxBytes = p.MaxIntegerDigits;
  return p;
}
TColumnProfile Numbers(int integerDigits, int scale) {
  // Only the digit counts describe the values: MaxBytes and the integer bounds stay zero.
  TColumnProfile p;
  p.Reals = 3;
  p.MaxIntegerDigits = integerDigits;
  p.MaxScale = scale;
  return p;
}
TColumnProfile Texts(int64_t longest, int64_t nonNumeric = 0, int64_t longerThanDate = 0) {
  // The two optional counts default to zero, so Texts(10) describes texts that raise no objection
  // to a numeric or DATE type.
  TColumnProfile p;
  p.Texts = 4;
  p.MaxBytes = longest;
  p.NonNumericTexts = nonNumeric;
  p.TextsLongerThanDate = longerThanDate;
  return p;
}
TColumnProfile Blobs(int64_t longest) {
  // A single blob and its length; every other count stays zero.
  TColumnProfile p;
  p.Blobs = 1;
  p.MaxBytes = longest;
  return p;
}

TEST(ColumnTypeRules, DeclaredTypesAndValuesGiveTheDB2Type) {
  const TColumnProfile none;
  // Widening keeps the declared scale unless the values need more: decimal(10,2) with 12 integer
  // digits gives 12 + 2 = DECIMAL(14,2), and with scale 4 keeps the declared 10 - 2 = 8 integer
  // digits, giving 8 + 4 = DECIMAL(12,4); a precision of 40 is held to 31.
  struct Case {
    const char* Declared;
    TColumnProfile Values;
    bool Indexed;
    const char* Expected;
    bool Overruled;  // the values changed what the declared type alone gives
  } cases[] = {
      // Integers by their declared width, BIGINT when the values do not fit it.
      {"INTEGER", none, false, "INTEGER", false},
      {"int", Ints(-2147483648, 2147483647), false, "INTEGER", false},
      {"int", Ints(7, 3000000000), false, "BIGINT", true},
      {"mediumint", none, false, "INTEGER", false},
      {"tinyint", Ints(-128, 127), false, "SMALLINT", false},
      {"smallint", Ints(-32768, 32767), false, "SMALLINT", false},
      {"SMALLINT", Ints(0, 40000), false, "BIGINT", true},
      {"bigint", Ints(INT64_MIN, INT64_MAX), false, "BIGINT", false},
      {"INT8", none, false, "BIGINT", false},
      {"boolean", Ints(0, 1), false, "SMALLINT", false},
      {"BOOL", none, false, "SMALLINT", false},
      // Decimals keep precision and scale; values that need more widen them.
      {"decimal(10,2)", none, false, "DECIMAL(10,2)", false},
      {"NUMERIC(8, 2)", Numbers(6, 2), false, "DECIMAL(8,2)", false},
      {"decimal(10,2)", Numbers(12, 1), false, "DECIMAL(14,2)", true},
      {"decimal(10,2)", Numbers(3, 4), false, "DECIMAL(12,4)", true},
      {"decimal(40,2)", none, false, "DECIMAL(31,2)", false},
      {"decimal(10,2)", Numbers(1, 99), false, "DOUBLE", true},  // 1e-05 as SQLite writes it
      {"numeric", Numbers(4, 2), false, "DOUBLE", false},
      {"NUMERIC", Ints(0, 1234567890123456789), false, "BIGINT", false},
      {"real", none, false, "DOUBLE", false},
      {"double", none, false, "DOUBLE", false},
      {"double  precision", none, false, "DOUBLE", false},
      {"FLOAT", Numbers(300, 99), false, "DOUBLE", false},
      // Dates and times.
      {"date", Texts(10), false, "DATE", false},
      {"DATE", Texts(19, 0, 2), false, "TIMESTAMP", true},
      {"datetime", Texts(25), false, "TIMESTAMP", false},
      {"timestamp", none, false, "TIMESTAMP", false},
      {"time", Texts(8), false, "TIME", false},
      {"datetime", Ints(1700000000, 1800000000), false, "INTEGER", true},  // seconds since 1970
      // Texts hold the longest value present, in bytes, at least the declared length.
      {"varchar(40)", Texts(300), false, "VARCHAR(300)", false},
      {"VARCHAR(40)", Texts(10), false, "VARCHAR(40)", false},
      {"varchar", Texts(10), false, "VARCHAR(255)", false},
      {"char(8)", Texts(6), false, "VARCHAR(8)", false},
      {"character varying(20)", none, false, "VARCHAR(20)", false},
      {"varchar(40)", Texts(40000), false, "CLOB(1048576)", false},
      {"nvarchar(50)", Texts(80), false, "VARGRAPHIC(80)", false},
      {"NCHAR(2)", none, false, "VARGRAPHIC(2)", false},
      {"text", Texts(20), false, "CLOB(1048576)", false},
      {"TEXT", Texts(5000000), false, "CLOB(5000000)", false},
      {"text", Texts(20), true, "VARCHAR(255)", false},
      {"text", Texts(700), true, "VARCHAR(700)", false},
      {"clob", none, false, "CLOB(1048576)", false},
      {"blob", Blobs(3), false, "BLOB(1048576)", false},
      {"BLOB", Blobs(3000000), false, "BLOB(3000000)", false},
      // No type, or one that says nothing: the values decide.
      {"", none, false, "VARCHAR(255)", false},
      {"", Ints(1, 2), false, "INTEGER", false},
      {"", Numbers(2, 2), false, "DOUBLE", false},
      {"", Texts(300, 4), false, "VARCHAR(300)", false},
      {"", Blobs(10), false, "BLOB(1048576)", false},
      {"geometry", Blobs(10), false, "BLOB(1048576)", true},
      // Values the declared type cannot hold overrule it.
      {"int", Texts(12, 2), false, "VARCHAR(255)", true},
      {"int", Numbers(2, 1), false, "DOUBLE", true},
      {"boolean", Texts(5, 4), false, "VARCHAR(255)", true},  // 'true' and 'false'
      {"decimal(10,2)", Blobs(4), false, "BLOB(1048576)", true},
  };
  for (const auto& c : cases) {
    // The profile is passed by address; the indexed flag is what turns a small text into
    // VARCHAR(255) instead of a CLOB.
    TColumnTypeChoice choice = ChooseDB2ColumnType(c.Declared, &c.Values, c.Indexed);
    EXPECT_EQ(choice.Type, c.Expected) << c.Declared;
    // Overruled is checked only through the note being non-empty, and the note is printed on
    // failure so its wording can be read.
    EXPECT_EQ(!choice.Note.empty(), c.Overruled) << c.Declared << ": " << choice.Note;
  }
  // With no profile and no indexed flag the declared type alone decides, keeping the declared
  // length.
  EXPECT_EQ(ChooseDB2ColumnType("varchar(40)", nullptr).Type, "VARCHAR(40)");
}

// Gives each test a fresh SQLite source loaded with the web schema, and reads structures and
// profiles through its dictionary.
class WebSchemaSource : public ::testing::Test {
 protected:
  // Runs before each test, so tables a test adds with Exec do not reach other tests.
  void SetUp() override { Source.Exec(WebSchemaSql()); }
  TDBDictionary& Dictionary() { return *Source.Factory.Dictionary(); }
  std::unique_ptr<TTableStructure> Structure(const std::string& table) {
    // The schema name is empty for every lookup.
    return Dictionary().GetTableStructure("", table);
  }
  SqliteFile Source;
};

TEST_F(WebSchemaSource, TheStructureHoldsEveryColumnKeyIndexAndForeignKey) {
  auto users = Structure("users");
  ASSERT_EQ(users->Columns.size(), 14u);
  EXPECT_EQ(users->Columns[12].Name, "notes");
  EXPECT_EQ(users->Columns[12].DeclaredType, "");
  EXPECT_EQ(users->Columns[1].DeclaredType, "varchar(40)");
  EXPECT_TRUE(users->Columns[1].NotNull);
  // KeySeq gives a column's place in the primary key, counting from 1; columns outside the key are
  // not checked here.
  EXPECT_EQ(users->Columns[0].KeySeq, 1);
  // A single INTEGER key is recorded as the rowid column.
  EXPECT_EQ(users->RowIdColumn, "id");
  ASSERT_EQ(users->Indexes.size(), 1u);
  // The unique index of email is marked as a constraint, not a plain index.
  EXPECT_TRUE(users->Indexes[0].Unique && users->Indexes[0].Constraint);
  EXPECT_EQ(Joined(users->Indexes[0].Columns), "email");

  auto items = Structure("order_items");
  EXPECT_EQ(items->RowIdColumn, "") << "a key of two columns is no rowid";
  EXPECT_EQ(items->Columns[0].KeySeq, 1);
  EXPECT_EQ(items->Columns[1].KeySeq, 2);
  EXPECT_TRUE(items->Indexes.empty()) << "the key's own index is the key";
  ASSERT_EQ(items->ForeignKeys.size(), 2u);
  // SQLite lists them last declared first; the parent key of "references products" is
  // the parent's primary key.
  EXPECT_EQ(items->ForeignKeys[0].RefTable, "products");
  EXPECT_EQ(Joined(items->ForeignKeys[0].RefColumns), "id");
  EXPECT_EQ(items->ForeignKeys[1].RefTable, "orders");
  // The delete rule keeps SQLite's spelling, upper case.
  EXPECT_EQ(items->ForeignKeys[1].OnDelete, "CASCADE");

  auto orders = Structure("orders");
  ASSERT_EQ(orders->Indexes.size(), 1u);
  EXPECT_FALSE(orders->Indexes[0].Unique);
  EXPECT_EQ(Joined(orders->Indexes[0].Columns), "user_id,placed_at");

  // An unknown table throws instead of returning an empty structure.
  EXPECT_THROW(Structure("nowhere"), Exception);
}

TEST_F(WebSchemaSource, OddTablesStillDescribeEveryColumn) {
  // The table mixes quoted names, a generated column, an untyped column and an index over an
  // expression; w has no rowid at all.
  Source.Exec(
      "create table \"Mixed Case\" (\"Key\" text primary key, \"a b\" int, c as (\"a b\" * 2), d);"
      "create index ix_expr on \"Mixed Case\" (lower(d));"
      "create table w (k text not null primary key, v) without rowid;");
  auto mixed = Structure("Mixed Case");
  ASSERT_EQ(mixed->Columns.size(), 4u) << "a generated column is read by select * too";
  EXPECT_EQ(mixed->RowIdColumn, "") << "a text key is no rowid";
  EXPECT_TRUE(mixed->Indexes.empty()) << "an index over an expression has no columns to carry";
  auto w = Structure("w");
  // A table without rowid has no rowid column.
  EXPECT_EQ(w->RowIdColumn, "");
  // The key of w is found even without a rowid.
  EXPECT_EQ(w->Columns[0].KeySeq, 1);
}

TEST_F(WebSchemaSource, ProfilesTellWhatTheValuesHold) {
  std::vector<std::string> columns = {"id", "email", "age", "balance", "ratio", "views", "created_at", "notes", "avatar"};
  // One profile comes back per requested name, in the order asked, which is what the indexes below
  // rely on.
  auto p = Dictionary().GetColumnProfiles("", "users", columns);
  ASSERT_EQ(p.size(), columns.size());
  EXPECT_EQ(p[0].Integers, 4);
  EXPECT_EQ(p[0].MaxInteger, 7);
  // The thirty letters account for 60 of the 63 bytes.
  EXPECT_EQ(p[1].MaxBytes, 63) << "thirty two-byte letters count as DB2 counts them";
  EXPECT_EQ(p[1].NonNumericTexts, 0) << "a text column is not asked whether its texts are numbers";
  EXPECT_EQ(p[2].MinInteger, -128);
  EXPECT_EQ(p[2].Nulls, 1);
  // balance needs 8 digits before the point and 2 after, the DECIMAL(10,2) chosen for it later.
  EXPECT_EQ(p[3].MaxIntegerDigits, 8);
  EXPECT_EQ(p[3].MaxScale, 2);
  EXPECT_EQ(p[4].Reals, 3);
  EXPECT_EQ(p[4].MaxScale, 0) << "a float column's digits are not counted: DOUBLE holds them all";
  // views holds values beyond both ends of a 32-bit INTEGER, which is why the design below gives
  // it BIGINT and a note.
  EXPECT_EQ(p[5].MaxInteger, 3000000000);
  EXPECT_EQ(p[5].MinInteger, -2147483648);
  EXPECT_EQ(p[6].TextsLongerThanDate, 0) << "only a DATE column is asked for times of day";
  // notes has no declared type and holds one value of each of three storage classes.
  EXPECT_EQ(p[7].Integers, 1);
  EXPECT_EQ(p[7].Reals, 1);
  EXPECT_EQ(p[7].Texts, 1);
  // avatar holds two blobs, the longest three bytes.
  EXPECT_EQ(p[8].Blobs, 2);
  EXPECT_EQ(p[8].MaxBytes, 3);

  auto products = Dictionary().GetColumnProfiles("", "products", {"name", "big", "weight", "price"});
  EXPECT_EQ(products[0].MaxBytes, 300);
  EXPECT_EQ(products[1].MinInteger, INT64_MIN) << "no overflow at the limit";
  EXPECT_EQ(products[1].MaxInteger, INT64_MAX);
  EXPECT_EQ(products[2].Reals, 2);
  EXPECT_EQ(products[3].MaxIntegerDigits, 2);
  EXPECT_EQ(products[3].MaxScale, 2);

  // A decimal column is asked everything: numbers too long for it, texts that are none.
  Source.Exec("create table amounts (a decimal(10,2)); insert into amounts values (1e20), (0.125), ('n/a'), (-7)");
  // The four values test an exponent, a scale beyond the declared 2, a text that is no number, and
  // a negative integer.
  auto amounts = Dictionary().GetColumnProfiles("", "amounts", {"a"});
  // 99 in both counts marks the value written with an exponent; the type cases above show that a
  // scale of 99 leads to DOUBLE.
  EXPECT_EQ(amounts[0].MaxIntegerDigits, 99);
  EXPECT_EQ(amounts[0].MaxScale, 99) << "1e20 is written 1.0e+20, with an exponent";
  EXPECT_EQ(amounts[0].NonNumericTexts, 1);
}

TEST_F(WebSchemaSource, TheDesignKeepsKeysIndexesAndForeignKeys) {
  TDB2TableCreator creator;
  TTableDesigner designer(&creator);
  // Profiles every column of the table in structure order and designs it for the DB2INST1 schema,
  // adding any notes to the given list.
  auto design = [&](const std::string& table, TTableInfo& info, TStringList& notes) {
    auto structure = Structure(table);
    std::vector<std::string> names;
    for (const auto& c : structure->Columns) names.push_back(c.Name);
    designer.Design(*structure, Dictionary().GetColumnProfiles("", table, names), table, "DB2INST1", info, notes);
  };
  TTableInfo users;
  TStringList notes;
  design("users", users, notes);
  // email widens to VARCHAR(63), its longest value in bytes, and views goes to BIGINT because its
  // values pass the INTEGER range.
  EXPECT_EQ(users.FieldTypes.DelimitedText('|', '"', true),
            "INTEGER|VARCHAR(63)|CLOB(1048576)|SMALLINT|SMALLINT|DECIMAL(10,2)|DOUBLE|DOUBLE|BIGINT|TIMESTAMP|TIME|"
            "DATE|VARCHAR(255)|BLOB(1048576)");
  EXPECT_EQ(users.NotNulls[0], "true");
  EXPECT_EQ(users.AutoIncrements[0], "true") << "the rowid key numbers new rows";
  EXPECT_EQ(Joined(users.KeyColumns), "id");
  ASSERT_EQ(users.TableIndexes.size(), 1u);
  EXPECT_TRUE(users.TableIndexes[0].Constraint);
  // Unique indexes are named UQ_, the table, and a count from 1.
  EXPECT_EQ(users.TableIndexes[0].Name, "UQ_users_1");
  ASSERT_EQ(notes.Count(), 1) << notes.Text();
  // The one note is the BIGINT change of views, naming the column in quotes.
  EXPECT_NE(notes[0].find("\"views\""), std::string::npos) << notes[0];

  TTableInfo items;
  // Notes are cleared so the checks below see only this table's notes.
  notes.Clear();
  design("order_items", items, notes);
  EXPECT_EQ(Joined(items.KeyColumns), "order_id,product_id");
  EXPECT_EQ(items.AutoIncrements[0], "false");
  // BuildSql writes the create statement into SqlText, lines ending in CRLF; the key goes inside
  // the table while foreign keys come separately.
  creator.BuildSql(&items);
  EXPECT_EQ(creator.SqlText,
            "create table \"DB2INST1\".\"order_items\" (\r\n"
            "\"order_id\" INTEGER not null,\r\n"
            "\"product_id\" INTEGER not null,\r\n"
            "\"qty\" INTEGER not null,\r\n"
            "\"unit_price\" DECIMAL(8,2),\r\n"
            "PRIMARY KEY (\"order_id\", \"product_id\")\r\n"
            ")");
  // Foreign keys are numbered in the order SQLite lists them, so FK_order_items_1 points at
  // products; a reference with no delete rule becomes no action.
  EXPECT_EQ(creator.ForeignKeySql(items).DelimitedText('|', '\'', true),
            "alter table \"DB2INST1\".\"order_items\" add constraint \"FK_order_items_1\" foreign key "
            "(\"product_id\") references \"DB2INST1\".\"products\" (\"id\") on delete no action|"
            "alter table \"DB2INST1\".\"order_items\" add constraint \"FK_order_items_2\" foreign key "
            "(\"order_id\") references \"DB2INST1\".\"orders\" (\"id\") on delete cascade");

  TTableInfo orders;
  design("orders", orders, notes);
  creator.BuildSql(&orders);
  // Plain indexes are left out of the create statement and kept in ExtraSql, one statement each.
  ASSERT_EQ(creator.ExtraSql.Count(), 1);
  EXPECT_EQ(creator.ExtraSql[0],
            "create index \"idx_orders_user_placed\" on \"DB2INST1\".\"orders\" (\"user_id\", \"placed_at\")");
}

TEST_F(WebSchemaSource, WhatDB2CannotTakeIsChangedAndSaidSo) {
  Source.Exec(
      "create table legacy (code text primary key, tag text unique, pic blob, body text);"
      "create index ix_pic on legacy (pic);"
      "insert into legacy values (null, null, x'01', 'a'), ('b', null, null, 'b');"
      "create table \"date\" (\"user\" int, f_user int, \"a b\" int, a_b int);");
  TDB2TableCreator creator;
  TTableDesigner designer(&creator);
  auto structure = Structure("legacy");
  TTableInfo info;
  TStringList notes;
  // An empty schema name is passed here instead of DB2INST1.
  designer.Design(*structure, Dictionary().GetColumnProfiles("", "legacy", {"code", "tag", "pic", "body"}), "legacy",
                  "", info, notes);
  // SQLite let a NULL into the text key; DB2's key would refuse that row.
  EXPECT_TRUE(info.KeyColumns.empty());
  // Once the key is dropped, its column stops being not null, so the row holding NULL still loads.
  EXPECT_EQ(info.NotNulls[0], "false");
  ASSERT_EQ(info.TableIndexes.size(), 2u);
  // The index standing in for the dropped key is named after the table with _key.
  EXPECT_EQ(info.TableIndexes[0].Name, "legacy_key");
  EXPECT_FALSE(info.TableIndexes[1].Unique) << "two NULLs in a unique column: DB2 would take only one";
  // tag is indexed, so its text gets VARCHAR(255) instead of the CLOB that body gets.
  EXPECT_EQ(info.FieldTypes[1], "VARCHAR(255)") << "an indexed text is no CLOB";
  EXPECT_EQ(info.FieldTypes[3], "CLOB(1048576)");
  EXPECT_EQ(notes.Count(), 3) << notes.Text();  // the key, the unique index, the index over a blob

  // Names made safe stay apart.
  structure = Structure("date");
  // With no profiles the declared types alone decide; only the names are checked.
  designer.Design(*structure, {}, "date", "", info, notes);
  // "user" becomes f_user and collides with the column already named f_user, which then takes _2;
  // "a b" and a_b collide the same way.
  EXPECT_EQ(info.FieldNames.DelimitedText('|', '"', true), "f_user|f_user_2|a_b|a_b_2");

  // The index standing in for a key that holds NULL names the columns as made safe.
  Source.Exec("create table k (\"order\" text primary key, v int); insert into k values (null, 1);");
  structure = Structure("k");
  designer.Design(*structure, Dictionary().GetColumnProfiles("", "k", {"order", "v"}), "k", "", info, notes);
  ASSERT_EQ(info.TableIndexes.size(), 1u);
  EXPECT_EQ(Joined(info.TableIndexes[0].Columns), "f_order");
}

TEST(TableDesigner, LongIndexNamesStayWithinTheLimitAndApart) {
  TDB2TableCreator creator;
  TTableDesigner designer(&creator);
  // The two names share 200 bytes and differ only in the last letter, so a plain cut at 128 would
  // make them equal.
  std::string base(200, 'x');
  std::string a = designer.ShortName(base + "a"), b = designer.ShortName(base + "b");
  // 128 bytes is the most an index name may take here.
  EXPECT_LE(a.size(), 128u);
  EXPECT_NE(a, b);
  EXPECT_EQ(designer.ShortName("short"), "short");
  std::string letters;
  // "é" takes two bytes in UTF-8, so the hundred letters come to 200 bytes, past the limit.
  for (int i = 0; i < 100; ++i) letters += "é";
  std::string cut = designer.ShortName(letters);
  EXPECT_LE(cut.size(), 128u);
  // Leaving out the last nine bytes, the rest must be whole two-byte letters: a letter cut in two
  // would make the byte count differ from twice the letter count.
  EXPECT_EQ(CharCount(cut.substr(0, cut.size() - 9)) * 2, cut.size() - 9) << "no letter cut in two";
}

}  // namespace
