/*
 * Walks a window's controller trees to show the session, copy the controls back into it and
 * validate them, and runs the close check, save and load on top of those walks. Build comes first:
 * it creates the source, destination, execute and misc controllers plus any extras, registers each
 * with the mapper in that order and connects events. SetSession then gives the agent and each
 * controller its part of the session, and InitUI binds the package parts and lets every top-level
 * controller fill its data. The configuration owns the controllers; the mapper and the agent only
 * hold pointers to them.
 */
#include "ui/UConvertSessionViewConfiguration.h"

#include "session/UConvertSession.h"
#include "session/USessionManager.h"
#include "ui/UConvertControllers.h"
#include "ui/UConvertSessionExecuteController.h"
#include "ui/UUIPackage.h"
#include "ui/UUiDialogs.h"

namespace {

// Depth first: a controller whose model fails CheckModel shows nothing, and none of its
// sub-controllers is visited.
bool ModelToViewOf(TDataConvertController& controller) {
  controller.CheckModel();
  if (!controller.ModelValid) return false;
  controller.ModelToView();
  controller.AfterModelToView();
  bool shown = true;
  // The recursive call comes before the && so every sub-controller is still tried after one fails;
  // shown only records the failure.
  for (auto& sub : controller.SubControllers()) shown = ModelToViewOf(*sub) && shown;
  return shown;
}

// Sub-controllers are copied before their parent, so the parent's ViewToModel runs after all of
// them have written their models.
void ViewToModelOf(TDataConvertController& controller) {
  for (auto& sub : controller.SubControllers()) ViewToModelOf(*sub);
  controller.ViewToModel();
}

}  // namespace

// A controller's own view, when it has one, is checked before the controller, then its
// sub-controllers in order; the first refusal ends the walk, so later views are neither checked
// nor reported.
bool ValidateControllerTree(TDataConvertController& controller) {
  if (controller.GetView() && !controller.GetView()->Validate()) return false;
  if (!controller.Validate()) return false;
  for (auto& sub : controller.SubControllers())
    if (!ValidateControllerTree(*sub)) return false;
  return true;
}

bool TConvertSessionFormMapper::ModelToViewAll() {
  bool shown = true;
  // As in ModelToViewOf, every top-level controller is walked even after an earlier one fails.
  for (auto* controller : Controllers) shown = ModelToViewOf(*controller) && shown;
  return shown;
}

void TConvertSessionFormMapper::ViewToModelAll() {
  for (auto* controller : Controllers) ViewToModelOf(*controller);
}

bool TConvertSessionFormMapper::ValidateAll() {
  for (auto* controller : Controllers)
    if (!ValidateControllerTree(*controller)) return false;
  return true;
}

// Only the top-level controllers get InitData from here; sub-controllers get no call.
void TConvertSessionFormMapper::InitDataAll() {
  for (auto* controller : Controllers) controller->InitData();
}

bool TConvertSessionSaveLoadAgent::CloseQuery() {
  bool wantsSave = false;
  try {
    // The controls are copied first so the change check sees edits not yet in the session.
    Mapper.ViewToModelAll();
    wantsSave = Session && TSessionSaver::AskSave(*Session, [](const std::string& text) { return UiAskYesNo(text); });
  } catch (const std::exception&) {
    // Nothing was asked: the window closes as it would without changes.
    return true;
  }
  if (!wantsSave) return true;
  // Validation runs only once the user wants a save; a refusal keeps the window open.
  if (!Mapper.ValidateAll()) return false;
  try {
    if (!SessionManager || !SessionManager->SaveSession(*Session)) return false;
    // A cancelled save of a session that had a file still finds that file.
    return !Session->IsChanged();
  } catch (const std::exception& e) {
    // The error is shown and the window stays open with its edits.
    UiShowMessage(ExceptionMessage(e));
    return false;
  }
}

bool TConvertSessionSaveLoadAgent::SaveSession() {
  // Unlike CloseQuery, validation comes before the copy, so an invalid window leaves the session
  // as it was.
  if (!Mapper.ValidateAll()) return false;
  Mapper.ViewToModelAll();
  return Session && SessionManager && SessionManager->SaveSession(*Session);
}

bool TConvertSessionSaveLoadAgent::LoadSession(const std::string& fileName) {
  // A session that could not be read, or whose values the window could not all show,
  // keeps no file name: the window holds something other than the file, and a later
  // save would overwrite the file with it. Nor the name it had before: what the window
  // holds is no longer that file's either.
  bool shown = false;
  try {
    Session->LoadFromFile(fileName);
    shown = Mapper.ModelToViewAll();
  } catch (...) {
    Session->FileName.clear();
    throw;
  }
  if (!shown) Session->FileName.clear();
  return shown;
}

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration() = default;
TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

// A second call does nothing. The order of the AddController calls fixes the order in which every
// mapper walk visits the controllers.
void TConvertSessionViewConfiguration::Build() {
  if (!Controllers.empty()) return;
  auto source = CreateSourceController();
  auto dest = CreateDestController();
  auto execute = CreateExecuteController();
  auto misc = std::make_unique<TConvertMiscController>();
  SourceController = AddController(std::move(source));
  DestController = AddController(std::move(dest));
  ExecuteController = AddController(std::move(execute));
  MiscController = AddController(std::move(misc));
  CreateExtraControllers();
  for (auto& controller : Controllers) Mapper.Register(controller.get());
  ConnectEvents();
}

// Needs Build first, since the controller pointers are null before it; session must not be null,
// because its option members are read directly.
void TConvertSessionViewConfiguration::SetSession(TConvertSession* session) {
  Session = session;
  Agent.Session = session;
  ExecuteController->SetSession(session);
  SourceController->SetModel(session->SourceOptions.get());
  SetDestModel(*session);
  MiscController->SetModel(session->ConvertOptions.get());
}

void TConvertSessionViewConfiguration::SetDestModel(TConvertSession& session) {
  DestController->SetModel(session.DestOptions.get());
}

void TConvertSessionViewConfiguration::InitUI(TConvertUIPackage* package) {
  UIPackage = package;
  SourceController->InitByUIPackage(package->SourceUIPackage.get());
  DestController->InitByUIPackage(package->DestUIPackage.get());
  ExecuteController->InitByUIPackage(package->ConvertExecuteUIPackage.get());
  MiscController->InitByUIPackage(package->MiscUIPackage.get());
  // Runs only after all four controllers have their package parts.
  Mapper.InitDataAll();
}

void TConvertSessionViewConfiguration::Execute() { ExecuteController->Run(this); }

void TConvertSessionViewConfiguration::Stop(void* sender) { ExecuteController->Cancel(sender); }

// False before Build, when there is no execute controller.
bool TConvertSessionViewConfiguration::IsRunning() const { return ExecuteController && ExecuteController->IsRunning(); }

void TConvertSessionViewConfiguration::SetLogSink(TLogSink* sink) {
  if (ExecuteController) ExecuteController->SetLogSink(sink);
}
