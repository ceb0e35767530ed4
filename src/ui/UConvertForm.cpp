/*
 * Hosts one conversion session in a page. InitForm builds the control package, the session and the
 * view configuration that binds them, and DoneForm tears them down in the opposite order. A run
 * goes through ConvertWith, which validates, copies the controls into the session, marks the
 * window busy, runs, and restores the window whether the run ends normally or throws. While the
 * page is current, the main window's "Save Session" item is routed to the page's own action. A
 * close during a run is refused, and a delete request during a run is held until the run ends.
 */
#include "ui/UConvertForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QShowEvent>

#include "base/UExceptions.h"

#include "session/UConvertSession.h"
#include "ui/UConvertSessionExecuteController.h"
#include "ui/UConvertSessionViewConfiguration.h"
#include "ui/UUIPackage.h"
#include "ui/UUiDialogs.h"

TConvertForm::TConvertForm(QWidget* parent) : QWidget(parent), actSaveSession(new QAction("Save Session", this)) {
  actSaveSession->setObjectName("actSaveSession");
  connect(actSaveSession, &QAction::triggered, this, [this] { SaveSessionFromButton(); });
}

TConvertForm::~TConvertForm() {
  // disconnect is true only while this page's connection to the main item still exists, so an item
  // that hideEvent already released is not disabled again.
  if (AttachedItem && disconnect(SaveSessionItem)) AttachedItem->setEnabled(false);
  DoneForm();
}

void TConvertForm::InitForm() {
  ConvertUIPackage = CreateUIPackage();
  ConvertUIPackage->CreateChildren();
  ConvertUIPackage->InitByForm(this);
  FSession = CreateSession();
  FViewConfiguration = CreateViewConfiguration();
  FViewConfiguration->Build();
  FViewConfiguration->SetSessionManager(SessionManager);
  FViewConfiguration->SetLogSink(LogSink);
  FViewConfiguration->SetSession(FSession.get());
  FViewConfiguration->InitUI(ConvertUIPackage.get());

  TConvertExecuteUIPackage& execute = *ConvertUIPackage->ConvertExecuteUIPackage;
  // RunAction turns an exception from either button into a message instead of letting it reach the
  // event loop.
  connect(execute.btnConvert, &QPushButton::clicked, this, [this] { RunAction([this] { Convert(); }); });
  connect(execute.btnStop, &QPushButton::clicked, this, [this] { RunAction([this] { Stop(); }); });
  // Puts the package into the state it has after a run.
  execute.EndConvert();
}

void TConvertForm::DoneForm() {
  // The configuration's controllers refer to the session and the package: they go first.
  FViewConfiguration.reset();
  FSession.reset();
  ConvertUIPackage.reset();
}

void TConvertForm::RunAction(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    UiShowMessage(ExceptionMessage(e));
  }
}

bool TConvertForm::IsRunning() const { return FViewConfiguration && FViewConfiguration->IsRunning(); }

void TConvertForm::Convert() {
  ConvertWith(nullptr, [this] { FViewConfiguration->Execute(); });
}

void TConvertForm::ConvertWith(const std::function<bool()>& ask, const std::function<void()>& run) {
  // A second Convert while one is running is ignored.
  if (!FViewConfiguration || IsRunning()) return;
  if (!FViewConfiguration->ValidateAll()) return;
  FViewConfiguration->ViewToModelAll();
  // ask runs after the controls are copied into the session, so it sees the values the run will
  // use. Declining leaves the window untouched.
  if (ask && !ask()) return;
  BeforeConvert();
  try {
    run();
  } catch (...) {
    AfterConvert();
    FinishPendingDelete();
    throw;
  }
  AfterConvert();
  FinishPendingDelete();
}

void TConvertForm::FinishPendingDelete() {
  if (!DeletePending) return;
  // Not deleteLater again: the framework drops a second request for the same object
  // once one was made. The event loop frees the window, off this call's stack.
  QMetaObject::invokeMethod(
      this, [this] { delete this; }, Qt::QueuedConnection);
}

void TConvertForm::BeforeConvert() {
  ConvertUIPackage->BeginConvert();
  UiSetApplicationTitle("Ferrovan - Converting");
}

void TConvertForm::AfterConvert() {
  // Once a close was accepted, the window's controls are not touched again.
  if (Closing) return;
  ConvertUIPackage->EndConvert();
  // The title reports success only when an execute controller exists and says its last run
  // succeeded.
  bool succeeded = FViewConfiguration && FViewConfiguration->ExecuteController &&
                   FViewConfiguration->ExecuteController->LastRunSucceeded();
  UiSetApplicationTitle(succeeded ? "Ferrovan - Convert Complete" : "Ferrovan - Convert Failed");
  repaint();
  QApplication::alert(window());
}

void TConvertForm::Stop() {
  if (!FViewConfiguration) return;
  FViewConfiguration->Stop(this);
  UiSetApplicationTitle("FerrovanConvert Stop");
}

bool TConvertForm::SaveSession() { return FViewConfiguration && FViewConfiguration->SaveSession(); }

void TConvertForm::SaveSessionFromButton() {
  try {
    SaveSession();
  } catch (const std::exception& e) {
    UiShowMessage(ExceptionMessage(e));
  }
}

namespace {

// The main window's "Save Session" item, when the window sits in one.
QAction* MainSaveSessionItem(QWidget* form) {
  auto* main = qobject_cast<QMainWindow*>(form->window());
  return main ? main->findChild<QAction*>("mniSaveSession") : nullptr;
}

}  // namespace

void TConvertForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A tab's page is shown when it becomes the current one.
  QAction* item = MainSaveSessionItem(this);
  if (!item) return;
  // An earlier connection is dropped first, so the item never triggers the action twice.
  disconnect(SaveSessionItem);
  SaveSessionItem = connect(item, &QAction::triggered, actSaveSession, &QAction::trigger);
  AttachedItem = item;
  item->setEnabled(true);
}

void TConvertForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A minimised main window hides its pages too, without another becoming current.
  if (event->spontaneous()) return;
  // Nothing is released when showEvent never connected or the connection is already gone.
  if (!disconnect(SaveSessionItem)) return;
  if (AttachedItem) AttachedItem->setEnabled(false);
  AttachedItem = nullptr;
}

bool TConvertForm::LoadSession(const std::string& fileName) { return FViewConfiguration->LoadSession(fileName); }

std::string TConvertForm::GetSessionFileName() const { return FSession ? FSession->FileName : ""; }

std::string TConvertForm::GetActiveFileName() {
  // Copying the controls into a session that is running would change it under the run.
  if (!IsRunning()) SaveSession();
  return GetSessionFileName();
}

bool TConvertForm::CloseQuery() {
  if (IsRunning()) {
    UiShowMessage(RunningCloseText);
    return false;
  }
  // Without a view configuration there is nothing to lose, so the close is allowed.
  return !FViewConfiguration || FViewConfiguration->CloseQuery();
}

void TConvertForm::closeEvent(QCloseEvent* event) {
  // Remembered so that AfterConvert leaves the controls alone once the close was accepted.
  Closing = CloseQuery();
  if (Closing)
    event->accept();
  else
    event->ignore();
}

bool TConvertForm::event(QEvent* event) {
  // A delete requested during a run, for example by deleteLater, is swallowed here. The run is
  // stopped, and DeletePending makes FinishPendingDelete free the window once ConvertWith unwinds.
  if (event->type() == QEvent::DeferredDelete && IsRunning()) {
    DeletePending = true;
    Stop();
    return true;
  }
  return QWidget::event(event);
}
