/*
 * Reads, writes and checks the table pairs and field maps that session files hold. A table or
 * query session has one implied pair and reads only a table name from the file. An all-tables
 * session writes its pairs to "TableMaps" as Selected;SourceTable;DestTable joined by "|", and the
 * field map of each source table to "FieldsMaps" as a comma list of SourceTable=map. Saving checks
 * everything before the file is opened, and loading fills local lists that replace the fields only
 * once every pair and map has passed. TFieldsMapStringTranslator turns one field map into a
 * source's Columns and a destination's field names, types and date formats, and back.
 */
#include "session/UTableMapOptions.h"

#include "base/UExceptions.h"
#include "base/UIniFile.h"
#include "session/UDBConvertOptions.h"
#include "session/UMyIniFile.h"
#include "session/USessionValues.h"

namespace {

// Older files separate the parts with "#"; a text with any ";" is of the current form.
std::string UpgradeSeparators(const std::string& text) {
  // Example: "-1#A#B" has no ";" and becomes "-1;A;B", while "-1;A#1;B" is kept as it is, so a "#"
  // inside a current-form name survives.
  if (text.find(';') != std::string::npos) return text;
  return ReplaceAll(text, "#", ";");
}

// Item index of parts, with the list-index error of a string list for a missing part.
const std::string& Part(const TStringList& parts, int index) {
  // The bound check turns a selected column written as "-1;Name" into an error rather than a read
  // past the parts.
  if (index >= parts.Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return parts[index];
}

const char* const TableMapsExpected =
    "expected pairs Selected;SourceTable;DestTable joined by \"|\", Selected -1 or 0; a table name cannot hold "
    "\";\" or \"|\".";

}  // namespace

// --- T1To1TableMapOptions

void T1To1TableMapOptions::SaveToFile(const std::string&, const std::string&) {}

void T1To1TableMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  // Nested defaults: "SourceTable" wins, then "DestTable", then "Table", then empty. The one line
  // keeps the list in step with GetCount's 1.
  std::string name = ini.ReadString(section, "SourceTable",
                                    ini.ReadString(section, "DestTable", ini.ReadString(section, "Table", "")));
  SourceNames.Clear();
  SourceNames.Add(name);
}

bool T1To1TableMapOptions::SameAs(const TDataConvertModel& other) const {
  return dynamic_cast<const T1To1TableMapOptions*>(&other) != nullptr;
}

// --- TTransveyTableMapOptions

void TTransveyTableMapOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // Runs before the file is opened, so a name that cannot be stored leaves the existing session
  // file whole.
  CheckStorable();
  std::string maps;
  for (int i = 0; i < GetCount(); ++i) {
    if (i > 0) maps += "|";
    // StrToBool raises EConvertError for flag text it cannot read. Example: (true, "A", "B") is
    // written "-1;A;B".
    maps += std::string(StrToBool(Selected[i]) ? "-1" : "0") + ";" + SourceNames[i] + ";" + DestNames[i];
  }
  TIniFile ini(fileName);
  ini.WriteString(section, "TableMaps", maps);
  // LoadFromFile reads this value back both with quotes honoured and with quotes stripped, and
  // refuses it when the two readings disagree.
  ini.WriteString(section, "FieldsMaps", FieldsMaps.CommaText());
}

void TTransveyTableMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  std::string text = UpgradeSeparators(ini.ReadString(section, "TableMaps", ""));
  TStringList selected, sourceNames, destNames;
  // A session without pairs saves an empty value; it must load as no pairs, not as
  // one malformed pair.
  if (!Trim(text).empty()) {
    TStringList pieces, parts;
    SplitString(text, '|', pieces);
    for (const std::string& piece : pieces.Strings()) {
      SplitString(piece, ';', parts);
      // A name holding ";" or "|" shifts every part after it; the pair would run
      // another table or none at all.
      bool flag = false;
      // Example: "-1;A;B" gives three parts and a true flag, while "-1;A;x;B" (a name that held
      // ";") gives four parts and is refused.
      if (parts.Count() != 3 || !TryStrToBool(parts[0], flag))
        RefuseSessionValue(ini, "TableMaps", piece, TableMapsExpected);
      // The flag text is kept as it was read, so a file written with "1" keeps "1", and SameAs
      // compares it as text.
      selected.Add(parts[0]);
      sourceNames.Add(parts[1]);
      destNames.Add(parts[2]);
    }
  }
  std::string raw = Trim(UpgradeSeparators(ini.ReadString(section, "FieldsMaps", "")));
  TStringList maps;
  // Removing every quote first gives the reading the field maps are actually split by.
  text = ReplaceAll(raw, "\"", "");
  if (!Trim(text).empty()) SplitString(text, ',', maps);
  // The items read the way they were written (a quoted item keeps its commas and
  // doubled quotes) must be the items the quotes-removed reading gives; where they
  // differ, a name held a comma or a double quote and the map cannot be told apart.
  TStringList quoted;
  // Example: the item T=1;a,b;c, quoted when written, keeps its comma in this reading but splits
  // in two once the quotes are removed. The comma found below refuses it.
  quoted.SetDelimitedText(raw, ',', '"', true);
  for (const std::string& item : quoted.Strings())
    if (item.find_first_of(",\"") != std::string::npos)
      RefuseSessionValue(ini, "FieldsMaps", item,
                         "a table, field or date format in a field map cannot hold a comma or a double quote.");
  for (const std::string& item : maps.Strings()) {
    if (Trim(item).empty()) continue;
    size_t eq = item.find('=');
    // Example: "=1;a;b" has its "=" at 0 and "1;a;b" has none; both name no source table and are
    // refused.
    std::string why = eq == std::string::npos || eq == 0 ? "expected SourceTable=FieldMap items joined by \",\"."
                                                         : CheckFieldsMapText(item.substr(eq + 1));
    if (!why.empty()) RefuseSessionValue(ini, "FieldsMaps", item, why);
  }
  // Assigned only after every check, so a refused file leaves the old pairs and maps in place.
  // Unstorable is emptied because maps read from a file have passed these checks.
  Selected = selected;
  SourceNames = sourceNames;
  DestNames = destNames;
  FieldsMaps = maps;
  Unstorable.Clear();
}

// Each column is Selected;SourceField[;DestField[;DateFormat]]: at most four parts, and a selected
// column needs at least its destination field.
std::string TTransveyTableMapOptions::CheckFieldsMapText(const std::string& text) {
  if (Trim(text).empty()) return std::string();
  TStringList pieces, parts;
  SplitString(text, '|', pieces);
  for (const std::string& piece : pieces.Strings()) {
    SplitString(piece, ';', parts);
    bool selected = false;
    if (parts.Count() > 4 || !TryStrToBool(parts[0], selected) || (selected && parts.Count() < 3))
      return "expected columns Selected;SourceField;DestField;DateFormat joined by \"|\", Selected -1 or 0; "
             "none of them may hold \";\" or \"|\".";
    // A destination field is the name in name=value lists such as DateFormats, so an "=" in it
    // would split the name.
    if (parts.Count() > 2 && parts[2].find('=') != std::string::npos) return "a destination field cannot hold \"=\".";
  }
  return std::string();
}

void TTransveyTableMapOptions::CheckStorable() const {
  using namespace session_map_chars;
  for (int i = 0; i < GetCount(); ++i) {
    CheckMapText("TableMaps", "the table name", SourceNames[i], TablePair);
    CheckMapText("TableMaps", "the table name", DestNames[i], TablePair);
  }
  // The first recorded reason is raised as it stands, before any field map is examined.
  if (!Unstorable.Empty()) throw ESessionValueError(Unstorable.ValueFromIndex(0));
  for (int i = 0; i < FieldsMaps.Count(); ++i) {
    const std::string& item = FieldsMaps[i];
    if (Trim(item).empty()) continue;
    std::string name = FieldsMaps.Names(i);
    std::string map = FieldsMaps.ValueFromIndex(i);
    CheckMapText("FieldsMaps", "the table name", name, FieldsMapTable);
    // Only the separators of the comma list are checked here; the map's own ";" and "|" are judged
    // by CheckFieldsMapText.
    CheckMapText("FieldsMaps", "the field map of " + name, map, ",\"\r\n");
    std::string why = name.empty() ? "it names no source table." : CheckFieldsMapText(map);
    if (!why.empty())
      throw ESessionValueError("Cannot store the field map \"" + item +
                               "\" in \"FieldsMaps\" of a session file: " + why);
  }
}

void TTransveyTableMapOptions::ListKeys(std::vector<std::string>& keys) const {
  keys.insert(keys.end(), {"TableMaps", "FieldsMaps"});
}

bool TTransveyTableMapOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TTransveyTableMapOptions*>(&other);
  // Table names are left to the base SameAs. Flags and maps are compared as text, so "-1" and "1"
  // count as a change.
  return o && Selected == o->Selected && FieldsMaps == o->FieldsMaps && TTableMapOptions::SameAs(other);
}

int TTransveyTableMapOptions::GetSelectedCount() const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (StrToBool(Selected[i])) ++count;
  return count;
}

bool TTransveyTableMapOptions::IsExcluded(int index) const { return !StrToBool(Selected[index]); }

void TTransveyTableMapOptions::AddPair(bool selected, const std::string& sourceName, const std::string& destName) {
  CheckMapText("TableMaps", "the table name", sourceName, session_map_chars::TablePair);
  CheckMapText("TableMaps", "the table name", destName, session_map_chars::TablePair);
  Selected.Add(selected ? "-1" : "0");
  SourceNames.Add(sourceName);
  DestNames.Add(destName);
}

// --- TFieldsMapStringTranslator

std::string TFieldsMapStringTranslator::ObjectsToString() const {
  std::string result;
  for (int i = 0; i < Source->FieldNames.Count(); ++i) {
    // Columns holds source field indexes in rank order, and a field's rank also indexes
    // Dest->FieldNames. Example: with Columns ["0","2"], field 2 has rank 1 and maps to
    // Dest->FieldNames[1], while field 1 is written "0;F1;;".
    int rank = Source->Columns.IndexOf(IntToStr(i));
    std::string destField, format;
    if (rank >= 0 && rank < Dest->FieldNames.Count()) {
      destField = Dest->FieldNames[rank];
      format = Dest->DateFormats.Values(destField);
    }
    if (i > 0) result += "|";
    result += std::string(rank >= 0 ? "-1" : "0") + ";" + Source->FieldNames[i] + ";" + destField + ";" + format;
  }
  return result;
}

void TFieldsMapStringTranslator::CheckStorable() const {
  using namespace session_map_chars;
  for (int i = 0; i < Source->FieldNames.Count(); ++i)
    CheckMapText("FieldsMaps", "the source field name", Source->FieldNames[i], FieldsMapPart);
  // Bounded like ObjectsToString, so only destination fields that can appear in the written map
  // are checked.
  for (int rank = 0; rank < Source->Columns.Count() && rank < Dest->FieldNames.Count(); ++rank) {
    const std::string& destField = Dest->FieldNames[rank];
    CheckMapText("FieldsMaps", "the destination field name", destField, FieldsMapDestField);
    CheckMapText("FieldsMaps", "the date format of " + destField, Dest->DateFormats.Values(destField), FieldsMapPart);
  }
}

void TFieldsMapStringTranslator::StringToObjects(const std::string& text) {
  // Cleared before parsing, so an empty map leaves the source with no columns and the destination
  // with no fields.
  Source->Columns.Clear();
  Dest->FieldNames.Clear();
  Dest->FieldTypes.Clear();
  Dest->DateFormats.Clear();
  if (Trim(text).empty()) return;
  TStringList pieces, parts;
  SplitString(text, '|', pieces);
  for (int i = 0; i < pieces.Count(); ++i) {
    SplitString(pieces[i], ';', parts);
    if (!StrToBool(parts[0])) continue;
    const std::string& destField = Part(parts, 2);
    // The piece index is the source field index, so pieces must be in source field order. Example:
    // "0;A;;|-1;B;X;" gives Columns ["1"] and FieldNames ["X"].
    Source->Columns.Add(IntToStr(i));
    Dest->FieldNames.Add(destField);
    // The type is looked up by the mapped name in the destination's own column description.
    Dest->FieldTypes.SetValue(destField, Dest->DestColumns.Values(destField));
    if (parts.Count() > 3 && Dest->DateColumns.IndexOf(destField) >= 0) Dest->DateFormats.SetValue(destField, parts[3]);
  }
}
