#include "sqlite/USqliteDBDictionary.h"

#include "dac/UDataAccess.h"
#include "dac/UUniMetaData.h"

#include <algorithm>

#include "base/UExceptions.h"
#include "dialect/UColumnTypeRules.h"

// Example: the name a"b is written as "a""b".
std::string TSqliteDBHelper::QuoteName(const std::string& name) { return "\"" + ReplaceAll(name, "\"", "\"\"") + "\""; }

std::unique_ptr<TDBHelper> TSqliteDBDictionary::CreateHelper() { return std::make_unique<TSqliteDBHelper>(); }

std::unique_ptr<TStringList> TSqliteDBDictionary::GetSchemas() { return std::make_unique<TStringList>(); }

std::string TSqliteDBDictionary::GetDefaultSchema() { return std::string(); }

std::unique_ptr<TStringList> TSqliteDBDictionary::GetColumns(const std::string&, const std::string& table) {
  auto result = std::make_unique<TStringList>();
  TUniMetaData meta(Connection);
  meta.MetaDataKind = "Columns";
  meta.Restrictions.SetValue("TABLE_NAME", table);
  meta.Open();
  for (; !meta.Eof(); meta.Next()) {
    std::string type = meta.FieldByName("DATA_TYPE").AsString();
    size_t open = type.find('(');
    if (open != std::string::npos) type.erase(open);
    SetColumn(*result, meta.FieldByName("COLUMN_NAME").AsString(), type);
  }
  meta.Close();
  return result;
}

std::unique_ptr<TStringList> TSqliteDBDictionary::GetDateFields(const TStringList& columns) {
  return FilterByType(columns, {"DATE", "DATETIME"});
}

std::unique_ptr<TStringList> TSqliteDBDictionary::GetNumberFields(const TStringList& columns) {
  return FilterByType(columns, {"INTEGER", "NUMERIC", "REAL"});
}

std::unique_ptr<TStringList> TSqliteDBDictionary::GetLobFields(const TStringList& columns) {
  return FilterByType(columns, {"NONE", "TEXT", "NTEXT", "BLOB", "CLOB"});
}

bool TSqliteDBDictionary::CanQueryRecCount(const std::string&) { return true; }

namespace {

// A pragma's table-valued function over table, in schema when one is given.
std::string Pragma(TDBHelper& helper, const char* pragma, const std::string& table, const std::string& schema) {
  std::string args = "'" + helper.QuoteValue(table) + "'";
  if (!Trim(schema).empty()) args += ",'" + helper.QuoteValue(Trim(schema)) + "'";
  return std::string("pragma_") + pragma + "(" + args + ")";
}

// A NULL reads as 0, so a missing count or key position counts as zero.
int64_t IntOf(TUniQuery& query, int index) {
  TUniField& field = query.Fields(index);
  return field.IsNull() ? 0 : field.AsInteger();
}

std::string TextOf(TUniQuery& query, const char* name) {
  TUniField& field = query.FieldByName(name);
  return field.IsNull() ? std::string() : field.AsString();
}

// DB2 knows these four actions; SET DEFAULT has no DB2 counterpart and is left out.
std::string ActionOf(const std::string& action) {
  // The text is trimmed and upper-cased before the comparison; any other action gives the empty
  // string.
  std::string a = UpperCase(Trim(action));
  return a == "CASCADE" || a == "SET NULL" || a == "RESTRICT" || a == "NO ACTION" ? a : std::string();
}

}  // namespace

std::unique_ptr<TTableStructure> TSqliteDBDictionary::GetTableStructure(const std::string& schema,
                                                                         const std::string& table) {
  auto result = std::make_unique<TTableStructure>();
  result->Name = table;
  TDBHelper& helper = *Helper();
  auto query = CreateQuery();
  // hidden 1 marks the hidden columns of a virtual table, which "select *" leaves out;
  // generated columns (2, 3) are in it.
  query->SQL = "select name, type, \"notnull\", pk from " + Pragma(helper, "table_xinfo", table, schema) +
               " where hidden <> 1 order by cid";
  query->Open();
  for (; !query->Eof(); query->Next()) {
    TSourceColumn column;
    column.Name = TextOf(*query, "name");
    column.DeclaredType = TextOf(*query, "type");
    // Fields are read by position here: 2 is "notnull" and 3 is pk, the column's 1-based place in
    // the primary key, 0 when it is not in the key.
    column.NotNull = IntOf(*query, 2) != 0;
    column.KeySeq = static_cast<int>(IntOf(*query, 3));
    result->Columns.push_back(column);
  }
  query->Close();
  if (result->Columns.empty()) throw Exception("Source DB Table: \"" + table + "\" not exists.");

  bool keyIndex = false;
  query->SQL = "select name, \"unique\", origin, partial from " + Pragma(helper, "index_list", table, schema) +
               " order by seq desc";
  struct TListed {
    std::string Name, Origin;
    bool Unique, Partial;
  };
  // The whole list is read before any index_info query runs, because the same query object is
  // reused for those.
  std::vector<TListed> listed;
  query->Open();
  for (; !query->Eof(); query->Next())
    listed.push_back({TextOf(*query, "name"), TextOf(*query, "origin"), IntOf(*query, 1) != 0, IntOf(*query, 3) != 0});
  query->Close();
  for (const auto& entry : listed) {
    // The key's own index is not copied, but its presence shows the key is not the rowid, which
    // the rowid test below relies on.
    if (entry.Origin == "pk") {
      keyIndex = true;
      continue;
    }
    TIndexInfo index;
    index.Name = entry.Name;
    // A partial unique index allows duplicates outside its WHERE: only a plain index
    // can carry it over.
    index.Unique = entry.Unique && !entry.Partial;
    // Origin "u" marks an index that SQLite made for a UNIQUE constraint rather than one made by
    // CREATE INDEX.
    index.Constraint = entry.Origin == "u";
    query->SQL = "select cid, name from " + Pragma(helper, "index_info", entry.Name, schema) + " order by seqno";
    query->Open();
    bool expression = false;
    for (; !query->Eof(); query->Next()) {
      // A negative cid stands for the rowid or an expression; either keeps the index out.
      if (IntOf(*query, 0) < 0) expression = true;
      index.Columns.push_back(TextOf(*query, "name"));
    }
    query->Close();
    // An index over expressions has no columns to carry over.
    if (!expression && !index.Columns.empty()) result->Indexes.push_back(index);
  }

  // The key is the rowid when it is one column declared exactly INTEGER in a table with
  // rowids: SQLite then has no index for it.
  int keyColumns = 0;
  const TSourceColumn* key = nullptr;
  for (const auto& column : result->Columns)
    if (column.KeySeq > 0) {
      ++keyColumns;
      key = &column;
    }
  // Example: "id INTEGER PRIMARY KEY" makes id the rowid column, while "id INT PRIMARY KEY", a
  // two-column key, or a key with its own index does not.
  if (keyColumns == 1 && !keyIndex && SameText(Trim(key->DeclaredType), "INTEGER")) result->RowIdColumn = key->Name;

  query->SQL = "select id, \"table\", \"from\", \"to\", on_delete from " +
               Pragma(helper, "foreign_key_list", table, schema) + " order by id, seq";
  query->Open();
  // Rows of one key arrive together, ordered by id and seq; -1 makes the first row always start a
  // key.
  int64_t current = -1;
  for (; !query->Eof(); query->Next()) {
    int64_t id = IntOf(*query, 0);
    // Example: rows (0,a), (0,b), (1,c) give two keys, the first over a and b, the second over c.
    if (id != current || result->ForeignKeys.empty()) {
      current = id;
      TForeignKeyInfo fk;
      fk.RefTable = TextOf(*query, "table");
      fk.OnDelete = ActionOf(TextOf(*query, "on_delete"));
      result->ForeignKeys.push_back(fk);
    }
    TForeignKeyInfo& fk = result->ForeignKeys.back();
    fk.Columns.push_back(TextOf(*query, "from"));
    // Without a parent column the key refers to the parent's primary key.
    std::string to = TextOf(*query, "to");
    if (!to.empty()) fk.RefColumns.push_back(to);
  }
  query->Close();
  // The parent's key is looked up only after the list query is closed, in a second pass. Sorting
  // by pk position keeps a composite key in its declared order: a parent key declared (b,a) gives
  // RefColumns b, a.
  for (auto& fk : result->ForeignKeys) {
    if (!fk.RefColumns.empty()) continue;
    std::vector<std::pair<int, std::string>> parentKey;
    query->SQL = "select name, pk from " + Pragma(helper, "table_info", fk.RefTable, schema) + " where pk > 0";
    query->Open();
    for (; !query->Eof(); query->Next())
      parentKey.emplace_back(static_cast<int>(IntOf(*query, 1)), TextOf(*query, "name"));
    query->Close();
    std::sort(parentKey.begin(), parentKey.end());
    for (const auto& [seq, name] : parentKey) fk.RefColumns.push_back(name);
  }
  return result;
}

std::string TSqliteDBDictionary::ColumnProfileSql(const std::string& schema, const std::string& table,
                                                  const std::vector<std::string>& columns) {
  TDBHelper& helper = *Helper();
  // The declared types say which of the costly measures each column needs.
  TStringList declared;
  auto query = CreateQuery();
  query->SQL = "select name, type from " + Pragma(helper, "table_xinfo", table, schema);
  query->Open();
  for (; !query->Eof(); query->Next()) declared.Add(TextOf(*query, "name") + "=" + TextOf(*query, "type"));
  query->Close();
  std::string sql = "select ";
  for (size_t i = 0; i < columns.size(); ++i) {
    // A measure that is not needed becomes a constant 0, so each column still yields exactly
    // twelve fields in the same order.
    TProfileNeeds needs = ProfileNeeds(declared.Values(columns[i]));
    std::string q = helper.QuoteName(columns[i]);
    std::string t = "typeof(" + q + ")";
    std::string s = "cast(" + q + " as text)";
    std::string r = "cast(" + q + " as real)";
    // A text the destination reads as a number: digits, a point, a sign, an exponent,
    // blanks around. Looser than a real parser; what slips through is refused row by row.
    std::string numericText = "(" + t + "='text' and trim(" + q + ")<>'' and trim(" + q +
                              ") not glob '*[^0-9.eE+-]*' and trim(" + q + ") glob '*[0-9]*')";
    std::string number = "(" + t + "='real' or " + numericText + ")";
    if (i > 0) sql += ",\r\n";
    std::string nonNumeric = needs.NonNumericTexts ? "sum(" + t + "='text' and not " + numericText + ")" : "0";
    // Integer part digits. For integers it is the length without the sign (-12345 gives 5); for
    // real or numeric text, a magnitude below 1 gives 0, 1e18 or more gives 99, and otherwise the
    // digits of the truncated value count (123.45 gives 3).
    std::string digits = needs.Digits ? "max(case when " + t + "='integer' then length(ltrim(" + s + ",'-')) when " +
                                            number + " then (case when abs(" + r + ")<1 then 0 when abs(" + r +
                                            ")>=1e18 then 99 else length(cast(cast(abs(" + r +
                                            ") as integer) as text)) end) end)"
                                      : "0";
    // Digits after the point, trailing zeros ignored: '12.500' trims to '12.5', length 4 minus the
    // point's position 3 gives 1. An exponent gives 99, and text without a point gives 0.
    std::string scale = needs.Digits ? "max(case when " + number + " then (case when instr(lower(" + s +
                                           "),'e')>0 then 99 when instr(" + s + ",'.')>0 then length(rtrim(trim(" +
                                           s + "),'0'))-instr(trim(" + s + "),'.') else 0 end) end)"
                                     : "0";
    std::string range = needs.IntegerRange ? "min(case when " + t + "='integer' then " + q + " end),max(case when " +
                                                 t + "='integer' then " + q + " end)"
                                           : "0,0";
    // Counts the texts of more than 10 characters; the sum of a condition counts the rows where it
    // holds.
    std::string dateLength = needs.DateLength ? "sum(" + t + "='text' and length(" + q + ")>10)" : "0";
    // A number's length never decides a type: only texts and blobs are measured, and a
    // cast of either to a blob costs nothing.
    sql += "sum(" + t + "='integer'),sum(" + t + "='real'),sum(" + t + "='text'),sum(" + t + "='blob'),sum(" + q +
           " is null)," + range + ",max(case when " + t + " in ('text','blob') then length(cast(" + q +
           " as blob)) end)," + nonNumeric + "," + digits + "," + scale + "," + dateLength;
  }
  sql += "\r\nfrom " + helper.GetFullName(schema, table);
  return sql;
}

std::vector<TColumnProfile> TSqliteDBDictionary::GetColumnProfiles(const std::string& schema, const std::string& table,
                                                                   const std::vector<std::string>& columns) {
  std::vector<TColumnProfile> result;
  // With no columns the select list would be empty, so no query runs.
  if (columns.empty()) return result;
  auto query = CreateQuery();
  query->SQL = ColumnProfileSql(schema, table, columns);
  query->Open();
  // Must match the twelve fields ColumnProfileSql writes per column; column i starts at i*12, so
  // the third column starts at 24.
  constexpr int PerColumn = 12;
  for (size_t i = 0; i < columns.size(); ++i) {
    int at = static_cast<int>(i) * PerColumn;
    TColumnProfile p;
    // An aggregate over the whole table gives one row even when the table is empty; its NULL sums
    // and maxima then read as 0 through IntOf.
    p.Integers = IntOf(*query, at);
    p.Reals = IntOf(*query, at + 1);
    p.Texts = IntOf(*query, at + 2);
    p.Blobs = IntOf(*query, at + 3);
    p.Nulls = IntOf(*query, at + 4);
    p.MinInteger = IntOf(*query, at + 5);
    p.MaxInteger = IntOf(*query, at + 6);
    p.MaxBytes = IntOf(*query, at + 7);
    p.NonNumericTexts = IntOf(*query, at + 8);
    p.MaxIntegerDigits = static_cast<int>(IntOf(*query, at + 9));
    p.MaxScale = static_cast<int>(IntOf(*query, at + 10));
    p.TextsLongerThanDate = IntOf(*query, at + 11);
    result.push_back(p);
  }
  query->Close();
  return result;
}
