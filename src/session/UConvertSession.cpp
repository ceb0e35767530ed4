/*
 * Implements sessions saved in ini-style files: a recent-files list kept in a settings store, a
 * base task session that tracks its file name, backup and changed state, and conversion sessions
 * that own four option objects (source, destination, table map, convert) and save and load them
 * into one section. The option objects are null until Initialize creates them through the
 * subclass's virtual methods. Loading first measures every value's length, then reports lines
 * nothing will read, then hands the section to each option object in the order saving uses. Saving
 * checks that names can be stored before the old file is set aside.
 */
#include "session/UConvertSession.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/UExceptions.h"
#include "base/UIniFile.h"
#include "base/ULogSink.h"
#include "base/UPaths.h"
#include "base/USettingsStore.h"
#include "base/UTextFile.h"
#include "engine/UOutputer.h"
#include "session/UDBConvertOptions.h"
#include "session/UMyIniFile.h"
#include "session/USessionValues.h"
#include "session/UTableMapOptions.h"

// --- TMruList

void TMruList::Add(const std::string& fileName) {
  // Without a key or a store nothing is kept and nothing is reported.
  if (RegistryKey.empty() || !Store) return;
  TSettingsStore& store = *Store;
  try {
    // A failing store becomes a warning, so the save or load that calls this still completes; the
    // store's own warnings are collected in any case.
    AddRecentFile(store, RegistryKey, fileName, MaxItems);
  } catch (const std::exception& e) {
    Warnings.push_back("The list of recent sessions was not updated: " + ExceptionMessage(e));
  }
  for (auto& w : store.TakeWarnings()) Warnings.push_back(std::move(w));
}

std::vector<std::string> TMruList::Items() const {
  if (RegistryKey.empty() || !Store) return {};
  TSettingsStore& store = *Store;
  std::vector<std::string> items;
  try {
    // A failure leaves the returned list empty and adds a warning.
    items = ReadRecentFiles(store, RegistryKey);
  } catch (const std::exception& e) {
    Warnings.push_back("The list of recent sessions cannot be read: " + ExceptionMessage(e));
  }
  for (auto& w : store.TakeWarnings()) Warnings.push_back(std::move(w));
  return items;
}

// --- TTaskSession

TTaskSession::TTaskSession() : MruList(std::make_unique<TMruList>()) {}
TTaskSession::~TTaskSession() = default;

void TTaskSession::SaveToFile(const std::string& fileName) {
  // The name is recorded before anything can fail, so it is kept even when the later writes raise.
  FileName = fileName;
  if (FileExists(fileName)) {
    // One backup: the first one made is kept, and later saves rewrite the file in place.
    std::string backup = fileName + ".bak";
    std::error_code ec;
    // The file is moved away only while no backup exists, so the subclass then writes a fresh
    // file; errors are held in ec, and a failed rename leaves the old file to be written into.
    if (!std::filesystem::exists(backup, ec) && !ec) std::filesystem::rename(fileName, backup, ec);
  }
  MruList->Add(fileName);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
  FileName = fileName;
  MruList->Add(fileName);
}

bool TTaskSession::IsChanged() {
  // A session never saved counts as changed.
  if (FileName.empty()) return true;
  auto saved = CreateSameKind();
  // The copy shares the settings store, then reads the saved file; a refused value there raises
  // out of this call.
  saved->MruList->Store = MruList->Store;
  saved->LoadFromFile(FileName);
  return !SameAs(*saved);
}

std::string TTaskSession::GetCaption() const { return FileName.empty() ? GetDescription() : FileName; }

// --- TConvertSession

TConvertSession::TConvertSession(TDBObjectFactory* sourceDBObjectFactory, TDBObjectFactory* destDBObjectFactory,
                                 TConvertObjectFactory* sourceConvertObjectFactory,
                                 TConvertObjectFactory* destConvertObjectFactory)
    : SourceDBObjectFactory(sourceDBObjectFactory),
      DestDBObjectFactory(destDBObjectFactory),
      SourceConvertObjectFactory(sourceConvertObjectFactory),
      DestConvertObjectFactory(destConvertObjectFactory) {}

TConvertSession::~TConvertSession() {
  SourceOptions.reset();
  DestOptions.reset();
  TableMapOptions.reset();
  ConvertOptions.reset();
}

void TConvertSession::Initialize() {
  // Called after construction, not from the constructor, so the subclasses' Create methods and
  // InitSessionInfo run; InitSessionInfo comes last.
  CreateSourceOptions();
  CreateDestOptions();
  CreateTableMapOptions();
  ConvertOptions = std::make_unique<TConvertOptions>();
  InitSessionInfo();
}

void TConvertSession::SaveToFile(const std::string& fileName) {
  // A name the file cannot hold is refused before the old file is set aside, so a
  // refused save leaves the file, its backup and the recent list as they were.
  if (auto* dest = dynamic_cast<TTableDestOptions*>(DestOptions.get())) dest->CheckFieldsStorable();
  if (auto* map = dynamic_cast<TTransveyTableMapOptions*>(TableMapOptions.get())) map->CheckStorable();
  // The base sets the name, makes the backup and updates the recent list; SaveOptions then writes
  // the section.
  TTaskSession::SaveToFile(fileName);
  SaveOptions(fileName);
}

void TConvertSession::SaveOptions(const std::string& fileName) {
  std::string section = Section();
  SourceOptions->SaveToFile(fileName, section);
  DestOptions->SaveToFile(fileName, section);
  TableMapOptions->SaveToFile(fileName, section);
  ConvertOptions->SaveToFile(fileName, section);
}

void TConvertSession::LoadFromFile(const std::string& fileName) {
  // The base goes first, so FileName and the recent list are set even when a value is refused
  // below.
  TTaskSession::LoadFromFile(fileName);
  std::string section = Section();
  // Warnings come before any option object reads, and this call also sets SectionLoaded.
  WarnOfUnreadLines(fileName);
  // Every value of the section is measured before any is read: a value cut to the
  // reader's limit would still read as a valid one (a query without its WHERE clause).
  try {
    TStringList values;
    // The values are thrown away: this read is only there to raise EIniValueTooLong.
    TMyIniFile(fileName).ReadSectionValues(section, values);
  } catch (const EIniValueTooLong& e) {
    throw ESessionValueError("The value of \"" + e.Key + "\" in session file \"" + TMyIniFile(fileName).FileName() +
                             "\" has " + GroupDigits(e.Length) + " characters; a session value may have at most " +
                             GroupDigits(e.Limit) + ". It is refused rather than cut.");
  }
  // The order matches SaveOptions.
  SourceOptions->LoadFromFile(fileName, section);
  DestOptions->LoadFromFile(fileName, section);
  TableMapOptions->LoadFromFile(fileName, section);
  ConvertOptions->LoadFromFile(fileName, section);
}

std::vector<std::string> TConvertSession::FileKeys() const {
  std::vector<std::string> keys;
  SourceOptions->ListKeys(keys);
  DestOptions->ListKeys(keys);
  TableMapOptions->ListKeys(keys);
  ConvertOptions->ListKeys(keys);
  return keys;
}

void TConvertSession::WarnOfUnreadLines(const std::string& fileName) {
  const std::string section = Section();
  std::vector<TIniLine> lines = TMyIniFile(fileName).ReadLines();
  // Reset first, so a file loaded after a good one does not inherit its section.
  SectionLoaded = false;
  // Without a warning handler only the section header is looked for, compared without regard to
  // letter case.
  if (!OnFileWarning) {
    for (const auto& line : lines)
      if (line.Kind == TIniLine::TKind::Section && SameText(line.Section, section)) SectionLoaded = true;
    return;
  }
  const std::vector<std::string> known = FileKeys();
  auto isKnown = [&](const std::string& key) {
    for (const auto& k : known)
      if (SameText(k, key)) return true;
    return false;
  };
  const std::string where = "[" + section + "]";
  auto lineText = [](int number) { return "line " + std::to_string(number); };
  int sectionLine = 0;                            // the header of the section read, once found
  bool inSection = false;                         // the lines are those of the section read
  std::vector<std::pair<std::string, int>> seen;  // keys of the section read, with their lines
  for (const auto& line : lines) {
    switch (line.Kind) {
      case TIniLine::TKind::Section:
        inSection = false;
        if (!SameText(line.Section, section))
          OnFileWarning("The section [" + line.Section + "] (" + lineText(line.Number) +
                        ") is not read: it and its keys are ignored.");
        else if (sectionLine)
          OnFileWarning("A second " + where + " section (" + lineText(line.Number) +
                        ") is ignored with its keys: only the first, on " + lineText(sectionLine) + ", is read.");
        else {
          sectionLine = line.Number;
          inSection = true;
        }
        break;
      case TIniLine::TKind::Key:
        if (line.Section.empty()) {
          OnFileWarning("The key \"" + line.Key + "\" (" + lineText(line.Number) +
                        ") stands before any section, ignored.");
        } else if (inSection) {
          auto first =
              std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return SameText(s.first, line.Key); });
          if (first != seen.end())
            OnFileWarning("The key \"" + line.Key + "\" is given again in " + where + " (" + lineText(line.Number) +
                          "), ignored: the first, on " + lineText(first->second) + ", counts.");
          else if (!isKnown(line.Key))
            OnFileWarning("Unknown key \"" + line.Key + "\" in " + where + " (" + lineText(line.Number) + ") of a ." +
                          DefaultExt + " session, ignored.");
          // Every key is recorded, also unknown and repeated ones; find_if returns the first
          // entry, so later repeats still name the first line.
          seen.emplace_back(line.Key, line.Number);
        }
        break;
      case TIniLine::TKind::Other:
        // Other lines are reported only before any section or in the section read; those of
        // ignored sections are covered by the section warning.
        if (line.Section.empty() || inSection)
          OnFileWarning("Line " + std::to_string(line.Number) + " is neither a section nor a key=value line, ignored.");
        break;
    }
  }
  SectionLoaded = sectionLine > 0;
  if (!SectionLoaded) OnFileWarning("The file has no " + where + " section: none of its keys is read.");
}

void TConvertSession::CheckRunnable() const {
  // Relies on SectionLoaded as the last load of FileName left it.
  if (!SectionLoaded)
    throw ESessionFileError("Session file \"" + TIniFile(FileName).FileName() + "\" has no [" + Section() +
                            "] section: there is nothing to run.");
}

bool TConvertSession::SameAs(const TTaskSession& other) const {
  auto* o = dynamic_cast<const TConvertSession*>(&other);
  return o && SourceOptions->SameAs(*o->SourceOptions) && DestOptions->SameAs(*o->DestOptions) &&
         TableMapOptions->SameAs(*o->TableMapOptions) && ConvertOptions->SameAs(*o->ConvertOptions);
}

int TConvertSession::GetItemCount() const { return TableMapOptions->GetCount(); }
int TConvertSession::GetSelectedItemCount() const { return TableMapOptions->GetSelectedCount(); }
std::string TConvertSession::GetItemSourceName(int index) const { return TableMapOptions->GetSourceName(index); }
std::string TConvertSession::GetItemDestName(int index) const { return TableMapOptions->GetDestName(index); }
bool TConvertSession::IsItemSkipped(int index) const { return TableMapOptions->IsExcluded(index); }

void TConvertSession::DumpSession() {
  // Only a GUI-mode run with a log sink is dumped.
  if (!LogSink || !LogSink->AppGUIMode()) return;
  TLogSink& log = *LogSink;
  log.LogToMemory("Session Desc: " + GetCaption());
  std::string path;
  try {
    path = GetAppDataDir("Ferrovan") + "recent." + DefaultExt;
    // The file is written with only a line break before SaveOptions fills it, so keys of an
    // earlier dump, which a save leaves in place, are not carried into this one.
    WriteFileBytes(path, "\r\n");
  } catch (const std::exception& e) {
    log.LogToMemory("Cannot create template session file \"" + path + "\": " + ExceptionMessage(e));
    return;
  }
  try {
    // SaveOptions, not SaveToFile: no backup, no recent-list entry, no storability check, and
    // FileName stays the session's own.
    SaveOptions(path);
    log.LogToMemory(ReadTextFile(path));
  } catch (const Exception& e) {
    // Exception is caught first so its stack trace is logged too.
    log.LogToMemory("Cannot dump session file: " + e.Message + "\r\n" + e.StackTrace);
  } catch (const std::exception& e) {
    log.LogToMemory("Cannot dump session file: " + ExceptionMessage(e));
  }
}

// --- TLoadSession

void TLoadSession::CreateDestOptions() {
  DestOptions = std::make_unique<TTableDestOptions>(DestDBObjectFactory, DestConvertObjectFactory);
}

void TLoadSession::CreateTableMapOptions() { TableMapOptions = std::make_unique<T1To1TableMapOptions>(); }

// Blank means no file and no destination table chosen.
bool TLoadSession::IsBlank() const { return FileName.empty() && TableDestOptions().DestTable.empty(); }

// Holds because CreateDestOptions always makes a TTableDestOptions.
TTableDestOptions& TLoadSession::TableDestOptions() const { return static_cast<TTableDestOptions&>(*DestOptions); }

void TLoadSession::CheckRunnable() const {
  TConvertSession::CheckRunnable();
  // Runnable also needs the "Fields" key to have given destination columns.
  if (TableDestOptions().FieldNames.Empty())
    throw ESessionFileError("Session file \"" + TIniFile(FileName).FileName() +
                            "\" names no destination columns: \"Fields\" is missing or empty in [" + Section() + "].");
}

// --- TBatchLoadSession

void TBatchLoadSession::CreateDestOptions() {
  auto dest = std::make_unique<TBatchDBDestOptions>(DestDBObjectFactory, DestConvertObjectFactory);
  // The inner table options are taken before ownership moves; they stay valid while DestOptions
  // owns dest.
  TableDestOptions = dest->TableDestOptions.get();
  DestOptions = std::move(dest);
}

void TBatchLoadSession::InitSessionInfo() {
  MruList->RegistryKey = "Software\\Quillmark\\Ferrovan\\AllSessions";
  FileFilter = "Batch Load Session(*.ula)|*.ula";
  DefaultExt = "ula";
  SectionName = "Load";
}

// Blank means no file and no table pairs.
bool TBatchLoadSession::IsBlank() const { return FileName.empty() && TableMapOptions->GetCount() == 0; }

TBatchDBDestOptions& TBatchLoadSession::BatchDestOptions() const {
  return static_cast<TBatchDBDestOptions&>(*DestOptions);
}

void TConvertSession::RunLog(const std::string& text) {
  // Without a RunOutputer the text is dropped.
  if (RunOutputer) RunOutputer->Log(text);
}

void TConvertSession::RunLogFailure(const std::string& text) {
  if (RunOutputer) RunOutputer->LogFailure(text);
}
