// The window framework: lookups by name, silenced control events, the form mapper's
// walks and the row-selection and run-option controllers.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "session/UConvertOptions.h"
#include "support/QtTestMain.h"
#include "support/TempDir.h"
#include "ui/UAccessibility.h"
#include "ui/UConvertControllers.h"
#include "ui/UConvertSessionViewConfiguration.h"
#include "ui/UDataConvertView.h"
#include "ui/UFileNameEdit.h"
#include "ui/UUIPackage.h"
#include "ui/UUiDialogs.h"
#include "ui/UWindowUIPackages.h"

namespace {

// Runs action and returns the text of any std::exception it throws, or the marker "<no error>"
// when it returns normally, so the tests can compare error messages with QCOMPARE; exceptions not
// derived from std::exception are not caught here.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// The row-selection controls, named as the packages look for them.
struct TRowsWindow {
  // Form is declared first so it exists before the widgets below take it as their parent; it owns
  // them and deletes them. Members are destroyed in reverse order, so Controller goes before
  // Options, Package and the widgets.
  QWidget Form;
  QComboBox* Combo = new QComboBox(&Form);
  QSpinBox* Rows = new QSpinBox(&Form);
  QSpinBox* Skip = new QSpinBox(&Form);
  QLabel* SkipLabel = new QLabel("Skip rows:", &Form);
  TConvertRowsSelectUIPackage Package;
  TConvertRowsSelectOptions Options;
  TConvertRowsSelectController Controller;
  // Counts the controller's OnChange calls, which lets tests tell a user's edit from the
  // controller's own writes to the view.
  int Changes = 0;

  TRowsWindow() {
    Form.setObjectName("frmRows");
    Combo->setObjectName("cbbConvertRows");
    Combo->addItems({"All", "Part"});
    Rows->setObjectName("edtConvertRows");
    Rows->setRange(0, 1000000);
    Skip->setObjectName("edtSkipRows");
    Skip->setRange(0, 1000000);
    SkipLabel->setObjectName("lblSkipRows");
    // The package finds its controls by object name, so every name is set before this call; the
    // controller then gets its model and is bound to the package.
    Package.InitByForm(&Form);
    Controller.SetModel(&Options);
    Controller.InitByUIPackage(&Package);
    Controller.OnChange = [this](void*) { ++Changes; };
    // isVisible() is true only when the widget and all its ancestors are shown, so PartShown could
    // never pass on an unshown form; isHidden() reflects only an explicit hide.
    Form.show();
  }
  // Both checks need all three controls to agree, so a mixed state fails PartShown and PartHidden
  // alike.
  bool PartShown() const { return Rows->isVisible() && Skip->isVisible() && SkipLabel->isVisible(); }
  bool PartHidden() const { return Rows->isHidden() && Skip->isHidden() && SkipLabel->isHidden(); }
};

// Notes every step of the walks in one shared log.
class TRecordingController : public TDataConvertController {
 public:
  // Log is a reference to a vector owned by the test, which must outlive every controller that
  // writes to it.
  TRecordingController(std::string name, std::vector<std::string>& log) : Name(std::move(name)), Log(log) {}
  TRecordingController* Add(const std::string& name) {
    // The child shares this controller's log, and the unique_ptr moves its ownership to this
    // controller.
    return AddSubController(std::make_unique<TRecordingController>(name, Log));
  }
  void CheckModel() override {
    Log.push_back(Name + ".CheckModel");
    // Clearing Valid makes the mapper skip this controller's ModelToView and AfterModelToView and
    // its whole subtree, as the log checked after a1->Valid = false shows.
    ModelValid = Valid;
  }
  void ModelToView() override { Log.push_back(Name + ".ModelToView"); }
  void AfterModelToView() override { Log.push_back(Name + ".AfterModelToView"); }
  void ViewToModel() override { Log.push_back(Name + ".ViewToModel"); }
  bool Validate() override {
    Log.push_back(Name + ".Validate");
    // Returning false stops ValidateAll at this controller, so no later controller is validated.
    return Passes;
  }
  void InitData() override {
    Log.push_back(Name + ".InitData");
    TDataConvertController::InitData();
  }
  void InitUIForSubControllers() override {}

  std::string Name;
  std::vector<std::string>& Log;
  bool Valid = true;
  bool Passes = true;
};

// A controller with a sub-controller that forgot to hand it its package.
class TForgetfulController : public TDataConvertController {
 public:
  // Binding this controller to a package fails with a message that names this class, as
  // AMissingChildPackageOrSubControllerStepIsNamed checks.
  TForgetfulController() { AddSubController(std::make_unique<TDataConvertController>()); }
};

// The dest factory returns null, so InitByForm reports "DestUIPackage=nil" once the source check
// has passed.
class TMissingDestUIPackage : public TConvertUIPackage {
 protected:
  std::unique_ptr<TSourceUIPackage> CreateSourceUIPackage() override { return std::make_unique<TSourceUIPackage>(); }
  std::unique_ptr<TPartUIPackage> CreateDestUIPackage() override { return nullptr; }
  std::unique_ptr<TConvertExecuteUIPackage> CreateConvertExecuteUIPackage() override {
    return std::make_unique<TConvertExecuteUIPackage>();
  }
};

// Space-separated with no leading or trailing space, e.g. {"a", "b"} gives "a b"; an empty vector
// gives "".
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

}  // namespace

class FrameworkTest : public QObject {
  Q_OBJECT

 private slots:
  // Resets the global dialog hooks after each test, so lambdas that capture a finished test's
  // locals are not called later.
  void cleanup() { UiDialogs() = {}; }

  void LookupsNameTheControlAndTheWindow() {
    QWidget form;
    form.setObjectName("frmImport");
    // A control with the right name but the wrong class gives a cast error, not a not-found error.
    auto* wrongKind = new QLineEdit(&form);
    wrongKind->setObjectName("cbbConvertRows");
    TConvertRowsSelectUIPackage rows;
    QVERIFY(
        QString::fromStdString(ErrorOf([&] { rows.InitByForm(&form); })).startsWith("Invalid cast: 'cbbConvertRows'"));
    // Without the impostor the error becomes not-found and names both the control and the window.
    delete wrongKind;
    QCOMPARE(ErrorOf([&] { rows.InitByForm(&form); }), std::string("Can not find 'cbbConvertRows' in 'frmImport'"));
    // FindOptional gives null for a missing control, where InitByForm throws.
    QCOMPARE(FindOptional<QComboBox>(&form, "cbbConvertRows"), nullptr);
    auto* combo = new QComboBox(&form);
    combo->setObjectName("cbbConvertRows");
    QCOMPARE(FindOptional<QComboBox>(&form, "cbbConvertRows"), combo);
    // With the combo present the error moves on to the next control, edtConvertRows, so lookups
    // stop at the first control that is absent.
    QCOMPARE(ErrorOf([&] { rows.InitByForm(&form); }), std::string("Can not find 'edtConvertRows' in 'frmImport'"));
  }

  void APackageOfTheWrongClassIsACastError() {
    TConvertMiscUIPackage misc;
    // The message names the static type, the requested type and the object's real type.
    QCOMPARE(
        ErrorOf([&] { CastPackage<TConvertRowsSelectUIPackage>(&misc); }),
        std::string("Cast Error: TPartUIPackage to TConvertRowsSelectUIPackage, Real type: TConvertMiscUIPackage"));
    TConvertRowsSelectController controller;
    QCOMPARE(
        ErrorOf([&] { controller.InitByUIPackage(&misc); }),
        std::string("Cast Error: TPartUIPackage to TConvertRowsSelectUIPackage, Real type: TConvertMiscUIPackage"));
  }

  void AMissingChildPackageOrSubControllerStepIsNamed() {
    QWidget form;
    TMissingDestUIPackage package;
    package.CreateChildren();
    package.SourceUIPackage = nullptr;
    QCOMPARE(ErrorOf([&] { package.InitByForm(&form); }),
             std::string("TConvertUIPackage.InitByForm, SourceUIPackage=nil"));
    // The source is checked and bound first: a window with its controls gets past it.
    TMissingDestUIPackage other;
    other.CreateChildren();
    TRowsWindow window;
    QCOMPARE(ErrorOf([&] { other.InitByForm(&window.Form); }),
             std::string("TConvertUIPackage.InitByForm, DestUIPackage=nil"));

    TForgetfulController forgetful;
    TConvertMiscUIPackage misc;
    QCOMPARE(ErrorOf([&] { forgetful.InitByUIPackage(&misc); }),
             std::string("Should inherited InitUIForSubControllers for (anonymous namespace)::TForgetfulController"));
  }

  // The table window's package binds every part of the window, the optional controls
  // as nothing when absent.
  void TheTableWindowPackageBindsItsParts() {
    QWidget form;
    form.setObjectName("frmTable");
    // Parents the widget to the form and names it; the comma only sequences the two calls.
    auto add = [&](QWidget* widget, const char* name) { widget->setParent(&form), widget->setObjectName(name); };
    for (const char* name : {"cbbConvertRows", "cbbSourceSchema", "cbbSourceTable", "cbbDestSchema", "cbbDestTable",
                             "cbbLoadType", "cbbUpdateKey"})
      add(new QComboBox, name);
    for (const char* name : {"edtConvertRows", "edtSkipRows", "edtErrorsToAllow"}) add(new QSpinBox, name);
    for (const char* name : {"lblSkipRows", "lblSourceSchema", "lblSourceTable", "lblDestSchema", "lblUpdateKey",
                             "lblMessage", "lblNotify", "lblPercent"})
      add(new QLabel, name);
    for (const char* name :
         {"btnNewTable", "btnRefreshTables", "btnSelectAll", "btnSelectNone", "btnConvert", "btnStop", "btnSaveSql"})
      add(new QPushButton, name);
    add(new QCheckBox, "chkShowViews");
    add(new TFileNameEdit, "edtLogFile");
    add(new QProgressBar, "pbConvert");
    add(new QPlainTextEdit, "memOutput");
    auto* pages = new QTabWidget;
    add(pages, "pgcConvert");
    auto* page = new QWidget;
    page->setObjectName("tsConvert");
    // addTab reparents the page into the tab widget, so it stays a descendant of the form and the
    // recursive lookups still find it.
    pages->addTab(page, "Progress");
    add(new QTableView, "grdFields");

    TTransveyTableUIPackage package;
    package.CreateChildren();
    // grdPreview is the first required control missing; the optional ones that are never added,
    // such as btnShowSourceTableData, do not stop the binding.
    QCOMPARE(ErrorOf([&] { package.InitByForm(&form); }), std::string("Can not find 'grdPreview' in 'frmTable'"));
    add(new QTableView, "grdPreview");
    QCOMPARE(ErrorOf([&] { package.InitByForm(&form); }), std::string("<no error>"));
    auto& source = CastPackage<TTableSourceUIPackage>(package.SourceUIPackage.get());
    QCOMPARE(source.SourceTableUIPackage->cbbSourceTable, form.findChild<QComboBox*>("cbbSourceTable"));
    // Optional controls absent from the form are bound as null.
    QCOMPARE(source.SourceTableUIPackage->btnShowSourceTableData, nullptr);
    QCOMPARE(source.SourceSchemaUIPackage->grdTables, nullptr);
    auto& dest = CastPackage<TDestTableUIPackage>(package.DestUIPackage.get());
    QCOMPARE(dest.btnShowTableData, nullptr);
    QVERIFY(dest.cbbUpdateKey);
    QCOMPARE(CastPackage<TLoadExecuteUIPackage>(package.ConvertExecuteUIPackage.get()).btnSaveSql,
             form.findChild<QPushButton*>("btnSaveSql"));
  }

  void DisabledEventsSilenceRegisteredControlsAndNestingRestoresTheFirstState() {
    QWidget form;
    auto* spin = new QSpinBox(&form);
    spin->setObjectName("edtOne");
    auto* blocked = new QSpinBox(&form);
    blocked->setObjectName("edtTwo");
    // Enabling events must not unblock this control, as checked after EnableEvents below.
    blocked->blockSignals(true);  // silenced by its owner before the view was made
    TDataConvertView view;
    view.RegisterEvent(spin, "OnChange");
    view.RegisterEvent(blocked, "OnChange");
    // One "objectName.event" key per registration, in the order shown.
    QCOMPARE(Joined(view.EventKeys()), std::string("edtOne.OnChange edtTwo.OnChange"));
    QSignalSpy changes(spin, &QSpinBox::valueChanged);

    view.DisableEvents();
    spin->setValue(5);
    QCOMPARE(changes.count(), 0);
    // Two DisableEvents calls followed by one EnableEvents leave events on, so these calls do not
    // nest.
    view.DisableEvents();
    view.EnableEvents();
    spin->setValue(6);
    QCOMPARE(changes.count(), 1);
    QVERIFY(blocked->signalsBlocked());

    {
      // A silencer restores the state it found, so the inner one's end leaves the outer silence in
      // place.
      TViewEventsSilencer outer(&view);
      { TViewEventsSilencer inner(&view); }
      spin->setValue(7);  // the inner scope's end leaves the outer one silenced
      QCOMPARE(changes.count(), 1);
    }
    // Only the outer silencer's end lets signals through again.
    spin->setValue(8);
    QCOMPARE(changes.count(), 2);
  }

  void TheWalksVisitControllersInTheirOrder() {
    std::vector<std::string> log;
    // The trees are a(a1(a1x), a2) and b(b1), with a registered before b.
    TRecordingController a("a", log), b("b", log);
    TRecordingController* a1 = a.Add("a1");
    a1->Add("a1x");
    a.Add("a2");
    b.Add("b1");
    TConvertSessionFormMapper mapper;
    mapper.Register(&a);
    mapper.Register(&b);

    mapper.ViewToModelAll();
    // ViewToModel walks each tree post-order, children in the order they were added and before
    // their parent.
    QCOMPARE(Joined(log), std::string("a1x.ViewToModel a1.ViewToModel a2.ViewToModel a.ViewToModel b1.ViewToModel "
                                      "b.ViewToModel"));
    log.clear();
    // With every controller valid the full load reports success.
    QVERIFY(mapper.ModelToViewAll());
    log.clear();
    a1->Valid = false;
    // A skipped controller is a failed load: the window does not show the whole file.
    QVERIFY(!mapper.ModelToViewAll());
    // Pre-order: a1 fails CheckModel, so a1 and a1x get no ModelToView and a1x is not even
    // checked, yet the walk goes on to a2 and b.
    QCOMPARE(Joined(log), std::string("a.CheckModel a.ModelToView a.AfterModelToView a1.CheckModel a2.CheckModel "
                                      "a2.ModelToView a2.AfterModelToView b.CheckModel b.ModelToView "
                                      "b.AfterModelToView b1.CheckModel b1.ModelToView b1.AfterModelToView"));
    log.clear();
    QVERIFY(mapper.ValidateAll());
    // Validate walks pre-order over every controller, a1x included.
    QCOMPARE(Joined(log), std::string("a.Validate a1.Validate a1x.Validate a2.Validate b.Validate b1.Validate"));
    log.clear();
    a1->Passes = false;
    QVERIFY(!mapper.ValidateAll());
    // The walk stops at the first failure, a1, so a1x, a2 and b's tree are never validated.
    QCOMPARE(Joined(log), std::string("a.Validate a1.Validate"));
    log.clear();
    mapper.InitDataAll();
    // InitData walks pre-order over every controller.
    QCOMPARE(Joined(log), std::string("a.InitData a1.InitData a1x.InitData a2.InitData b.InitData b1.InitData"));
  }

  // What the windows' tests count as a control a screen reader cannot name.
  void TheNameCheckFindsInputsAndProgressBarsWithoutAName_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("naming");
    QTest::addColumn<bool>("nameless");
    for (const char* control : {"spin box", "progress bar"}) {
      // Each control kind gets four rows; a buddy label with empty text counts as no name.
      QTest::addRow("%s, no name", control) << control << "" << true;
      QTest::addRow("%s, an accessible name", control) << control << "accessible" << false;
      QTest::addRow("%s, a label", control) << control << "label" << false;
      QTest::addRow("%s, an empty label", control) << control << "empty label" << true;
    }
  }
  void TheNameCheckFindsInputsAndProgressBarsWithoutAName() {
    QFETCH(QString, control);
    QFETCH(QString, naming);
    QFETCH(bool, nameless);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The cast gives both branches of the conditional the type QWidget*.
    QWidget* widget = control == "spin box" ? static_cast<QWidget*>(new QSpinBox) : new QProgressBar;
    // This name is what UnnamedInputControls reports.
    widget->setObjectName("ctl");
    // A label that names nothing is no fault: the progress display has three.
    layout->addWidget(new QLabel);
    if (naming == "accessible") widget->setAccessibleName("Progress");
    if (naming == "label" || naming == "empty label") {
      auto* label = new QLabel(naming == "label" ? "Rows" : "");
      label->setBuddy(widget);
      layout->addWidget(label);
    }
    layout->addWidget(widget);
    // Only the named control can be reported, so the result is either empty or exactly "ctl".
    QCOMPARE(UnnamedInputControls(&window), nameless ? std::vector<std::string>{"ctl"} : std::vector<std::string>{});
  }

  void AllRowsStoresNoCountAndHidesTheRowControls() {
    TRowsWindow window;
    // The combo starts at index 0, "All", which hides the row controls.
    QVERIFY(window.PartHidden());
    QCOMPARE(window.Combo->currentText(), QString("All"));
    window.Rows->setValue(500);
    window.Skip->setValue(7);
    QCOMPARE(window.Options.LoadRowsType, std::string("All"));
    // Under "All" no row count is stored, though the spin box holds 500.
    QCOMPARE(window.Options.LoadRows, int64_t(0));
    QCOMPARE(window.Options.SkipRows, int64_t(7));  // hidden, but still stored
    QVERIFY(window.PartHidden());

    // setCurrentIndex emits the same change signal as a user's pick, so the handler runs and
    // Changes grows.
    window.Combo->setCurrentIndex(1);  // as a user picks "Part"
    QVERIFY(window.PartShown());
    QCOMPARE(window.Options.LoadRowsType, std::string("Part"));
    // Switching to "Part" takes the count already in the spin box, 500.
    QCOMPARE(window.Options.LoadRows, int64_t(500));
    QVERIFY(window.Changes > 0);
  }

  void PartInAnyCaseShowsTheRowControlsSilently() {
    // Each spelling gets a fresh window, so no state carries over from the previous spelling.
    for (const char* type : {"Part", "part", "PART", "pArT"}) {
      TRowsWindow window;
      window.Options.LoadRowsType = type;
      window.Options.LoadRows = 40;
      window.Options.SkipRows = 3;
      // Every spelling shows the row controls, so "Part" is matched without regard to case.
      window.Controller.ModelToView();
      QVERIFY2(window.PartShown(), type);
      QCOMPARE(window.Rows->value(), 40);
      QCOMPARE(window.Skip->value(), 3);
      // Programmatic writes reach no handler: the options keep the stored spelling.
      QCOMPARE(window.Options.LoadRowsType, std::string(type));
      QCOMPARE(window.Changes, 0);
    }
  }

  void PickingALogFileKeepsWhatItHolds() {
    TempDir dir;
    std::string existing = dir.Path() + "/run.log";
    // The temporary stream is flushed and closed at the end of this statement, before the picker
    // runs.
    std::ofstream(existing) << "earlier run\n";
    QWidget form;
    auto* errors = new QSpinBox(&form);
    errors->setObjectName("edtErrorsToAllow");
    auto* logFile = new TFileNameEdit(&form);
    logFile->setObjectName("edtLogFile");
    TConvertMiscUIPackage package;
    package.InitByForm(&form);
    TConvertOptions options;
    TConvertMiscController controller;
    controller.SetModel(&options);
    controller.InitByUIPackage(&package);
    // The read-only edit leaves the browse button as the only way to set the file.
    QVERIFY(logFile->Edit()->isReadOnly());

    std::vector<std::string> messages;
    UiDialogs().ShowMessage = [&](const std::string& text) { messages.push_back(text); };
    // The picker's arguments are ignored; it always returns the existing file.
    UiDialogs().PickSaveFile = [&](const std::string&, const std::string&, const std::string&) { return existing; };
    logFile->BrowseButton()->click();
    QCOMPARE(options.LogFile, existing);
    std::stringstream held;
    held << std::ifstream(existing).rdbuf();
    // Picking an existing file leaves its contents as they were.
    QCOMPARE(held.str(), std::string("earlier run\n"));
    QVERIFY(messages.empty());

    std::string fresh = dir.Path() + "/new.log";
    UiDialogs().PickSaveFile = [&](const std::string&, const std::string&, const std::string&) { return fresh; };
    logFile->BrowseButton()->click();
    QVERIFY(std::ifstream(fresh).good());  // created, so the run can append to it

    // The parent folder does not exist, so creating the file fails.
    std::string unwritable = dir.Path() + "/missing/run.log";
    UiDialogs().PickSaveFile = [&](const std::string&, const std::string&, const std::string&) { return unwritable; };
    logFile->BrowseButton()->click();
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0],
             "Can not create log file \"" + unwritable + "\": No such file or directory, please select another file.");
    // After the failure both the edit and the stored option are empty.
    QCOMPARE(logFile->FileName(), std::string());
    QCOMPARE(options.LogFile, std::string());
  }
};

FERROVAN_QTEST_MAIN(FrameworkTest)
#include "FrameworkTest.moc"
