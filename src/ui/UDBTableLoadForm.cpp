/*
 * Builds the window for importing rows from one database table into another, and the controllers
 * that keep its widgets and the session options in step. The source controller picks a schema and
 * a table, and the destination controller picks a schema, a table, a load type and an update key.
 * The map controller keeps a grid pairing each source field, by its row position, with a
 * destination column, a date format and a NULLIF value. The preview controller shows the preview
 * rows of the included fields under their mapped names. The configuration routes each controller's
 * change to the ones after it: source to destination, map and preview, and destination to map and
 * preview. The views find their widgets by the object names the form's constructor gives them.
 */
#include "ui/UDBTableLoadForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

#include "base/UExceptions.h"
#include "base/UPaths.h"
#include "base/UStrings.h"
#include "dialect/UDBDictionary.h"
#include "dialect/UDBLogon.h"
#include "dialect/UDBObjectFactory.h"
#include "engine/UConvertObjectFactory.h"
#include "engine/UDateFormatParser.h"
#include "engine/USqlWriter.h"
#include "session/UDBConvertOptions.h"
#include "session/UTransveySession.h"
#include "ui/UCreateTableDlg.h"
#include "ui/UFileNameEdit.h"
#include "ui/UHelp.h"
#include "ui/USaveSqlDlg.h"
#include "ui/UUIPackage.h"
#include "ui/UUiDialogs.h"
#include "ui/UViewDataForm.h"
#include "ui/UWindowUIPackages.h"

namespace {

// Conversions between the options' std::string and Qt's QString, used wherever a value crosses
// between the model and a widget.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Replaces every item and selects the one whose text matches exactly; findText gives -1 when
// nothing matches, so the combo is left with no current item and empty text (items A and B with
// "C" selected show nothing). Clearing and adding move the current index, so the combo's change
// signals fire during a fill.
void FillCombo(QComboBox* combo, const TStringList& items, const std::string& selected) {
  combo->clear();
  for (const auto& item : items.Strings()) combo->addItem(Q(item));
  combo->setCurrentIndex(combo->findText(Q(selected)));
}

// Linear search that returns the first case-insensitive match, or -1 when there is none. AutoMap
// uses it so that a source field "Id" finds a destination column "ID".
int IndexOfIgnoreCase(const TStringList& list, const std::string& name) {
  for (int i = 0; i < list.Count(); ++i)
    if (SameText(list[i], name)) return i;
  return -1;
}

}  // namespace

// --- source

TTableSourceView::TTableSourceView(QWidget* form)
    : lblSourceSchema(FindRequired<QLabel>(form, "lblSourceSchema")),
      cbbSourceSchema(FindRequired<QComboBox>(form, "cbbSourceSchema")),
      chkShowViews(FindRequired<QCheckBox>(form, "chkShowViews")),
      lblSourceTable(FindRequired<QLabel>(form, "lblSourceTable")),
      cbbSourceTable(FindRequired<QComboBox>(form, "cbbSourceTable")),
      btnShowSourceTableData(form->findChild<QAbstractButton*>("btnShowSourceTableData")) {
  // A SQLite file has no schemas to choose from.
  lblSourceSchema->hide();
  cbbSourceSchema->hide();
  RegisterEvent(cbbSourceSchema, "OnChange");
  RegisterEvent(chkShowViews, "OnClick");
  RegisterEvent(cbbSourceTable, "OnChange");
  // Each control's signal goes through here, so LastSender tells ViewChanged which control fired.
  // It is cleared again after DoChange, so a change raised any other way carries no control.
  auto raise = [this](QObject* sender) {
    LastSender = sender;
    DoChange();
    LastSender = nullptr;
  };
  // Receiver is the connection's context object, so the connections are dropped once it is
  // destroyed.
  QObject::connect(cbbSourceSchema, &QComboBox::currentIndexChanged, &Receiver, [=, this] { raise(cbbSourceSchema); });
  QObject::connect(chkShowViews, &QCheckBox::toggled, &Receiver, [=, this] { raise(chkShowViews); });
  QObject::connect(cbbSourceTable, &QComboBox::currentIndexChanged, &Receiver, [=, this] { raise(cbbSourceTable); });
}

TTableSourceView::~TTableSourceView() = default;

// The schema is required only when the schema list has entries, and a table is always required.
// Each failing check shows a message, focuses its control and stops at the first failure.
bool TTableSourceView::Validate() {
  if (cbbSourceSchema->count() > 0 && cbbSourceSchema->currentText().isEmpty()) {
    UiShowMessage("choice or input schema name");
    cbbSourceSchema->setFocus();
    return false;
  }
  if (cbbSourceTable->currentText().isEmpty()) {
    UiShowMessage("choice or input table name");
    cbbSourceTable->setFocus();
    return false;
  }
  return true;
}

// A static downcast: Model must be the TTableSourceOptions this controller was given.
TTableSourceOptions* TTableLoadSourceController::Options() const { return static_cast<TTableSourceOptions*>(Model); }

// The view looks its widgets up on Form. The View Data button is found with findChild and may be
// absent, so it is connected only when it exists.
void TTableLoadSourceController::InitUI() {
  View = std::make_unique<TTableSourceView>(Form);
  if (auto* button = SourceView()->btnShowSourceTableData)
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { ShowData(); });
}

// Uses the trimmed table text from the combo but the schema stored in the options. It does nothing
// when no table is chosen or there is no database factory.
void TTableLoadSourceController::ShowData() {
  auto* options = Options();
  std::string table = Trim(S(SourceView()->cbbSourceTable->currentText()));
  if (table.empty() || !options->DBObjectFactory) return;
  std::string sql = options->DBObjectFactory->Dictionary()->GetSelectAllSql(options->GetSourceSchema(), table);
  ShowViewData(options->DBObjectFactory, sql, Form);
}

// Schemas are loaded before tables, and the combos are filled only once both lists are loaded.
void TTableLoadSourceController::InitData() {
  TSourceController::InitData();
  auto* options = Options();
  options->SchemaOptions->LoadSchemas();
  options->SchemaOptions->LoadTables();
  ModelToView();
}

// Checks that a session's stored schema and table still exist in the source database. The stored
// schema is read before LoadSchemas. An empty name skips its check. A missing schema stops before
// tables are loaded, so a session naming a dropped schema reports only the schema.
void TTableLoadSourceController::CheckModel() {
  auto& schema = *Options()->SchemaOptions;
  std::string stored = schema.SourceSchema;
  schema.LoadSchemas();
  if (!stored.empty() && schema.Schemas.IndexOf(stored) < 0) {
    UiShowMessage("Source DB Schema: \"" + stored + "\" not exists.");
    ModelValid = false;
    return;
  }
  schema.LoadTables();
  const std::string& table = Options()->TableOptions->SourceTable;
  if (!table.empty() && schema.Tables.IndexOf(table) < 0) {
    UiShowMessage("Source DB Table: \"" + table + "\" not exists.");
    ModelValid = false;
    return;
  }
  ModelValid = true;
}

// Fills both lists from the loaded names and selects the stored ones. A stored name that is no
// longer in the list leaves its combo empty (see FillCombo).
void TTableLoadSourceController::ModelToView() {
  auto* options = Options();
  auto* view = SourceView();
  TViewEventsSilencer silence(view);
  FillCombo(view->cbbSourceSchema, options->SchemaOptions->Schemas, options->SchemaOptions->SourceSchema);
  view->chkShowViews->setChecked(options->SchemaOptions->ShowViews);
  FillCombo(view->cbbSourceTable, options->SchemaOptions->Tables, options->TableOptions->SourceTable);
}

// Runs after the view is filled. It copies the schema into the table options, loads the preview
// only when a table is set, and takes the table name as ItemName. The configuration hands ItemName
// to the destination controller as the table to match.
void TTableLoadSourceController::AfterModelToView() {
  auto* options = Options();
  options->TableOptions->Schema = options->SchemaOptions->SourceSchema;
  if (!options->TableOptions->SourceTable.empty()) options->LoadPreview();
  options->ItemName = options->TableOptions->SourceTable;
}

void TTableLoadSourceController::ViewToModel() {
  auto* options = Options();
  auto* view = SourceView();
  options->SchemaOptions->SourceSchema = S(view->cbbSourceSchema->currentText());
  options->SchemaOptions->ShowViews = view->chkShowViews->isChecked();
  options->TableOptions->SourceTable = S(view->cbbSourceTable->currentText());
  options->TableOptions->Schema = options->SchemaOptions->SourceSchema;
}

// Reloads the tables for the current schema and selects none, then clears SourceTable so a table
// from the previous schema is not kept.
void TTableLoadSourceController::FillTables() {
  auto* options = Options();
  options->SchemaOptions->LoadTables();
  TViewEventsSilencer silence(SourceView());
  FillCombo(SourceView()->cbbSourceTable, options->SchemaOptions->Tables, "");
  options->TableOptions->SourceTable.clear();
}

// A pick in the table combo keeps the table list. A schema change or the views toggle reloads it
// and clears the table, and so does a call without a view, since the test then compares null with
// the combo. Either way the fields are cleared and the preview reloads only for a chosen table.
// DoChange then passes the change to the configuration.
void TTableLoadSourceController::ViewChanged(void* sender) {
  auto* view = static_cast<TTableSourceView*>(sender);
  auto* options = Options();
  if (view && view->LastSender != view->cbbSourceTable) FillTables();
  // The previous table's column choice means nothing for another table.
  options->Columns.Clear();
  // The source's field list also belongs to the previous table, so it is cleared with the columns.
  options->ClearFields();
  if (!options->TableOptions->SourceTable.empty()) options->LoadPreview();
  options->ItemName = options->TableOptions->SourceTable;
  DoChange(sender);
}

// --- destination

TTableDestView::TTableDestView(QWidget* form)
    : lblDestSchema(FindRequired<QLabel>(form, "lblDestSchema")),
      cbbDestSchema(FindRequired<QComboBox>(form, "cbbDestSchema")),
      cbbDestTable(FindRequired<QComboBox>(form, "cbbDestTable")),
      btnRefreshTables(FindRequired<QAbstractButton>(form, "btnRefreshTables")),
      cbbLoadType(FindRequired<QComboBox>(form, "cbbLoadType")),
      lblUpdateKey(FindRequired<QLabel>(form, "lblUpdateKey")),
      cbbUpdateKey(FindRequired<QComboBox>(form, "cbbUpdateKey")),
      btnNewTable(form->findChild<QAbstractButton*>("btnNewTable")),
      btnShowTableData(form->findChild<QAbstractButton*>("btnShowTableData")),
      btnShowTableCount(form->findChild<QAbstractButton*>("btnShowTableCount")) {
  // Same pattern as the source view: LastSender names the control that fired, for the controller's
  // ViewChanged.
  auto raise = [this](QObject* sender) {
    LastSender = sender;
    DoChange();
    LastSender = nullptr;
  };
  // currentTextChanged fires on any change of the shown text, including refills, so the
  // controller's fills run under a TViewEventsSilencer.
  for (QComboBox* combo : {cbbDestSchema, cbbDestTable, cbbLoadType, cbbUpdateKey}) {
    RegisterEvent(combo, "OnChange");
    QObject::connect(combo, &QComboBox::currentTextChanged, &Receiver, [=, this] { raise(combo); });
  }
  RegisterEvent(btnRefreshTables, "OnClick");
  QObject::connect(btnRefreshTables, &QAbstractButton::clicked, &Receiver, [=, this] { raise(btnRefreshTables); });
  // The New Table button is optional; Show Table Data and Show Table Count are wired by the
  // controller instead.
  if (btnNewTable) {
    RegisterEvent(btnNewTable, "OnClick");
    QObject::connect(btnNewTable, &QAbstractButton::clicked, &Receiver, [=, this] { raise(btnNewTable); });
  }
  // The update key starts hidden; only the Update load type shows it.
  ShowUpdateKey(false);
}

TTableDestView::~TTableDestView() = default;

void TTableDestView::ShowUpdateKey(bool show) {
  lblUpdateKey->setVisible(show);
  cbbUpdateKey->setVisible(show);
}

// The table text is trimmed before the check. The update key is required only when the load type's
// text is exactly "Update".
bool TTableDestView::Validate() {
  if (cbbDestTable->currentText().trimmed().isEmpty()) {
    UiShowMessage("select table name");
    cbbDestTable->setFocus();
    return false;
  }
  if (cbbLoadType->currentText() == "Update" && cbbUpdateKey->currentText().isEmpty()) {
    UiShowMessage("select update key");
    cbbUpdateKey->setFocus();
    return false;
  }
  return true;
}

TTableDestOptions* TTableLoadDestController::Options() const { return static_cast<TTableDestOptions*>(Model); }

// Both data buttons are found with findChild and are connected only when present. The flag picks a
// row count or all rows.
void TTableLoadDestController::InitUI() {
  View = std::make_unique<TTableDestView>(Form);
  if (auto* button = DestView()->btnShowTableData)
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { ShowTableData(false); });
  if (auto* button = DestView()->btnShowTableCount)
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { ShowTableData(true); });
}

// The creator gets the source options and the schema shown in the combo. A cancelled or failed
// Execute returns false and changes nothing. After a creation DestTable names the new table, so
// FillTables selects it and SelectTable loads its columns.
bool TTableLoadDestController::CreateTable() {
  auto* options = Options();
  TDestTableCreator creator(options->DBObjectFactory, LogSink);
  creator.SetSourceOptions(SourceOptions);
  creator.SetDestSchema(S(DestView()->cbbDestSchema->currentText()));
  creator.ShowDialog = ShowCreateTableDialog;
  if (!creator.Execute(Form)) return false;
  // As Refresh Tables does, with the new table as the one to show.
  options->DestTable = creator.GetTableName();
  FillTables();
  SelectTable(S(DestView()->cbbDestTable->currentText()));
  return true;
}

// Takes schema and table from the combos rather than the options. It does nothing without a table
// or a database factory.
void TTableLoadDestController::ShowTableData(bool count) {
  auto* options = Options();
  std::string table = S(DestView()->cbbDestTable->currentText());
  if (table.empty() || !options->DBObjectFactory) return;
  std::string schema = S(DestView()->cbbDestSchema->currentText());
  TDBDictionary* dictionary = options->DBObjectFactory->Dictionary();
  RunDestTableSql(options->DBObjectFactory,
                  count ? dictionary->GetCountSql(schema, table) : dictionary->GetSelectAllSql(schema, table), Form);
}

// The schema combo is filled silently before the tables, since FillTables reads the schema the
// model holds.
void TTableLoadDestController::InitData() {
  auto* options = Options();
  options->LoadSchemas();
  {
    TViewEventsSilencer silence(DestView());
    FillCombo(DestView()->cbbDestSchema, options->Schemas, options->DestSchema);
  }
  FillTables();
}

// Reloads the tables and selects the stored DestTable. When that table is gone the combo shows no
// table.
void TTableLoadDestController::FillTables() {
  auto* options = Options();
  options->LoadTables();
  TViewEventsSilencer silence(DestView());
  FillCombo(DestView()->cbbDestTable, options->Tables, options->DestTable);
}

// A stored schema that is missing falls back to the first one, and the model is set to the result.
// A stored "old" against a list [dbo, x] selects index 0, so DestSchema becomes "dbo". An unknown
// load type selects index 0, which is Append. Here the update key is shown for a load type that
// lowercases to "update".
void TTableLoadDestController::ModelToView() {
  auto* options = Options();
  auto* view = DestView();
  TViewEventsSilencer silence(view);
  int schema = view->cbbDestSchema->findText(Q(options->DestSchema));
  if (schema < 0 && view->cbbDestSchema->count() > 0) schema = 0;
  view->cbbDestSchema->setCurrentIndex(schema);
  options->DestSchema = S(view->cbbDestSchema->currentText());
  FillTables();
  view->cbbLoadType->setCurrentIndex(std::max(0, view->cbbLoadType->findText(Q(options->LoadType))));
  FillCombo(view->cbbUpdateKey, options->DestColumnNames, options->UpdateKey);
  view->ShowUpdateKey(LowerCase(options->LoadType) == "update");
}

// Loads the destination table's fields into DestColumnNames, then refills the update key list from
// them and keeps the stored key when it is present.
void TTableLoadDestController::AfterModelToView() {
  Options()->LoadDestFields();
  TViewEventsSilencer silence(DestView());
  FillCombo(DestView()->cbbUpdateKey, Options()->DestColumnNames, Options()->UpdateKey);
}

void TTableLoadDestController::ViewToModel() {
  auto* options = Options();
  auto* view = DestView();
  options->DestSchema = S(view->cbbDestSchema->currentText());
  options->DestTable = S(view->cbbDestTable->currentText());
  options->LoadType = S(view->cbbLoadType->currentText());
  options->UpdateKey = S(view->cbbUpdateKey->currentText());
}

// Points the options at the table and refills the update key from DestColumnNames. The key is then
// read back from the combo, so a key that is not a column of the new table becomes empty.
// DoChange(nullptr) reaches the configuration, which rebuilds the field map and the preview.
void TTableLoadDestController::SelectTable(const std::string& name) {
  auto* options = Options();
  options->SetDestTable(name);
  {
    TViewEventsSilencer silence(DestView());
    FillCombo(DestView()->cbbUpdateKey, options->DestColumnNames, options->UpdateKey);
  }
  options->UpdateKey = S(DestView()->cbbUpdateKey->currentText());
  DoChange(nullptr);
}

// Dispatches on the control that fired. Schema, table and Refresh changes all end in SelectTable
// with whatever table the combo then shows. The control test before btnNewTable is needed because
// the button may be absent: a null control would otherwise equal the null button and start a table
// creation. A load type change only shows or hides the key and raises no change.
void TTableLoadDestController::ViewChanged(void* sender) {
  auto* view = static_cast<TTableDestView*>(sender);
  QObject* control = view ? view->LastSender : nullptr;
  auto* options = Options();
  if (control == DestView()->cbbDestSchema) {
    options->SetDestSchema(S(DestView()->cbbDestSchema->currentText()));
    FillTables();
    SelectTable(S(DestView()->cbbDestTable->currentText()));
  } else if (control == DestView()->cbbDestTable) {
    SelectTable(S(DestView()->cbbDestTable->currentText()));
  } else if (control && control == DestView()->btnNewTable) {
    try {
      // A failed creation is shown as a message rather than leaving the event handler.
      CreateTable();
    } catch (const std::exception& e) {
      UiShowMessage(ExceptionMessage(e));
    }
  } else if (control == DestView()->btnRefreshTables) {
    FillTables();
    SelectTable(S(DestView()->cbbDestTable->currentText()));
  } else if (control == DestView()->cbbLoadType) {
    DestView()->ShowUpdateKey(DestView()->cbbLoadType->currentText() == "Update");
  }
}

// Keeps the current view choices in the model first, then selects the destination table whose text
// exactly matches the source item. Source table "orders" selects a destination "orders". With no
// match the index is -1 and SelectTable gets an empty name.
void TTableLoadDestController::SourceChanged(const std::string& itemName) {
  ViewToModel();
  {
    TViewEventsSilencer silence(DestView());
    DestView()->cbbDestTable->setCurrentIndex(DestView()->cbbDestTable->findText(Q(itemName)));
  }
  SelectTable(S(DestView()->cbbDestTable->currentText()));
}

// --- field map

TMapController::TMapController() = default;
TMapController::~TMapController() = default;

// The package's grid must be a QTableWidget, or an exception is thrown. The NULLIF column is
// hidden but still read and written by the map methods.
void TMapController::InitUI() {
  auto& package = CastPackage<TMapUIPackage>(UIPackage);
  grdFields = qobject_cast<QTableWidget*>(package.grdFields);
  if (!grdFields) throw Exception("grdFields must be a table widget");
  btnSelectAll = package.btnSelectAll;
  btnSelectNone = package.btnSelectNone;
  grdFields->setColumnCount(5);
  grdFields->setHorizontalHeaderLabels({"Include", "Source Field", "Destination Field", "Date Format", "NULLIF"});
  grdFields->setColumnHidden(colNullIf, true);
  // Wide enough for a column's name and a date format, so the header and the lists read
  // whole; the last column takes what is left.
  grdFields->setColumnWidth(colSource, 180);
  grdFields->setColumnWidth(colDest, 220);
  grdFields->setColumnWidth(colDateFormat, 240);
  // The date format column is shown only when the destination gives a parser with at least one
  // format choice.
  if (Dest && Dest->ConvertObjectFactory) DateParser = Dest->ConvertObjectFactory->CreateDateFormatParser();
  if (!DateParser || DateParser->GetFormatChoices().Empty()) grdFields->setColumnHidden(colDateFormat, true);
  QObject::connect(btnSelectAll, &QAbstractButton::clicked, &Receiver, [this] { SetAllIncluded(true); });
  QObject::connect(btnSelectNone, &QAbstractButton::clicked, &Receiver, [this] { SetAllIncluded(false); });
  // Only check-box edits in the Include column count as a change, and Filling keeps the grid's own
  // refills from raising one.
  QObject::connect(grdFields, &QTableWidget::itemChanged, &Receiver, [this](QTableWidgetItem* item) {
    if (Filling || item->column() != colInclude) return;
    ViewToModel();
    DoChange(this);
  });
  // The first argument of currentCellChanged is the new current row.
  QObject::connect(grdFields, &QTableWidget::currentCellChanged, &Receiver, [this](int row) { RowSelected(row); });
}

void TMapController::RowSelected(int row) {
  // A refill moves the current cell too; that is no choice of the user's.
  if (Filling || row < 0 || row >= RowCount() || !OnRowSelected) return;
  OnRowSelected(row);
}

namespace {

// The lists of a row are widgets over the grid: clicking one gives it the focus but
// leaves the grid's current cell where it was.
class TCellFocusFilter : public QObject {
 public:
  // Clicking a row's combo focuses it but leaves the grid's current cell unchanged. On FocusIn
  // this moves the current cell to the combo's row, which raises currentCellChanged and so
  // RowSelected. The filter's parent is the watched combo, so it is deleted with it.
  TCellFocusFilter(QTableWidget* grid, int row, int column, QObject* parent)
      : QObject(parent), Grid(grid), Row(row), Column(column) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn && Grid->currentRow() != Row) Grid->setCurrentCell(Row, Column);
    // The base filter returns false, so the focus event still reaches the combo.
    return QObject::eventFilter(watched, event);
  }

 private:
  QTableWidget* Grid;
  int Row, Column;
};

}  // namespace

// The options are not owned, and either may be null; the methods that use both return early
// without them.
void TMapController::SetOptions(TSourceOptions* source, TTableDestOptions* dest) {
  Source = source;
  Dest = dest;
}

int TMapController::RowCount() const { return grdFields->rowCount(); }

// Requires the row's Include item, which FillRowsFromSource creates.
bool TMapController::RowIncluded(int row) const {
  return grdFields->item(row, colInclude)->checkState() == Qt::Checked;
}

// Each destination combo starts with a blank entry, so the combo index minus one is the position
// in DestColumnNames. With items ["", "ID", "NAME"], picking "NAME" is index 2 and gives 1. The
// blank entry, or a missing combo, gives -1.
int TMapController::RowDest(int row) const {
  auto* combo = qobject_cast<QComboBox*>(grdFields->cellWidget(row, colDest));
  return combo ? combo->currentIndex() - 1 : -1;
}

std::string TMapController::RowDateFormat(int row) const {
  auto* combo = qobject_cast<QComboBox*>(grdFields->cellWidget(row, colDateFormat));
  return combo ? S(combo->currentText()) : "";
}

// The inverse of RowDest: -1 selects the blank entry.
void TMapController::SetRowDest(int row, int dest) {
  auto* combo = qobject_cast<QComboBox*>(grdFields->cellWidget(row, colDest));
  if (combo) combo->setCurrentIndex(dest + 1);
}

// Filling suppresses the itemChanged raised for each check box, so the model is rebuilt and the
// change raised once.
void TMapController::SetAllIncluded(bool on) {
  Filling = true;
  for (int r = 0; r < RowCount(); ++r) grdFields->item(r, colInclude)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  Filling = false;
  ViewToModel();
  DoChange(this);
}

// Rebuilds every row from the source field names. Each row is included by default, has a read-only
// name and NULLIF "NULL", and gets a destination combo that stays empty until FillDestList. The
// editable format combo holds the parser's choices with blank text.
void TMapController::FillRowsFromSource() {
  Filling = true;
  grdFields->setRowCount(0);
  int rows = Source ? Source->FieldNames.Count() : 0;
  grdFields->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    auto* include = new QTableWidgetItem;
    include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    include->setCheckState(Qt::Checked);
    // A screen reader would announce an unnamed check box.
    include->setData(Qt::AccessibleTextRole, "Include " + Q(Source->FieldNames[r]));
    grdFields->setItem(r, colInclude, include);
    auto* name = new QTableWidgetItem(Q(Source->FieldNames[r]));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grdFields->setItem(r, colSource, name);
    grdFields->setItem(r, colNullIf, new QTableWidgetItem("NULL"));
    auto* dest = new QComboBox;
    dest->setAccessibleName(QString("Destination Field, row %1").arg(r + 1));
    dest->installEventFilter(new TCellFocusFilter(grdFields, r, colDest, dest));
    grdFields->setCellWidget(r, colDest, dest);
    auto* format = new QComboBox;
    format->setEditable(true);
    format->setAccessibleName(QString("Date Format, row %1").arg(r + 1));
    if (DateParser)
      for (const auto& choice : DateParser->GetFormatChoices().Strings()) format->addItem(Q(choice));
    format->setCurrentText("");
    format->installEventFilter(new TCellFocusFilter(grdFields, r, colDateFormat, format));
    // An editable combo's line edit takes the focus itself, so it gets its own filter as well.
    if (format->lineEdit())
      format->lineEdit()->installEventFilter(new TCellFocusFilter(grdFields, r, colDateFormat, format));
    grdFields->setCellWidget(r, colDateFormat, format);
    // activated fires only on a user's pick, not on setCurrentIndex. The row's date format is
    // detected again for the new column before the model is rebuilt. r is captured by value, one
    // lambda per row.
    QObject::connect(dest, &QComboBox::activated, &Receiver, [this, r](int index) {
      SetDateFormat(r, index - 1);
      ViewToModel();
      DoChange(this);
    });
    // A format edit updates the model but raises no change, so the preview is not rebuilt for it.
    QObject::connect(format, &QComboBox::currentTextChanged, &Receiver, [this] {
      if (Filling) return;
      ViewToModel();
    });
  }
  Filling = false;
}

// Refills every row's destination list and keeps its index rather than its name. An index past the
// new list falls back to the blank entry: index 4 against a list of three names plus the blank
// becomes 0.
void TMapController::FillDestList() {
  Filling = true;
  for (int r = 0; r < RowCount(); ++r) {
    auto* combo = qobject_cast<QComboBox*>(grdFields->cellWidget(r, colDest));
    int keep = combo->currentIndex();
    combo->clear();
    combo->addItem("");
    if (Dest)
      for (const auto& name : Dest->DestColumnNames.Strings()) combo->addItem(Q(name));
    combo->setCurrentIndex(keep < combo->count() ? keep : 0);
  }
  Filling = false;
}

// Clears the format, then detects one from the row's sample value, but only for a destination
// column listed in DateColumns. Rows past the sample row use "". Filling is saved and restored, so
// a call during AutoMap does not end its fill.
void TMapController::SetDateFormat(int row, int dest) {
  auto* combo = qobject_cast<QComboBox*>(grdFields->cellWidget(row, colDateFormat));
  if (!combo) return;
  bool wasFilling = Filling;
  Filling = true;
  combo->setCurrentText("");
  if (dest >= 0 && DateParser && Dest->DateColumns.IndexOf(Dest->DestColumnNames[dest]) >= 0) {
    std::string sample = row < Source->SampleRow.Count() ? Source->SampleRow[row] : "";
    combo->setCurrentText(Q(DateParser->DetectDBFormat(sample)));
  }
  Filling = wasFilling;
}

// Resets a row's NULLIF to "NULL" along with its destination and format.
void TMapController::MapRow(int row, int dest) {
  SetRowDest(row, dest);
  SetDateFormat(row, dest);
  grdFields->item(row, colNullIf)->setText("NULL");
}

// Each row is first blanked with an empty NULLIF, so only rows that get a column end with "NULL".
// A row takes a column of the same name regardless of case. Failing that, it takes the column at
// its own position, but only when both sides have the same count. Source [Id, Name, Amt] against
// [ID, NAME, TOTAL] gives ID, NAME and then TOTAL by position. Nothing is mapped without
// destination columns or rows.
void TMapController::AutoMap() {
  int rows = RowCount();
  if (!Dest || Dest->DestColumnNames.Empty() || rows == 0 || Source->FieldNames.Count() < rows) return;
  Filling = true;
  for (int r = 0; r < rows; ++r) {
    MapRow(r, -1);
    grdFields->item(r, colNullIf)->setText("");
    int found = IndexOfIgnoreCase(Dest->DestColumnNames, Trim(S(grdFields->item(r, colSource)->text())));
    if (found >= 0)
      MapRow(r, found);
    else if (Dest->DestColumnNames.Count() == rows)
      MapRow(r, r);
  }
  Filling = false;
}

// Order matters: rows, then their lists, then the automatic map, and only then the model.
void TMapController::RefreshSource() {
  FillRowsFromSource();
  FillDestList();
  AutoMap();
  ViewToModel();
}

// Keeps the rows and their Include checks and remaps them against the new destination columns.
void TMapController::RefreshDest() {
  FillDestList();
  AutoMap();
  ViewToModel();
}

// Rebuilds the lists from scratch. Source->Columns gets the row position of every included row,
// mapped or not, while the destination lists get only mapped rows. With rows 0 to 2 included and
// row 1 left blank, Columns is "0","1","2" but FieldNames has two names. A type comes from
// DestColumns, and a date format is kept only for date columns and a NULLIF only when not empty.
void TMapController::ViewToModel() {
  if (!Source || !Dest) return;
  Source->Columns.Clear();
  Dest->FieldNames.Clear();
  Dest->FieldTypes.Clear();
  Dest->DateFormats.Clear();
  Dest->NullIfs.Clear();
  for (int r = 0; r < RowCount(); ++r) {
    if (!RowIncluded(r)) continue;
    Source->Columns.Add(std::to_string(r));
    int dest = RowDest(r);
    if (dest < 0 || dest >= Dest->DestColumnNames.Count()) continue;
    std::string name = Dest->DestColumnNames[dest];
    Dest->FieldNames.Add(name);
    Dest->FieldTypes.SetValue(name, Dest->DestColumns.Values(name));
    if (Dest->DateColumns.IndexOf(name) >= 0) Dest->DateFormats.SetValue(name, RowDateFormat(r));
    std::string nullIf = S(grdFields->item(r, colNullIf)->text());
    if (!nullIf.empty()) Dest->NullIfs.SetValue(name, nullIf);
  }
}

// Restores the grid from the options. An empty Columns list means every row is included. The k-th
// included row takes the k-th entry of FieldNames, and a name that is not a destination column
// leaves the row blank.
void TMapController::ModelToView() {
  if (!Source || !Dest) return;
  FillRowsFromSource();
  FillDestList();
  Filling = true;
  int k = 0;
  for (int j = 0; j < RowCount(); ++j) {
    if (!Source->Columns.Empty() && Source->Columns.IndexOf(std::to_string(j)) < 0) {
      grdFields->item(j, colInclude)->setCheckState(Qt::Unchecked);
      SetRowDest(j, -1);
      continue;
    }
    grdFields->item(j, colInclude)->setCheckState(Qt::Checked);
    if (k < Dest->FieldNames.Count()) {
      std::string name = Dest->FieldNames[k];
      SetRowDest(j, Dest->DestColumnNames.IndexOf(name));
      if (auto* format = qobject_cast<QComboBox*>(grdFields->cellWidget(j, colDateFormat)))
        format->setCurrentText(Q(Dest->DateFormats.Values(name)));
      if (Dest->NullIfs.IndexOfName(name) >= 0) grdFields->item(j, colNullIf)->setText(Q(Dest->NullIfs.Values(name)));
    }
    ++k;
  }
  Filling = false;
}

// Every included row needs a column, and at least one row must be included. The field number shown
// is 1-based.
bool TMapController::Validate() {
  bool any = false;
  for (int r = 0; r < RowCount(); ++r) {
    if (!RowIncluded(r)) continue;
    any = true;
    if (RowDest(r) < 0) {
      UiShowMessage("please config field #" + std::to_string(r + 1));
      grdFields->setFocus();
      grdFields->selectRow(r);
      grdFields->scrollToItem(grdFields->item(r, colSource));
      return false;
    }
  }
  if (!any) {
    UiShowMessage("please select table fields.");
    grdFields->setFocus();
    return false;
  }
  // Only an Update uses the key. A key kept from an earlier Update would otherwise
  // refuse an Append over a control that is not even shown, while the command line
  // runs the same session.
  if (Dest && !Dest->UpdateKey.empty() && SameText(Dest->LoadType, "Update")) {
    bool mapped = false;
    for (int r = 0; r < RowCount(); ++r) {
      int dest = RowDest(r);
      if (RowIncluded(r) && dest >= 0 && Dest->DestColumnNames[dest] == Dest->UpdateKey) mapped = true;
    }
    if (!mapped) {
      UiShowMessage("Please check Update Key: " + Dest->UpdateKey);
      return false;
    }
  }
  return true;
}

// Encodes every row, included or not, as include;source;destination;format joined by "|", with
// "-1" for included and "0" for excluded. The format is written only for a mapped row, so two rows
// give "-1;Id;ID;|0;Note;;".
std::string TMapController::GetMapString() const {
  std::string text;
  for (int r = 0; r < RowCount(); ++r) {
    if (r > 0) text += "|";
    int dest = RowDest(r);
    text += std::string(RowIncluded(r) ? "-1" : "0") + ";" + S(grdFields->item(r, colSource)->text()) + ";" +
            (dest >= 0 ? Dest->DestColumnNames[dest] : "") + ";" + (dest >= 0 ? RowDateFormat(r) : "");
  }
  return text;
}

// --- preview

void TPreviewController::InitUI() {
  // The preview is read-only, and its row numbers go in column 0 in place of the vertical header.
  grdPreview = qobject_cast<QTableWidget*>(CastPackage<TPreviewUIPackage>(UIPackage).grdPreview);
  if (!grdPreview) throw Exception("grdPreview must be a table widget");
  grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdPreview->verticalHeader()->hide();
}

void TPreviewController::SetOptions(TSourceOptions* source, TTableDestOptions* dest) {
  Source = source;
  Dest = dest;
}

// Columns past the grid are ignored. The grid takes ownership of each new header item.
void TPreviewController::SetHeader(int column, const std::string& text) {
  if (column >= grdPreview->columnCount()) return;
  grdPreview->setHorizontalHeaderItem(column, new QTableWidgetItem(Q(text)));
}

// Blanks every header but column 0. With DestNameOf, preview column c+1 is named after the
// destination of source row Columns[c]. Without it, equal counts name the columns by position, and
// otherwise a source field's name is shown only when the destination has a column of the same
// name.
void TPreviewController::RefreshHeader() {
  if (!Source || !Dest || !grdPreview) return;
  for (int c = 1; c < grdPreview->columnCount(); ++c) SetHeader(c, "");
  if (DestNameOf) {
    for (int c = 0; c < Source->Columns.Count(); ++c) SetHeader(c + 1, DestNameOf(std::stoi(Source->Columns[c])));
    return;
  }
  const TStringList& names = Dest->DestColumnNames;
  if (names.Count() == Source->FieldNames.Count()) {
    for (int i = 0; i < names.Count(); ++i) SetHeader(i + 1, names[i]);
  } else if (!names.Empty() && !Source->FieldNames.Empty() && Source->FieldNames.Count() >= Source->Columns.Count()) {
    for (int c = 0; c < Source->Columns.Count(); ++c) {
      int position = std::stoi(Source->Columns[c]);
      std::string name = position < Source->FieldNames.Count() ? Source->FieldNames[position] : "";
      SetHeader(c + 1, names.IndexOf(name) >= 0 ? name : "");
    }
  }
}

// One column per included field plus the row number column. Columns "0","2" give three columns:
// the number, field 0 and field 2. Preview values are read by source position.
void TPreviewController::Refresh() {
  if (!Source || !Dest || !grdPreview) return;
  grdPreview->clear();
  grdPreview->setRowCount(0);
  grdPreview->setColumnCount(Source->Columns.Count() + 1);
  grdPreview->setHorizontalHeaderItem(0, new QTableWidgetItem(""));
  RefreshHeader();
  int rows = Source->GetPreviewRowCount();
  grdPreview->setRowCount(rows);
  for (int i = 0; i < rows; ++i) {
    grdPreview->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
    for (int c = 0; c < Source->Columns.Count(); ++c)
      grdPreview->setItem(i, c + 1, new QTableWidgetItem(Q(Source->GetPreviewValue(i, std::stoi(Source->Columns[c])))));
  }
}

// Without DestNameOf, the mapped names are shown in FieldNames order from column 1.
void TPreviewController::ShowMappedHeader() {
  if (!Dest || !grdPreview) return;
  if (DestNameOf) return RefreshHeader();
  for (int i = 0; i < Dest->FieldNames.Count(); ++i) SetHeader(i + 1, Dest->FieldNames[i]);
}

// Maps a grid row to its preview column. Row 2 with Columns "0","2" is index 1, so column 2; a row
// that is not included gives -1.
int TPreviewController::ColumnOfSourcePosition(int position) const {
  if (!Source) return -1;
  int index = Source->Columns.IndexOf(std::to_string(position));
  return index < 0 ? -1 : index + 1;
}

void TPreviewController::SelectColumn(int column) {
  if (!grdPreview || column < 0 || column >= grdPreview->columnCount()) return;
  grdPreview->selectColumn(column);
  // The scroll range follows the columns only once the view has laid them out.
  grdPreview->doItemsLayout();
  QHeaderView* header = grdPreview->horizontalHeader();
  QScrollBar* bar = grdPreview->horizontalScrollBar();
  // Per-item scrolling counts in columns, per-pixel scrolling in pixels, so the value is the
  // column's visual index or its pixel position.
  bar->setValue(grdPreview->horizontalScrollMode() == QAbstractItemView::ScrollPerItem
                    ? header->visualIndex(column)
                    : header->sectionPosition(column));
}

// Replaces the map's handlers. Both capture the preview by reference, so it must outlive the map's
// use of them.
void LinkMapToPreview(TMapController& map, TPreviewController& preview) {
  map.OnChange = [&preview](void*) {
    preview.Refresh();
    preview.ShowMappedHeader();
  };
  // The preview shows only the imported fields: the column is looked up, not taken
  // from the row number, and a field left out selects nothing.
  map.OnRowSelected = [&preview](int row) {
    if (!preview.grdPreview) return;
    int column = preview.ColumnOfSourcePosition(row);
    if (column < 0)
      preview.grdPreview->clearSelection();
    else
      preview.SelectColumn(column);
  };
}

// --- run

TTableLoadExecuteController::TTableLoadExecuteController() = default;
TTableLoadExecuteController::~TTableLoadExecuteController() = default;

// Tests the destination connection with the logon's messages shown in the UI, then puts back the
// logon's own message handler. It returns false when there is no factory or logon.
bool DestReachable(TDBObjectFactory* dest) {
  TDBLogon* logon = dest ? dest->Logon() : nullptr;
  if (!logon) return false;
  auto keep = logon->ShowMessage;
  logon->ShowMessage = [](const std::string& text) { UiShowMessage(text); };
  bool reachable = logon->TestConnection();
  logon->ShowMessage = keep;
  return reachable;
}

// A Save to Sql run writes the file instead. An import first needs a reachable destination and
// switches the output to the database; a destination that is not table options runs without the
// test.
void TTableLoadExecuteController::Execute() {
  auto* dest = dynamic_cast<TTableDestOptions*>(Session->DestOptions.get());
  if (SqlRun) return RunIntoSqlFile(*dest);
  if (dest && !DestReachable(dest->DBObjectFactory)) return;
  if (dest) dest->SetOutputToDB();
  RunSession();
}

// Empty until the Sql dialog has been created; Unicode is off without a dialog.
std::string TTableLoadExecuteController::SqlFile() const { return SaveSqlDlg ? Trim(SaveSqlDlg->FileName()) : ""; }
bool TTableLoadExecuteController::SqlUnicode() const { return SaveSqlDlg && SaveSqlDlg->Unicode(); }

// The dialog is created once and reused, so a later save starts in the folder of the previous
// file, or in Documents the first time. The name is the lowercased destination table plus ".sql":
// table "Orders" gives "orders.sql". ShowSaveSqlDialog, when set, replaces the modal exec.
bool TTableLoadExecuteController::AskSqlFile(QWidget* parent) {
  auto* dest = dynamic_cast<TTableDestOptions*>(Session->DestOptions.get());
  if (!dest) return false;
  if (!SaveSqlDlg) SaveSqlDlg = std::make_unique<TSaveSqlDlg>(parent);
  std::string folder = ExtractFilePath(SqlFile());
  if (folder.empty()) folder = IncludeTrailingPathDelimiter(GetDocumentsDir());
  SaveSqlDlg->SetFileName(folder + LowerCase(dest->DestTable) + ".sql");
  if (ShowSaveSqlDialog) return ShowSaveSqlDialog(*SaveSqlDlg);
  return SaveSqlDlg->exec() == QDialog::Accepted;
}

// Ignored while a run is going on. SqlRun is set only around Run so that Execute takes the file
// path, and it is reset when Run throws before the exception goes on.
void TTableLoadExecuteController::SaveSql() {
  if (IsRunning() || !dynamic_cast<TTableDestOptions*>(Session->DestOptions.get())) return;
  // Through Run, so the last run's result is this one's from its start.
  SqlRun = true;
  try {
    Run(this);
  } catch (...) {
    SqlRun = false;
    throw;
  }
  SqlRun = false;
}

// The destination's writer must be a TSqlWriter. Every path ends with the output switched back to
// the database. A success is logged only when the session ran, the last run succeeded and the file
// exists, with its size in bytes.
void TTableLoadExecuteController::RunIntoSqlFile(TTableDestOptions& dest) {
  std::string file = SqlFile();
  bool ran = false;
  try {
    auto* writer = dynamic_cast<TSqlWriter*>(dest.GetSqlWriter());
    if (!writer) throw Exception("The destination writes no Sql file");
    writer->SetFileName(file);
    writer->SetUnicode(SqlUnicode());
    // The previous script is kept as file.bak rather than overwritten.
    writer->BackupFile();
    dest.SetOutputToSQL();
    ran = RunSession();
  } catch (const std::exception& e) {
    dest.SetOutputToDB();
    Outputer().Log("Save to Sql failed: " + ExceptionMessage(e));
    return;
  }
  dest.SetOutputToDB();
  QFileInfo info(QString::fromStdString(file));
  if (ran && LastRunSucceeded() && info.exists())
    Outputer().Log(file + " saved, " + std::to_string(info.size()) + " bytes");
  else
    Outputer().Log("Save to Sql failed: " + file + " is incomplete, see the messages above.");
}

// --- configuration

std::unique_ptr<TDataConvertController> TTransveyTableLoadSessionViewConfiguration::CreateSourceController() {
  // Each controller gets Form so its view can find its widgets by name.
  auto controller = std::make_unique<TTableLoadSourceController>();
  controller->Form = Form;
  return controller;
}

std::unique_ptr<TDataConvertController> TTransveyTableLoadSessionViewConfiguration::CreateDestController() {
  auto controller = std::make_unique<TTableLoadDestController>();
  controller->Form = Form;
  return controller;
}

std::unique_ptr<TConvertSessionExecuteController>
TTransveyTableLoadSessionViewConfiguration::CreateExecuteController() {
  return std::make_unique<TTableLoadExecuteController>();
}

// The map and preview controllers are added alongside the source and destination ones and kept as
// pointers for the event wiring.
void TTransveyTableLoadSessionViewConfiguration::CreateExtraControllers() {
  MapController = AddController(std::make_unique<TMapController>());
  PreviewController = AddController(std::make_unique<TPreviewController>());
}

// A source change first lets the destination follow the source's table, then rebuilds the field
// rows from the source and refreshes the preview. A destination change keeps the rows and remaps
// only the columns.
void TTransveyTableLoadSessionViewConfiguration::ConnectEvents() {
  SourceController->OnChange = [this](void*) {
    TableDest()->SourceChanged(TableSource()->Options()->ItemName);
    MapController->RefreshSource();
    PreviewController->Refresh();
  };
  DestController->OnChange = [this](void*) {
    MapController->RefreshDest();
    PreviewController->Refresh();
  };
  LinkMapToPreview(*MapController, *PreviewController);
}

// The casts assume a table load session. DestNameOf reads a row's destination combo directly, so
// the preview's headers follow the grid even before the model is rebuilt. Positions past the
// grid's rows give "".
void TTransveyTableLoadSessionViewConfiguration::SetSession(TConvertSession* session) {
  TConvertSessionViewConfiguration::SetSession(session);
  auto* source = static_cast<TTableSourceOptions*>(session->SourceOptions.get());
  auto* dest = static_cast<TTableDestOptions*>(session->DestOptions.get());
  MapController->SetOptions(source, dest);
  PreviewController->SetOptions(source, dest);
  TableDest()->SourceOptions = source;
  PreviewController->DestNameOf = [this, dest](int position) -> std::string {
    if (position >= MapController->RowCount()) return "";
    int index = MapController->RowDest(position);
    return index >= 0 && index < dest->DestColumnNames.Count() ? dest->DestColumnNames[index] : "";
  };
}

// The map and preview take their widgets from the load package's sub-packages before the base
// InitUI runs.
void TTransveyTableLoadSessionViewConfiguration::InitUI(TConvertUIPackage* package) {
  auto& load = static_cast<TLoadUIPackage&>(*package);
  MapController->InitByUIPackage(load.MapUIPackage.get());
  PreviewController->InitByUIPackage(load.PreviewUIPackage.get());
  TConvertSessionViewConfiguration::InitUI(package);
}

// --- the window

namespace {

// Object names matter: the views look widgets up by these names with FindRequired or findChild.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// The buddy lets the label's mnemonic focus its control. A name is given only to labels that a
// view looks up.
QLabel* Buddy(const char* text, QWidget* control, const char* name = nullptr) {
  auto* label = new QLabel(text);
  label->setBuddy(control);
  if (name) label->setObjectName(name);
  return label;
}

// The text doubles as tooltip and accessible name.
QToolButton* SpeedButton(const char* name, const char* text) {
  auto* button = Named(new QToolButton, name);
  button->setText(text);
  button->setToolTip(text);
  button->setAccessibleName(text);
  return button;
}

}  // namespace

// Builds the whole widget tree without keeping members for it; the controllers later find each
// widget by the name set here. The top half holds the four numbered groups, and the tabs below
// hold preview, progress and log.
TDBTableLoadForm::TDBTableLoadForm(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                   TConvertObjectFactory* sourceConvert, TConvertObjectFactory* destConvert,
                                   QWidget* parent)
    : TConvertForm(parent), SourceDB(sourceDB), DestDB(destDB), SourceConvert(sourceConvert), DestConvert(destConvert) {
  setObjectName("frmDBTableLoad");
  setWindowTitle("Import From Table");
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
  auto* cbbSourceSchema = Named(new QComboBox, "cbbSourceSchema");
  sourceForm->addRow(Buddy("Schema", cbbSourceSchema, "lblSourceSchema"), cbbSourceSchema);
  sourceForm->addRow(Named(new QCheckBox("Show Views"), "chkShowViews"));
  auto* cbbSourceTable = Named(new QComboBox, "cbbSourceTable");
  auto* sourceTableRow = new QHBoxLayout;
  sourceTableRow->addWidget(cbbSourceTable, 1);
  sourceTableRow->addWidget(Named(new QPushButton("View Data"), "btnShowSourceTableData"));
  sourceForm->addRow(Buddy("Table", cbbSourceTable, "lblSourceTable"), sourceTableRow);
  auto* cbbConvertRows = Named(new QComboBox, "cbbConvertRows");
  cbbConvertRows->addItems({"All", "Part"});
  sourceForm->addRow(Buddy("Import Rows ", cbbConvertRows), cbbConvertRows);
  auto* edtConvertRows = Named(new QSpinBox, "edtConvertRows");
  // Both row counts accept any non-negative int.
  edtConvertRows->setRange(0, INT_MAX);
  edtConvertRows->setAccessibleName("Rows to import");
  sourceForm->addRow(edtConvertRows);
  auto* edtSkipRows = Named(new QSpinBox, "edtSkipRows");
  edtSkipRows->setRange(0, INT_MAX);
  sourceForm->addRow(Buddy("Skip Rows", edtSkipRows, "lblSkipRows"), edtSkipRows);
  groups->addWidget(source);

  // 2. Destination (the caption as the product has always spelled it)
  auto* dest = new QGroupBox("2. Destinataion");
  auto* destForm = new QFormLayout(dest);
  auto* cbbDestSchema = Named(new QComboBox, "cbbDestSchema");
  destForm->addRow(Buddy("Schema", cbbDestSchema, "lblDestSchema"), cbbDestSchema);
  auto* cbbDestTable = Named(new QComboBox, "cbbDestTable");
  cbbDestTable->setMaxVisibleItems(16);
  cbbDestTable->setMinimumWidth(220);
  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(cbbDestTable, 1);
  tableRow->addWidget(SpeedButton("btnNewTable", "Create New Table"));
  tableRow->addWidget(SpeedButton("btnRefreshTables", "Refresh Tables"));
  tableRow->addWidget(SpeedButton("btnShowTableData", "Show Table Data"));
  tableRow->addWidget(SpeedButton("btnShowTableCount", "Show Table Count"));
  destForm->addRow(Buddy("Table", cbbDestTable), tableRow);
  auto* cbbLoadType = Named(new QComboBox, "cbbLoadType");
  // The destination controller compares against these texts, "Update" in particular.
  cbbLoadType->addItems({"Append", "Replace", "Update"});
  destForm->addRow(Buddy("Save Type", cbbLoadType), cbbLoadType);
  auto* cbbUpdateKey = Named(new QComboBox, "cbbUpdateKey");
  destForm->addRow(Buddy("Update Key", cbbUpdateKey, "lblUpdateKey"), cbbUpdateKey);
  groups->addWidget(dest);

  // 3. Fields
  auto* fields = new QGroupBox("3. Fields");
  auto* fieldsLayout = new QVBoxLayout(fields);
  auto* grdFields = Named(new QTableWidget, "grdFields");
  grdFields->setAccessibleName("Fields");
  grdFields->horizontalHeader()->setStretchLastSection(true);
  fieldsLayout->addWidget(grdFields);
  auto* selectButtons = new QHBoxLayout;
  selectButtons->addWidget(Named(new QPushButton("Select All"), "btnSelectAll"));
  selectButtons->addWidget(Named(new QPushButton("Select None"), "btnSelectNone"));
  selectButtons->addStretch();
  fieldsLayout->addLayout(selectButtons);
  topLayout->addWidget(fields, 1);

  // 4. Load Data
  auto* load = new QGroupBox("4. Load Data");
  auto* loadLayout = new QHBoxLayout(load);
  auto* edtErrorsToAllow = Named(new QSpinBox, "edtErrorsToAllow");
  edtErrorsToAllow->setRange(0, INT_MAX);
  // Starts at 50 errors before a run gives up.
  edtErrorsToAllow->setValue(50);
  loadLayout->addWidget(Buddy("Errors to allow", edtErrorsToAllow));
  loadLayout->addWidget(edtErrorsToAllow);
  loadLayout->addWidget(Named(new QPushButton("Import"), "btnConvert"));
  auto* btnSaveSql = Named(new QPushButton("Save to Sql"), "btnSaveSql");
  // Save to Sql goes through RunAction rather than calling SaveSql directly.
  connect(btnSaveSql, &QPushButton::clicked, this, [this] { RunAction([this] { SaveSql(); }); });
  loadLayout->addWidget(btnSaveSql);
  auto* btnStop = Named(new QPushButton("Stop"), "btnStop");
  btnStop->setEnabled(false);
  loadLayout->addWidget(btnStop);
  auto* btnSaveSession = Named(new QPushButton("Save Session"), "btnSaveSession");
  // Forwards to the form's save session action, which must already exist when the constructor body
  // runs.
  connect(btnSaveSession, &QPushButton::clicked, actSaveSession, &QAction::trigger);
  loadLayout->addWidget(btnSaveSession);
  auto* btnHelp = Named(new QPushButton("Help"), "btnHelp");
  connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelp(HelpPage::ImportFromTable); });
  loadLayout->addWidget(btnHelp);
  loadLayout->addStretch();
  topLayout->addWidget(load);
  splitter->addWidget(top);

  // The pages below the splitter.
  auto* pgcConvert = Named(new QTabWidget, "pgcConvert");
  auto* tsPreview = Named(new QWidget, "tsPreview");
  auto* previewLayout = new QVBoxLayout(tsPreview);
  auto* grdPreview = Named(new QTableWidget, "grdPreview");
  grdPreview->setAccessibleName("Result Preview");
  previewLayout->addWidget(grdPreview);
  pgcConvert->addTab(tsPreview, "Result Preview");
  auto* tsConvert = Named(new QWidget, "tsConvert");
  auto* progress = new QVBoxLayout(tsConvert);
  progress->addWidget(Named(new QLabel, "lblNotify"));
  progress->addWidget(Named(new QProgressBar, "pbConvert"));
  progress->addWidget(Named(new QLabel, "lblPercent"));
  progress->addWidget(Named(new QLabel, "lblMessage"));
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
  // The grids' corner buttons select every cell; a screen reader needs their name.
  for (QTableWidget* grid : {grdFields, grdPreview})
    for (auto* corner : grid->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All Cells");
  splitter->addWidget(pgcConvert);
  // The field grid is what the user works on; the pages below mostly watch.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
}

// Passes the Sql file dialog and the Sql run to ConvertWith as two separate steps.
void TDBTableLoadForm::SaveSql() {
  auto* execute = TableConfiguration()->TableExecute();
  ConvertWith([this, execute] { return execute->AskSqlFile(this); }, [execute] { execute->SaveSql(); });
}

TDBTableLoadForm::~TDBTableLoadForm() = default;

std::unique_ptr<TConvertSession> TDBTableLoadForm::CreateSession() {
  return std::make_unique<TTransveyTableLoadSession>(SourceDB, DestDB, SourceConvert, DestConvert);
}

std::unique_ptr<TConvertUIPackage> TDBTableLoadForm::CreateUIPackage() {
  return std::make_unique<TTransveyTableUIPackage>();
}

std::unique_ptr<TConvertSessionViewConfiguration> TDBTableLoadForm::CreateViewConfiguration() {
  return std::make_unique<TTransveyTableLoadSessionViewConfiguration>(this);
}

// SessionManager and LogSink are set before InitForm. The destination controller's LogSink, which
// CreateTable passes to TDestTableCreator, is set after InitForm. A session file that fails to
// load is shown as a message and the form is still returned. release hands the form to the caller.
TDBTableLoadForm* CreateTableLoadForm(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                      TConvertObjectFactory* sourceConvert, TConvertObjectFactory* destConvert,
                                      TSessionManager* sessionManager, TLogSink* logSink, const std::string& fileName) {
  auto form = std::make_unique<TDBTableLoadForm>(sourceDB, destDB, sourceConvert, destConvert);
  form->SessionManager = sessionManager;
  form->LogSink = logSink;
  form->InitForm();
  form->TableConfiguration()->TableDest()->LogSink = logSink;
  if (!fileName.empty()) {
    try {
      form->LoadSession(fileName);
    } catch (const std::exception& e) {
      UiShowMessage(ExceptionMessage(e));
    }
  }
  return form.release();
}
