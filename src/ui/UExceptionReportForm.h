#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "support/UExceptionReport.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;

// What the error-report window needs of the application.
struct TExceptionReportContext {
  // The base address of the report endpoint; empty: reports are not sent.
  std::string ServiceUrl;
  TReportSystemInfo System;
  // Where the screenshot of the active window is written.
  std::string ScreenshotFile;
  std::function<std::string()> MemoryLogText;
  std::function<void()> ClearMemoryLog;
  int TimeoutMs = 30000;
};

// The error-report window (caption "Error Message"): the message, the memory log and
// the screenshot, each sent only when the user ticks its box.
class TExceptionReportForm : public QDialog {
  Q_OBJECT
 public:
  TExceptionReportForm(const std::string& message, const std::string& screenshotFile, TExceptionReportContext context,
                       QWidget* parent = nullptr);

  // The fields as they would be sent now.
  TReportFields Fields() const;
  // Posts the report. True when the endpoint took it: the memory log is then cleared
  // (when it was sent) and Reply holds the endpoint's answer. A failure is shown to the
  // user and leaves the memory log as it was.
  bool Send();
  const std::string& Reply() const { return FReply; }

  QLabel* lblMessage;
  QLabel* lblService;
  QCheckBox* chkLog;
  QPlainTextEdit* memLog;
  QCheckBox* chkScreenshot;
  QPushButton* imgScreenshot;
  QPushButton* OKBtn;
  QPushButton* btnClose;

 private:
  std::string Message;
  std::string ScreenshotFile;
  TExceptionReportContext Context;
  TReportFields SystemFields;
  std::string FReply;
};

// Shows the endpoint's reply as a document (caption "Web Browser").
class TWebBrowserForm : public QDialog {
  Q_OBJECT
 public:
  explicit TWebBrowserForm(const std::string& reply, QWidget* parent = nullptr);
  QTextBrowser* Browser;
};

// Writes a picture of the active window to file as JPEG (quality 70); the file, or
// empty when no window is active or the picture cannot be written.
std::string CaptureActiveWindow(const std::string& file);

// The whole report: capture, the window, the post and the reply. Does nothing without
// a running Qt application.
void ShowExceptionReport(const std::string& message, const TExceptionReportContext& context);
