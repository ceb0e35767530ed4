#include "session/USessionExecutor.h"

#include <cstdio>
#include <cstdlib>

#include "base/UExceptions.h"
#include "base/ULogSink.h"
#include "engine/UDataReader.h"
#include "engine/UDataWriter.h"
#include "engine/URejectFile.h"
#include "engine/USqlWriter.h"
#include "session/UConvertSession.h"
#include "session/UDBConvertOptions.h"

namespace {

// Anything thrown as an Exception of ours, whatever its origin, so messages and stack
// traces are reported the same way.
Exception AsException(const std::exception& e) {
  if (auto* own = dynamic_cast<const Exception*>(&e)) return *own;
  return Exception(e.what());
}

void LogToSink(TLogSink* sink, const std::string& text, const Exception& e) {
  if (!sink) return;
  sink->AppLogError(text);
  sink->AppLogError(e.StackTrace);
}

enum class TVerifyKind { Added, Total, Updated };

// How a load type's rows show in the destination, as the writer treats the type: a
// Replace empties the table first, an update changes rows in place.
TVerifyKind VerifyKind(const std::string& loadType) {
  if (loadType == "Replace") return TVerifyKind::Total;
  if (LowerCase(loadType) == "update") return TVerifyKind::Updated;
  return TVerifyKind::Added;
}

}  // namespace

// ---------------------------------------------------------------------------

void TIterativeConverter::Execute() {
  try {
    Prepare();
    Start();
    while (HasNextRow() && !ShouldStop()) {
      ConvertRow();
      UpdateProgress();
      MoveNext();
    }
    Finish();
    Cleanup();
  } catch (const std::exception&) {
    AbortItem();
    try {
      Cleanup();
    } catch (const std::exception&) {
      // The first error is the one to report; closing the reader is best effort here.
    }
    // As it was raised: its type and the stack trace of where it came from stay.
    throw;
  }
}

bool TIterativeConverter::ShouldStop() {
  if (SettledStop) return true;
  if (Stopped) {
    SettleRows();
    return true;
  }
  if (ErrorLimit > 0 && FStatus.ErrorRows > ErrorLimit) {
    // The count may hold failures of rows after pending ones: their order is settled
    // first, and an earlier failing row may stop the item before them.
    SettleRows();
    if (SettledStop) return true;
    LimitReached();
    return true;
  }
  // The row count only drives progress: the loop runs until the reader has no more
  // rows, so a count that is unknown or wrong can never drop rows unseen.
  return false;
}

void TIterativeConverter::LimitReached() {
  FLimitExceeded = true;
  FStatus.Message = "Maxinum error count (" + std::to_string(ErrorLimit) + ") exceeded. ";
  FStatus.FireMessage();
}

bool TIterativeConverter::AppGUIMode() const { return LogSink && LogSink->AppGUIMode(); }

void TIterativeConverter::LogErrorWithTrace(const std::string& text, const Exception& e) {
  LogToSink(LogSink, text, e);
}

void TIterativeConverter::UpdateProgress() {
  int64_t converted = GetRowNumber() - FStatus.ErrorRows;
  FStatus.ConvertedRows = converted < 0 ? 0 : converted;
  FStatus.FireProgress();
  if (ProcessEvents) ProcessEvents();
}

void TIterativeConverter::ReportFatal(const Exception& e) {
  FStatus.ErrorMessage = e.Message;
  FStatus.FireError();
  LogErrorWithTrace(e.Message, e);
}

void TIterativeConverter::ReportRowError(const std::string& message, const Exception& e) {
  FStatus.ErrorMessage = message + "\r\n" + e.Message;
  FStatus.FireError();
  if (LoggedExceptions < 5) {
    LogErrorWithTrace(e.Message, e);
    ++LoggedExceptions;
  }
}

// ---------------------------------------------------------------------------

TDataConverter::TDataConverter() = default;
TDataConverter::~TDataConverter() = default;

void TDataConverter::Prepare() {
  Reader = nullptr;
  Writer = nullptr;
  Stage = TWriteStage::None;
  Writing = false;
  WriteBegun = false;
  WrittenBeforeFailure = 0;
  if (!ConvertSession) throw Exception("No session to convert");
  if (AppGUIMode()) ConvertSession->DumpSession();

  // A destination that cannot take rows fails the item before the source is read (the
  // source options open their reader to learn its columns).
  const TConvertOptions& options = *ConvertSession->ConvertOptions;
  Checking = options.CheckOnly;
  Scripting = !Checking && !options.SqlFile.empty();
  if (Checking)
    Writer = ConvertSession->DestOptions->GetCheckWriter();
  else if (!options.SqlFile.empty())
    Writer = ConvertSession->DestOptions->GetScriptWriter(options.SqlFile, options.SqlFileUnicode);
  else
    Writer = ConvertSession->DestOptions->GetWriter();
  if (!Writer) throw Exception("The destination options give no writer");
  Writer->CheckDestination();
  Reader = ConvertSession->SourceOptions->GetReader();
  if (!Reader) throw Exception("The source options give no reader");
  // A dry run reports every row that would fail, however many.
  ErrorLimit = Checking ? 0 : ConvertSession->ConvertOptions->ErrorsToAllow;
  // Neither a dry run nor a script puts rows where they could be counted.
  Verifying = options.Verify && !Checking && options.SqlFile.empty();
  FStatus.SourceDescription = Reader->GetDescription();
  FStatus.DestDescription = Writer->GetDescription();

  Reader->Open();

  ColumnCount = Reader->GetColumnCount();
  if (auto* dbWriter = dynamic_cast<TDBWriter*>(Writer)) {
    int writeCount = dbWriter->GetColumnCount();
    if (writeCount < ColumnCount) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "ReadColumnCount: %d > WriteColumnCount: %d, SelectedColumns.Count: %d, ColumnNames.Count: %d. ",
                    ColumnCount, writeCount, ConvertSession->SourceOptions->Columns.Count(),
                    ConvertSession->SourceOptions->FieldNames.Count());
      throw Exception(text);
    }
  }
  Values.assign(static_cast<size_t>(ColumnCount), TFieldValue{});
  if (Rejects) {
    std::vector<std::string> names;
    std::vector<TFieldType> types;
    for (int i = 0; i < ColumnCount; ++i) {
      names.push_back(Reader->GetColumnName(i));
      types.push_back(Reader->GetFieldType(i));
    }
    Rejects->BeginItem(ItemSourceName, std::move(names), std::move(types));
  }
}

void TDataConverter::Start() {
  Stopped = false;
  FLimitExceeded = false;
  LoggedExceptions = 0;
  FatalError = false;
  SettledStop = false;
  StoppedAtRow = 0;
  PendingCount = 0;
  Deferring = false;
  CountRows();
  FStatus.Start();
  // Counted before anything is written: a count that cannot be read fails the item
  // with the table untouched.
  CountBefore = 0;
  if (Verifying && VerifyKind(Writer->GetLoadType()) == TVerifyKind::Added) {
    CountBefore = CountForVerify();
    if (CountBefore < 0) throw Exception(FVerifyFailure);
  }
  // A writer that cannot begin would fail every row the same way: the item fails here,
  // once.
  EnterStage(TWriteStage::Beginning);
  Writer->BeginWrite();
  Writing = true;
  WriteBegun = true;
  EnterStage(TWriteStage::Writing);
  // A driver may report only the last row of a parameter array as updated: an update
  // whose count is checked goes row by row, so that every row reports its own.
  bool countsUpdates = Verifying && VerifyKind(Writer->GetLoadType()) == TVerifyKind::Updated;
  Deferring = !RowByRowRequested() && !countsUpdates && Writer->StartDeferring();
  try {
    Reader->GoToRow(1);
  } catch (const std::exception& raised) {
    // With no rows at all the item still failed.
    FatalError = true;
    ReportFatal(AsException(raised));
  }
}

void TDataConverter::Finish() {
  SettleRows();
  Writing = false;
  // A failed end (its commit) loses the rows since the last commit: the item fails.
  Writer->EndWrite();
  EnterStage(TWriteStage::Ended);
  EndRejects();
  FStatus.Finish();
  if (Verifying) VerifyItem();
  if (Checking) SumUpCheck();
}

void TDataConverter::EndRejects() {
  if (!Rejects || !Rejects->EndItem()) return;
  FStatus.Message = std::to_string(Rejects->ItemRows()) + " rejected rows were kept in the table \"" +
                    Rejects->TableName() + "\" of " + Rejects->FileName() + ".";
  FStatus.FireMessage();
}

void TDataConverter::SumUpCheck() {
  auto* dbWriter = dynamic_cast<TUniDBWriter*>(Writer);
  std::string text = "Check: " + std::to_string(FStatus.ConvertedRows) + " rows would go into the table " +
                     Writer->GetTableName() + ", " + std::to_string(FStatus.ErrorRows) +
                     " would be rejected; nothing was written.";
  if (dbWriter && dbWriter->ChecksKey())
    text += " Keys were checked against the primary key only, not against other unique indexes.";
  else
    text += " Key conflicts were not checked: the rows do not give the table's primary key, or it has none.";
  int64_t limit = ConvertSession->ConvertOptions->ErrorsToAllow;
  if (limit > 0 && FStatus.ErrorRows > limit)
    text += " A run would stop early: more rows fail than ErrorsToAllow (" + std::to_string(limit) + ") allows.";
  FCheckSummary = text;
}

int64_t TDataConverter::CountForVerify() {
  try {
    int64_t count = Writer->CountTableRows();
    if (count >= 0) return count;
  } catch (const std::exception& raised) {
    FVerifyFailure = "Verify failed: the row count of the table " + Writer->GetTableName() +
                     " could not be read: " + AsException(raised).Message;
    return -1;
  }
  // A file, say: nothing there could confirm the rows.
  FVerifyFailure = "Verify failed: the destination (" + Writer->GetDescription() + ") has no table to count.";
  return -1;
}

void TDataConverter::VerifyItem() {
  const std::string table = Writer->GetTableName();
  const int64_t converted = FStatus.ConvertedRows;
  const std::string expected = std::to_string(converted) + " rows were converted into the table " + table;
  switch (VerifyKind(Writer->GetLoadType())) {
    case TVerifyKind::Updated: {
      int64_t updated = Writer->ChangedRows();
      if (updated < 0)
        FVerifyFailure = "Verify failed: " + expected + ", but the database did not report how many rows it updated.";
      else if (updated != converted)
        FVerifyFailure =
            "Verify failed: " + expected + ", but the database reported " + std::to_string(updated) + " rows updated.";
      else
        FVerifyPassed = "Verified: the database reported " + std::to_string(updated) + " rows of the table " + table +
                        " updated, as many as were converted.";
      break;
    }
    case TVerifyKind::Total: {
      int64_t after = CountForVerify();
      if (after < 0) break;
      if (after != converted)
        FVerifyFailure = "Verify failed: " + expected + ", but the table counts " + std::to_string(after) + " rows.";
      else
        FVerifyPassed =
            "Verified: the table " + table + " counts " + std::to_string(after) + " rows, as many as were converted.";
      break;
    }
    case TVerifyKind::Added: {
      int64_t after = CountForVerify();
      if (after < 0) break;
      int64_t added = after - CountBefore;
      if (added != converted)
        FVerifyFailure = "Verify failed: " + expected + ", but its row count went from " + std::to_string(CountBefore) +
                         " to " + std::to_string(after) + ", " +
                         (added >= 0 ? std::to_string(added) + " rows more." : std::to_string(-added) + " rows fewer.");
      else
        FVerifyPassed = "Verified: the table " + table + " counts " + std::to_string(added) +
                        " rows more than before, as many as were converted.";
      break;
    }
  }
}

void TDataConverter::EndWriteAfterFailure() {
  if (Rejects) {
    try {
      EndRejects();
    } catch (const std::exception& raised) {
      FStatus.Message = "The rejected rows could not be kept: " + AsException(raised).Message;
      FStatus.FireMessage();
    }
  }
  if (!Writer || !WriteBegun) return;
  std::string endFailure;
  if (Writing) {
    Writing = false;
    // A writer that can take no more rows gets none: what is pending stays unsent.
    if (!Writer->Aborted()) {
      try {
        SettleRows();
      } catch (const std::exception&) {
        // The writer's EndWrite still ends what is pending or open.
      }
    }
    try {
      Writer->EndWrite();
    } catch (const std::exception& raised) {
      endFailure = AsException(raised).Message;
    }
    EnterStage(TWriteStage::Ended);
  }
  if (!endFailure.empty()) {
    FStatus.Message = "The rows written before the failure could not be committed: " + endFailure;
    FStatus.FireMessage();
  }
  // Rows count as converted only once committed: those of an interval or an array in
  // flight when the item failed are not in the table.
  int64_t committed = Writer->CommittedRows();
  if (committed < 0) {
    if (!endFailure.empty()) return;
    committed = FStatus.ConvertedRows;
  }
  WrittenBeforeFailure = committed;
  FStatus.ConvertedRows = committed;
  FStatus.Message = std::to_string(committed) + (dynamic_cast<TFileWriter*>(Writer)
                                                     ? " rows were written to the file before the failure."
                                                     : " rows reached the table before the failure.");
  FStatus.FireMessage();
  if (int64_t inDoubt = Writer->RowsInDoubt(); inDoubt > 0) {
    FStatus.Message = "The connection was lost while committing " + std::to_string(inDoubt) +
                      " more rows: they may have reached the table too.";
    FStatus.FireMessage();
  }
}

void TDataConverter::Stop() {
  // What was committed before the stop, so that the account can tell the rows the stop
  // settled from those already in.
  CommittedAtStop = CommittedRows();
  TIterativeConverter::Stop();
}

int64_t TDataConverter::CommittedRows() const {
  if (!Writer || !WriteBegun) return 0;
  int64_t committed = Writer->CommittedRows();
  // A writer that keeps no count (a script) has what it took.
  return committed < 0 ? FStatus.ConvertedRows : committed;
}

void TDataConverter::EnterStage(TWriteStage stage) {
  Stage = stage;
  if (OnWriteStage) OnWriteStage();
}

bool TDataConverter::EmptiesFirst() const { return !Checking && Writer && Writer->GetLoadType() == "Replace"; }

std::string TDataConverter::DestinationText() const {
  if (Scripting) return "the script";
  if (!Writer) return "the destination";
  std::string table = Writer->GetTableName();
  return table.empty() ? Writer->GetDescription() : "the table " + table;
}

std::string TDataConverter::WriteAccount() const {
  if (!Writer || Stage == TWriteStage::None) return std::string();
  const std::string destination = DestinationText();
  if (Checking) return "the check of " + destination + " was under way; nothing was written";
  const std::string emptied =
      EmptiesFirst() ? ", which the Replace had emptied first, so it holds only those rows" : "";
  const std::string committed = std::to_string(CommittedRows());
  switch (Stage) {
    case TWriteStage::None:
      break;
    case TWriteStage::Beginning:
      if (Scripting) return "nothing had been written to " + destination + " yet";
      return EmptiesFirst() ? "the Replace was emptying " + destination +
                                  ": it holds its old rows unless the delete had finished, and none of this run's"
                            : "no row had been written to " + destination + " yet";
    case TWriteStage::Writing:
      if (Scripting) return destination + " was being written and is incomplete";
      return committed + " rows had been committed to " + destination + emptied +
             "; the rows written after the last commit were not committed: the database rolls them back, unless "
             "their commit was under way";
    case TWriteStage::Ended:
      if (Scripting) return "the statements of " + committed + " rows were written to " + destination;
      return committed + " rows reached " + destination + emptied;
  }
  return std::string();
}

std::string TDataConverter::StopAccount() const {
  const std::string destination = DestinationText();
  if (Checking)
    return std::to_string(FStatus.ConvertedRows) + " rows of " + destination + " were checked; nothing was written.";
  const int64_t committed = CommittedRows();
  if (Scripting) return "the statements of " + std::to_string(committed) + " rows were written to " + destination + ".";
  const int64_t settled = committed - CommittedAtStop;
  std::string text = settled > 0
                         ? "the " + std::to_string(settled) + " rows written since the last commit were committed"
                         : "no row was waiting for a commit";
  text += "; " + std::to_string(committed) + " rows reached " + destination;
  if (EmptiesFirst()) text += ", which the Replace emptied first, so it holds only those rows";
  return text + ".";
}

void TDataConverter::Cleanup() {
  if (Reader) Reader->Close();
}

bool TDataConverter::HasNextRow() { return Reader->HasData(); }

void TDataConverter::MoveNext() { Reader->Next(); }

int64_t TDataConverter::GetRowNumber() { return StoppedAtRow ? StoppedAtRow : Reader->GetRowNumber(); }

bool TDataConverter::RowByRowRequested() {
  const char* value = std::getenv("FERROVAN_ROW_BY_ROW");
  return value && *value && std::string(value) != "0";
}

void TDataConverter::CountRows() { FStatus.TotalRows = Reader->GetRecordCount(); }

void TDataConverter::ReadValue(int index, TFieldValue& value) {
  value.IsNull = Reader->IsNull(index);
  value.SourceType = Reader->GetFieldType(index);
  value.Kind = Reader->GetValueKind(index);
  value.Text = Reader->GetValue(index);
  if (!value.IsNull && (value.HasBytes() || value.Kind == TValueKind::Bytes))
    value.Bytes = Reader->GetBytes(index);
  else
    value.Bytes.clear();
}

std::string TDataConverter::ColumnValueText(int index) {
  try {
    return Reader->GetValue(index);
  } catch (const std::exception&) {
    return "";
  }
}

namespace {

// How much of a value a row message shows. A value of any size would otherwise go into
// the log and onto the console (which a scheduler mails) whole, once for each place it
// is quoted; the reject file keeps it whole.
constexpr size_t ShownValueChars = 1000;

std::string ShownValue(const std::string& text) { return ShortenedText(text, ShownValueChars); }

std::string WriteErrorText(const std::string& position, const std::vector<std::string>& texts) {
  std::string message = "Write Data Error, at: " + position + "\r\n";
  for (size_t i = 0; i < texts.size(); ++i)
    message += "Col: " + std::to_string(i) + "  Value: " + ShownValue(texts[i]) + "\r\n";
  return message;
}

// The error of a rejected row with every value of the row too long to show, where the
// error quotes it, shortened as the row message shows it.
Exception ShownError(const Exception& e, const TRowValues& values) {
  Exception shown = e;
  for (const auto& value : values) {
    if (value.Text.size() <= ShownValueChars) continue;
    const std::string shortened = ShownValue(value.Text);
    if (shortened.size() >= value.Text.size()) continue;
    shown.Message = ReplaceAll(shown.Message, value.Text, shortened);
  }
  return shown;
}

std::vector<std::string> TextsOf(const TRowValues& values) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const auto& v : values) texts.push_back(v.Text);
  return texts;
}

}  // namespace

void TDataConverter::ReportRejected(const TRowValues& values, int64_t rowNumber, const std::string& message,
                                    const Exception& e) {
  Exception shown = ShownError(e, values);
  ReportRowError(message, shown);
  // A row that cannot be kept is lost to the user: the item fails.
  if (Rejects) Rejects->AddRow(values, rowNumber, message + "\r\n" + shown.Message);
}

void TDataConverter::RowFailed(TPendingRow* row, const std::string& message, const Exception& e) {
  ++FStatus.ErrorRows;
  if (!row || PendingCount == 0) {
    ReportRejected(row ? row->Values : Values, GetRowNumber(), message, e);
    return;
  }
  row->RowNumber = GetRowNumber();
  row->Failed = true;
  row->ErrorText = message;
  row->Error = e;
  row->ArrayIndex = -1;
  ++PendingCount;
}

void TDataConverter::ConvertRow() {
  // While an array is collected, a row's values are kept beside it for a replay.
  TPendingRow* row = nullptr;
  if (Deferring && Writer->DefersNow()) {
    if (Pending.size() <= PendingCount) Pending.emplace_back();
    row = &Pending[PendingCount];
    row->Values.resize(static_cast<size_t>(ColumnCount));
  }
  TRowValues& values = row ? row->Values : Values;
  Writer->BeginRow();
  for (int i = 0; i < ColumnCount; ++i) {
    TFieldValue& value = values[static_cast<size_t>(i)];
    try {
      ReadValue(i, value);
    } catch (const std::exception& raised) {
      // What was not read is not kept as if it were.
      for (int k = i; k < ColumnCount; ++k) {
        values[static_cast<size_t>(k)].IsNull = true;
        values[static_cast<size_t>(k)].Text.clear();
        values[static_cast<size_t>(k)].Bytes.clear();
      }
      RowFailed(row, "Read Data Error, at: " + Reader->GetPositionText(), AsException(raised));
      return;
    }
    try {
      Writer->SetFieldValue(i, value);
    } catch (const std::exception& raised) {
      if (Writer->Aborted()) throw;
      // The rest of the row is read all the same: the reject file keeps the row whole,
      // not with the values an earlier row left in the columns after this one.
      for (int k = i + 1; k < ColumnCount; ++k) {
        TFieldValue& rest = values[static_cast<size_t>(k)];
        try {
          ReadValue(k, rest);
        } catch (const std::exception&) {
          rest.IsNull = true;
          rest.Text.clear();
          rest.Bytes.clear();
        }
      }
      RowFailed(row,
                "Set Value Error, at " + Reader->GetPositionText() + ", Col: " + std::to_string(i) + " [" +
                    Reader->GetColumnName(i) + "]" + ", Value: " + ShownValue(value.Text),
                AsException(raised));
      return;
    }
  }
  try {
    Writer->WriteRow();
  } catch (const std::exception& raised) {
    // Not the row's failure: nothing after it would get through either.
    if (Writer->Aborted()) throw;
    std::vector<std::string> texts;
    for (int i = 0; i < ColumnCount; ++i) texts.push_back(ColumnValueText(i));
    RowFailed(row, WriteErrorText(Reader->GetPositionText(), texts), AsException(raised));
    return;
  }
  if (!row) return;
  if (PendingCount == 0) ErrorsBeforePending = FStatus.ErrorRows;
  row->RowNumber = GetRowNumber();
  row->PositionText = Reader->GetPositionText();
  row->Failed = false;
  row->ArrayIndex = Writer->PendingRowCount() - 1;
  ++PendingCount;
  if (Writer->PendingFull()) SettleRows();
}

void TDataConverter::SettleRows() {
  if (PendingCount == 0) return;
  size_t count = PendingCount;
  PendingCount = 0;
  bool kept = false;
  try {
    kept = Writer->ExecutePending();
  } catch (const std::exception&) {
    // The array never reached the table; rows that had failed before it went still say why.
    for (size_t j = 0; j < count; ++j)
      if (Pending[j].Failed)
        ReportRejected(Pending[j].Values, Pending[j].RowNumber, Pending[j].ErrorText, *Pending[j].Error);
    throw;
  }
  if (kept) {
    for (size_t j = 0; j < count; ++j)
      if (Pending[j].Failed)
        ReportRejected(Pending[j].Values, Pending[j].RowNumber, Pending[j].ErrorText, *Pending[j].Error);
    return;
  }
  // The array was rolled back: the rows go again one by one, as a run without arrays
  // writes them, with its error limit applied between them.
  FStatus.ErrorRows = ErrorsBeforePending;
  try {
    for (size_t j = 0; j < count; ++j) {
      TPendingRow& row = Pending[j];
      if (j > 0 && ErrorLimit > 0 && FStatus.ErrorRows > ErrorLimit) {
        StoppedAtRow = Pending[j - 1].RowNumber;
        break;
      }
      if (row.Failed) {
        ++FStatus.ErrorRows;
        ReportRejected(row.Values, row.RowNumber, row.ErrorText, *row.Error);
        continue;
      }
      try {
        Writer->ReplayRow(row.ArrayIndex);
      } catch (const std::exception& raised) {
        if (Writer->Aborted()) {
          Writer->EndReplay();
          for (size_t k = j + 1; k < count; ++k)
            if (Pending[k].Failed) {
              ++FStatus.ErrorRows;
              ReportRejected(Pending[k].Values, Pending[k].RowNumber, Pending[k].ErrorText, *Pending[k].Error);
            }
          throw;
        }
        ++FStatus.ErrorRows;
        ReportRejected(row.Values, row.RowNumber, WriteErrorText(row.PositionText, TextsOf(row.Values)),
                       AsException(raised));
      }
    }
  } catch (const std::exception&) {
    // A row that cannot be kept in the reject file ends the item here: the rows replayed
    // so far stay, and the rest of the array must not be sent again by the writer's end.
    // An aborted writer has ended its replay already.
    if (!Writer->Aborted()) {
      try {
        Writer->EndReplay();
      } catch (const std::exception&) {
        // The failure under way is the one to report; the writer's end meets its own.
      }
    }
    throw;
  }
  Writer->EndReplay();
  // The count ran ahead while the array was collected; it is now what the last row
  // written one by one would have left.
  int64_t last = StoppedAtRow ? StoppedAtRow : Pending[count - 1].RowNumber;
  int64_t converted = last - FStatus.ErrorRows;
  FStatus.ConvertedRows = converted < 0 ? 0 : converted;
  FStatus.FireProgress();
  if (StoppedAtRow) {
    SettledStop = true;
    LimitReached();
  }
}

// ---------------------------------------------------------------------------

TConvertSessionExecutor::TConvertSessionExecutor() : FConverter(std::make_unique<TDataConverter>()) {}
TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TConvertSession* session) {
  TSessionExecutor::SetSession(session);
  ConvertSession = session;
}

void TConvertSessionExecutor::SetLogSink(TLogSink* sink) {
  TSessionExecutor::SetLogSink(sink);
  FConverter->LogSink = sink;
}

void TConvertSessionExecutor::AppShowError(const std::string& text) {
  if (LogSink) LogSink->AppShowError(text);
}

void TConvertSessionExecutor::LogErrorWithTrace(const std::string& text, const Exception& e) {
  LogToSink(LogSink, text, e);
}

bool TConvertSessionExecutor::Execute() {
  if (!ConvertSession) throw Exception("No session to run");
  ResultCode = 0;
  ConvertSession->BeforeExecute();
  bool result = false;
  try {
    if (BatchOutputer) {
      BatchOutputer->Clear();
      BatchOutputer->SetItemCount(ConvertSession->GetSelectedItemCount());
    }
    auto* outputer = dynamic_cast<TConvertOutputer*>(Outputer);
    if (!outputer) throw Exception("The outputer of a conversion must be a convert outputer");
    outputer->SetStatus(&FConverter->Status());
    outputer->Initialize();
    // One reject file for the run: its items' tables share the run's suffix.
    FRejects.reset();
    if (!ConvertSession->ConvertOptions->RejectFile.empty()) {
      FRejects = std::make_unique<TRejectFile>(ConvertSession->ConvertOptions->RejectFile);
      FRejects->CheckWritable();
    }
    FConverter->Rejects = FRejects.get();
    Convert();
    result = true;
  } catch (const std::exception& raised) {
    Exception e = AsException(raised);
    ResultCode = 3;
    if (Outputer) Outputer->LogFailure(e.Message);
    LogErrorWithTrace("In TConvertSessionExecutor.Execute, " + e.Message, e);
  }
  FConverter->Rejects = nullptr;
  FRejects.reset();
  AppShowError("Convert Has Exception.");
  ConvertSession->AfterExecute();
  return result;
}

void TConvertSessionExecutor::Stop() {
  Stopped = true;
  FConverter->Stop();
  if (Outputer) Outputer->Log("Stopped");
}

void TConvertSessionExecutor::Convert() {
  FTotalRecords = 0;
  Outputer->Log("Start Convert");
  ConvertSession->RunOutputer = Outputer;
  // The session's own steps run before and after the items; an error there is the
  // run's, as one of an item would be.
  try {
    ConvertSession->StartItems();
  } catch (...) {
    ConvertSession->RunOutputer = nullptr;
    throw;
  }
  int count = ConvertSession->GetItemCount();
  for (int i = 0; i < count; ++i) {
    if (BeforeItem && !Stopped) BeforeItem();
    if (Stopped) {
      ResultCode = 3;
      ReportUnstarted(i);
      break;
    }
    if (ConvertSession->IsItemSkipped(i)) continue;
    FConverter->BeginItem(RejectTableBase(i));
    const char* stage = "ConfigOne";
    const char* logPrefix = "In ConvertSession.ConfigOne, ";
    try {
      ConvertSession->ConfigOne(i);
      stage = "Assemble";
      logPrefix = "In Assemble, ";
      FConverter->ConvertSession = ConvertSession;
      stage = "DataConverter.Execute";
      logPrefix = "In DataConverter.Execute ,";
      FConverter->Execute();
      const TConvertStatus& status = FConverter->Status();
      FTotalRecords += status.ConvertedRows;
      if (FConverter->WasStopped() && !StopReason.empty())
        Outputer->LogFailure(StopReason + ": " + FConverter->StopAccount());
      if (!FConverter->VerifyFailure().empty()) {
        // The rows are in, but the table does not show them as converted: the item failed.
        ResultCode = 3;
        Outputer->Log("Convert Failed");
        Outputer->LogFailure(FConverter->VerifyFailure());
        ReportItem(i, false);
        continue;
      }
      if (!FConverter->VerifyPassed().empty()) Outputer->Log(FConverter->VerifyPassed());
      if (!FConverter->CheckSummary().empty()) Outputer->Log(FConverter->CheckSummary());
      if (FConverter->WasStopped() || FConverter->LimitExceeded() || FConverter->FatalErrorInLastItem())
        ResultCode = 3;
      else if (status.ErrorRows > 0 && ResultCode == 0)
        ResultCode = 4;
      ReportItem(i, !FConverter->FatalErrorInLastItem());
    } catch (const std::exception& raised) {
      Exception e = AsException(raised);
      ResultCode = 3;
      // What reached the table counts, so the total matches what the table holds.
      FTotalRecords += FConverter->RowsWrittenBeforeFailure();
      Outputer->Log("Convert Failed");
      Outputer->Log(std::string("ConvertSessionExecutor.Convert ") + stage + " Exception");
      Outputer->LogFailure(e.Message);
      ReportItem(i, false);
      LogErrorWithTrace(logPrefix + e.Message, e);
    }
  }
  Stopped = false;
  StopReason.clear();
  int failedSteps = 0;
  try {
    failedSteps = ConvertSession->FinishItems();
  } catch (const std::exception& raised) {
    Exception e = AsException(raised);
    Outputer->LogFailure(e.Message);
    failedSteps = 1;
  }
  ConvertSession->RunOutputer = nullptr;
  if (failedSteps > 0) ResultCode = 3;
  Outputer->Log("Total Convert Records: " + std::to_string(FTotalRecords));
  Outputer->Log("End Convert");
}

std::string TConvertSessionExecutor::RejectTableBase(int index) const {
  std::string name = ConvertSession->GetItemSourceName(index);
  if (!Trim(name).empty()) return name;
  if (auto* table = dynamic_cast<TTableSourceOptions*>(ConvertSession->SourceOptions.get()))
    name = table->GetSourceTable();
  // A query has no table of its own to be named after.
  return Trim(name).empty() ? std::string("query") : name;
}

void TConvertSessionExecutor::ReportUnstarted(int index) {
  if (StopReason.empty()) return;
  std::string names;
  int unstarted = 0;
  for (int i = index; i < ConvertSession->GetItemCount(); ++i) {
    if (ConvertSession->IsItemSkipped(i)) continue;
    names += (names.empty() ? "" : ", ") + RejectTableBase(i);
    ++unstarted;
  }
  if (unstarted == 0) return;
  Outputer->LogFailure(StopReason + ": " +
                       (unstarted == 1 ? std::string("1 item was") : std::to_string(unstarted) + " items were") +
                       " not started: " + names + ".");
}

void TConvertSessionExecutor::ReportItem(int index, bool succeeded) {
  if (!BatchOutputer) return;
  BatchOutputer->SelectItem(ConvertSession->GetItemSourceName(index));
  BatchOutputer->SetResult(succeeded);
  if (succeeded) BatchOutputer->SetRowCount(FConverter->Status().ConvertedRows);
  BatchOutputer->SetDestName(ConvertSession->GetItemDestName(index));
}
