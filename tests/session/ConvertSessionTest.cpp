/*
 * Checks how the three load-session kinds (single table, query and all-tables batch) are written
 * to and read back from INI-style session files with CRLF line ends, and how those files drive
 * backups, change checks, recent-file lists, load warnings, runnability checks and the session
 * dump. The first fixture gives each test a temporary directory, points the settings and data
 * variables into it, and builds sessions whose recent-file list writes to that directory's
 * settings store. Loading goes through the executor factory, which returns the session kind
 * matching the file's extension. The second fixture runs batch sessions from an SQLite source into
 * a live destination database, to check how "To Be Created" pairs become tables and field maps.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/UApp.h"
#include "app/ULogger.h"
#include "app/USessionExecutorFactory.h"
#include "base/UExceptions.h"
#include "base/UPaths.h"
#include "base/USettingsStore.h"
#include "dialect/DialectTestSupport.h"
#include "dialect/UDBDictionary.h"
#include "session/SessionTestSupport.h"
#include "session/UDBConvertOptions.h"
#include "session/USessionValues.h"
#include "session/UTableMapOptions.h"
#include "session/UTransveySession.h"

namespace {

// Keys a fresh table session writes, joined with '|' in the order KeysOf reports them; the dump
// test reuses it because the dump file has the same layout.
const char* const TableKeys =
    "LoadRowsType|LoadRows|SkipRows|Columns|SourceSchema|ShowViews|SourceTable|DestSchema|DestTable|LoadType|Fields|"
    "ErrorsToAllow|LogFile";

// Members are built in declaration order, so Dir exists before the environment variables and the
// store take paths inside it, and they are undone before the directory goes.
class SessionFiles : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return Dir.Path() + "/" + name; }
  // Points the session's recent-file list at the fixture's store, so the entries each save or load
  // records land where the recent-list test reads them back.
  template <class Session>
  std::unique_ptr<Session> WithStore(std::unique_ptr<Session> session) {
    session->MruList->Store = &Store;
    return session;
  }
  // The constructor takes the source and destination database factories, then the two convert
  // factories; the file tests pass only the destination convert factory, since saving and loading
  // touch no database.
  std::unique_ptr<TTransveyTableLoadSession> TableSession() {
    return WithStore(std::make_unique<TTransveyTableLoadSession>(nullptr, nullptr, nullptr, &Convert));
  }
  std::unique_ptr<TTransveyQueryLoadSession> QuerySession() {
    return WithStore(std::make_unique<TTransveyQueryLoadSession>(nullptr, nullptr, nullptr, &Convert));
  }
  std::unique_ptr<TTransveyBatchLoadSession> BatchSession() {
    return WithStore(std::make_unique<TTransveyBatchLoadSession>(nullptr, nullptr, nullptr, &Convert));
  }
  // Builds whatever session kind the file's extension calls for, with the fixture's store, and
  // collects each load warning into warnings when a vector is passed.
  std::unique_ptr<TConvertSession> Load(const std::string& fileName, std::vector<std::string>* warnings = nullptr) {
    TTransveySessionExecutorFactory factory(nullptr, nullptr, nullptr, &Convert);
    factory.SettingsStore = &Store;
    // Without a vector no handler is set, so callers that don't check warnings ignore them.
    if (warnings) factory.OnFileWarning = [warnings](const std::string& text) { warnings->push_back(text); };
    return factory.CreateSession(fileName);
  }

  TempDir Dir;
  ScopedEnv Settings{"FERROVAN_SETTINGS_FILE", Dir.Path() + "/settings.reg"};
  TSettingsStore Store{Dir.Path() + "/settings.reg"};
  ScopedEnv Data{"XDG_DATA_HOME", Dir.Path() + "/data"};
  TPlainConvertObjectFactory Convert;
};

}  // namespace

// A save from a fresh session writes every key of its kind even when the value is empty, in a
// fixed order per kind; the file starts with the [Load] section and uses CRLF line ends.
TEST_F(SessionFiles, AFreshSaveWritesEveryKeyOfItsKindInOrder) {
  auto table = TableSession();
  table->SaveToFile(File("t.uld"));
  EXPECT_EQ(KeysOf(File("t.uld")), TableKeys);
  // rfind(prefix, 0) == 0 is a starts-with check.
  EXPECT_EQ(ReadTextFile(File("t.uld")).rfind("[Load]\r\nLoadRowsType=\r\n", 0), 0u);

  auto query = QuerySession();
  query->SaveToFile(File("q.ulq"));
  EXPECT_EQ(KeysOf(File("q.ulq")),
            "LoadRowsType|LoadRows|SkipRows|Columns|Sql|DestSchema|DestTable|LoadType|Fields|ErrorsToAllow|LogFile");

  auto batch = BatchSession();
  batch->SaveToFile(File("a.ula"));
  EXPECT_EQ(KeysOf(File("a.ula")),
            "LoadRowsType|LoadRows|SkipRows|Columns|SourceSchema|ShowViews|DestSchema|LoadType|TableMaps|FieldsMaps|"
            "ErrorsToAllow|LogFile");

  // No file existed before these first saves, so none of them leaves a backup.
  for (const char* name : {"t.uld", "q.ulq", "a.ula"}) EXPECT_FALSE(FileExists(File(name) + ".bak")) << name;
  // A table session's empty load type is stored as Replace; the all-tables one as it is.
  EXPECT_EQ(ValueOf(File("t.uld"), "LoadType"), "1");
  EXPECT_EQ(ValueOf(File("a.ula"), "LoadType"), "");
  // A session built in code writes 0 here, while loading a missing file gives 50 (see the defaults
  // test).
  EXPECT_EQ(ValueOf(File("t.uld"), "ErrorsToAllow"), "0");
}

// The first save over an existing file copies it to .bak; later saves overwrite the file in place
// and leave that backup holding the first version.
TEST_F(SessionFiles, OneBackupOverThreeSavesThenSavesInPlace) {
  std::string path = File("s.uld");
  auto session = TableSession();
  session->TableDestOptions().LoadType = "Update";
  session->TableDestOptions().UpdateKey = "Id";
  session->TableDestOptions().DestTable = "FIRST";
  session->SaveToFile(path);
  std::string first = ReadFileBytes(path);
  EXPECT_FALSE(FileExists(path + ".bak"));

  session->TableDestOptions().DestTable = "SECOND";
  session->SaveToFile(path);
  // The backup holds the bytes written by the first save, FIRST included.
  EXPECT_EQ(ReadFileBytes(path + ".bak"), first);
  EXPECT_EQ(ValueOf(path, "DestTable"), "SECOND");

  // A key of someone else's stays; the switch to Append leaves the old UpdateKey line.
  TIniFile(path).WriteString("Load", "Foreign", "kept");
  session->TableDestOptions().DestTable = "THIRD";
  session->TableDestOptions().LoadType = "Append";
  session->SaveToFile(path);
  // Still the first save's bytes after a third save, so the backup is not refreshed on each save.
  EXPECT_EQ(ReadFileBytes(path + ".bak"), first);
  EXPECT_EQ(ValueOf(path, "DestTable"), "THIRD");
  // For a table session Append is stored as code 0.
  EXPECT_EQ(ValueOf(path, "LoadType"), "0");
  EXPECT_EQ(ValueOf(path, "UpdateKey"), "Id");
  EXPECT_EQ(ValueOf(path, "Foreign"), "kept");
  // UpdateKey keeps its place after LoadType, and the key written by another writer stays at the
  // end, after the session's own keys.
  EXPECT_EQ(KeysOf(path),
            "LoadRowsType|LoadRows|SkipRows|Columns|SourceSchema|ShowViews|SourceTable|DestSchema|DestTable|LoadType|"
            "UpdateKey|Fields|ErrorsToAllow|LogFile|Foreign");
  EXPECT_EQ(session->FileName, path);
}

TEST_F(SessionFiles, SaveAndLoadRoundTripForEveryKind) {
  auto table = TableSession();
  // Columns are zero-based in memory and one-based in the file: {"0","2"} is written as "1|3".
  table->SourceOptions->Columns = TStringList{"0", "2"};
  table->SourceOptions->RowsSelect.LoadRowsType = "Part";
  table->SourceOptions->RowsSelect.LoadRows = 10;
  table->TableSourceOptions().SchemaOptions->SourceSchema = "main";
  table->TableSourceOptions().SetSchemaAndTable("", "Album");
  table->TableDestOptions().DestSchema = "APP";
  table->TableDestOptions().DestTable = "ALBUM";
  table->TableDestOptions().LoadType = "Update";
  table->TableDestOptions().UpdateKey = "ID";
  table->TableDestOptions().FieldNames = TStringList{"ID", "TITLE"};
  table->TableDestOptions().FieldTypes = TStringList{"ID=INTEGER", "TITLE=VARCHAR"};
  table->TableDestOptions().NullIfs = TStringList{"TITLE=-"};
  table->ConvertOptions->ErrorsToAllow = 7;
  table->ConvertOptions->LogFile = "/var/log/a b.log";
  table->SaveToFile(File("t.uld"));
  auto loadedTable = Load(File("t.uld"));
  ASSERT_NE(dynamic_cast<TTransveyTableLoadSession*>(loadedTable.get()), nullptr);
  EXPECT_TRUE(loadedTable->SameAs(*table));
  // Each field becomes name;type;;null-if, and fields are joined by '|'; TITLE's null-if "-" fills
  // the last slot, while ID has none and ends with ";;".
  EXPECT_EQ(ValueOf(File("t.uld"), "Fields"), "ID;INTEGER;;|TITLE;VARCHAR;;-");
  EXPECT_EQ(ValueOf(File("t.uld"), "Columns"), "1|3");

  auto query = QuerySession();
  query->QuerySourceOptions().QueryOptions->Sql = "select a,\r\n  b\r\nfrom t";
  query->TableDestOptions().DestTable = "T";
  query->SaveToFile(File("q.ulq"));
  // Each CRLF becomes a single space: "a,\r\n  b" turns into "a," plus three spaces plus "b", the
  // CRLF's space and the two that follow it.
  EXPECT_EQ(ValueOf(File("q.ulq"), "Sql"), "select a,   b from t");
  auto loadedQuery = Load(File("q.ulq"));
  ASSERT_NE(dynamic_cast<TTransveyQueryLoadSession*>(loadedQuery.get()), nullptr);
  EXPECT_TRUE(loadedQuery->SameAs(*query));

  auto batch = BatchSession();
  batch->BatchSourceOptions().SchemaOptions->SourceSchema = "main";
  batch->BatchDestOptions().DestSchema = "APP";
  batch->BatchDestOptions().LoadType = "Append";
  batch->TransveyTableMap().AddPair(true, "Album", "ALBUM");
  batch->TransveyTableMap().AddPair(false, "Track", "To Be Created");
  batch->TransveyTableMap().FieldsMaps.SetValue("Album", "-1;Id;ID;|-1;Title;TITLE;");
  batch->SaveToFile(File("a.ula"));
  // Each pair is stored as flag;source;dest, with -1 for a selected pair and 0 for a skipped one.
  EXPECT_EQ(ValueOf(File("a.ula"), "TableMaps"), "-1;Album;ALBUM|0;Track;To Be Created");
  auto loadedBatch = Load(File("a.ula"));
  ASSERT_NE(dynamic_cast<TTransveyBatchLoadSession*>(loadedBatch.get()), nullptr);
  EXPECT_TRUE(loadedBatch->SameAs(*batch));
  // Items are the pairs of the map; only the one flagged -1 counts as selected.
  EXPECT_EQ(loadedBatch->GetItemCount(), 2);
  EXPECT_EQ(loadedBatch->GetSelectedItemCount(), 1);
  EXPECT_FALSE(loadedBatch->IsItemSkipped(0));
  EXPECT_TRUE(loadedBatch->IsItemSkipped(1));
  EXPECT_EQ(loadedBatch->GetItemSourceName(1), "Track");
  EXPECT_EQ(loadedBatch->GetItemDestName(1), "To Be Created");
  EXPECT_FALSE(loadedBatch->SameAs(*loadedTable));

  // Table and query sessions have one item without names.
  EXPECT_EQ(loadedTable->GetItemCount(), 1);
  EXPECT_EQ(loadedTable->GetSelectedItemCount(), 1);
  EXPECT_FALSE(loadedTable->IsItemSkipped(0));
  EXPECT_EQ(loadedTable->GetItemSourceName(0), "");
}

// The numeric LoadType codes mean different things by kind: for a batch 0 is Replace and 1 is
// Append, while for a table or query 0 is Append, 1 is Replace and 2 is Update. A name such as
// "Update" is read as written, and an empty value in a table session reads as Append.
TEST_F(SessionFiles, LoadTypeCodesDifferBetweenTheKinds) {
  struct Case {
    const char* file;
    const char* stored;
    const char* loadType;
  } cases[] = {
      {"a.ula", "0", "Replace"}, {"a.ula", "1", "Append"},  {"a.ula", "Update", "Update"},
      {"t.uld", "0", "Append"},  {"t.uld", "1", "Replace"}, {"t.uld", "2", "Update"},
      {"q.ulq", "0", "Append"},  {"q.ulq", "1", "Replace"}, {"t.uld", "", "Append"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.stored);
    // Each case replaces the whole file with a bare [Load] section holding only LoadType.
    WriteFileBytes(File(c.file), std::string("[Load]\r\nLoadType=") + c.stored + "\r\n");
    auto session = Load(File(c.file));
    // Batch sessions keep the load type in their own destination options; every other kind is
    // reached through TLoadSession's table destination options.
    if (auto* batch = dynamic_cast<TTransveyBatchLoadSession*>(session.get()))
      EXPECT_EQ(batch->BatchDestOptions().LoadType, c.loadType);
    else
      EXPECT_EQ(static_cast<TLoadSession&>(*session).TableDestOptions().LoadType, c.loadType);
  }
}

// A file that does not exist still yields a batch session with no pairs and the default options.
TEST_F(SessionFiles, MissingFileAndMissingKeysGiveTheDefaults) {
  auto session = Load(File("none.ula"));
  auto& batch = static_cast<TTransveyBatchLoadSession&>(*session);
  EXPECT_EQ(batch.GetItemCount(), 0);
  EXPECT_EQ(batch.ConvertOptions->ErrorsToAllow, 50);
  EXPECT_EQ(batch.SectionName, "Load");

  // The older form separates parts with '#' and has one "Schema" key, which fills both the source
  // and the destination schema; once loaded, the maps use ';'.
  WriteFileBytes(File("old.ula"),
                 "[Load]\r\nSchema=S\r\nTableMaps=-1#A#B|0#C#To Be Created\r\nFieldsMaps=A=-1#x#X#\r\n");
  auto old = Load(File("old.ula"));
  auto& oldBatch = static_cast<TTransveyBatchLoadSession&>(*old);
  EXPECT_EQ(oldBatch.BatchSourceOptions().GetSourceSchema(), "S");
  EXPECT_EQ(oldBatch.BatchDestOptions().DestSchema, "S");
  EXPECT_EQ(Joined(oldBatch.TransveyTableMap().DestNames), "B|To Be Created");
  EXPECT_TRUE(oldBatch.IsItemSkipped(1));
  EXPECT_EQ(oldBatch.TransveyTableMap().FieldsMaps.Values("A"), "-1;x;X;");
}

// Malformed list values throw while loading, not later at run time; a case with an empty message
// accepts any Exception text.
TEST_F(SessionFiles, MalformedValuesRaiseFromTheLoad) {
  struct Case {
    const char* file;
    const char* body;
    const char* message;  // empty: any error
  } cases[] = {
      {"t.uld", "Fields=ID;INTEGER;;|TITLE\r\n", "TTableDestOptions.LoadFromFile, Parse Fields Error."},
      {"q.ulq", "Fields=ID\r\n", "TTableDestOptions.LoadFromFile, Parse Fields Error."},
      {"t.uld", "Columns=1||3\r\n", ""},
      {"a.ula", "TableMaps=-1;A\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    WriteFileBytes(File(c.file), std::string("[Load]\r\n") + c.body);
    try {
      // The returned session is discarded: only the throw matters.
      Load(File(c.file));
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      if (*c.message) {
        EXPECT_EQ(e.Message, c.message);
      }
    }
  }
}

// A value longer than a session reads is refused with its key and the file named,
// whichever reader its options use, before any option is read.
TEST_F(SessionFiles, ALongValueRefusesTheSessionNamingItsKeyAndFile) {
  struct Case {
    const char* file;
    const char* key;
  } cases[] = {{"q.ulq", "Sql"}, {"t.uld", "Fields"}, {"t.uld", "LoadRowsType"}, {"a.ula", "TableMaps"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.key);
    // 307,201 characters is one over the 307,200 the message gives as the limit, and the same
    // check applies to whichever key is too long.
    WriteFileBytes(File(c.file), std::string("[Load]\r\n") + c.key + "=" + std::string(307201, 'x') + "\r\n");
    try {
      Load(File(c.file));
      ADD_FAILURE() << "not refused";
    } catch (const ESessionValueError& e) {
      EXPECT_EQ(e.Message, std::string("The value of \"") + c.key + "\" in session file \"" + File(c.file) +
                               "\" has 307,201 characters; a session value may have at most 307,200. It is refused "
                               "rather than cut.");
    }
  }
}

// What the program writes, whatever the options, and the older names it reads, load
// without a word; a run needs the section and, for a table or query, the fields.
TEST_F(SessionFiles, FilesTheProgramWritesLoadWithoutWarnings) {
  // Covers files the sessions write with Update, verify and reject-file options set, along with
  // hand-written files that use the older Schema and Table keys and the '#' separators.
  auto table = TableSession();
  table->TableDestOptions().LoadType = "Update";
  table->TableDestOptions().UpdateKey = "ID";
  table->TableDestOptions().FieldNames = TStringList{"ID"};
  table->TableDestOptions().FieldTypes = TStringList{"ID=INTEGER"};
  table->ConvertOptions->Verify = true;
  table->ConvertOptions->RejectFile = "/data/rejects.sqlite";
  table->SaveToFile(File("t.uld"));
  auto query = QuerySession();
  query->QuerySourceOptions().QueryOptions->Sql = "select 1";
  query->TableDestOptions().FieldNames = TStringList{"ID"};
  query->TableDestOptions().FieldTypes = TStringList{"ID=INTEGER"};
  query->ConvertOptions->Verify = true;
  query->ConvertOptions->RejectFile = "/data/rejects.sqlite";
  query->SaveToFile(File("q.ulq"));
  auto batch = BatchSession();
  batch->TransveyTableMap().AddPair(true, "Album", "ALBUM");
  batch->ConvertOptions->Verify = true;
  batch->ConvertOptions->RejectFile = "/data/rejects.sqlite";
  batch->SaveToFile(File("a.ula"));
  WriteFileBytes(File("old.uld"), "[Load]\r\nSchema=S\r\nTable=T\r\nFields=ID;INTEGER;;\r\n");
  WriteFileBytes(File("old.ula"), "[Load]\r\nSchema=S\r\nTableMaps=-1#A#B\r\n");
  for (const char* name : {"t.uld", "q.ulq", "a.ula", "old.uld", "old.ula"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> warnings;
    auto session = Load(File(name), &warnings);
    // Any warning at all fails here, not just a particular one.
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_NO_THROW(session->CheckRunnable());
  }
}

// Each line nothing reads is named once, with its line; the values read are those of
// the first section of the session's name and the first of each key.
TEST_F(SessionFiles, WhatNothingReadsIsNamedWithItsLine) {
  // Keys and section names match regardless of case: "loadtype" counts as a repeat of "LoadType",
  // and "[LOAD]" as a second [Load]. Line numbers count from 1 at the start of the file, and
  // comment lines starting with ';' raise no warning.
  struct Case {
    const char* file;
    std::string body;
    std::vector<std::string> warnings;
    // The expected CheckRunnable message is built as Session file, the quoted path, then this
    // text.
    const char* refusal;  // what CheckRunnable says, after the file's name; empty: runnable
  } cases[] = {
      {"t.uld",
       "[Load]\r\nFileds=ID;INTEGER;;\r\nFields=ID;INTEGER;;\r\nLoadType=1\r\nloadtype=0\r\n; a comment\r\n",
       {"Unknown key \"Fileds\" in [Load] (line 2) of a .uld session, ignored.",
        "The key \"loadtype\" is given again in [Load] (line 5), ignored: the first, on line 4, counts."},
       ""},
      // A query reads no source table or schema: copied from a table session, they mislead.
      {"q.ulq",
       "[Load]\r\nSourceSchema=main\r\nSql=select 1\r\nFields=ID;INTEGER;;\r\n",
       {"Unknown key \"SourceSchema\" in [Load] (line 2) of a .ulq session, ignored."},
       ""},
      {"a.ula",
       "[Load]\r\nSql=select 1\r\nTableMaps=-1;A;B\r\n",
       {"Unknown key \"Sql\" in [Load] (line 2) of a .ula session, ignored."},
       ""},
      {"t.uld",
       "Stray=1\r\n[Load]\r\nFields=ID;INTEGER;;\r\nwhere id < 10\r\n[Extra]\r\nX=1\r\n[LOAD]\r\nLoadType=1\r\n",
       {"The key \"Stray\" (line 1) stands before any section, ignored.",
        "Line 4 is neither a section nor a key=value line, ignored.",
        "The section [Extra] (line 5) is not read: it and its keys are ignored.",
        "A second [Load] section (line 7) is ignored with its keys: only the first, on line 2, is read."},
       ""},
      {"t.uld",
       "[Lod]\r\nFields=ID;INTEGER;;\r\n",
       {"The section [Lod] (line 1) is not read: it and its keys are ignored.",
        "The file has no [Load] section: none of its keys is read."},
       " has no [Load] section: there is nothing to run."},
      {"a.ula",
       "",
       {"The file has no [Load] section: none of its keys is read."},
       " has no [Load] section: there is nothing to run."},
      {"q.ulq",
       "[Load]\r\nSql=select 1\r\nFields=\r\n",
       {},
       " names no destination columns: \"Fields\" is missing or empty in [Load]."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.body);
    WriteFileBytes(File(c.file), c.body);
    std::vector<std::string> warnings;
    auto session = Load(File(c.file), &warnings);
    EXPECT_EQ(warnings, c.warnings);
    // An empty refusal means the session must pass CheckRunnable, so the error check is skipped.
    if (!*c.refusal) {
      EXPECT_NO_THROW(session->CheckRunnable());
      continue;
    }
    try {
      session->CheckRunnable();
      ADD_FAILURE() << "runnable";
    } catch (const ESessionFileError& e) {
      EXPECT_EQ(e.Message, "Session file \"" + File(c.file) + "\"" + c.refusal);
    }
  }
  // The first of a repeated key is the one read.
  WriteFileBytes(File("t.uld"), "[Load]\r\nLoadType=1\r\nLoadType=0\r\n[Load]\r\nLoadType=2\r\n");
  // The first LoadType=1 of the first [Load] wins, which is Replace for a table session; the later
  // 0 and the 2 in the second section are ignored.
  EXPECT_EQ(static_cast<TLoadSession&>(*Load(File("t.uld"))).TableDestOptions().LoadType, "Replace");
}

// A save that would write a name its lists cannot hold is refused before the file is
// touched: no backup made, the file as it was.
TEST_F(SessionFiles, ARefusedSaveLeavesTheFileAndItsBackupAlone) {
  auto table = TableSession();
  table->TableDestOptions().DestTable = "T";
  table->SaveToFile(File("t.uld"));
  std::string saved = ReadFileBytes(File("t.uld"));
  // '|' separates the field list in the file, so a name holding it could not be read back as one
  // name.
  table->TableDestOptions().FieldNames.Add("a|b");
  // The save throws before writing, so the file keeps its earlier bytes and no .bak appears.
  EXPECT_THROW(table->SaveToFile(File("t.uld")), ESessionValueError);
  EXPECT_EQ(ReadFileBytes(File("t.uld")), saved);
  EXPECT_FALSE(FileExists(File("t.uld.bak")));

  auto batch = BatchSession();
  batch->TransveyTableMap().AddPair(true, "T", "To Be Created");
  // A comma in a source field name of the field map is refused in the same way; the batch file was
  // never saved, so it is not created at all.
  batch->TransveyTableMap().FieldsMaps.Add("T=-1;a,b;A;");
  EXPECT_THROW(batch->SaveToFile(File("b.ula")), ESessionValueError);
  EXPECT_FALSE(FileExists(File("b.ula")));
}

TEST_F(SessionFiles, DescriptionsCaptionsAndBlankSessions) {
  auto table = TableSession();
  // A new table session counts as blank; once it has a source table and a destination table it
  // does not.
  EXPECT_TRUE(table->IsBlank());
  table->TableSourceOptions().SetSchemaAndTable("", "Album");
  table->TableDestOptions().DestTable = "ALBUM";
  EXPECT_FALSE(table->IsBlank());
  EXPECT_EQ(table->GetDescription(), "From : Album\r\nTo : ALBUM");
  // An unsaved session's caption is its description; after a save it becomes the file path.
  EXPECT_EQ(table->GetCaption(), table->GetDescription());
  table->SaveToFile(File("t.uld"));
  EXPECT_EQ(table->GetCaption(), File("t.uld"));

  auto query = QuerySession();
  // A query's description shows the Sql whole up to 84 characters; at 85 or more it shows the
  // first 80 characters followed by " ...".
  struct Case {
    std::string sql;
    std::string from;
  } cases[] = {
      {std::string(84, 'x'), std::string(84, 'x')},
      {std::string(85, 'x'), std::string(80, 'x') + " ..."},
      {std::string(100, 'y'), std::string(80, 'y') + " ..."},
      // Characters, not bytes: "ä" is two bytes and stays whole.
      {std::string(79, 'z') + "\xC3\xA4\xC3\xA4" + std::string(10, 'z'), std::string(79, 'z') + "\xC3\xA4 ..."},
  };
  for (const auto& c : cases) {
    query->QuerySourceOptions().QueryOptions->Sql = c.sql;
    EXPECT_EQ(query->GetDescription(), "From : " + c.from + "\r\nTo : ");
  }
  EXPECT_TRUE(query->IsBlank());

  // With no schema set, a batch describes its source by the SQLite file path; once a source schema
  // is set, the schema replaces the path.
  SqliteFile source;
  TTransveyBatchLoadSession batch(&source.Factory, nullptr, nullptr, &Convert);
  EXPECT_TRUE(batch.IsBlank());
  batch.BatchDestOptions().DestSchema = "APP";
  EXPECT_EQ(batch.GetDescription(), "From : " + source.Dir.Path() + "/source file.sqlite\r\nTo : APP");
  batch.BatchSourceOptions().SchemaOptions->SourceSchema = "main";
  EXPECT_EQ(batch.GetDescription(), "From : main\r\nTo : APP");
  batch.TransveyTableMap().AddPair(true, "A", "B");
  // A batch session stops being blank once it has a table pair.
  EXPECT_FALSE(batch.IsBlank());
  // Each filter is a caption and a pattern joined by '|'.
  EXPECT_EQ(batch.FileFilter, "Batch Load Session(*.ula)|*.ula");
  EXPECT_EQ(table->FileFilter, "Import From Table Session(*.uld)|*.uld");
  EXPECT_EQ(query->FileFilter, "Import From Query Session(*.ulq)|*.ulq");
}

TEST_F(SessionFiles, IsChangedComparesWithTheFileOnDisk) {
  auto session = TableSession();
  // A session never saved counts as changed.
  EXPECT_TRUE(session->IsChanged());
  session->TableDestOptions().DestTable = "T";
  session->SaveToFile(File("t.uld"));
  EXPECT_FALSE(session->IsChanged());

  auto loaded = Load(File("t.uld"));
  EXPECT_FALSE(loaded->IsChanged());
  // Setting SkipRows back to 0 makes the session unchanged again, so the check compares values
  // rather than keeping a dirty flag.
  loaded->SourceOptions->RowsSelect.SkipRows = 1;
  EXPECT_TRUE(loaded->IsChanged());
  loaded->SourceOptions->RowsSelect.SkipRows = 0;
  EXPECT_FALSE(loaded->IsChanged());

  // Another program's edit counts too.
  TIniFile(File("t.uld")).WriteString("Load", "LogFile", "/elsewhere.log");
  EXPECT_TRUE(loaded->IsChanged());

  // A query edited over several lines is unchanged once saved.
  auto query = QuerySession();
  query->QuerySourceOptions().QueryOptions->Sql = "select *\r\nfrom t\nwhere a = 1";
  query->SaveToFile(File("q.ulq"));
  // A mix of CRLF and bare LF in the Sql does not count as a change after a save, even though the
  // file stores the text flattened onto one line.
  EXPECT_FALSE(query->IsChanged());

  auto batch = BatchSession();
  batch->SaveToFile(File("a.ula"));
  EXPECT_FALSE(batch->IsChanged());
  batch->TransveyTableMap().AddPair(true, "A", "B");
  EXPECT_TRUE(batch->IsChanged());
}

// Twelve saves leave t11 down to t2 newest first, with t1 and t0 dropped to stay at ten; loading
// t5 then moves it to the front, giving t5, t11, t10, t9, t8, t7, t6, t4, t3, t2.
TEST_F(SessionFiles, RecentListsHoldTenFilesPerKindNewestFirst) {
  auto table = TableSession();
  for (int i = 0; i < 12; ++i) table->SaveToFile(File("t" + std::to_string(i) + ".uld"));
  table->LoadFromFile(File("t5.uld"));
  auto query = QuerySession();
  query->SaveToFile(File("q.ulq"));
  auto batch = BatchSession();
  batch->SaveToFile(File("a.ula"));

  TSettingsStore& store = Store;
  // Each kind keeps its list under its own key in the store, so the query and batch saves never
  // enter the table list.
  auto tables = ReadRecentFiles(store, "Software\\Quillmark\\Ferrovan\\TableSessions");
  ASSERT_EQ(tables.size(), 10u);
  EXPECT_EQ(tables[0], File("t5.uld"));
  EXPECT_EQ(tables[1], File("t11.uld"));
  EXPECT_EQ(tables[9], File("t2.uld"));
  // The session's list reads the same entries that are in the store.
  EXPECT_EQ(table->MruList->Items(), tables);
  EXPECT_EQ(ReadRecentFiles(store, "Software\\Quillmark\\Ferrovan\\QuerySessions"),
            std::vector<std::string>{File("q.ulq")});
  EXPECT_EQ(ReadRecentFiles(store, "Software\\Quillmark\\Ferrovan\\AllSessions"),
            std::vector<std::string>{File("a.ula")});

  // Checking for changes loads the file, which puts it in front.
  auto other = TableSession();
  // The shared store now has t9 in front until the change check reloads t5.
  other->SaveToFile(File("t9.uld"));
  table->IsChanged();
  EXPECT_EQ(table->MruList->Items()[0], File("t5.uld"));
}

namespace {

// An app whose four factory hooks return null, so it can be built without any database; it serves
// only as the log sink and memory log for the dump.
class TDumpApp : public TTransvey {
 public:
  // Runs Initialize right after construction, so callers get a ready app from one call; the caller
  // owns the returned object.
  static TDumpApp* Create() {
    auto* app = new TDumpApp;
    app->Initialize();
    return app;
  }
  std::unique_ptr<TConvertObjectFactory> CreateSourceConvertObjectFactory() override { return nullptr; }
  std::unique_ptr<TConvertObjectFactory> CreateDestConvertObjectFactory() override { return nullptr; }
  std::unique_ptr<TDBObjectFactory> CreateSourceDBObjectFactory() override { return nullptr; }
  std::unique_ptr<TDBObjectFactory> CreateDestDBObjectFactory() override { return nullptr; }
};

}  // namespace

TEST_F(SessionFiles, SessionDumpGoesToTheMemoryLogInGuiModeOnly) {
  auto session = TableSession();
  session->TableDestOptions().DestTable = "ALBUM";
  session->DumpSession();  // no log sink: nothing happens

  std::unique_ptr<TDumpApp> app(TDumpApp::Create());
  session->LogSink = app.get();
  session->DumpSession();
  // Outside GUI mode the dump writes nothing to the memory log.
  EXPECT_EQ(app->MemoryLogger->GetText().find("Session Desc"), std::string::npos);

  app->GUIMode = true;
  session->DumpSession();
  std::string log = app->MemoryLogger->GetText();
  // The log has the tab-indented description line followed by the session's key=value lines.
  EXPECT_NE(log.find("\tSession Desc: From : \r\nTo : ALBUM\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("DestTable=ALBUM"), std::string::npos) << log;
  // The dump also writes a session file named recent.uld in the app data folder, with the same
  // keys as a table save.
  std::string dump = GetAppDataDir("Ferrovan") + "recent.uld";
  EXPECT_EQ(KeysOf(dump), TableKeys);
  // Dumping does not give the session a file name or add anything to its recent list.
  EXPECT_TRUE(session->FileName.empty());
  EXPECT_TRUE(session->MruList->Items().empty());

  // A folder where the dump file should be makes the dump report and give up.
  std::filesystem::remove(dump);
  std::filesystem::create_directories(dump);
  session->DumpSession();
  EXPECT_NE(app->MemoryLogger->GetText().find("Cannot create template session file \"" + dump + "\": "),
            std::string::npos);
}

// --- All-tables sessions against the databases

namespace {

// Reads the selected table's column names the way the source reader will: every
// column of a "select *", typed or not.
class TColumnsBatchSession : public TTransveyBatchLoadSession {
 public:
  using TTransveyBatchLoadSession::TTransveyBatchLoadSession;

 protected:
  // Runs select * on the selected source table through the source connection and takes every
  // result column as a source field name, so the untyped Misc column is included too.
  void LoadItemPreview() override {
    TUniQuery query(SourceDBObjectFactory->Connection());
    query.SQL = "select * from " + SourceDBObjectFactory->Dictionary()->GetFullTableName(
                                       TableSourceOptions->TableOptions->Schema, TableSourceOptions->GetSourceTable());
    query.Open();
    // Clears the previous item's fields first, so names from one item don't pile up on the next.
    TableSourceOptions->ClearFields();
    for (int i = 0; i < query.FieldCount(); ++i) TableSourceOptions->FieldNames.Add(query.Fields(i).FieldName);
  }
};

// Fills the SQLite source with three tables and the destination with a quoted TRACKS table.
// Destination tables a run may create are dropped both before and after each test, so leftovers
// from a failed run don't turn the next run's "To Be Created" pairs into existing tables.
class Db2BatchSession : public ::testing::Test {
 protected:
  void SetUp() override {
    Drop();
    Source.Exec(
        "create table Album (Id INTEGER, Misc, Born DATE, Title VARCHAR(40), Seen DATETIME);"
        "create table Genre (GenreId INTEGER, Name VARCHAR(20));"
        "create table Track (TrackId INTEGER, Name VARCHAR(20), Added DATE);");
    Db.Exec("create table \"TRACKS\" (\"ID\" integer, \"NAME\" varchar(20), \"ADDED\" date)");
  }
  void TearDown() override { Drop(); }
  void Drop() {
    for (const char* table : {"\"Album\"", "\"Genre\"", "\"TRACKS\""}) Db.DropTable(table);
  }
  // The tests create and look up tables in the destination's default schema.
  std::string Schema() { return Db.Factory.Dictionary()->GetDefaultSchema(); }

  TempDir Dir;
  ScopedEnv Settings{"FERROVAN_SETTINGS_FILE", Dir.Path() + "/settings.reg"};
  SqliteFile Source;
  Db2Database Db;
  TPlainConvertObjectFactory SourceConvert, DestConvert;
};

}  // namespace

TEST_F(Db2BatchSession, ToBeCreatedInAnyCaseCreatesTheTableAndMapsItColumnByColumn) {
  TColumnsBatchSession session(&Source.Factory, &Db.Factory, &SourceConvert, &DestConvert);
  session.BatchDestOptions().DestSchema = Schema();
  session.BatchDestOptions().LoadType = "Append";
  auto& map = session.TransveyTableMap();
  // "To Be Created" is matched regardless of case.
  map.AddPair(true, "Album", "to be created");
  map.AddPair(true, "Genre", "TO BE CREATED");
  map.AddPair(true, "Track", "TRACKS");
  // Track maps TrackId to ID and Added to ADDED with a date format; Name is flagged 0 and is not
  // loaded.
  map.FieldsMaps.SetValue("Track", "-1;TrackId;ID;|0;Name;;|-1;Added;ADDED;DD.MM.YYYY");

  // ConfigOne(0) creates Album in the destination with the source column names, writes the created
  // name into DestNames, and fills the field map and the options for the run.
  session.ConfigOne(0);
  EXPECT_EQ(Joined(*Db.Factory.Dictionary()->GetColumns(Schema(), "Album")),
            "Id=integer|Misc=varchar|Born=date|Title=varchar|Seen=timestamp");
  EXPECT_EQ(map.DestNames[0], "Album");
  // The untyped column has a column too; dates take every shape SQLite writes.
  EXPECT_EQ(map.FieldsMaps.Values("Album"),
            "-1;Id;Id;|-1;Misc;Misc;|-1;Born;Born;ISO 8601|-1;Title;Title;|-1;Seen;Seen;ISO 8601");
  TTableDestOptions& dest = *session.TableDestOptions;
  EXPECT_EQ(dest.DestSchema, Schema());
  EXPECT_EQ(dest.DestTable, "Album");
  EXPECT_EQ(dest.LoadType, "Append");
  // Every source column is selected, so the zero-based indexes run 0 to 4.
  EXPECT_EQ(Joined(session.TableSourceOptions->Columns), "0|1|2|3|4");
  EXPECT_EQ(Joined(dest.FieldNames), "Id|Misc|Born|Title|Seen");
  // Only the date-typed columns, Born (DATE) and Seen (DATETIME, created as timestamp), get a date
  // format.
  EXPECT_EQ(Joined(dest.DateFormats), "Born=ISO 8601|Seen=ISO 8601");
  EXPECT_EQ(session.TableSourceOptions->GetSourceTable(), "Album");

  session.ConfigOne(1);
  EXPECT_EQ(Joined(*Db.Factory.Dictionary()->GetColumns(Schema(), "Genre")), "GenreId=integer|Name=varchar");
  EXPECT_EQ(map.DestNames[1], "Genre");
  EXPECT_EQ(map.FieldsMaps.Values("Genre"), "-1;GenreId;GenreId;|-1;Name;Name;");

  // An existing table takes the stored map; a format stays on its date column.
  session.ConfigOne(2);
  EXPECT_EQ(dest.DestTable, "TRACKS");
  // Only the selected TrackId (index 0) and Added (index 2) are loaded; the skipped Name at index
  // 1 is left out.
  EXPECT_EQ(Joined(session.TableSourceOptions->Columns), "0|2");
  EXPECT_EQ(Joined(dest.FieldNames), "ID|ADDED");
  EXPECT_EQ(Joined(dest.FieldTypes), "ID=integer|ADDED=date");
  EXPECT_EQ(Joined(dest.DateFormats), "ADDED=DD.MM.YYYY");

  // What a run created is in the file once the session is saved.
  std::string path = Dir.Path() + "/all.ula";
  session.SaveToFile(path);
  // Once saved, the created tables appear by name in place of "To Be Created".
  EXPECT_EQ(ValueOf(path, "TableMaps"), "-1;Album;Album|-1;Genre;Genre|-1;Track;TRACKS");
  TColumnsBatchSession loaded(&Source.Factory, &Db.Factory, &SourceConvert, &DestConvert);
  loaded.LoadFromFile(path);
  EXPECT_TRUE(loaded.SameAs(session));
  loaded.ConfigOne(0);
  EXPECT_EQ(Joined(loaded.TableSourceOptions->Columns), "0|1|2|3|4");
  EXPECT_EQ(Joined(loaded.TableDestOptions->DateFormats), "Born=ISO 8601|Seen=ISO 8601");

  // Run again (as cron runs a session), a pair "To Be Created" takes the table the first
  // run made, with the same map.
  map.DestNames[1] = "To Be Created";
  // Genre already exists from the first ConfigOne, so the pair takes that table instead of failing
  // to create it.
  EXPECT_NO_THROW(session.ConfigOne(1));
  EXPECT_EQ(map.DestNames[1], "Genre");
  EXPECT_EQ(map.FieldsMaps.Values("Genre"), "-1;GenreId;GenreId;|-1;Name;Name;");
  // One that lacks a column of the source would lose its values: the item stops.
  Db.Exec("alter table \"Genre\" drop column \"Name\"");
  map.DestNames[1] = "To Be Created";
  // With Name gone from the existing Genre table, the map would drop a source column, so ConfigOne
  // throws.
  EXPECT_THROW(session.ConfigOne(1), Exception);
}

// A created table whose column name its field map cannot hold is created and mapped for
// the run; only saving the session is refused, as the map would read back as another.
TEST_F(Db2BatchSession, ACreatedTableWithANameTheFieldMapCannotHoldRunsButIsNotSaved) {
  Source.Exec("create table \"Odd\" (Id INTEGER, \"A,b\" VARCHAR(10))");
  // Drops any Odd table left over, so this run really creates it; the fixture's Drop doesn't cover
  // this name.
  Db.DropTable("\"Odd\"");
  TColumnsBatchSession session(&Source.Factory, &Db.Factory, &SourceConvert, &DestConvert);
  session.BatchDestOptions().DestSchema = Schema();
  session.TransveyTableMap().AddPair(true, "Odd", "To Be Created");
  session.ConfigOne(0);
  // The destination column is created as A_b in place of "A,b", and the run maps to that name.
  EXPECT_EQ(Joined(*Db.Factory.Dictionary()->GetColumns(Schema(), "Odd")), "Id=integer|A_b=varchar");
  EXPECT_EQ(Joined(session.TableDestOptions->FieldNames), "Id|A_b");
  std::string path = Dir.Path() + "/odd.ula";
  try {
    session.SaveToFile(path);
    ADD_FAILURE() << "saved";
  } catch (const ESessionValueError& e) {
    // Checks the start of the message, since the source name "A,b" can't be stored in the
    // comma-separated field map.
    EXPECT_EQ(e.Message.rfind("Cannot store the source field name \"A,b\" in \"FieldsMaps\"", 0), 0u) << e.Message;
  }
  EXPECT_FALSE(FileExists(path));
  // Odd is outside the fixture's drop list, so the test drops it itself.
  Db.DropTable("\"Odd\"");
}
