#pragma once

#include <QDialog>
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ui/UHttpClient.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QThread;
class TSettingsStore;

// The answer of an update check (caption "Upgrade Notify" or "Check Update").
class TNotifyUpdateDlg : public QDialog {
  Q_OBJECT
 public:
  TNotifyUpdateDlg(TSettingsStore* settings, QWidget* parent = nullptr);

  void ShowAvailable(const std::string& latest, const std::string& serviceUrl);
  void ShowLatest(const std::string& current, const std::string& serviceUrl);
  void ShowFailed(const std::string& reason);

  QLabel* lblHeader;
  QLabel* lblNotify;
  QLabel* lblLink;
  QCheckBox* chkNotShow;
  QPushButton* btnClose;

 private:
  void SetLink(const std::string& url);
};

// The update check: automatic at start-up (at most once a day, never on the first run,
// not when switched off), or on demand. The request runs on a worker thread; the
// settings and the window are touched on the thread that owns this object only.
class TUpdateCheck : public QObject {
  Q_OBJECT
 public:
  TUpdateCheck(TSettingsStore* settings, std::string version, QWidget* parentWindow = nullptr);
  ~TUpdateCheck() override;  // abandons a running request and waits for its thread

  void StartAutomatic();
  void StartManual();
  bool Running() const { return Worker != nullptr; }

  // Shows the answer window; tests replace it (the default runs it modally).
  std::function<void(TNotifyUpdateDlg& dlg)> ShowWindow;
  std::function<std::chrono::system_clock::time_point()> Now = [] { return std::chrono::system_clock::now(); };
  int TimeoutMs = 15000;

 signals:
  // A check ended (whether it asked the server or not).
  void Finished();

 private:
  void Start(bool manual);
  void Done(bool manual, const THttpResult& result);
  void Show(TNotifyUpdateDlg& dlg);

  TSettingsStore* Settings;
  std::string Version;
  QWidget* ParentWindow;
  QThread* Worker = nullptr;
  std::shared_ptr<std::atomic<bool>> Stop;
};
