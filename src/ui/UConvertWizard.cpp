/*
 * Builds a wizard as a chain of dialogs sharing one session. TWizardDlg gives each page a step
 * list, Back, Next and Cancel, and a close hook; TConvertDlg is the last page, with Stop, Save
 * Session and Close. TConvertWizard owns the dialogs, the package, the session, the view
 * configuration and a separate execute controller, creates them in a fixed order in Build and
 * wires the callbacks. Show runs a local modal loop until no dialog is visible. Next validates the
 * current page and swaps pages, and entering the last page starts Run; closing any page closes all
 * of them unless a run is going on.
 */
#include "ui/UConvertWizard.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "session/UConvertSession.h"
#include "ui/UConvertSessionExecuteController.h"
#include "ui/UConvertSessionViewConfiguration.h"
#include "ui/UUIPackage.h"
#include "ui/UUiDialogs.h"

TWizardDlg::TWizardDlg(QWidget* parent)
    : QDialog(parent),
      Body(new QVBoxLayout),
      StepImage(new QLabel(this)),
      btnBack(new QPushButton("< Back", this)),
      btnNext(new QPushButton("Next >", this)),
      btnCancel(new QPushButton("Cancel", this)),
      ButtonRow(new QVBoxLayout) {
  StepImage->setObjectName("imgSteps");
  // Rich text so that SetSteps can put the current step in bold.
  StepImage->setTextFormat(Qt::RichText);
  btnBack->setObjectName("btnBack");
  btnNext->setObjectName("btnNext");
  btnCancel->setObjectName("btnCancel");
  auto* outer = new QVBoxLayout(this);
  auto* middle = new QHBoxLayout;
  middle->addWidget(StepImage);
  middle->addLayout(Body, 1);
  outer->addLayout(middle, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {btnBack, btnNext, btnCancel}) buttons->addWidget(button);
  outer->addLayout(buttons);
  // ButtonRow sits under the Back, Next and Cancel row; TConvertDlg puts its own buttons there.
  outer->addLayout(ButtonRow);
  connect(btnBack, &QPushButton::clicked, this, [this] {
    if (OnBack) OnBack(this);
  });
  connect(btnNext, &QPushButton::clicked, this, [this] {
    if (OnNext) OnNext(this);
  });
  // Cancel goes through close(), so closeEvent and OnCloseDialog decide whether the dialog really
  // closes.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
}

// Each name is HTML-escaped before the bold tags are added, so a name containing < or & shows as
// written. Example: names A, B, C with current 1 give A<br><b>B</b><br>C<br>; a current outside
// the range bolds nothing.
void TWizardDlg::SetSteps(const std::vector<std::string>& names, int current) {
  QString text;
  for (size_t i = 0; i < names.size(); ++i) {
    QString name = QString::fromStdString(names[i]).toHtmlEscaped();
    text += static_cast<int>(i) == current ? "<b>" + name + "</b>" : name;
    text += "<br>";
  }
  StepImage->setText(text);
}

void TWizardDlg::closeEvent(QCloseEvent* event) {
  bool allow = true;
  if (OnCloseDialog) OnCloseDialog(this, allow);
  // Ignoring the event keeps the dialog on screen; QDialog's own closeEvent is then skipped.
  if (!allow) return event->ignore();
  QDialog::closeEvent(event);
}

TConvertDlg::TConvertDlg(QWidget* parent)
    : TWizardDlg(parent),
      btnStop(new QPushButton("Stop", this)),
      btnSaveSession(new QPushButton("Save Session", this)),
      btnClose(new QPushButton("Close", this)) {
  btnStop->setObjectName("btnStop");
  btnSaveSession->setObjectName("btnSaveSession");
  btnClose->setObjectName("btnClose");
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* button : {btnSaveSession, btnStop, btnClose}) row->addWidget(button);
  ButtonRow->addLayout(row);
  // Of the base row only Back stays; Stop and Close take the place of Next and Cancel.
  btnNext->hide();
  btnCancel->hide();
  btnStop->setEnabled(false);
  connect(btnStop, &QPushButton::clicked, this, [this] { StopClicked(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { CloseClicked(); });
  connect(btnSaveSession, &QPushButton::clicked, this, [this] {
    if (OnSaveSession) OnSaveSession();
  });
}

void TConvertDlg::BeginConvert() {
  btnBack->setEnabled(false);
  btnClose->setEnabled(false);
  btnSaveSession->setEnabled(false);
  btnStop->setEnabled(true);
}

void TConvertDlg::EndConvert() {
  btnBack->setEnabled(true);
  btnClose->setEnabled(true);
  btnSaveSession->setEnabled(true);
  btnStop->setEnabled(false);
}

void TConvertDlg::StopClicked() {
  if (OnStop) OnStop();
  // The note goes to a child named memOutput when the dialog has one. Close is enabled right after
  // the cancel request.
  if (auto* memo = findChild<QPlainTextEdit*>("memOutput")) memo->appendPlainText("Stopped");
  btnClose->setEnabled(true);
}

void TConvertDlg::CloseClicked() {
  // Without an OnCloseQuery handler the dialog closes at once.
  if (!OnCloseQuery || OnCloseQuery()) close();
}

TConvertWizard::TConvertWizard() = default;

TConvertWizard::~TConvertWizard() {
  // Controllers refer to the session and the package; the dialogs hold the controls.
  FExecuteController.reset();
  FViewConfiguration.reset();
  FSession.reset();
  UIPackage.reset();
  // Set before the dialogs are freed, so DialogClosing does nothing for any close their
  // destruction raises.
  ClosingAll = true;
  Dialogs.clear();
}

// Needs at least one dialog, the last a TConvertDlg: Dialog(0) and last are dereferenced here. The
// view configuration gets Build before SetSession and InitUI, and the step list is set on every
// dialog.
void TConvertWizard::Build() {
  Dialogs = CreateDialogs();
  UIPackage = CreateUIPackage();
  UIPackage->CreateChildren();
  InitPackage(*UIPackage);
  FSession = CreateSession();
  FViewConfiguration = CreateViewConfiguration();
  FViewConfiguration->Build();
  FViewConfiguration->SetSession(FSession.get());
  FViewConfiguration->InitUI(UIPackage.get());
  // The wizard's own execute controller, separate from the view configuration's; Run, Stop and
  // IsRunning all use this one.
  FExecuteController = CreateExecuteController();
  FExecuteController->SetSession(FSession.get());
  FExecuteController->InitByUIPackage(UIPackage->ConvertExecuteUIPackage.get());
  std::vector<std::string> steps = StepNames();
  for (int i = 0; i < DialogCount(); ++i) Dialog(i)->SetSteps(steps, i);
  for (auto& dialog : Dialogs) {
    // Each handler finds its page from the sender's index, so the same lambdas serve every dialog.
    dialog->OnNext = [this](TWizardDlg* sender) { Next(IndexOf(sender)); };
    dialog->OnBack = [this](TWizardDlg* sender) { Back(IndexOf(sender)); };
    dialog->OnCloseDialog = [this](TWizardDlg* sender, bool& allow) { DialogClosing(sender, allow); };
  }
  Dialog(0)->btnBack->setEnabled(false);
  TConvertDlg* last = LastDialog();
  last->OnStop = [this] { FExecuteController->Cancel(this); };
  last->OnSaveSession = [this] {
    try {
      // The save's true or false result is dropped here; only an exception reaches the user.
      FViewConfiguration->SaveSession();
    } catch (const std::exception& e) {
      UiShowMessage(ExceptionMessage(e));
    }
  };
  last->OnCloseQuery = [this] {
    if (IsRunning()) {
      UiShowMessage(RunningCloseText);
      return false;
    }
    return FViewConfiguration->CloseQuery();
  };
}

namespace {

// Ends a loop once none of the dialogs it watches is shown.
class TAllHiddenWatch : public QObject {
 public:
  // Holds references only: the dialog vector and the loop must outlive the watch, as they do
  // inside Show.
  TAllHiddenWatch(const std::vector<std::unique_ptr<TWizardDlg>>& dialogs, QEventLoop& loop)
      : Dialogs(dialogs), Loop(loop) {
    for (auto& dialog : Dialogs) dialog->installEventFilter(this);
  }
  ~TAllHiddenWatch() override {
    for (auto& dialog : Dialogs) dialog->removeEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    // Checked on each Hide event; the loop ends only when none of the dialogs is visible.
    if (event->type() == QEvent::Hide &&
        std::none_of(Dialogs.begin(), Dialogs.end(), [](auto& dialog) { return dialog->isVisible(); }))
      Loop.quit();
    return false;
  }

 private:
  const std::vector<std::unique_ptr<TWizardDlg>>& Dialogs;
  QEventLoop& Loop;
};

}  // namespace

int TConvertWizard::Show() {
  // Not the first dialog's exec: Next hides that dialog, which would end its loop
  // and the wizard with it while the next page is on the screen.
  for (auto& dialog : Dialogs) dialog->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  TAllHiddenWatch watch(Dialogs, loop);
  Dialog(0)->show();
  // If show left the first dialog hidden, no Hide event would ever quit the loop, so the loop is
  // skipped.
  if (Dialog(0)->isVisible()) loop.exec(QEventLoop::DialogExec);
  // The wizard's result is the last dialog's QDialog result; 0 when there is no TConvertDlg at the
  // end.
  return LastDialog() ? LastDialog()->result() : 0;
}

TConvertDlg* TConvertWizard::LastDialog() const {
  return Dialogs.empty() ? nullptr : dynamic_cast<TConvertDlg*>(Dialogs.back().get());
}

int TConvertWizard::IndexOf(TWizardDlg* dialog) const {
  for (size_t i = 0; i < Dialogs.size(); ++i)
    if (Dialogs[i].get() == dialog) return static_cast<int>(i);
  return -1;
}

bool TConvertWizard::IsRunning() const { return FExecuteController && FExecuteController->IsRunning(); }

void TConvertWizard::Next(int page) {
  // An unknown sender (-1), the last page and any press during a run do nothing.
  if (page < 0 || page + 1 >= DialogCount() || IsRunning()) return;
  for (TDataConvertController* controller : PageControllers(page))
    if (!ValidateControllerTree(*controller)) return;
  TWizardDlg* next = Dialog(page + 1);
  // The next page is shown before the current one is hidden, so the all-hidden watch never sees
  // zero visible dialogs and Show keeps its loop.
  next->show();
  next->raise();
  next->activateWindow();
  Dialog(page)->hide();
  // Example: with 3 dialogs, Next from page 1 shows page 2, the last, and starts the run; Next
  // from page 0 only moves on.
  if (page + 2 == DialogCount()) Run();
}

void TConvertWizard::Back(int page) {
  // Page 0 and a running session do nothing; Back does not validate.
  if (page <= 0 || IsRunning()) return;
  Dialog(page - 1)->show();
  Dialog(page)->hide();
}

void TConvertWizard::Run() {
  TConvertDlg* last = LastDialog();
  // The controls go into the session before the buttons are locked; an exception from this copy
  // escapes before BeginConvert.
  FViewConfiguration->ViewToModelAll();
  last->BeginConvert();
  try {
    // Only a std::exception is caught; EndConvert runs after it and after a normal return.
    FExecuteController->Run(this);
  } catch (const std::exception& e) {
    last->EndConvert();
    UiShowMessage(ExceptionMessage(e));
    return;
  }
  last->EndConvert();
}

void TConvertWizard::DialogClosing(TWizardDlg* sender, bool& allow) {
  // Guard against re-entry: the closes below come back here for each other dialog.
  if (ClosingAll) return;
  if (IsRunning()) {
    UiShowMessage(TConvertWizard::RunningCloseText);
    allow = false;
    return;
  }
  ClosingAll = true;
  for (auto& dialog : Dialogs)
    if (dialog.get() != sender) dialog->close();
  ClosingAll = false;
}
