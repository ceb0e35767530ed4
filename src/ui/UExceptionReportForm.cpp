/*
 * Builds the error-report window and runs the whole report. The form's constructor reads the
 * message, the screenshot file and the context into widgets, Fields merges the system fields with
 * whatever the user ticked, and Send posts them and keeps the endpoint's answer in FReply.
 * ShowExceptionReport ties it together: it captures the active window first, shows the form
 * modally, deletes the screenshot, and opens the browser form only when Send left a reply.
 */
#include "ui/UExceptionReportForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "base/UExceptions.h"
#include "base/UTextFile.h"
#include "ui/UHttpClient.h"
#include "ui/UUiDialogs.h"

TExceptionReportForm::TExceptionReportForm(const std::string& message, const std::string& screenshotFile,
                                           TExceptionReportContext context, QWidget* parent)
    : QDialog(parent), Message(message), ScreenshotFile(screenshotFile), Context(std::move(context)) {
  setObjectName("ExceptionReportDlg");
  setWindowTitle("Error Message");
  auto* layout = new QVBoxLayout(this);

  lblMessage = new QLabel(QString::fromStdString(message), this);
  lblMessage->setObjectName("lblMessage");
  lblMessage->setToolTip(lblMessage->text());
  lblMessage->setWordWrap(true);
  lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(lblMessage);

  lblService = new QLabel(this);
  lblService->setObjectName("lblService");
  lblService->setWordWrap(true);
  // Reports with no service address stay possible to read but not to send; Report is disabled
  // further down and Send refuses too.
  if (Context.ServiceUrl.empty())
    lblService->setText("Reports are not sent: no report address is configured (setting ServiceUrl).");
  else
    lblService->setText(QString::fromStdString("The report goes to " + Context.ServiceUrl +
                                               ". Tick what it may carry besides the message and the system "
                                               "information."));
  layout->addWidget(lblService);

  // Both boxes start unticked: the log and the picture can show the user's data.
  chkLog = new QCheckBox("Include Log", this);
  chkLog->setObjectName("chkLog");
  layout->addWidget(chkLog);
  memLog = new QPlainTextEdit(this);
  memLog->setObjectName("memLog");
  memLog->setReadOnly(true);
  memLog->setAccessibleName("Log");
  // What would be sent, unwrapped: a long log must not hold up the window.
  memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The context's log function is optional: without one the box shows an empty text.
  memLog->setPlainText(QString::fromStdString(TailOfLog(Context.MemoryLogText ? Context.MemoryLogText() : "")));
  memLog->setVisible(false);
  layout->addWidget(memLog);
  connect(chkLog, &QCheckBox::toggled, memLog, &QWidget::setVisible);

  chkScreenshot = new QCheckBox("Include Screenshot", this);
  chkScreenshot->setObjectName("chkScreenshot");
  // With no screenshot file the box cannot be ticked, so Fields never asks to attach one.
  chkScreenshot->setEnabled(!ScreenshotFile.empty());
  layout->addWidget(chkScreenshot);
  imgScreenshot = new QPushButton(this);
  imgScreenshot->setObjectName("imgScreenshot");
  imgScreenshot->setAccessibleName("Open Screenshot");
  imgScreenshot->setToolTip("Open Screenshot");
  imgScreenshot->setFlat(true);
  if (!ScreenshotFile.empty()) {
    QPixmap picture(QString::fromStdString(ScreenshotFile));
    imgScreenshot->setIcon(picture);
    // The icon is shrunk into 480 by 270 keeping its shape: a 1920x1080 capture shows at 480x270,
    // a 1000x1000 one at 270x270.
    imgScreenshot->setIconSize(picture.size().scaled(480, 270, Qt::KeepAspectRatio));
  }
  imgScreenshot->setVisible(false);
  layout->addWidget(imgScreenshot);
  connect(chkScreenshot, &QCheckBox::toggled, imgScreenshot, &QWidget::setVisible);
  connect(imgScreenshot, &QPushButton::clicked, this,
          [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(ScreenshotFile))); });

  auto* buttons = new QDialogButtonBox(this);
  OKBtn = buttons->addButton("Report", QDialogButtonBox::AcceptRole);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setEnabled(!Context.ServiceUrl.empty());
  btnClose = buttons->addButton("Close", QDialogButtonBox::RejectRole);
  btnClose->setObjectName("btnClose");
  layout->addWidget(buttons);
  // The window closes after Send whether or not the post worked; a failed Send leaves Reply empty,
  // so ShowExceptionReport opens no browser.
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    Send();
    accept();
  });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

  // Computed once, so Fields and Send add the ticked parts to the same system fields each time.
  SystemFields = SystemReportFields(message, Context.System);
  resize(560, sizeHint().height());
}

TReportFields TExceptionReportForm::Fields() const {
  TReportFields fields = SystemFields;
  // The memory log is only read when its box is ticked, so an unticked log is never pulled into
  // the fields.
  SetChosenFields(fields, chkScreenshot->isChecked(), ScreenshotFile, chkLog->isChecked(),
                  chkLog->isChecked() && Context.MemoryLogText ? Context.MemoryLogText() : "");
  return fields;
}

bool TExceptionReportForm::Send() {
  // Cleared first so that every early return below leaves Reply empty.
  FReply.clear();
  if (Context.ServiceUrl.empty()) return false;
  TReportFields fields = Fields();
  TMultipartBody body;
  try {
    // Any std::exception thrown while building the body is shown to the user and nothing is
    // posted.
    body = BuildMultipartBody(fields, ReadFileBytes, ChooseBoundary(fields, QRandomGenerator::global()->generate()));
  } catch (const std::exception& e) {
    UiShowMessage(ExceptionMessage(e));
    return false;
  }
  std::string url = Context.ServiceUrl;
  while (!url.empty() && url.back() == '/') url.pop_back();
  THttpResult result =
      HttpRequest("POST", url + "/report_exception.php", body.ContentType, body.Body, Context.TimeoutMs);
  if (!result.Ok) {
    UiShowMessage("The report could not be sent: " + result.Error);
    return false;
  }
  FReply = result.Body;
  // The log is cleared only after a successful post that carried it; an unticked log or a failed
  // post leaves it intact.
  if (fields.Has("log") && Context.ClearMemoryLog) Context.ClearMemoryLog();
  return true;
}

TWebBrowserForm::TWebBrowserForm(const std::string& reply, QWidget* parent) : QDialog(parent) {
  setObjectName("WebBrowserForm");
  setWindowTitle("Web Browser");
  auto* layout = new QVBoxLayout(this);
  Browser = new QTextBrowser(this);
  Browser->setObjectName("Browser");
  Browser->setAccessibleName("Reply");
  Browser->setOpenExternalLinks(true);
  Browser->setHtml(QString::fromStdString(ReportReplyDocument(reply)));
  layout->addWidget(Browser);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setObjectName("btnClose");
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(640, 480);
}

std::string CaptureActiveWindow(const std::string& file) {
  QWidget* window = QApplication::activeWindow();
  if (!window || file.empty()) return "";
  QPixmap picture = window->grab();
  // Any failure to grab or save the picture yields an empty name, which the form treats as no
  // screenshot.
  if (picture.isNull() || !picture.save(QString::fromStdString(file), "JPG", 70)) return "";
  return file;
}

void ShowExceptionReport(const std::string& message, const TExceptionReportContext& context) {
  if (!qApp) return;
  // Captured before the report window opens, so the picture shows the window that was active when
  // the error came up.
  std::string screenshot = CaptureActiveWindow(context.ScreenshotFile);
  std::string reply;
  {
    // The block ends the form before the screenshot file is removed and before the browser window
    // opens.
    TExceptionReportForm form(message, screenshot, context, QApplication::activeWindow());
    form.exec();
    reply = form.Reply();
  }
  // The picture can show the user's data: it does not outlive the report.
  if (!screenshot.empty()) QFile::remove(QString::fromStdString(screenshot));
  if (reply.empty()) return;
  TWebBrowserForm browser(reply, QApplication::activeWindow());
  browser.exec();
}
