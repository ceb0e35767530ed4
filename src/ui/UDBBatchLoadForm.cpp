/*
 * Builds the window that imports every table of a source schema into a destination schema, and the
 * controllers that tie its widgets to the batch session's options. The source and destination
 * controllers fill their schema combos and table lists from their options and report each change.
 * The configuration passes those changes to the table map controller, which rebuilds the grid
 * rows, matches source names to destination tables without regard to case, and keeps one field map
 * per source table in Map->FieldsMaps. Validation builds any missing field maps through a shared
 * TFieldsMapper before a run. The execute controller asks before Replace empties tables that hold
 * rows, and a grid or progress outputer reports each table's result; after a run the grid takes in
 * the tables the run created.
 */
#include "ui/UDBBatchLoadForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <climits>
#include <unordered_map>

#include "base/UExceptions.h"
#include "base/UStrings.h"
#include "dac/UDataAccess.h"
#include "dialect/UDBDictionary.h"
#include "dialect/UDBLogon.h"
#include "dialect/UDBObjectFactory.h"
#include "session/UConvertSession.h"
#include "session/UDBConvertOptions.h"
#include "session/USessionExecutor.h"
#include "session/UTableMapOptions.h"
#include "session/UTransveySession.h"
#include "ui/UDBTableLoadForm.h"
#include "ui/UFileNameEdit.h"
#include "ui/UHelp.h"
#include "ui/UProgressConvertOutputer.h"
#include "ui/UUiDialogs.h"
#include "ui/UViewDataForm.h"

namespace {

// QString::fromStdString and toStdString treat the std::string as UTF-8, so names keep their
// non-ASCII characters both ways.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Marker entry in the destination list for a table the run is to create; FillDestList always puts
// it last in Items.
const char* const ToBeCreated = TTransveyTableMapOptions::ToBeCreated;

// Sets the object name and returns the same pointer, so a control can be created, named and added
// to a layout in one expression.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// The buddy makes the label's mnemonic move focus to the control; the object name is set only when
// given, for labels such as lblSourceSchema that code reaches by name.
QLabel* Buddy(const char* text, QWidget* control, const char* name = nullptr) {
  auto* label = new QLabel(text);
  label->setBuddy(control);
  if (name) label->setObjectName(name);
  return label;
}

// Upper-cased name -> the first item of that name, for matching without regard to case
// in one pass over thousands of tables.
std::unordered_map<std::string, QString> IndexIgnoringCase(const QStringList& items) {
  // emplace keeps an existing key, so with items "Orders" then "ORDERS" the key "ORDERS" maps to
  // "Orders".
  std::unordered_map<std::string, QString> index;
  index.reserve(static_cast<size_t>(items.size()));
  for (const QString& item : items) index.emplace(UpperCase(S(item)), item);
  return index;
}

// The destination cell is plain text; a list opens only while it is edited, so a grid
// of thousands of tables makes no widget per row.
class TDestListDelegate : public QStyledItemDelegate {
 public:
  // Items is held by reference, so each editor shows the controller's list as FillDestList and
  // AfterRun leave it; the list must outlive the delegate.
  TDestListDelegate(const QStringList& items, QObject* parent) : QStyledItemDelegate(parent), Items(items) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->addItems(Items);
    combo->setAccessibleName("Destination Table");
    return combo;
  }
  // findText returns -1 for a text the list lacks, such as an empty cell, so the editor then opens
  // with nothing selected.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    combo->setCurrentIndex(combo->findText(index.data().toString()));
  }
  // Writing the cell emits the grid's itemChanged, which clears that row's field map unless the
  // controller is filling.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }

 private:
  const QStringList& Items;
};

// Without ItemIsEditable, double-clicking or typing on the cell opens no editor.
QTableWidgetItem* ReadOnlyItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

// Does nothing for a view that is not a QTableWidget. setRowCount(0) drops the old items before
// the new count is set, and repainting stays off while thousands of rows are added.
void FillTableList(QTableView* view, const TStringList& names) {
  auto* grid = qobject_cast<QTableWidget*>(view);
  if (!grid) return;
  grid->setUpdatesEnabled(false);
  grid->setRowCount(0);
  grid->setColumnCount(1);
  grid->setHorizontalHeaderLabels({"Table"});
  grid->setRowCount(names.Count());
  for (int r = 0; r < names.Count(); ++r) grid->setItem(r, 0, ReadOnlyItem(Q(names[r])));
  grid->setUpdatesEnabled(true);
}

// --- source

TBatchDBSourceView::TBatchDBSourceView(TSourceSchemaUIPackage& package) : Package(package) {
  // A SQLite file has no schemas to choose from.
  Package.lblSourceSchema->hide();
  Package.cbbSourceSchema->hide();
  RegisterEvent(Package.cbbSourceSchema, "OnChange");
  RegisterEvent(Package.chkShowViews, "OnClick");
  // Both controls lead to DoChange; with Receiver as the context object, Qt drops these
  // connections when Receiver is destroyed.
  QObject::connect(Package.cbbSourceSchema, &QComboBox::currentIndexChanged, &Receiver, [this] { DoChange(); });
  QObject::connect(Package.chkShowViews, &QCheckBox::toggled, &Receiver, [this] { DoChange(); });
}

TBatchDBSourceView::~TBatchDBSourceView() = default;

// Model is cast without a check; the controller assumes its model is batch source options.
TTransveyBatchDBSourceOptions* TBatchDBSourceController::Options() const {
  return static_cast<TTransveyBatchDBSourceOptions*>(Model);
}

void TBatchDBSourceController::InitUI() {
  auto& package = CastPackage<TBatchDBSourceUIPackage>(UIPackage);
  // The view works only on the schema sub-package of the source package.
  View = std::make_unique<TBatchDBSourceView>(*package.SourceSchemaUIPackage);
}

// Schemas and tables are loaded into the options before ModelToView fills the combo and the list
// from them.
void TBatchDBSourceController::InitData() {
  TSourceController::InitData();
  auto& schema = *Options()->SchemaOptions;
  schema.LoadSchemas();
  schema.LoadTables();
  ModelToView();
}

void TBatchDBSourceController::ModelToView() {
  auto& schema = *Options()->SchemaOptions;
  auto& package = SchemaView()->Package;
  TViewEventsSilencer silence(SchemaView());
  package.cbbSourceSchema->clear();
  // The combo is rebuilt from the options' schema list each time, so a schema the list lacks gets
  // no entry and findText below yields -1.
  for (const auto& name : schema.Schemas.Strings()) package.cbbSourceSchema->addItem(Q(name));
  package.cbbSourceSchema->setCurrentIndex(package.cbbSourceSchema->findText(Q(schema.SourceSchema)));
  package.chkShowViews->setChecked(schema.ShowViews);
  FillWizardList();
}

// An empty combo has index -1; SourceSchema is then left as it was instead of being set to empty
// text.
void TBatchDBSourceController::ViewToModel() {
  auto& schema = *Options()->SchemaOptions;
  auto& package = SchemaView()->Package;
  if (package.cbbSourceSchema->currentIndex() >= 0) schema.SourceSchema = S(package.cbbSourceSchema->currentText());
  schema.ShowViews = package.chkShowViews->isChecked();
}

// The window clears grdTables in its package, so there this fills nothing.
void TBatchDBSourceController::FillWizardList() {
  if (SchemaView()->Package.grdTables) FillTableList(SchemaView()->Package.grdTables, Options()->GetTables());
}

// Tables are reloaded for the new schema or Show Views setting first, so the list and the
// listeners called by DoChange see the new tables.
void TBatchDBSourceController::ViewChanged(void* sender) {
  Options()->SchemaOptions->LoadTables();
  FillWizardList();
  DoChange(sender);
}

// --- destination

TBatchDBDestView::TBatchDBDestView(TDestSchemaUIPackage& package) : Package(package) {
  Types = {};
  // Buttons are kept in findChildren order; in the window that is Replace, then Append.
  for (auto* button : Package.rgConvertType->findChildren<QRadioButton*>()) Types.push_back(button);
  RegisterEvent(Package.cbbDestSchema, "OnChange");
  QObject::connect(Package.cbbDestSchema, &QComboBox::currentIndexChanged, &Receiver, [this] { DoChange(); });
}

TBatchDBDestView::~TBatchDBDestView() = default;

// Returns the checked button's text; with none checked it falls back to the first button's text,
// or "" when the group holds no buttons.
std::string TBatchDBDestView::LoadType() const {
  for (auto* button : Types)
    if (button->isChecked()) return S(button->text());
  return Types.empty() ? "" : S(Types.front()->text());
}

// Matches without regard to case, so "replace" checks "Replace"; an unknown type such as "Merge"
// checks the first button.
void TBatchDBDestView::SetLoadType(const std::string& type) {
  for (auto* button : Types)
    if (SameText(S(button->text()), type)) return button->setChecked(true);
  if (!Types.empty()) Types.front()->setChecked(true);
}

TBatchDBDestOptions* TBatchDBDestController::Options() const { return static_cast<TBatchDBDestOptions*>(Model); }

void TBatchDBDestController::InitUI() {
  View = std::make_unique<TBatchDBDestView>(CastPackage<TDestSchemaUIPackage>(UIPackage));
}

// With Schemas {A, B} and DestSchema "C", the combo lists A, B, C and selects C. With DestSchema
// "" it selects A and writes "A" back to the options. With no schemas and no DestSchema the index
// stays -1 and DestSchema becomes "".
void TBatchDBDestController::FillSchemas() {
  auto* options = Options();
  QComboBox* combo = DestView()->Package.cbbDestSchema;
  TViewEventsSilencer silence(DestView());
  combo->clear();
  for (const auto& name : options->Schemas.Strings()) combo->addItem(Q(name));
  // A schema the session names stays its schema, listed or not.
  if (!options->DestSchema.empty() && combo->findText(Q(options->DestSchema)) < 0)
    combo->addItem(Q(options->DestSchema));
  int index = combo->findText(Q(options->DestSchema));
  if (index < 0 && combo->count() > 0) index = 0;
  combo->setCurrentIndex(index);
  options->DestSchema = S(combo->currentText());
}

void TBatchDBDestController::FillWizardList() {
  if (DestView()->Package.grdTables) FillTableList(DestView()->Package.grdTables, Options()->Tables);
}

// FillSchemas settles DestSchema before LoadTables runs, so the table list belongs to the schema
// the combo shows.
void TBatchDBDestController::InitData() {
  Options()->LoadSchemas();
  FillSchemas();
  Options()->LoadTables();
  FillWizardList();
}

void TBatchDBDestController::ModelToView() {
  FillSchemas();
  DestView()->SetLoadType(Options()->LoadType);
}

// Runs after ModelToView has set the schema from the session, so the tables are reloaded for that
// schema.
void TBatchDBDestController::AfterModelToView() {
  Options()->LoadTables();
  FillWizardList();
}

// Same -1 guard as the source side: an empty combo leaves DestSchema unchanged.
void TBatchDBDestController::ViewToModel() {
  auto* options = Options();
  if (DestView()->Package.cbbDestSchema->currentIndex() >= 0)
    options->DestSchema = S(DestView()->Package.cbbDestSchema->currentText());
  options->LoadType = DestView()->LoadType();
}

// Takes the combo's text even when empty, then refreshes the list; DoChange last lets the table
// map rematch against the new schema's tables.
void TBatchDBDestController::ViewChanged(void* sender) {
  Options()->SetDestSchema(S(DestView()->Package.cbbDestSchema->currentText()));
  FillWizardList();
  DoChange(sender);
}

// --- field maps

TMapFieldsDlg::TMapFieldsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("dlgMapFields");
  setWindowTitle("Map Fields");
  auto* layout = new QVBoxLayout(this);
  // The grid is named so that the dialog's package, bound by InitByForm at the end of the
  // constructor, can find it.
  grdFields = Named(new QTableWidget, "grdFields");
  grdFields->setAccessibleName("Fields");
  grdFields->horizontalHeader()->setStretchLastSection(true);
  // The grid's top-left corner button, which selects all cells, is a QAbstractButton child; naming
  // it gives screen readers a label.
  for (auto* corner : grdFields->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All Cells");
  layout->addWidget(grdFields);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Named(new QPushButton("Select All"), "btnSelectAll"));
  buttons->addWidget(Named(new QPushButton("Select None"), "btnSelectNone"));
  buttons->addStretch();
  auto* ok = Named(new QPushButton("OK"), "btnOK");
  auto* cancel = Named(new QPushButton("Cancel"), "btnCancel");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  resize(640, 420);
  // Called after every named control exists, so the package can bind each of them.
  Package.InitByForm(this);
}

TMapFieldsDlg::~TMapFieldsDlg() = default;

TFieldsMapper::TFieldsMapper() = default;
// The explicit resets destroy the controller before the dialog, whatever order the members are
// declared in.
TFieldsMapper::~TFieldsMapper() {
  // The controller refers to the dialog's grid.
  Map.reset();
  Dlg.reset();
}

// The dialog and controller are created on the first call only, and bound to the dialog's package
// once; later calls only point the controller at new options.
void TFieldsMapper::SetOptions(TTableSourceOptions* source, TTableDestOptions* dest) {
  Source = source;
  Dest = dest;
  if (!Map) {
    Dlg = std::make_unique<TMapFieldsDlg>();
    Map = std::make_unique<TMapController>();
  }
  Map->SetOptions(source, dest);
  if (!Bound) {
    Map->InitByUIPackage(&Dlg->Package);
    Bound = true;
  }
}

// Returns early until SetOptions has given both options. An empty MapString lets RefreshSource
// build the automatic map; a stored string is turned back into field objects, shown, and copied
// back from the view.
void TFieldsMapper::Load() {
  if (!Source || !Dest) return;
  // The columns chosen for the table before would filter this one's fields.
  Source->Columns.Clear();
  Source->LoadPreview();
  Dest->LoadDestFields();
  if (MapString.empty()) {
    Map->RefreshSource();
  } else {
    TFieldsMapStringTranslator(Source, Dest).StringToObjects(MapString);
    Map->ModelToView();
    Map->ViewToModel();
  }
}

std::string TFieldsMapper::GetMapString() const { return Map ? Map->GetMapString() : std::string(); }

bool TFieldsMapper::Validate() { return Map && Map->Validate(); }

// Loads first, then reopens the dialog until it is accepted with a valid map or cancelled.
// ShowDialog, when set, replaces the modal exec.
bool TFieldsMapper::Execute() {
  if (!Map) return false;
  Load();
  for (;;) {
    bool ok = ShowDialog ? ShowDialog(*Dlg) : Dlg->exec() == QDialog::Accepted;
    if (!ok) return false;
    if (Validate()) return true;
  }
}

// --- tables grid

TTransveyTableMapController::TTransveyTableMapController() = default;
TTransveyTableMapController::~TTransveyTableMapController() = default;

// The mapper works on the batch's per-table source and destination options, which BindMapper later
// points at one row's tables.
void TTransveyTableMapController::SetOptions(TTransveyTableMapOptions* map, TTransveyBatchDBSourceOptions* source,
                                             TBatchDBDestOptions* dest) {
  Map = map;
  Source = source;
  Dest = dest;
  Mapper.SetOptions(source->TableSourceOptions.get(), dest->TableDestOptions.get());
}

// Throws unless the package's grid is a QTableWidget. The six headers are set in the order of the
// col constants, and each row is the font's height plus 6 pixels tall.
void TTransveyTableMapController::InitUI() {
  auto& package = CastPackage<TTableMapUIPackage>(UIPackage);
  grdTables = qobject_cast<QTableWidget*>(package.grdTables);
  if (!grdTables) throw Exception("grdTables must be a table widget");
  grdTables->setColumnCount(6);
  grdTables->setHorizontalHeaderLabels({"Include", "Source Table", "Destination Table", "Fields", "Result", "Rows"});
  grdTables->verticalHeader()->setDefaultSectionSize(grdTables->fontMetrics().height() + 6);
  grdTables->horizontalHeader()->setSectionResizeMode(colSource, QHeaderView::Interactive);
  grdTables->setColumnWidth(colInclude, 60);
  grdTables->setColumnWidth(colFields, 60);
  grdTables->setColumnWidth(colSource, 220);
  grdTables->setColumnWidth(colDest, 220);
  // The delegate is parented to the grid, so the grid deletes it.
  grdTables->setItemDelegateForColumn(colDest, new TDestListDelegate(Items, grdTables));
  // Editing opens on double-click, on clicking a selected cell or on the edit key, not on any key
  // press, so typing in the grid does not open the destination list.
  grdTables->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::EditKeyPressed);
  QObject::connect(package.btnSelectAll, &QAbstractButton::clicked, &Receiver, [this] { SetAll(true); });
  QObject::connect(package.btnSelectNone, &QAbstractButton::clicked, &Receiver, [this] { SetAll(false); });
  // A click in the Fields column opens that row's map editor; an exception is shown as a message
  // instead of leaving the Qt slot.
  QObject::connect(grdTables, &QTableWidget::cellClicked, &Receiver, [this](int row, int column) {
    if (column != colFields) return;
    try {
      EditFields(row);
    } catch (const std::exception& e) {
      UiShowMessage(ExceptionMessage(e));
    }
  });
  // Filling is set while code fills the grid, so only a user's choice of destination clears the
  // row's map.
  QObject::connect(grdTables, &QTableWidget::itemChanged, &Receiver, [this](QTableWidgetItem* item) {
    if (Filling || item->column() != colDest) return;
    // The map of the row was made for the table it named before.
    Map->FieldsMaps.SetValue(RowSource(item->row()), "");
  });
}

int TTransveyTableMapController::RowCount() const { return grdTables->rowCount(); }

// These accessors rely on every row having been filled by AddRow, which sets an item in each
// column.
bool TTransveyTableMapController::RowIncluded(int row) const {
  return grdTables->item(row, colInclude)->checkState() == Qt::Checked;
}

std::string TTransveyTableMapController::RowSource(int row) const { return S(grdTables->item(row, colSource)->text()); }

std::string TTransveyTableMapController::RowDest(int row) const { return S(grdTables->item(row, colDest)->text()); }

void TTransveyTableMapController::SetRowIncluded(int row, bool on) {
  grdTables->item(row, colInclude)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TTransveyTableMapController::SetRowDest(int row, const std::string& name) {
  // A name not in Items leaves the cell empty, so the cell holds only a listed table or the
  // marker.
  grdTables->item(row, colDest)->setText(Items.contains(Q(name)) ? Q(name) : QString());
}

// False for an empty cell and for the marker; only a real destination table has a field map.
bool TTransveyTableMapController::HasRealDest(int row) const {
  std::string dest = RowDest(row);
  return !dest.empty() && dest != ToBeCreated;
}

// Repainting is off while thousands of check states change.
void TTransveyTableMapController::SetAll(bool on) {
  grdTables->setUpdatesEnabled(false);
  for (int r = 0; r < RowCount(); ++r) SetRowIncluded(r, on);
  grdTables->setUpdatesEnabled(true);
}

// The destination text is kept only when Items lists it, so RowsFromSource's "" leaves every cell
// empty until MatchRows fills it.
void TTransveyTableMapController::AddRow(int row, bool included, const std::string& source, const std::string& dest) {
  auto* include = new QTableWidgetItem;
  include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  include->setCheckState(included ? Qt::Checked : Qt::Unchecked);
  grdTables->setItem(row, colInclude, include);
  grdTables->setItem(row, colSource, ReadOnlyItem(Q(source)));
  // The destination cell alone is editable, through the list delegate of its column.
  auto* destItem = new QTableWidgetItem(Items.contains(Q(dest)) ? Q(dest) : QString());
  destItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  grdTables->setItem(row, colDest, destItem);
  // A screen reader reads the check box and the "..." cell by these texts.
  include->setData(Qt::AccessibleTextRole, "Include " + Q(source));
  // The "..." cell is what the grid's cellClicked handler opens the map editor from.
  auto* fields = ReadOnlyItem("...");
  fields->setToolTip("Map Fields");
  fields->setData(Qt::AccessibleTextRole, "Map Fields of " + Q(source));
  fields->setTextAlignment(Qt::AlignCenter);
  grdTables->setItem(row, colFields, fields);
  grdTables->setItem(row, colResult, ReadOnlyItem(""));
  grdTables->setItem(row, colRows, ReadOnlyItem(""));
}

// Every source table becomes an included row with no destination; Filling keeps the grid's
// itemChanged handler from touching maps meanwhile.
void TTransveyTableMapController::RowsFromSource() {
  Filling = true;
  grdTables->setUpdatesEnabled(false);
  grdTables->setRowCount(0);
  const TStringList& tables = Source->GetTables();
  grdTables->setRowCount(tables.Count());
  for (int r = 0; r < tables.Count(); ++r) AddRow(r, true, tables[r], "");
  grdTables->setUpdatesEnabled(true);
  Filling = false;
}

// The marker goes last, after the destination tables, and AfterRun inserts new names at size() - 1
// to keep it there.
void TTransveyTableMapController::FillDestList() {
  Items.clear();
  Items.reserve(Dest->Tables.Count() + 1);
  for (const auto& name : Dest->Tables.Strings()) Items << Q(name);
  Items << ToBeCreated;
}

// With Items {"ORDERS", "Customers", marker}, source "orders" is included with destination
// "ORDERS", while source "items" is left out with the marker. The marker check stops a source
// table whose upper-cased name equals the marker from matching the marker.
void TTransveyTableMapController::MatchRows() {
  if (RowCount() == 0 || Items.isEmpty()) return;
  auto index = IndexIgnoringCase(Items);
  Filling = true;
  grdTables->setUpdatesEnabled(false);
  for (int r = 0; r < RowCount(); ++r) {
    auto found = index.find(UpperCase(RowSource(r)));
    bool matched = found != index.end() && found->second != ToBeCreated;
    SetRowIncluded(r, matched);
    grdTables->item(r, colDest)->setText(matched ? found->second : QString(ToBeCreated));
  }
  grdTables->setUpdatesEnabled(true);
  Filling = false;
}

// Waits until InitUI has found the grid and SetOptions has given the options. Rows are built
// before the destination list and the matching that reads both.
void TTransveyTableMapController::InitData() {
  if (!grdTables || !Source || !Dest) return;
  RowsFromSource();
  FillDestList();
  // Maps of the tables the rows named before mean nothing for the new ones.
  Map->FieldsMaps.Clear();
  MatchRows();
}

void TTransveyTableMapController::SourceChanged() { InitData(); }

// Rows stay; only the list and the matches change, and every map is dropped because the
// destination tables may differ.
void TTransveyTableMapController::DestChanged() {
  FillDestList();
  Map->FieldsMaps.Clear();
  MatchRows();
}

// ModelToView reads Items, so the list is rebuilt from the destination options here.
void TTransveyTableMapController::CheckModel() {
  FillDestList();
  ModelValid = true;
}

// The row count follows Selected; a row beyond SourceNames or DestNames gets an empty name. A
// destination that is neither listed nor the marker shows as an empty cell through AddRow.
void TTransveyTableMapController::ModelToView() {
  auto index = IndexIgnoringCase(Items);
  Filling = true;
  grdTables->setUpdatesEnabled(false);
  grdTables->setRowCount(0);
  int rows = Map->Selected.Count();
  grdTables->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    std::string source = r < Map->SourceNames.Count() ? Map->SourceNames[r] : "";
    std::string dest = r < Map->DestNames.Count() ? Map->DestNames[r] : "";
    if (SameText(dest, ToBeCreated)) {
      auto found = index.find(UpperCase(source));
      if (found != index.end() && found->second != ToBeCreated) {
        // The table the session would create exists now: it takes that table, with the
        // automatic map built when it is needed.
        dest = S(found->second);
        Map->FieldsMaps.SetValue(source, "");
      } else {
        dest = ToBeCreated;
      }
    }
    // ViewToModel writes "-1" or "0"; a value StrToBool rejects leaves the row excluded.
    bool included = false;
    try {
      included = StrToBool(Map->Selected[r]);
    } catch (const std::exception&) {
    }
    AddRow(r, included, source, dest);
  }
  grdTables->setUpdatesEnabled(true);
  Filling = false;
}

// Points the shared per-table options, and so the mapper, at this row's source and destination
// tables.
void TTransveyTableMapController::BindMapper(int row) {
  Source->SelectTable(RowSource(row));
  Dest->SetDestTable(RowDest(row));
}

// Rows without a real destination, or whose source already has a map, are left alone. Clearing
// MapString makes Load build the automatic map, which is then stored under the source name.
void TTransveyTableMapController::EnsureFieldsMap(int row) {
  std::string source = RowSource(row);
  if (!HasRealDest(row) || Map->FieldsMaps.IndexOfName(source) >= 0) return;
  BindMapper(row);
  Mapper.MapString.clear();
  Mapper.Load();
  Map->FieldsMaps.SetValue(source, Mapper.GetMapString());
}

// Only the rows' choices and names are copied, in grid order, so the three lists stay the same
// length and ModelToView rebuilds the same rows.
void TTransveyTableMapController::ViewToModel() {
  if (!grdTables || !Map) return;
  Map->Selected.Clear();
  Map->SourceNames.Clear();
  Map->DestNames.Clear();
  // The field maps are not built here: a close check copies the view too, and building
  // them asks both databases about every table. Validation, before every run and save,
  // builds the missing ones.
  for (int r = 0; r < RowCount(); ++r) {
    Map->Selected.Add(RowIncluded(r) ? "-1" : "0");
    Map->SourceNames.Add(RowSource(r));
    Map->DestNames.Add(RowDest(r));
  }
}

// A first pass stops at the first included row with no destination; numbering in messages is
// 1-based, so row 0 is reported as #1.
bool TTransveyTableMapController::Validate() {
  bool any = false;
  for (int r = 0; r < RowCount(); ++r) {
    if (!RowIncluded(r)) continue;
    any = true;
    if (RowDest(r).empty()) {
      UiShowMessage("please config dest table #" + std::to_string(r + 1));
      grdTables->setFocus();
      grdTables->selectRow(r);
      return false;
    }
  }
  if (!any) {
    UiShowMessage("please select tables");
    grdTables->setFocus();
    return false;
  }
  // Building a missing map reads its table's columns; one catalogue query for the whole
  // schema costs about what one per table does. They are held for this check only: a
  // table altered after it must be described afresh.
  int missing = 0;
  for (int r = 0; r < RowCount() && missing < 2; ++r)
    if (RowIncluded(r) && HasRealDest(r) && Map->FieldsMaps.IndexOfName(RowSource(r)) < 0) ++missing;
  TTableDestOptions& tableDest = *Dest->TableDestOptions;
  if (missing > 1 && ReadSchemaColumnsAtOnce) tableDest.HoldSchemaColumns(Dest->DestSchema);
  auto forget = qScopeGuard([&tableDest] { tableDest.ForgetSchemaColumns(); });
  for (int r = 0; r < RowCount(); ++r) {
    // Rows whose table the run creates are not checked for a field map.
    if (!RowIncluded(r) || RowDest(r) == ToBeCreated) continue;
    EnsureFieldsMap(r);
    std::string source = RowSource(r);
    std::string number = std::to_string(r + 1);
    if (Map->FieldsMaps.IndexOfName(source) < 0) {
      UiShowMessage("please config table #" + number + " " + source + " fields");
      grdTables->selectRow(r);
      return false;
    }
    TStringList entries, parts;
    // A map string holds entries split by '|', each "flag;source field;destination field". In
    // "-1;ID;ID|0;NOTE;" the second entry is excluded, so its empty destination field passes.
    SplitString(Trim(Map->FieldsMaps.Values(source)), '|', entries);
    for (int e = 0; e < entries.Count(); ++e) {
      SplitString(entries[e], ';', parts);
      bool included = false;
      try {
        included = StrToBool(parts[0]);
      } catch (const std::exception&) {
      }
      std::string sourceField = parts.Count() > 1 ? parts[1] : "";
      std::string destField = parts.Count() > 2 ? parts[2] : "";
      if (included && (sourceField.empty() || destField.empty())) {
        UiShowMessage("please config table #" + number + " " + source + " field #" + std::to_string(e + 1) + " " +
                      sourceField);
        grdTables->selectRow(r);
        return false;
      }
    }
  }
  return true;
}

// A row without a real destination opens the automatic map and keeps nothing after OK; a real
// destination opens its stored map and stores the edited one.
void TTransveyTableMapController::EditFields(int row) {
  if (row < 0 || row >= RowCount()) return;
  std::string source = RowSource(row);
  BindMapper(row);
  Mapper.MapString = HasRealDest(row) ? Map->FieldsMaps.Values(source) : "";
  if (!Mapper.Execute()) return;
  if (HasRealDest(row)) Map->FieldsMaps.SetValue(source, Mapper.GetMapString());
}

// Does nothing until the form has set ShowData; the query reads the row's table in the source
// options' schema.
void TTransveyTableMapController::ShowSourceData(int row) {
  if (!ShowData || row < 0 || row >= RowCount() || !Source->DBObjectFactory) return;
  TDBDictionary* dictionary = Source->DBObjectFactory->Dictionary();
  if (dictionary)
    ShowData(Source->DBObjectFactory, dictionary->GetSelectAllSql(Source->GetSourceSchema(), RowSource(row)));
}

void TTransveyTableMapController::ShowDestData(int row) {
  if (!ShowData || row < 0 || row >= RowCount() || !HasRealDest(row) || !Dest->DBObjectFactory) return;
  TDBDictionary* dictionary = Dest->DBObjectFactory->Dictionary();
  // The table is looked for in the session's schema, not in the connection's default one.
  if (dictionary) ShowData(Dest->DBObjectFactory, dictionary->GetSelectAllSql(Dest->DestSchema, RowDest(row)));
}

// Only included rows with a map are taken; a name is added to Items before the marker, and the
// cell is updated only when it still shows the marker or that name. Filling stops the handler from
// clearing the maps.
void TTransveyTableMapController::AfterRun() {
  Filling = true;
  // The run named each table it created in the map; the batch outputer may have shown
  // the name in the row already, but the list does not offer it yet.
  for (int r = 0; r < RowCount() && r < Map->DestNames.Count(); ++r) {
    if (!RowIncluded(r) || Map->FieldsMaps.IndexOfName(RowSource(r)) < 0) continue;
    QString created = Q(Map->DestNames[r]);
    if (created.isEmpty() || created == ToBeCreated) continue;
    if (!Items.contains(created)) Items.insert(Items.size() - 1, created);
    if (RowDest(r) == ToBeCreated || RowDest(r) == S(created)) grdTables->item(r, colDest)->setText(created);
  }
  Filling = false;
}

// Lists the included rows' real destination tables that hold at least one row; the execute
// controller shows them before a Replace run.
std::vector<std::string> TTransveyTableMapController::TablesReplaceWouldEmpty() {
  std::vector<std::string> tables;
  if (!Dest || !Dest->DBObjectFactory || !Dest->DBObjectFactory->Dictionary()) return tables;
  TDBDictionary& dictionary = *Dest->DBObjectFactory->Dictionary();
  TUniQuery query(dictionary.GetConnection());
  for (int r = 0; r < RowCount(); ++r) {
    if (!RowIncluded(r) || !HasRealDest(r)) continue;
    std::string table = RowDest(r);
    // One row tells; a count would read the whole table.
    query.SQL = "select 1 from " + dictionary.GetFullTableName(Dest->DestSchema, table) + " fetch first 1 rows only";
    bool holdsRows = false;
    try {
      query.Open();
      holdsRows = !query.Eof();
      query.Close();
    } catch (const std::exception&) {
      // A table that cannot be read empties nothing; the run reports it in its row.
      query.Close();
    }
    if (holdsRows) tables.push_back(table);
  }
  return tables;
}

// --- batch outputers

void TGridBatchOutputer::SelectItem(const std::string& sourceName) {
  // Compares without regard to case against each row's source cell; with no match Current stays -1
  // and the setters below do nothing.
  Current = -1;
  for (int r = 0; r < Grid->rowCount(); ++r) {
    if (SameText(S(Grid->item(r, TTransveyTableMapController::colSource)->text()), sourceName)) {
      Current = r;
      break;
    }
  }
}

void TGridBatchOutputer::SetResult(bool succeeded) {
  if (Current < 0) return;
  auto* item = Grid->item(Current, TTransveyTableMapController::colResult);
  item->setText(succeeded ? "Succeeded" : "Failed");
  // Green text for success and red for failure, in the Result column.
  item->setForeground(succeeded ? QColor(Qt::darkGreen) : QColor(Qt::red));
}

void TGridBatchOutputer::SetRowCount(int64_t rows) {
  if (Current >= 0) Grid->item(Current, TTransveyTableMapController::colRows)->setText(QString::number(rows));
}

// An empty name leaves the cell as it was.
void TGridBatchOutputer::SetDestName(const std::string& destName) {
  if (Current < 0 || destName.empty()) return;
  // The grid's own handler would take this for the user's choice and drop the map.
  QSignalBlocker block(Grid);
  Grid->item(Current, TTransveyTableMapController::colDest)->setText(Q(destName));
}

// Clears only Result and Rows; the rows and their choices remain.
void TGridBatchOutputer::Clear() {
  for (int r = 0; r < Grid->rowCount(); ++r) {
    Grid->item(r, TTransveyTableMapController::colResult)->setText("");
    Grid->item(r, TTransveyTableMapController::colRows)->setText("");
  }
  Current = -1;
}

// The bar counts tables, one step per table, with its texts shown on the package's labels.
TProgressBatchOutputer::TProgressBatchOutputer(TProgressBatchOutputUIPackage& package)
    : Monitor(std::make_unique<TGUIProgressMonitor>()) {
  Monitor->Bind(package.pbBatch, package.lblBatchMessage, package.lblBatchNotify, package.lblBatchPercent);
  Monitor->UnitWord = "tables";
  Monitor->SetStep(1);
}

TProgressBatchOutputer::~TProgressBatchOutputer() = default;

void TProgressBatchOutputer::SetItemCount(int count) { Monitor->SetMax(count); }

void TProgressBatchOutputer::Clear() {
  Monitor->Reset();
  SourceName.clear();
  DestName.clear();
  Rows = 0;
  Done = 0;
}

void TProgressBatchOutputer::SelectItem(const std::string& sourceName) {
  SourceName = sourceName;
  DestName.clear();
  Rows = 0;
}

void TProgressBatchOutputer::SetDestName(const std::string& destName) {
  DestName = destName;
  Update();
}

void TProgressBatchOutputer::SetRowCount(int64_t rows) {
  Rows = rows;
  Update();
}

// Only successes raise Done, so a failed table does not move the bar.
void TProgressBatchOutputer::SetResult(bool succeeded) {
  if (succeeded) ++Done;
  Update();
}

// Progress is reported only once the current table has both a source and a destination name.
void TProgressBatchOutputer::Update() {
  if (SourceName.empty() || DestName.empty()) return;
  Monitor->Progress(Done);
}

// --- run

TBatchLoadSessionExecuteController::~TBatchLoadSessionExecuteController() { Executor().SetBatchOutputer(nullptr); }

// A grid in the package gives the grid outputer; otherwise the progress package is used. The
// outputer is handed to the executor before the base InitUI runs.
void TBatchLoadSessionExecuteController::InitUI() {
  auto& package = CastPackage<TBatchLoadExecuteUIPackage>(UIPackage);
  QTableWidget* grid = package.GridBatchOutputUIPackage
                           ? qobject_cast<QTableWidget*>(package.GridBatchOutputUIPackage->grdTables)
                           : nullptr;
  if (grid)
    FBatchOutputer = std::make_unique<TGridBatchOutputer>(grid);
  else
    FBatchOutputer = std::make_unique<TProgressBatchOutputer>(*package.ProgressBatchOutputUIPackage);
  Executor().SetBatchOutputer(FBatchOutputer.get());
  TConvertSessionExecuteController::InitUI();
}

// No batch session or an unreachable destination stops the run. Only Replace with the hook set
// asks; for tables A and B, "  A\n  B\n" replaces the first "%s" in ReplaceQuestion, and the
// answer decides.
bool TBatchLoadSessionExecuteController::CanExecute() {
  auto* session = dynamic_cast<TBatchLoadSession*>(Session);
  if (!session) return false;
  TBatchDBDestOptions& dest = session->BatchDestOptions();
  if (!DestReachable(dest.DBObjectFactory)) return false;
  if (dest.LoadType != "Replace" || !NonEmptyTables) return true;
  std::vector<std::string> tables = NonEmptyTables();
  if (tables.empty()) return true;
  std::string list;
  for (const auto& table : tables) list += "  " + table + "\n";
  std::string text = ReplaceQuestion;
  text.replace(text.find("%s"), 2, list);
  return UiAskYesNo(text);
}

void TBatchLoadSessionExecuteController::Execute() {
  if (!CanExecute()) return;
  RunSession();
}

// --- configuration

std::unique_ptr<TDataConvertController> TTransveyBatchLoadSessionViewConfiguration::CreateSourceController() {
  return std::make_unique<TBatchDBSourceController>();
}

std::unique_ptr<TDataConvertController> TTransveyBatchLoadSessionViewConfiguration::CreateDestController() {
  return std::make_unique<TBatchDBDestController>();
}

std::unique_ptr<TConvertSessionExecuteController>
TTransveyBatchLoadSessionViewConfiguration::CreateExecuteController() {
  return std::make_unique<TBatchLoadSessionExecuteController>();
}

void TTransveyBatchLoadSessionViewConfiguration::CreateExtraControllers() {
  TableMapController = AddController(std::make_unique<TTransveyTableMapController>());
}

// Source and destination changes reach the table map, and the execute controller's question about
// non-empty tables is answered by it.
void TTransveyBatchLoadSessionViewConfiguration::ConnectEvents() {
  SourceController->OnChange = [this](void*) { TableMapController->SourceChanged(); };
  DestController->OnChange = [this](void*) { TableMapController->DestChanged(); };
  BatchExecute()->NonEmptyTables = [this] { return TableMapController->TablesReplaceWouldEmpty(); };
}

// The base sets the session first; the table map then gets the batch session's map, source and
// destination options.
void TTransveyBatchLoadSessionViewConfiguration::SetSession(TConvertSession* session) {
  TConvertSessionViewConfiguration::SetSession(session);
  auto* batch = static_cast<TTransveyBatchLoadSession*>(session);
  TableMapController->SetOptions(&batch->TransveyTableMap(), &batch->BatchSourceOptions(), &batch->BatchDestOptions());
}

// The table map controller is bound to its sub-package before the base binds the others.
void TTransveyBatchLoadSessionViewConfiguration::InitUI(TConvertUIPackage* package) {
  auto& batch = static_cast<TBatchConvertUIPackage&>(*package);
  TableMapController->InitByUIPackage(batch.TableMapUIPackage.get());
  TConvertSessionViewConfiguration::InitUI(package);
}

// --- the window

TDBBatchLoadForm::TDBBatchLoadForm(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                   TConvertObjectFactory* sourceConvert, TConvertObjectFactory* destConvert,
                                   QWidget* parent)
    : TConvertForm(parent), SourceDB(sourceDB), DestDB(destDB), SourceConvert(sourceConvert), DestConvert(destConvert) {
  setObjectName("frmDBBatchLoad");
  setWindowTitle("Import All Tables");
  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(Qt::Vertical);
  layout->addWidget(splitter);
  auto* top = new QWidget;
  auto* topLayout = new QVBoxLayout(top);
  auto* groups = new QHBoxLayout;
  topLayout->addLayout(groups);

  // 1. Source
  auto* source = new QGroupBox("1. Source");
  auto* sourceForm = new QFormLayout(source);
  // The object names are how the packages find these controls on the form.
  auto* cbbSourceSchema = Named(new QComboBox, "cbbSourceSchema");
  sourceForm->addRow(Buddy("Schema", cbbSourceSchema, "lblSourceSchema"), cbbSourceSchema);
  sourceForm->addRow(Named(new QCheckBox("Show Views"), "chkShowViews"));
  auto* cbbConvertRows = Named(new QComboBox, "cbbConvertRows");
  cbbConvertRows->addItems({"All", "Part"});
  sourceForm->addRow(Buddy("Import Rows ", cbbConvertRows), cbbConvertRows);
  auto* edtConvertRows = Named(new QSpinBox, "edtConvertRows");
  // Row counts range from 0 to INT_MAX, the largest value QSpinBox holds.
  edtConvertRows->setRange(0, INT_MAX);
  edtConvertRows->setAccessibleName("Rows to import");
  sourceForm->addRow(edtConvertRows);
  auto* edtSkipRows = Named(new QSpinBox, "edtSkipRows");
  edtSkipRows->setRange(0, INT_MAX);
  sourceForm->addRow(Buddy("Skip Rows", edtSkipRows, "lblSkipRows"), edtSkipRows);
  groups->addWidget(source);

  // 2. Destination
  auto* dest = new QGroupBox("2. Destination");
  auto* destForm = new QFormLayout(dest);
  auto* cbbDestSchema = Named(new QComboBox, "cbbDestSchema");
  destForm->addRow(Buddy("Schema", cbbDestSchema, "lblDestSchema"), cbbDestSchema);
  // Replace is checked by default and added first, so TBatchDBDestView falls back to it.
  auto* rgConvertType = Named(new QGroupBox("Import Type"), "rgConvertType");
  auto* typeLayout = new QHBoxLayout(rgConvertType);
  auto* replace = new QRadioButton("Replace");
  replace->setChecked(true);
  typeLayout->addWidget(replace);
  typeLayout->addWidget(new QRadioButton("Append"));
  destForm->addRow(rgConvertType);
  groups->addWidget(dest);

  // 3. Tables
  auto* tables = new QGroupBox("3. Tables");
  auto* tablesLayout = new QVBoxLayout(tables);
  auto* grdTables = Named(new QTableWidget, "grdTables");
  grdTables->setAccessibleName("Tables");
  grdTables->horizontalHeader()->setStretchLastSection(true);
  tablesLayout->addWidget(grdTables);
  auto* tableButtons = new QHBoxLayout;
  tableButtons->addWidget(Named(new QPushButton("Select All"), "btnSelectAll"));
  tableButtons->addWidget(Named(new QPushButton("Select None"), "btnSelectNone"));
  // The rows of the current row's SQLite table, and of its DB2 table in the chosen schema.
  auto* btnViewData = Named(new QPushButton("View Data"), "btnViewData");
  // Both buttons go through RunAction; View Data shows the source table and Show Table Data the
  // destination table of the current row.
  connect(btnViewData, &QPushButton::clicked, this, [this] {
    RunAction([this] { ShowRowData(false); });
  });
  tableButtons->addWidget(btnViewData);
  auto* btnShowTableData = Named(new QPushButton("Show Table Data"), "btnShowTableData");
  connect(btnShowTableData, &QPushButton::clicked, this, [this] {
    RunAction([this] { ShowRowData(true); });
  });
  tableButtons->addWidget(btnShowTableData);
  tableButtons->addStretch();
  tablesLayout->addLayout(tableButtons);
  topLayout->addWidget(tables, 1);

  // 4. Import
  auto* run = new QHBoxLayout;
  auto* lblImport = new QLabel("4. Import");
  QFont bold = lblImport->font();
  bold.setBold(true);
  lblImport->setFont(bold);
  run->addWidget(lblImport);
  auto* edtErrorsToAllow = Named(new QSpinBox, "edtErrorsToAllow");
  edtErrorsToAllow->setRange(0, INT_MAX);
  // A run allows 50 errors unless the user changes it.
  edtErrorsToAllow->setValue(50);
  run->addWidget(Buddy("Errors To Allow", edtErrorsToAllow));
  run->addWidget(edtErrorsToAllow);
  run->addWidget(Named(new QPushButton("Import"), "btnConvert"));
  auto* btnStop = Named(new QPushButton("Cancel"), "btnStop");
  btnStop->setEnabled(false);
  run->addWidget(btnStop);
  auto* btnSaveSession = Named(new QPushButton("Save Session"), "btnSaveSession");
  // The button only triggers the form's save action, so both paths save the same way.
  connect(btnSaveSession, &QPushButton::clicked, actSaveSession, &QAction::trigger);
  run->addWidget(btnSaveSession);
  auto* btnHelp = Named(new QPushButton("Help"), "btnHelp");
  connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelp(HelpPage::ImportAllTables); });
  run->addWidget(btnHelp);
  run->addStretch();
  topLayout->addLayout(run);
  splitter->addWidget(top);

  // The lower part holds the progress labels and bar on one tab and the log on another.
  auto* pgcConvert = Named(new QTabWidget, "pgcConvert");
  auto* tsConvert = Named(new QWidget, "tsConvert");
  auto* progress = new QVBoxLayout(tsConvert);
  progress->addWidget(Named(new QLabel, "lblNotify"));
  progress->addWidget(Named(new QProgressBar, "pbConvert"));
  progress->addWidget(Named(new QLabel, "lblPercent"));
  progress->addWidget(Named(new QLabel, "lblMessage"));
  progress->addWidget(Named(new QLabel, "lblTable"));
  progress->addStretch();
  pgcConvert->addTab(tsConvert, "Import");
  auto* tsOutput = Named(new QWidget, "tsOutput");
  auto* output = new QVBoxLayout(tsOutput);
  auto* logBar = new QHBoxLayout;
  auto* edtLogFile = Named(new TFileNameEdit, "edtLogFile");
  logBar->addWidget(Buddy(" Save Message To Log File   ", edtLogFile));
  logBar->addWidget(edtLogFile, 1);
  output->addLayout(logBar);
  auto* memOutput = Named(new QPlainTextEdit, "memOutput");
  memOutput->setReadOnly(true);
  memOutput->setAccessibleName("Log");
  output->addWidget(memOutput);
  pgcConvert->addTab(tsOutput, "Log");
  // Same accessible name for the corner button as in the map dialog.
  for (auto* corner : grdTables->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All Cells");
  splitter->addWidget(pgcConvert);
  // The settings part gets three parts of the height for every one of the progress tabs.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
}

// The grid is not touched while the window closes; otherwise created tables join the destination
// list before the base runs.
void TDBBatchLoadForm::AfterConvert() {
  if (!Closing && BatchConfiguration()) TableMap().AfterRun();
  TConvertForm::AfterConvert();
}

std::unique_ptr<TConvertSession> TDBBatchLoadForm::CreateSession() {
  return std::make_unique<TTransveyBatchLoadSession>(SourceDB, DestDB, SourceConvert, DestConvert);
}

namespace {

// In the window every package looks its controls up on the one form, where the schema
// parts' optional one-column list would be the tables grid itself: they get none.
class TBatchWindowUIPackage : public TTransveyBatchUIPackage {
 public:
  // The base binds every package first; clearing the two grids afterwards makes the schema
  // controllers' FillWizardList skip them.
  void InitByForm(QWidget* form) override {
    TTransveyBatchUIPackage::InitByForm(form);
    static_cast<TBatchDBSourceUIPackage&>(*SourceUIPackage).SourceSchemaUIPackage->grdTables = nullptr;
    static_cast<TDestSchemaUIPackage&>(*DestUIPackage).grdTables = nullptr;
  }
};

}  // namespace

std::unique_ptr<TConvertUIPackage> TDBBatchLoadForm::CreateUIPackage() {
  return std::make_unique<TBatchWindowUIPackage>();
}

std::unique_ptr<TConvertSessionViewConfiguration> TDBBatchLoadForm::CreateViewConfiguration() {
  return std::make_unique<TTransveyBatchLoadSessionViewConfiguration>();
}

// A session that fails to load is reported, and the form is still returned; the caller owns the
// form.
TDBBatchLoadForm* CreateBatchLoadForm(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                      TConvertObjectFactory* sourceConvert, TConvertObjectFactory* destConvert,
                                      TSessionManager* sessionManager, TLogSink* logSink, const std::string& fileName) {
  auto form = std::make_unique<TDBBatchLoadForm>(sourceDB, destDB, sourceConvert, destConvert);
  form->SessionManager = sessionManager;
  form->LogSink = logSink;
  form->InitForm();
  if (!fileName.empty()) {
    try {
      form->LoadSession(fileName);
    } catch (const std::exception& e) {
      UiShowMessage(ExceptionMessage(e));
    }
  }
  return form.release();
}

// No current row does nothing. ShowData is set on each call, so the data window opens with this
// form as its parent.
void TDBBatchLoadForm::ShowRowData(bool dest) {
  TTransveyTableMapController& map = TableMap();
  int row = map.grdTables->currentRow();
  if (row < 0) return;
  map.ShowData = [this](TDBObjectFactory* database, const std::string& sql) { ShowViewData(database, sql, this); };
  if (dest)
    map.ShowDestData(row);
  else
    map.ShowSourceData(row);
}
