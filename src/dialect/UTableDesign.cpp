#include "dialect/UTableDesign.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "dialect/UColumnTypeRules.h"
#include "dialect/UTableCreator.h"

namespace {

bool IsLob(const std::string& type) {
  std::string t = UpperCase(type);
  return StartsText("CLOB", t) || StartsText("BLOB", t) || StartsText("DBCLOB", t);
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// FNV-1a: stable from one run to the next, so a second run names things the same.
uint32_t Hash(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

std::string TTableDesigner::ShortName(const std::string& name) {
  size_t limit = static_cast<size_t>(std::max(Creator->MaxIndexNameLength(), 16));
  if (name.size() <= limit) return name;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "_%08x", Hash(name));
  size_t keep = limit - 9;
  // Never cut a UTF-8 character in two.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + suffix;
}

std::string TTableDesigner::FieldName(const std::string& sourceName) {
  int at = Used.IndexOfName(sourceName);
  if (at >= 0 && Used.Names(at) == sourceName) return Used.ValueFromIndex(at);
  std::string base = Creator->MakeFieldName(sourceName);
  if (base.empty()) base = "Field_" + IntToStr(Used.Count());
  std::string name = base;
  auto taken = [&](const std::string& candidate) {
    for (int i = 0; i < Used.Count(); ++i)
      if (SameText(Used.ValueFromIndex(i), candidate)) return true;
    return false;
  };
  for (int n = 2; taken(name); ++n) name = base + "_" + IntToStr(n);
  Used.Add(sourceName + "=" + name);
  return name;
}

void TTableDesigner::Design(const TTableStructure& source, const std::vector<TColumnProfile>& profiles,
                            const std::string& tableName, const std::string& schema, TTableInfo& info,
                            TStringList& notes) {
  info.Clear();
  info.TableName = tableName;
  info.Schema = schema;
  Used.Clear();
  size_t count = source.Columns.size();
  auto profileOf = [&](size_t i) { return i < profiles.size() ? &profiles[i] : nullptr; };
  auto note = [&](const std::string& text) { notes.Add("Table \"" + tableName + "\": " + text); };

  // Columns that a key, an index or a foreign key uses must not become LOBs.
  std::vector<bool> indexed(count, false);
  auto markIndexed = [&](const std::vector<std::string>& names) {
    for (const auto& n : names) {
      int i = source.IndexOfColumn(n);
      if (i >= 0) indexed[static_cast<size_t>(i)] = true;
    }
  };
  for (const auto& index : source.Indexes) markIndexed(index.Columns);
  for (const auto& fk : source.ForeignKeys) markIndexed(fk.Columns);
  std::vector<std::pair<int, std::string>> key;
  for (size_t i = 0; i < count; ++i)
    if (source.Columns[i].KeySeq > 0) {
      indexed[i] = true;
      key.emplace_back(source.Columns[i].KeySeq, source.Columns[i].Name);
    }
  std::sort(key.begin(), key.end());

  // A key over a column that holds NULL (SQLite lets a key other than the rowid do so)
  // cannot be a DB2 primary key: the rows would be refused.
  bool keyHoldsNull = false;
  for (const auto& [seq, name] : key) {
    const TColumnProfile* p = profileOf(static_cast<size_t>(source.IndexOfColumn(name)));
    if (p && p->Nulls > 0) keyHoldsNull = true;
  }
  std::vector<std::string> nullKey;  // source names of a key that becomes an index
  if (keyHoldsNull) {
    for (const auto& k : key) nullKey.push_back(k.second);
    note("its primary key (" + Joined(nullKey) + ") holds NULL: created without a primary key, with an index");
    key.clear();
  }

  for (size_t i = 0; i < count; ++i) {
    const TSourceColumn& column = source.Columns[i];
    TColumnTypeChoice choice = ChooseDB2ColumnType(column.DeclaredType, profileOf(i), indexed[i]);
    if (!choice.Note.empty()) note("column \"" + column.Name + "\" " + choice.Note);
    bool inKey = std::any_of(key.begin(), key.end(), [&](const auto& k) { return k.second == column.Name; });
    bool identity = !source.RowIdColumn.empty() && column.Name == source.RowIdColumn && inKey &&
                    (choice.Type == "INTEGER" || choice.Type == "BIGINT") && Creator->SupportsAutoIncrement();
    info.AddField(FieldName(column.Name), choice.Type, column.NotNull || inKey ? "true" : "false", "false",
                  identity ? "true" : "false");
  }
  for (const auto& k : key) info.KeyColumns.push_back(FieldName(k.second));
  // Index names are shared by the whole schema: each one carries its table's name.
  auto indexName = [&](const std::string& sourceName, const std::string& fallback) {
    std::string name = sourceName;
    if (name.empty() || StartsText("sqlite_autoindex_", name)) name = fallback;
    if (!ContainsText(name, tableName)) name = tableName + "_" + name;
    return ShortName(name);
  };
  if (!nullKey.empty()) {
    TIndexInfo index;
    index.Name = indexName("", "key");
    for (const auto& name : nullKey) index.Columns.push_back(FieldName(name));
    info.TableIndexes.push_back(index);
  }

  int uniqueCount = 0;
  for (const auto& sourceIndex : source.Indexes) {
    TIndexInfo index;
    index.Unique = sourceIndex.Unique;
    bool lob = false;
    bool nullable = false;
    bool manyNulls = false;
    for (const auto& name : sourceIndex.Columns) {
      int at = source.IndexOfColumn(name);
      if (at < 0) continue;
      index.Columns.push_back(FieldName(source.Columns[static_cast<size_t>(at)].Name));
      if (IsLob(info.FieldTypes[at])) lob = true;
      if (StrToBool(info.NotNulls[at]) == false) nullable = true;
      const TColumnProfile* p = profileOf(static_cast<size_t>(at));
      if (p && p->Nulls > 1) manyNulls = true;
    }
    if (lob) {
      note("index \"" + sourceIndex.Name + "\" (" + Joined(sourceIndex.Columns) +
           ") is left out: DB2 cannot index a LOB column");
      continue;
    }
    if (index.Unique && manyNulls) {
      // SQLite lets many rows share NULL in a unique column; a DB2 unique index counts
      // NULLs as equal and would refuse all but the first.
      index.Unique = false;
      note("unique index \"" + sourceIndex.Name + "\" (" + Joined(sourceIndex.Columns) +
           ") holds NULL in more than one row: created as a plain index");
    }
    // A unique constraint, which a foreign key can refer to, needs NOT NULL columns in
    // DB2; over nullable columns the uniqueness is kept by a unique index.
    index.Constraint = sourceIndex.Constraint && index.Unique && !nullable;
    index.Name = index.Constraint ? ShortName("UQ_" + tableName + "_" + IntToStr(++uniqueCount))
                                  : indexName(sourceIndex.Name, "index_" + IntToStr(info.TableIndexes.size() + 1));
    info.TableIndexes.push_back(index);
  }

  int fkCount = 0;
  for (const auto& sourceKey : source.ForeignKeys) {
    ++fkCount;
    if (sourceKey.RefColumns.size() != sourceKey.Columns.size()) {
      note("foreign key " + IntToStr(fkCount) + " (" + Joined(sourceKey.Columns) + ") to \"" + sourceKey.RefTable +
           "\" is left out: the parent table has no key of as many columns");
      continue;
    }
    TForeignKeyInfo fk;
    fk.Name = ShortName("FK_" + tableName + "_" + IntToStr(fkCount));
    for (const auto& name : sourceKey.Columns) fk.Columns.push_back(FieldName(name));
    fk.RefSchema = schema;
    fk.RefTable = sourceKey.RefTable;
    // The parent's columns are named as the parent's own design names them.
    for (const auto& name : sourceKey.RefColumns) fk.RefColumns.push_back(Creator->MakeFieldName(name));
    fk.OnDelete = sourceKey.OnDelete;
    info.ForeignKeys.push_back(fk);
  }
}
