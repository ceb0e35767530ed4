/*
 * Asks a web service for the latest version and tells the user in a small dialog. StartAutomatic
 * goes ahead only when the settings say a check is due. StartManual also reports a failure or that
 * this version is the latest. Both call Start, which sends an HTTP GET on a worker QThread. When
 * the worker finishes, Done runs on this object's thread, picks what to show and records the check
 * date. Finished is emitted after Done, and also when StartAutomatic skips the check or
 * StartManual finds no address.
 */
#include "ui/UUpdateCheck.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "base/USettingsStore.h"
#include "base/UStrings.h"
#include "support/UServiceSettings.h"
#include "support/UUpdateRules.h"

// Close accepts the dialog. When settings are given, each toggle of the check box writes the
// choice straight away rather than on close.
TNotifyUpdateDlg::TNotifyUpdateDlg(TSettingsStore* settings, QWidget* parent) : QDialog(parent) {
  setObjectName("NotifyUpdateDlg");
  setWindowTitle("Upgrade Notify");
  auto* layout = new QVBoxLayout(this);
  lblHeader = new QLabel(this);
  lblHeader->setObjectName("lblHeader");
  QFont bold = lblHeader->font();
  bold.setBold(true);
  lblHeader->setFont(bold);
  lblHeader->setWordWrap(true);
  layout->addWidget(lblHeader);
  lblNotify = new QLabel(this);
  lblNotify->setObjectName("lblNotify");
  lblNotify->setWordWrap(true);
  layout->addWidget(lblNotify);
  lblLink = new QLabel(this);
  lblLink->setObjectName("lblLink");
  lblLink->setOpenExternalLinks(true);
  lblLink->setTextInteractionFlags(Qt::TextBrowserInteraction);
  layout->addWidget(lblLink);
  auto* bottom = new QHBoxLayout;
  chkNotShow = new QCheckBox("Do not remind me again", this);
  chkNotShow->setObjectName("chkNotShow");
  bottom->addWidget(chkNotShow);
  bottom->addStretch();
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  if (settings)
    connect(chkNotShow, &QCheckBox::toggled, this, [settings](bool on) { WriteNotNotifyUpdate(*settings, on); });
}

// The URL is HTML-escaped for both the link target and its shown text, so characters such as & or
// quotes cannot break the anchor markup.
void TNotifyUpdateDlg::SetLink(const std::string& url) {
  QString u = QString::fromStdString(url).toHtmlEscaped();
  lblLink->setText("<a href=\"" + u + "\">" + u + "</a>");
  lblLink->setVisible(true);
}

void TNotifyUpdateDlg::ShowAvailable(const std::string& latest, const std::string& serviceUrl) {
  lblHeader->setText(QString::fromStdString("Updates are available for Ferrovan, version " + latest));
  lblNotify->setText("Please download and install latest version from ");
  SetLink(ServiceUrl(serviceUrl, "/ferrovan/"));
}

void TNotifyUpdateDlg::ShowLatest(const std::string& current, const std::string& serviceUrl) {
  lblHeader->setText(QString::fromStdString("This is the latest version (" + current + ") of " + "Ferrovan"));
  lblNotify->setText("You can see update news on this page: ");
  SetLink(ServiceUrl(serviceUrl, "/update_news.php?product=Ferrovan"));
}

// The link is cleared and hidden, because a failure has no page to point to.
void TNotifyUpdateDlg::ShowFailed(const std::string& reason) {
  lblHeader->setText("The update check failed.");
  lblNotify->setText(QString::fromStdString(reason));
  lblLink->clear();
  lblLink->setVisible(false);
}

TUpdateCheck::TUpdateCheck(TSettingsStore* settings, std::string version, QWidget* parentWindow)
    : Settings(settings), Version(std::move(version)), ParentWindow(parentWindow) {}

// A running QThread must not be destroyed, so the request is told to stop through the shared flag
// and the thread is waited for before it is deleted.
TUpdateCheck::~TUpdateCheck() {
  if (!Worker) return;
  Stop->store(true);
  Worker->wait();
  delete Worker;
}

void TUpdateCheck::StartAutomatic() {
  // Still emits Finished when a check is already running, when there are no settings or no service
  // address, or when no check is due.
  if (Running() || !Settings || ServiceBaseUrl(*Settings).empty()) return void(emit Finished());
  if (DecideAutomaticCheck(*Settings, Now()) != TAutoCheck::Due) return void(emit Finished());
  Start(false);
}

void TUpdateCheck::StartManual() {
  // A second manual request while a check runs is ignored, without emitting Finished.
  if (Running()) return;
  if (!Settings || ServiceBaseUrl(*Settings).empty()) {
    TNotifyUpdateDlg dlg(Settings, ParentWindow);
    dlg.setWindowTitle("Check Update");
    dlg.ShowFailed("No update address is configured (setting ServiceUrl).");
    Show(dlg);
    emit Finished();
    return;
  }
  Start(true);
}

void TUpdateCheck::Start(bool manual) {
  std::string url = ServiceUrl(ServiceBaseUrl(*Settings), VersionCheckPath(Version));
  Stop = std::make_shared<std::atomic<bool>>(false);
  auto result = std::make_shared<THttpResult>();
  int timeout = TimeoutMs;
  auto stop = Stop;
  // The worker lambda captures only copies and shared pointers, not this, so it touches no member.
  // A fresh stop flag and result are made for each check and kept alive by shared ownership on
  // both threads.
  Worker =
      QThread::create([url, timeout, stop, result] { *result = HttpRequest("GET", url, "", "", timeout, stop.get()); });
  // finished is emitted on the worker; this object's thread receives it.
  connect(Worker, &QThread::finished, this, [this, manual, result] {
    // This runs on this object's thread. wait makes sure the thread has fully ended before it is
    // deleted, and Worker is reset before Done runs.
    Worker->wait();
    delete Worker;
    Worker = nullptr;
    Done(manual, *result);
  });
  Worker->start();
}

void TUpdateCheck::Done(bool manual, const THttpResult& result) {
  // The trimmed response body is taken as the latest version string.
  std::string latest = Trim(result.Body);
  std::string base = ServiceBaseUrl(*Settings);
  TNotifyUpdateDlg dlg(Settings, ParentWindow);
  dlg.setWindowTitle(manual ? "Check Update" : "Upgrade Notify");
  bool show = false;
  // A newer version is shown in either mode. Otherwise an automatic check stays silent, while a
  // manual one reports a failed request, a body that is not a version (cut to 80 characters), or
  // that this version is the latest.
  if (result.Ok && IsNewerVersion(latest, Version)) {
    dlg.ShowAvailable(latest, base);
    show = true;
  } else if (manual) {
    if (!result.Ok)
      dlg.ShowFailed(result.Error);
    else if (!ParseVersion(latest))
      dlg.ShowFailed("The update server's answer is not a version: \"" + latest.substr(0, 80) + "\".");
    else
      dlg.ShowLatest(ShortVersion(Version), base);
    show = true;
  }
  // The check date is written whatever the outcome, failures included, before any dialog is shown.
  WriteCheckDate(*Settings, Now());
  if (show) Show(dlg);
  emit Finished();
}

// ShowWindow, when set, is called instead of the modal exec.
void TUpdateCheck::Show(TNotifyUpdateDlg& dlg) {
  if (ShowWindow)
    ShowWindow(dlg);
  else
    dlg.exec();
}
