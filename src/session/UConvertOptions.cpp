/*
 * Implements the option objects a conversion session keeps in one section of its session file: row
 * selection, source columns and readers, destination LOB options, table pairs and run tolerance.
 * Each class writes its keys with TIniFile, reads them back, lists the keys it reads, and compares
 * its persisted values through SameAs. TConvertRowsSelectOptions and TConvertOptions check every
 * value before assigning any, so a refused file changes neither. TSourceOptions also drives the
 * source reader: ConfigReader points Reader before each Open, and GetFilteredReader stacks filter
 * readers on Reader, kept in FilterReaders, which must be freed before Reader.
 */
#include "session/UConvertOptions.h"

#include "base/UExceptions.h"
#include "base/UIniFile.h"
#include "dialect/UColumnTypeRules.h"
#include "engine/UDataReader.h"
#include "session/UMyIniFile.h"
#include "session/USessionValues.h"

void SplitString(std::string_view text, char delimiter, TStringList& list) {
  list.Clear();
  std::string trimmed = Trim(text);
  size_t start = 0;
  // Each delimiter found ends a piece and moves start past it; "1|2" gives "1" here, start 2, and
  // the tail "2" is added below.
  for (size_t pos; (pos = trimmed.find(delimiter, start)) != std::string::npos; start = pos + 1)
    list.Add(trimmed.substr(start, pos - start));
  list.Add(trimmed.substr(start));
}

void TDataConvertModel::DoChange() {
  if (OnChange) OnChange(this);
}

// --- TConvertRowsSelectOptions

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "LoadRowsType", LoadRowsType);
  ini.WriteString(section, "LoadRows", IntToStr(LoadRows));
  ini.WriteString(section, "SkipRows", IntToStr(SkipRows));
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  // Short values: the unlimited reader is not needed.
  TIniFile ini(fileName);
  std::string type = ini.ReadString(section, "LoadRowsType", "");
  // Read as "all rows", any other word would let a misspelt "Part" copy the whole table.
  if (!type.empty() && !SameText(type, "all") && !SameText(type, "part"))
    RefuseSessionValue(ini, "LoadRowsType", type, "expected All or Part.");
  // Both counts are read and checked before anything is assigned, so a refused count leaves all
  // three fields as they were.
  int64_t loadRows = ReadSessionCount(ini, section, "LoadRows", 0);
  int64_t skipRows = ReadSessionCount(ini, section, "SkipRows", 0);
  LoadRowsType = type;
  LoadRows = loadRows;
  SkipRows = skipRows;
}

void TConvertRowsSelectOptions::ListKeys(std::vector<std::string>& keys) const {
  keys.insert(keys.end(), {"LoadRowsType", "LoadRows", "SkipRows"});
}

// An object of another class gives false rather than a failed cast.
bool TConvertRowsSelectOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
  return o && LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}

void TConvertRowsSelectOptions::Assign(TConvertRowsSelectOptions& target) const {
  target.LoadRowsType = LoadRowsType;
  target.LoadRows = LoadRows;
  target.SkipRows = SkipRows;
}

// An empty or "All" type, or any other text, means all rows.
bool TConvertRowsSelectOptions::IsPartRows() const { return LowerCase(LoadRowsType) == "part"; }

// --- TSourceOptions

TSourceOptions::TSourceOptions() = default;
TSourceOptions::~TSourceOptions() {
  // The decorators read through Reader, so they go first.
  FilterReaders.clear();
  Reader.reset();
}

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  RowsSelect.SaveToFile(fileName, section);
  std::string columns;
  for (int i = 0; i < Columns.Count(); ++i) {
    if (i > 0) columns += "|";
    // Columns are zero-based in memory but one-based in the file: "0", "2" is written as "1|3".
    // The widening keeps the +1 from overflowing int.
    columns += IntToStr(static_cast<int64_t>(StrToInt(Columns[i])) + 1);
  }
  TIniFile ini(fileName);
  ini.WriteString(section, "Columns", columns);
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  RowsSelect.LoadFromFile(fileName, section);
  TMyIniFile ini(fileName);
  std::string text = ini.ReadString(section, "Columns", "");
  // A missing or empty key returns here and leaves Columns as it was; it does not clear it.
  if (text.empty()) return;
  TStringList pieces;
  SplitString(text, '|', pieces);
  for (int i = 0; i < pieces.Count(); ++i) {
    int column = 0;
    // 0 is refused because the file counts from 1; "1|3" becomes "0", "2" in place, and Columns
    // takes the pieces only after every one has passed.
    if (!TryStrToInt(pieces[i], column) || column < 1)
      RefuseSessionValue(ini, "Columns", text, "expected source column numbers from 1 up, joined by \"|\".");
    pieces[i] = IntToStr(static_cast<int64_t>(column) - 1);
  }
  Columns = pieces;
}

void TSourceOptions::ListKeys(std::vector<std::string>& keys) const {
  RowsSelect.ListKeys(keys);
  keys.push_back("Columns");
}

bool TSourceOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceOptions*>(&other);
  // Compares only persisted values; FieldNames and the preview caches play no part.
  return o && Columns == o->Columns && RowsSelect.SameAs(o->RowsSelect);
}

void TSourceOptions::ClearFields() {
  FieldNames.Clear();
  SampleRow.Clear();
  PreviewRows.clear();
}

namespace {

// Closes the reader when the scope ends, however it ends.
class TReaderCloser {
 public:
  explicit TReaderCloser(TDataReader& reader) : FReader(reader) {}
  // Exceptions from Close are swallowed, since a destructor that throws while another exception
  // unwinds the stack ends the program.
  ~TReaderCloser() {
    try {
      FReader.Close();
    } catch (...) {
    }
  }
  TReaderCloser(const TReaderCloser&) = delete;
  TReaderCloser& operator=(const TReaderCloser&) = delete;

 private:
  TDataReader& FReader;
};

}  // namespace

void TSourceOptions::LoadFields() {
  // FieldNames is a cache: once filled, no reader is opened until ClearFields empties it.
  if (!FieldNames.Empty()) return;
  ConfigReader();
  // The closer is made before Open, so Close runs also when Open or a column read throws. Names go
  // into a local list, so a failure leaves FieldNames empty and the next call tries again.
  TReaderCloser closer(*Reader);
  Reader->Open();
  TStringList names;
  for (int i = 0; i < Reader->GetColumnCount(); ++i) names.Add(Reader->GetColumnName(i));
  FieldNames = names;
}

TDataReader* TSourceOptions::GetFilteredReader() {
  FilterReaders.clear();
  ConfigReader();
  TDataReader* reader = Reader.get();
  const TStringList& columns = ReaderColumns();
  // ReaderFieldCount is FieldNames.Count by default, 0 before LoadFields has run, so without it no
  // column filter is added; GetReader calls LoadFields first. Selecting as many columns as there
  // are fields reads Reader directly.
  if (!columns.Empty() && columns.Count() < ReaderFieldCount()) {
    FilterReaders.push_back(std::make_unique<TPartColumnDataReader>(reader, &columns));
    reader = FilterReaders.back().get();
  }
  if (RowsSelect.IsPartRows()) {
    // Skipping every row there can be still skips them all; one more would wrap.
    int64_t skip = RowsSelect.SkipRows;
    int64_t firstRow = skip < INT64_MAX ? skip + 1 : INT64_MAX;
    // The row filter wraps the column filter; its first row is one-based: SkipRows 5 and LoadRows
    // 100 read rows 6 to 105.
    FilterReaders.push_back(std::make_unique<TPartRowDataReader>(reader, firstRow, RowsSelect.LoadRows));
    reader = FilterReaders.back().get();
  }
  return reader;
}

TDataReader* TSourceOptions::GetReader() {
  LoadFields();
  return GetFilteredReader();
}

void TSourceOptions::LoadPreview() {
  // Fields are cleared before the reader opens, so a failing Open leaves no preview of an earlier
  // source.
  ClearFields();
  ConfigReader();
  TReaderCloser closer(*Reader);
  Reader->Open();
  for (int i = 0; i < Reader->GetColumnCount(); ++i) FieldNames.Add(Reader->GetColumnName(i));
  // Stops at the end of the data or once PreviewRowLimit (10) rows are kept, whichever comes
  // first.
  while (Reader->HasData() && GetPreviewRowCount() < PreviewRowLimit) {
    auto row = std::make_unique<TStringList>();
    for (int i = 0; i < Reader->GetColumnCount(); ++i) row->Add(Reader->GetValue(i));
    PreviewRows.push_back(std::move(row));
    Reader->Next();
  }
  if (!PreviewRows.empty()) SampleRow = *PreviewRows.front();
}

TSourceSample TSourceOptions::SampleColumns(int64_t rowLimit) {
  TSourceSample sample;
  ConfigReader();
  TReaderCloser closer(*Reader);
  Reader->Open();
  int count = Reader->GetColumnCount();
  std::vector<TProfileNeeds> needs;
  for (int i = 0; i < count; ++i) {
    TSourceSample::TColumn column;
    column.Name = Reader->GetColumnName(i);
    column.DeclaredType = Reader->GetDeclaredType(i);
    // What each column's profile needs is worked out once from its declared type, not per row.
    needs.push_back(ProfileNeeds(column.DeclaredType));
    sample.Columns.push_back(std::move(column));
  }
  // Rows counts each row read; with rowLimit 0 no row is read, and More only tells whether the
  // source has any.
  for (; Reader->HasData() && sample.Rows < rowLimit; Reader->Next(), ++sample.Rows)
    for (int i = 0; i < count; ++i) {
      // A null value is reported as Null without asking the reader for its kind.
      TValueKind kind = Reader->IsNull(i) ? TValueKind::Null : Reader->GetValueKind(i);
      AddToProfile(sample.Columns[static_cast<size_t>(i)].Profile, kind, Reader->GetBytes(i), needs[static_cast<size_t>(i)]);
    }
  // True only when the loop stopped at rowLimit with rows left.
  sample.More = Reader->HasData();
  return sample;
}

const std::string& TSourceOptions::GetPreviewValue(int row, int column) const {
  // A row outside the preview raises std::out_of_range from at().
  return (*PreviewRows.at(static_cast<size_t>(row)))[column];
}

// --- TLobConvertOptions

void TLobConvertOptions::SaveToFile(const std::string&) {}
// Both do nothing, so ExportClob and ExportBlob keep whatever values they hold across a save and
// load.
void TLobConvertOptions::LoadFromFile(const std::string&) {}

bool TLobConvertOptions::SameAs(const TLobConvertOptions& other) const {
  return ExportClob == other.ExportClob && ExportBlob == other.ExportBlob;
}

// --- TDestOptions

TDestOptions::TDestOptions() { CreateLobOptions(); }
TDestOptions::~TDestOptions() = default;

// Subclasses that can check or script override these; the base refuses with an exception.
TDataWriter* TDestOptions::GetCheckWriter() { throw Exception("This destination cannot be checked without writing"); }

TDataWriter* TDestOptions::GetScriptWriter(const std::string&, bool) {
  throw Exception("This destination cannot be written as a SQL script");
}

void TDestOptions::SaveToFile(const std::string& fileName, const std::string&) {
  if (FLobOptions) FLobOptions->SaveToFile(fileName);
}

void TDestOptions::LoadFromFile(const std::string& fileName, const std::string&) {
  if (FLobOptions) FLobOptions->LoadFromFile(fileName);
}

bool TDestOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TDestOptions*>(&other);
  if (!o) return false;
  // When either side lacks LOB options, the two are equal only when both lack them.
  if (!FLobOptions || !o->FLobOptions) return FLobOptions == o->FLobOptions;
  return FLobOptions->SameAs(*o->FLobOptions);
}

void TDestOptions::CreateLobOptions() {
  FOwnedLobOptions = std::make_unique<TLobConvertOptions>();
  // FLobOptions points into the owned object; the two stay in step until SetLobOptions.
  FLobOptions = FOwnedLobOptions.get();
}

void TDestOptions::SetLobOptions(TLobConvertOptions* options) {
  // The owned options are freed first; options may be null, and SaveToFile and LoadFromFile then
  // skip the LOB step.
  FOwnedLobOptions.reset();
  FLobOptions = options;
}

// --- TTableMapOptions

bool TTableMapOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TTableMapOptions*>(&other);
  return o && SourceNames == o->SourceNames && DestNames == o->DestNames;
}

int TTableMapOptions::GetCount() const { return SourceNames.Count(); }
// The base map selects every pair and excludes none; the index goes straight to the name lists.
int TTableMapOptions::GetSelectedCount() const { return GetCount(); }
bool TTableMapOptions::IsExcluded(int) const { return false; }
std::string TTableMapOptions::GetSourceName(int index) const { return SourceNames[index]; }
std::string TTableMapOptions::GetDestName(int index) const { return DestNames[index]; }

// --- TConvertOptions

void TConvertOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "ErrorsToAllow", IntToStr(ErrorsToAllow));
  ini.WriteString(section, "LogFile", LogFile);
  // Keys of unset values are deleted, not written empty, so a file keeps no stale Verify or
  // RejectFile.
  if (Verify)
    ini.WriteString(section, "Verify", "1");
  else
    ini.DeleteKey(section, "Verify");
  if (!RejectFile.empty())
    ini.WriteString(section, "RejectFile", RejectFile);
  else
    ini.DeleteKey(section, "RejectFile");
}

void TConvertOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  // All values are read before any is kept: a refused one changes nothing.
  int64_t errorsToAllow = ReadSessionCount(ini, section, "ErrorsToAllow", DefaultErrorsToAllow);
  bool verify = ReadSessionFlag(ini, section, "Verify", false);
  ErrorsToAllow = errorsToAllow;
  // LogFile is taken as written; RejectFile is trimmed, so a blank value reads as unset.
  LogFile = ini.ReadString(section, "LogFile", "");
  Verify = verify;
  RejectFile = Trim(ini.ReadString(section, "RejectFile", ""));
}

void TConvertOptions::ListKeys(std::vector<std::string>& keys) const {
  keys.insert(keys.end(), {"ErrorsToAllow", "LogFile", "Verify", "RejectFile"});
}

bool TConvertOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TConvertOptions*>(&other);
  return o && ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile && Verify == o->Verify &&
         RejectFile == o->RejectFile;
}
