/*
 * Turns a conversion run's status events into a Qt progress display: a bar, three labels and a log
 * memo. TProgressConvertOutputer owns a TGUIProgressMonitor, and Bind must come first to hand both
 * of them their controls; any control may be null, and every use of one checks for that.
 * OnStartEvent sets the start time, the maximum and the step, then shows position zero.
 * OnProgressEvent feeds the converted rows to Progress, which skips rows off the step and calls
 * that come within ShowInterval of the last one shown. OnEndEvent always shows the final count and
 * writes a summary to the status label and the log.
 */
#include "ui/UProgressConvertOutputer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <climits>
#include <cstdio>

// Worked values: total 50 gives 1; 2500 gives (2500 + 99) / 100 = 25; 10000 gives 100, the same
// step as every total above it, so the step never drops at that boundary.
int ProgressStep(int64_t total) {
  if (total < 100) return 1;
  if (total <= 10000) return static_cast<int>((total + 99) / 100);
  return 100;
}

namespace {
// A bar counts in int: larger runs are shown in proportion.
int BarUnits(int64_t value, int64_t max) {
  // A maximum that fits in int is used as is, with the value clamped to 0..INT_MAX, so a negative
  // count shows an empty bar. A larger maximum is scaled so that it maps to INT_MAX: a value of
  // half that maximum gives about INT_MAX / 2. SetMax passes the count as both arguments, so the
  // bar's maximum is the count or INT_MAX.
  if (max <= INT_MAX) return static_cast<int>(value < 0 ? 0 : value > INT_MAX ? INT_MAX : value);
  return static_cast<int>(static_cast<double>(value) / static_cast<double>(max) * INT_MAX);
}
}  // namespace

void TGUIProgressMonitor::Bind(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent) {
  Bar = bar;
  MessageLabel = message;
  NotifyLabel = notify;
  PercentLabel = percent;
  if (NotifyLabel) NotifyLabel->setStyleSheet("color: blue");
  UnitWord = "records";
  Reset();
}

void TGUIProgressMonitor::Reset() {
  // A zero time point makes the next Progress call show whatever the interval, because the
  // throttle check skips a default LastShown.
  LastShown = {};
  if (Bar) {
    Bar->setValue(0);
    // repaint draws at once, so the cleared bar is seen even when the run then blocks the event
    // loop.
    Bar->repaint();
  }
  for (QLabel* label : {MessageLabel, PercentLabel, NotifyLabel}) {
    if (!label) continue;
    label->clear();
    label->repaint();
  }
}

void TGUIProgressMonitor::SetMax(int64_t count) {
  Max = count;
  if (Bar) Bar->setMaximum(BarUnits(count, count));
}

void TGUIProgressMonitor::ShowPosition(int64_t done) {
  if (Bar) {
    // The bar draws itself at once when its text changes; off, it is drawn with the texts
    // at the run's next event handling, once for all of them.
    Bar->setUpdatesEnabled(false);
    Bar->setValue(BarUnits(done, Max));
    Bar->setUpdatesEnabled(true);
  }
  if (Max > 0 && PercentLabel) {
    char text[32];
    // Only done when Max is above zero, so there is no division by zero. Example: done 250 of Max
    // 1000 gives "25 %", rounded by %.0f.
    std::snprintf(text, sizeof text, "%.0f %%", static_cast<double>(done) * 100 / static_cast<double>(Max));
    PercentLabel->setText(text);
  }
}

void TGUIProgressMonitor::Progress(int64_t done) {
  // Progress(0) always passes this check. A row count off the step returns before the clock is
  // even read.
  if (done % GetStep() != 0) return;
  auto now = std::chrono::steady_clock::now();
  // The last step always shows: a monitor counting a few large steps (the tables of an
  // all-tables run) may see no other call after it.
  bool last = Max > 0 && done >= Max;
  // A call that comes less than ShowInterval (250 ms by default) after the last display is
  // dropped, unless it reaches Max.
  if (!last && LastShown != std::chrono::steady_clock::time_point{} && now - LastShown < ShowInterval) return;
  LastShown = now;
  ShowPosition(done);
  // The elapsed time is measured from the StartTime that OnStartEvent set.
  double elapsed = TConvertStatus::NowTicks() - StartTime;
  double remaining = EstimateRemaining(elapsed, static_cast<double>(done), static_cast<double>(Max));
  SetStatusText(std::to_string(done) + " " + UnitWord + " / " + std::to_string(Max) + " " + UnitWord +
                "    Elapsed: " + FormatElapsed(elapsed) + "    Remaining: " + FormatElapsed(remaining));
}

// SetPosition goes past both the step check and the interval check.
void TGUIProgressMonitor::SetPosition(int64_t done) { ShowPosition(done); }

void TGUIProgressMonitor::SetMessage(const std::string& text) {
  if (!NotifyLabel) return;
  NotifyLabel->setText(QString::fromStdString(text));
}

void TGUIProgressMonitor::SetStatusText(const std::string& text) {
  if (!MessageLabel) return;
  MessageLabel->setText(QString::fromStdString(text));
}

void TProgressConvertOutputer::Bind(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent,
                                    QPlainTextEdit* memo) {
  Memo = memo;
  Monitor.Bind(bar, message, notify, percent);
}

void TProgressConvertOutputer::Reset() {
  if (Memo) Memo->clear();
  Monitor.Reset();
}

void TProgressConvertOutputer::Log(const std::string& text) {
  if (Memo) Memo->appendPlainText(QString::fromStdString(text));
  // The memo line comes first, then the base class's own logging.
  TConvertOutputer::Log(text);
}

void TProgressConvertOutputer::OnErrorEvent(TConvertStatus* sender) {
  Monitor.SetMessage("Error, please see log.");
  // The call goes through the overriding Log, so the error text reaches the memo as well as the
  // base log.
  Log(sender->ErrorMessage);
}

void TProgressConvertOutputer::OnMessageEvent(TConvertStatus* sender) { Monitor.SetMessage(sender->Message); }

void TProgressConvertOutputer::OnStartEvent(TConvertStatus* sender) {
  // StartTime is set before Progress(0), so the first elapsed time is near zero. Max and the step
  // must both be set before it too, because Progress reads them.
  Monitor.StartTime = TConvertStatus::NowTicks();
  Monitor.SetMax(sender->TotalRows);
  Monitor.SetStep(ProgressStep(sender->TotalRows));
  // Shows "0 records / N records" and the bar at zero before any row arrives.
  Monitor.Progress(0);
}

void TProgressConvertOutputer::OnProgressEvent(TConvertStatus* sender) { Monitor.Progress(sender->ConvertedRows); }

void TProgressConvertOutputer::OnEndEvent(TConvertStatus* sender) {
  // The final count is drawn even when the last Progress call was throttled.
  Monitor.SetPosition(sender->ConvertedRows);
  std::string text =
      std::to_string(sender->ConvertedRows) + " records" + ",    Elapsed: " + FormatElapsed(sender->GetElapsed());
  // The descriptions are added only when both are known.
  if (!sender->SourceDescription.empty() && !sender->DestDescription.empty())
    text += ".    " + sender->SourceDescription + ",    " + sender->DestDescription;
  text += ".    ";
  // Without error rows the text ends in ".    ", with nothing after it.
  if (sender->ErrorRows > 0) text += std::to_string(sender->ErrorRows) + " rows can not convert.";
  Monitor.SetStatusText(text);
  Log(text);
}
