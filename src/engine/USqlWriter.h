#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/UDataWriter.h"

// The base of the writers that produce a file.
class TFileWriter : public TDataWriter {
 public:
  std::string GetDescription() override { return "To File: " + DisplayName; }

  // UTF-16 little endian when set, UTF-8 (this program's 8-bit code page) otherwise.
  void SetUnicode(bool flag) { Unicode = flag; }
  // The file is written under the name exactly as given; only the description shows
  // the date placeholders #yyyy#, #mm#, #dd#, #hh#, #mi#, #ss# (any letter case) replaced.
  void SetFileName(const std::string& name);
  const std::string& GetFileName() const { return FileName; }
  const std::string& GetDisplayName() const { return DisplayName; }

  // The name with its date placeholders replaced by the local time of when.
  static std::string ReplaceDatePlaceholders(const std::string& name, std::chrono::system_clock::time_point when);

 protected:
  bool Unicode = false;
  std::string FileName;
  std::string DisplayName;
};

// Writes the statements that would load the destination into a SQL script file, one
// per row, with the values filled in as literals by the SQL creator.
//
// A write that fails (a full disk) aborts the writer: the file is cut back to the end
// of its last whole statement, so a script never ends in a statement cut short, and
// CommittedRows says how many rows' statements it holds.
class TSqlWriter : public TFileWriter {
 public:
  ~TSqlWriter() override;

  // Raises EInOutError when the file cannot be created or opened.
  void BeginWrite() override;
  // Raises EInOutError when what was kept back cannot be written (the writer aborts).
  void EndWrite() override;
  void BeginRow() override;
  // Raises EConvertError for a value its column's type cannot take.
  void SetValue(int index, const std::string& value) override;
  void SetNull(int index) override;
  // Raises EInOutError, also when BeginWrite did not open the file; a failed write
  // also aborts the writer.
  void WriteRow() override;
  // The rows of this write whose statements are in the file.
  int64_t CommittedRows() const override { return FileRows; }

  // Moves an existing file to its name + ".bak" (replacing an older one) and leaves an
  // empty file under the name. Raises EInOutError.
  void BackupFile();

  void SetSqlCreator(TSqlCreator* creator) { SqlCreator = creator; }
  bool GetAppend() const { return Append; }

  // One script for every item of a run (or of every session of a workspace): BeginWrite
  // adds to the file as StartScript or the items before left it, whatever the load
  // type, and writes preamble (the statements that create the table) first; the rows
  // are written in blocks of about FlushBytes and at EndWrite, not one by one.
  static constexpr size_t FlushBytes = size_t(1) << 20;
  void SetScriptRun(bool on, const std::string& preamble = std::string());
  // Creates the file of a script run, empty but for the UTF-16 byte-order mark when
  // unicode. Raises EInOutError.
  static void StartScript(const std::string& fileName, bool unicode);
  // Adds text at the end of a script StartScript began, in its encoding.
  static void AppendToScript(const std::string& fileName, bool unicode, const std::string& utf8);

 private:
  // Adds a statement (of a row, when row) to what is kept back, and writes that out
  // unless a script run keeps it for a larger block.
  void Write(const std::string& utf8, bool row);
  // Writes out what is kept back; on failure cuts the file back, aborts and raises.
  void Flush();
  void Close();

  TSqlCreator* SqlCreator = nullptr;  // not owned
  int Fd = -1;
  std::string Buffer;      // whole statements not yet in the file
  int64_t BufferRows = 0;  // rows among them
  int64_t FileRows = 0;    // rows of this write in the file
  off_t FileEnd = 0;       // where the last whole statement in the file ends
  bool Append = false;
  bool ScriptRun = false;
  std::string Preamble;
  std::string Template;
  std::string Current;
};
