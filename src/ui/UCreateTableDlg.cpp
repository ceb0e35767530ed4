/*
 * Lets the user review a proposed destination table as a column grid and as generated SQL, and
 * creates it by running that SQL. TCreateTableDlg keeps the proposal's table name, key, indexes
 * and foreign keys beside the grid, and each row remembers the column name the proposal gave it.
 * This lets BuildTableInfo carry the proposal over to renamed or moved rows, and lets Regenerate
 * rewrite the Sql page from them. Filling silences the change handlers during programmatic edits,
 * and FEditedByHand stops regeneration once the user types into the Sql page. TDestTableCreator
 * builds the proposal from a source table, a query sample or a field list, then opens the dialog
 * and runs its SQL.
 */
#include "ui/UCreateTableDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "base/UExceptions.h"
#include "base/ULogSink.h"
#include "dac/UDataAccess.h"
#include "dialect/UColumnTypeRules.h"
#include "dialect/UDBDictionary.h"
#include "dialect/UDBObjectFactory.h"
#include "dialect/USqlExecutor.h"
#include "dialect/UTableCreator.h"
#include "dialect/UTableDesign.h"
#include "dialect/UTableInfo.h"
#include "session/UDBConvertOptions.h"
#include "ui/UUiDialogs.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The index combo's items in this order; RowIndex and the checks below compare against these exact
// texts.
const char* const IndexChoices[] = {"No", "Yes", "Yes (Unique)"};

// Where a row keeps the name the proposal gave its column, and its index combo the
// proposal's index it shows.
constexpr int DesignedNameRole = Qt::UserRole + 1;
// A dynamic property on a row's index combo holding a position in FDesignIndexes; without it the
// row shows no index of the proposal.
const char* const DesignedIndexProperty = "designedIndex";

// The grid's spelling of a one-column index, which the proposal's index keeps while the
// row's choice stays at it.
const char* IndexChoiceOf(const TIndexInfo& index) { return index.Unique ? "Yes (Unique)" : "Yes"; }

// Comma-separated, and empty for an empty list. Example: a and b give "a, b".
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// Compares sorted copies, so order does not count but duplicates do: {a, a} and {a} differ.
bool SameSet(std::vector<std::string> a, std::vector<std::string> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

}  // namespace

// creator must stay valid for the dialog's whole life: the constructor and every regeneration use
// it.
TCreateTableDlg::TCreateTableDlg(TTableCreator* creator, QWidget* parent) : QDialog(parent), Creator(creator) {
  setObjectName("dlgCreateTable");
  setWindowTitle("Create Table");
  auto* layout = new QVBoxLayout(this);
  auto* nameRow = new QFormLayout;
  edtTableName = new QLineEdit;
  edtTableName->setObjectName("edtTableName");
  auto* lblTableName = new QLabel("Table Name");
  lblTableName->setBuddy(edtTableName);
  nameRow->addRow(lblTableName, edtTableName);
  // What the proposal's values decided and what it could not carry over: read before OK.
  edtNotes = new QPlainTextEdit;
  edtNotes->setObjectName("edtNotes");
  edtNotes->setAccessibleName("Notes");
  edtNotes->setReadOnly(true);
  edtNotes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // At most four text lines plus a margin; longer notes scroll.
  edtNotes->setMaximumHeight(edtNotes->fontMetrics().lineSpacing() * 4 + 12);
  lblNotes = new QLabel("Notes");
  lblNotes->setObjectName("lblNotes");
  lblNotes->setBuddy(edtNotes);
  nameRow->addRow(lblNotes, edtNotes);
  // Hidden until SetDesign has notes to show.
  lblNotes->hide();
  edtNotes->hide();
  layout->addLayout(nameRow);

  pgcCreate = new QTabWidget;
  pgcCreate->setObjectName("pgcCreate");
  auto* tsColumns = new QWidget;
  tsColumns->setObjectName("tsColumns");
  auto* columnsLayout = new QVBoxLayout(tsColumns);
  auto* tools = new QHBoxLayout;
  auto speed = [](const char* name, const char* text) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    return button;
  };
  btnInsertColumn = speed("btnInsertColumn", "Insert Column");
  btnDeleteColumn = speed("btnDeleteColumn", "Delete Column");
  tools->addWidget(btnInsertColumn);
  tools->addWidget(btnDeleteColumn);
  tools->addStretch();
  columnsLayout->addLayout(tools);
  grdColumns = new QTableWidget(0, 6);
  grdColumns->setObjectName("grdColumns");
  grdColumns->setAccessibleName("Columns");
  grdColumns->setHorizontalHeaderLabels(
      {"Field Name", "Data Type", "Not Null", "Index", "Primary Key", "Auto Increament"});
  grdColumns->horizontalHeader()->setStretchLastSection(true);
  grdColumns->setColumnWidth(colName, 180);
  grdColumns->setColumnWidth(colType, 170);
  grdColumns->setColumnWidth(colIndex, 120);
  // The check box columns as wide as their captions, so every caption shows whole.
  for (int column : {colNotNull, colPrimaryKey, colAutoIncrement})
    grdColumns->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  // The auto-increment column is hidden when the creator does not support it, but every row still
  // gets that check box.
  grdColumns->setColumnHidden(colAutoIncrement, !Creator->SupportsAutoIncrement());
  // Names the grid's button children, such as the corner button, for a screen reader.
  for (auto* corner : grdColumns->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All Cells");
  columnsLayout->addWidget(grdColumns);
  pgcCreate->addTab(tsColumns, "Columns");

  auto* tsSql = new QWidget;
  tsSql->setObjectName("tsSql");
  auto* sqlLayout = new QVBoxLayout(tsSql);
  edtSql = new QPlainTextEdit;
  edtSql->setObjectName("edtSql");
  edtSql->setAccessibleName("Sql");
  edtSql->setLineWrapMode(QPlainTextEdit::NoWrap);
  sqlLayout->addWidget(edtSql);
  btnRegenerate = new QPushButton("Regenerate From Columns");
  btnRegenerate->setObjectName("btnRegenerate");
  auto* sqlButtons = new QHBoxLayout;
  sqlButtons->addWidget(btnRegenerate);
  sqlButtons->addStretch();
  sqlLayout->addLayout(sqlButtons);
  pgcCreate->addTab(tsSql, "Sql");
  layout->addWidget(pgcCreate, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton("OK");
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel");
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  resize(880, 520);

  connect(btnInsertColumn, &QToolButton::clicked, this, [this] { InsertColumn(); });
  connect(btnDeleteColumn, &QToolButton::clicked, this, [this] { DeleteColumn(); });
  connect(btnRegenerate, &QPushButton::clicked, this, [this] { Regenerate(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(edtTableName, &QLineEdit::textChanged, this, [this] {
    // Editing the table name regenerates only while the SQL has not been edited by hand.
    if (!FEditedByHand) Regenerate();
  });
  connect(grdColumns, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Filling keeps programmatic changes, including those ApplyRowRules makes, from running the
    // rules and regeneration again.
    if (Filling) return;
    ApplyRowRules(item->row(), item->column());
    if (!FEditedByHand) Regenerate();
  });
  connect(edtSql, &QPlainTextEdit::textChanged, this, [this] {
    // Any user typing, even an edit of the generated text, stops automatic regeneration until
    // Regenerate runs again.
    if (!Filling) FEditedByHand = true;
  });
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::SetProposal(const std::string& tableName, const TStringList& fields) {
  TTableInfo design;
  design.TableName = tableName;
  for (int i = 0; i < fields.Count(); ++i) {
    std::string type = fields.ValueFromIndex(i);
    // Each name=value pair becomes a field named in the creator's spelling; an empty value takes
    // the default type. The proposal carries no key, indexes or notes.
    design.AddField(Creator->MakeFieldName(fields.Names(i)), type.empty() ? Creator->DefaultDataType : type);
  }
  SetDesign(design);
}

void TCreateTableDlg::SetDesign(const TTableInfo& design, const TStringList& notes,
                                const std::vector<TForeignKeyInfo>& leftOutForeignKeys) {
  // Filling stays set until the grid and notes are complete, so no handler regenerates from a
  // half-filled grid; Regenerate runs once at the end.
  Filling = true;
  FDesignTable = design.TableName;
  FDesignKey = design.KeyColumns;
  FDesignIndexes = design.TableIndexes;
  FForeignKeys = design.ForeignKeys;
  FLeftOutForeignKeys = leftOutForeignKeys;
  edtTableName->setText(Q(design.TableName));
  grdColumns->setRowCount(0);
  for (int i = 0; i < design.FieldCount(); ++i) {
    std::string name = design.FieldNames[i];
    std::string type = design.FieldTypes[i];
    AddRow(i, name, type.empty() ? Creator->DefaultDataType : type);
    // The proposal's name is stored in the row, so the row can still be matched to the proposal
    // after the user renames it.
    grdColumns->item(i, colName)->setData(DesignedNameRole, Q(name));
    // A column is in the key when its own flag says so or when it is in the table's key list; key
    // columns are always shown as not null.
    bool inKey = StrToBoolDef(design.PrimaryKeys[i], false) ||
                 std::find(FDesignKey.begin(), FDesignKey.end(), name) != FDesignKey.end();
    SetRowChecked(i, colNotNull, StrToBoolDef(design.NotNulls[i], false) || inKey);
    SetRowChecked(i, colPrimaryKey, inKey);
    SetRowChecked(i, colAutoIncrement, StrToBoolDef(design.AutoIncrements[i], false));
    const std::string& index = design.Indexes[i];
    // Only the two index texts are taken over; any other value leaves the combo at No.
    if (index == "Yes" || index == "Yes (Unique)") SetRowIndex(i, index);
  }
  // A one-column index shows in its row; while the row's choice stays at it, the
  // statement is the proposal's own, under the proposal's name.
  for (size_t k = 0; k < FDesignIndexes.size(); ++k) {
    const TIndexInfo& index = FDesignIndexes[k];
    if (index.Columns.size() != 1) continue;
    int row = RowOfDesigned(index.Columns[0]);
    // Skipped when the column's row is gone, the row already shows an index of the proposal, or
    // the row already has an index choice of its own; the first such index takes the row.
    if (row < 0 || DesignedIndexOfRow(row) >= 0 || RowIndex(row) != "No") continue;
    auto* combo = qobject_cast<QComboBox*>(grdColumns->cellWidget(row, colIndex));
    combo->setProperty(DesignedIndexProperty, static_cast<int>(k));
    combo->setCurrentText(IndexChoiceOf(index));
  }
  // Trailing line breaks are dropped, so notes made only of line breaks keep the box hidden.
  std::string text = notes.Text();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  edtNotes->setPlainText(Q(text));
  edtNotes->setVisible(!text.empty());
  lblNotes->setVisible(!text.empty());
  Filling = false;
  Regenerate();
}

std::string TCreateTableDlg::NotesText() const { return S(edtNotes->toPlainText()); }

// Matches on the stored proposal name, not on the text shown, so a renamed row is still found;
// returns the first matching row, or -1.
int TCreateTableDlg::RowOfDesigned(const std::string& designedName) const {
  QString wanted = Q(designedName);
  for (int r = 0; r < grdColumns->rowCount(); ++r)
    if (auto* item = grdColumns->item(r, colName); item && item->data(DesignedNameRole).toString() == wanted) return r;
  return -1;
}

// All or nothing: false as soon as one proposal column has no row, with names left partly filled.
// Example: proposal columns ID, CODE, with CODE renamed to REF, give ID, REF.
bool TCreateTableDlg::CurrentNames(const std::vector<std::string>& designedNames,
                                   std::vector<std::string>& names) const {
  names.clear();
  for (const auto& designed : designedNames) {
    int row = RowOfDesigned(designed);
    if (row < 0) return false;
    names.push_back(RowName(row));
  }
  return true;
}

int TCreateTableDlg::DesignedIndexOfRow(int row) const {
  auto* combo = qobject_cast<QComboBox*>(grdColumns->cellWidget(row, colIndex));
  QVariant k = combo ? combo->property(DesignedIndexProperty) : QVariant();
  // -1 when the row has no index combo or the combo carries no proposal index.
  return k.isValid() ? k.toInt() : -1;
}

// Renames an object named after the proposal's table once the user changes the table name.
// Example: proposal table ORDERS, name FK_ORDERS_ITEMS, table now SALES: the first
// case-insensitive match is replaced, giving FK_SALES_ITEMS, which the designer then shortens. The
// name is returned as it is when the table name is unchanged, the proposal had no table name, or
// the name does not contain it.
std::string TCreateTableDlg::FollowTableName(const std::string& name) const {
  std::string table = TableName();
  if (FDesignTable.empty() || table == FDesignTable) return name;
  // The designer puts the table's name in without regard to case; ASCII case folding
  // keeps the byte positions.
  size_t at = LowerCase(name).find(LowerCase(FDesignTable));
  if (at == std::string::npos) return name;
  TTableDesigner designer(Creator);
  return designer.ShortName(name.substr(0, at) + table + name.substr(at + FDesignTable.size()));
}

bool TCreateTableDlg::IsNonIndexable(const std::string& type) const {
  // "CLOB(1048576)" is a CLOB as much as "clob" is.
  std::string base = Trim(type.substr(0, type.find('(')));
  for (const auto& kind : Creator->NonIndexableTypes.Strings())
    if (SameText(kind, base)) return true;
  return false;
}

void TCreateTableDlg::AddRow(int at, const std::string& name, const std::string& type) {
  // Filling is saved and restored, so a call from inside SetDesign leaves it set for the caller.
  bool filling = Filling;
  Filling = true;
  grdColumns->insertRow(at);
  grdColumns->setItem(at, colName, new QTableWidgetItem(Q(name)));
  auto* types = new QComboBox;
  types->setEditable(true);
  for (const auto& choice : Creator->DataTypes.Strings()) types->addItem(Q(choice));
  types->setCurrentText(Q(type));
  grdColumns->setCellWidget(at, colType, types);
  auto* index = new QComboBox;
  for (const char* choice : IndexChoices) index->addItem(choice);
  grdColumns->setCellWidget(at, colIndex, index);
  for (int column : {colNotNull, colPrimaryKey, colAutoIncrement}) {
    auto* flag = new QTableWidgetItem;
    flag->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    flag->setCheckState(Qt::Unchecked);
    grdColumns->setItem(at, column, flag);
  }
  // The cell editors are found by their row when they change: rows move on insert.
  connect(types, &QComboBox::currentTextChanged, this, [this] {
    // The combos' own changes regenerate here, because a cell widget does not raise the grid's
    // itemChanged.
    if (!Filling && !FEditedByHand) Regenerate();
  });
  connect(index, &QComboBox::currentTextChanged, this, [this] {
    if (!Filling && !FEditedByHand) Regenerate();
  });
  Filling = filling;
  // Every row is renumbered, since an insert moves the rows below it.
  NameRowCells();
}

// The cells' names say their row, for a screen reader; rows move on insert and delete.
void TCreateTableDlg::NameRowCells() {
  for (int r = 0; r < grdColumns->rowCount(); ++r) {
    if (auto* combo = qobject_cast<QComboBox*>(grdColumns->cellWidget(r, colType)))
      combo->setAccessibleName(QString("Data Type, row %1").arg(r + 1));
    if (auto* combo = qobject_cast<QComboBox*>(grdColumns->cellWidget(r, colIndex)))
      combo->setAccessibleName(QString("Index, row %1").arg(r + 1));
    // A check box a screen reader would otherwise read without saying what it sets.
    for (int column : {colNotNull, colPrimaryKey, colAutoIncrement})
      if (auto* flag = grdColumns->item(r, column); flag && grdColumns->horizontalHeaderItem(column))
        flag->setData(Qt::AccessibleTextRole,
                      QString("%1, row %2").arg(grdColumns->horizontalHeaderItem(column)->text()).arg(r + 1));
  }
}

void TCreateTableDlg::InsertColumn() {
  // The new row goes below the current one, or at the end when there is no current row.
  int at = grdColumns->currentRow() < 0 ? grdColumns->rowCount() : grdColumns->currentRow() + 1;
  AddRow(at, "", "");
  grdColumns->setCurrentCell(at, colName);
  if (!FEditedByHand) Regenerate();
}

void TCreateTableDlg::DeleteColumn() {
  int row = grdColumns->currentRow();
  // Nothing is deleted without a current row.
  if (row < 0) return;
  grdColumns->removeRow(row);
  NameRowCells();
  if (!FEditedByHand) Regenerate();
}

void TCreateTableDlg::ApplyRowRules(int row, int column) {
  // Ticking the key also ticks not null; unticking not null also unticks key and auto-increment.
  // Any other change, such as unticking the key, touches nothing else. Filling keeps these changes
  // from coming back through itemChanged.
  Filling = true;
  // Every row ticked is part of the key: two ticks make a key of two columns.
  if (column == colPrimaryKey && RowChecked(row, colPrimaryKey)) {
    SetRowChecked(row, colNotNull, true);
  } else if (column == colNotNull && !RowChecked(row, colNotNull)) {
    SetRowChecked(row, colPrimaryKey, false);
    SetRowChecked(row, colAutoIncrement, false);
  }
  Filling = false;
}

std::string TCreateTableDlg::RowName(int row) const {
  auto* item = grdColumns->item(row, colName);
  return item ? S(item->text()) : "";
}

std::string TCreateTableDlg::RowType(int row) const {
  auto* combo = qobject_cast<QComboBox*>(grdColumns->cellWidget(row, colType));
  // Trimmed, so a type of only spaces counts as empty in ValidateInput.
  return combo ? S(combo->currentText().trimmed()) : "";
}

std::string TCreateTableDlg::RowIndex(int row) const {
  auto* combo = qobject_cast<QComboBox*>(grdColumns->cellWidget(row, colIndex));
  // A row without an index combo counts as No.
  return combo ? S(combo->currentText()) : "No";
}

bool TCreateTableDlg::RowChecked(int row, int column) const {
  auto* item = grdColumns->item(row, column);
  return item && item->checkState() == Qt::Checked;
}

void TCreateTableDlg::SetRowChecked(int row, int column, bool on) {
  if (auto* item = grdColumns->item(row, column)) item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TCreateTableDlg::SetRowType(int row, const std::string& type) {
  if (auto* combo = qobject_cast<QComboBox*>(grdColumns->cellWidget(row, colType))) combo->setCurrentText(Q(type));
}

void TCreateTableDlg::SetRowIndex(int row, const std::string& index) {
  if (auto* combo = qobject_cast<QComboBox*>(grdColumns->cellWidget(row, colIndex))) combo->setCurrentText(Q(index));
}

std::string TCreateTableDlg::TableName() const { return S(edtTableName->text().trimmed()); }

// Each failure shows one message and moves the focus. The grid's current cell moves to each row as
// it is checked, so a failure leaves the offending row selected.
bool TCreateTableDlg::ValidateInput() {
  auto fail = [](const std::string& text, QWidget* focus) {
    UiShowMessage(text);
    if (focus) focus->setFocus();
    return false;
  };
  std::string table = TableName();
  if (table.empty()) return fail("Please input Table Name", edtTableName);
  std::string problem = Creator->CheckTableName(table);
  if (!problem.empty()) return fail(problem, edtTableName);
  if (grdColumns->rowCount() == 0) return fail("No Field, Please add", grdColumns);
  for (int r = 0; r < grdColumns->rowCount(); ++r) {
    std::string row = std::to_string(r + 1);
    std::string name = RowName(r);
    grdColumns->setCurrentCell(r, colName);
    if (Trim(name).empty()) return fail("Please input Field Name, Row: " + row, grdColumns);
    problem = Creator->CheckFieldName(name);
    if (!problem.empty()) return fail(problem + " Row: " + row, grdColumns);
    std::string type = RowType(r);
    if (type.empty()) {
      grdColumns->setCurrentCell(r, colType);
      return fail("Please select Data Type, Row: " + row, grdColumns);
    }
    // A type the creator lists as not indexable may carry neither an index choice nor the key.
    if (IsNonIndexable(type) && (RowIndex(r) != "No" || RowChecked(r, colPrimaryKey))) {
      grdColumns->setCurrentCell(r, colIndex);
      return fail("can not set index or primary key to data type " + type, grdColumns);
    }
  }
  return true;
}

std::unique_ptr<TTableInfo> TCreateTableDlg::BuildTableInfo() const {
  auto info = std::make_unique<TTableInfo>();
  info->TableName = TableName();
  info->Schema = Schema;
  auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
  std::vector<int> shownIn(FDesignIndexes.size(), -1);
  std::vector<std::pair<int, int>> key;  // place in the proposal's key (or after it), row
  for (int r = 0; r < grdColumns->rowCount(); ++r) {
    std::string index = RowIndex(r);
    int designed = DesignedIndexOfRow(r);
    // A row whose combo still shows the choice of its proposal index hands that index to the
    // table-level list, and its field gets no index of its own. Any other choice is a plain
    // per-column index.
    if (designed >= 0 && static_cast<size_t>(designed) < FDesignIndexes.size() &&
        index == IndexChoiceOf(FDesignIndexes[static_cast<size_t>(designed)])) {
      shownIn[static_cast<size_t>(designed)] = r;
      index = "No";
    }
    info->AddField(RowName(r), RowType(r), flag(RowChecked(r, colNotNull)), flag(RowChecked(r, colPrimaryKey)),
                   flag(RowChecked(r, colAutoIncrement)), index == "No" ? "no" : index);
    if (RowChecked(r, colPrimaryKey)) {
      auto* item = grdColumns->item(r, colName);
      std::string designedName = item ? S(item->data(DesignedNameRole).toString()) : "";
      auto at = std::find(FDesignKey.begin(), FDesignKey.end(), designedName);
      // Rows in the proposal's key take their place in it; other rows, such as those added by
      // hand, take INT_MAX and go after it.
      key.emplace_back(
          designedName.empty() || at == FDesignKey.end() ? INT_MAX : static_cast<int>(at - FDesignKey.begin()), r);
    }
  }
  // The key in the proposal's order (a key may run against the column order), then the
  // rows ticked besides, in column order.
  std::stable_sort(key.begin(), key.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Example: proposal key B, A with rows A, B, C all ticked gives places 1, 0 and INT_MAX; the
  // stable sort yields B, A, C.
  for (const auto& k : key) info->KeyColumns.push_back(RowName(k.second));

  for (size_t k = 0; k < FDesignIndexes.size(); ++k) {
    TIndexInfo index = FDesignIndexes[k];
    bool inGrid = false;
    // Whether any row still carries index k.
    for (int r = 0; r < grdColumns->rowCount() && !inGrid; ++r) inGrid = DesignedIndexOfRow(r) == static_cast<int>(k);
    // An index carried by a row is kept only while that row's choice matches it, and then it takes
    // that row's current name.
    if (inGrid) {
      // Set to another choice in the grid: the grid's choice replaces it.
      if (shownIn[k] < 0) continue;
      index.Columns = {RowName(shownIn[k])};
    } else if (!CurrentNames(FDesignIndexes[k].Columns, index.Columns)) {
      continue;
    }
    index.Name = FollowTableName(index.Name);
    info->TableIndexes.push_back(index);
  }
  for (const auto& designed : FForeignKeys) {
    TForeignKeyInfo fk = designed;
    // A foreign key whose column has been deleted is dropped.
    if (!CurrentNames(designed.Columns, fk.Columns)) continue;
    fk.Name = FollowTableName(fk.Name);
    // A key to the table itself follows it and its columns.
    if (fk.RefTable == FDesignTable && fk.RefSchema == Schema) {
      // A key to the proposal's own table follows the new table name and the renamed columns, and
      // is dropped when a referenced column is gone.
      fk.RefTable = info->TableName;
      if (!CurrentNames(designed.RefColumns, fk.RefColumns)) continue;
    }
    info->ForeignKeys.push_back(fk);
  }
  return info;
}

void TCreateTableDlg::Regenerate() {
  auto info = BuildTableInfo();
  Creator->BuildSql(info.get());
  // The statement first, then the creator's extra statements, then the foreign keys, each ending
  // with ';' and a newline.
  std::string text = Creator->SqlText + ";\n";
  for (const auto& sql : Creator->ExtraSql.Strings()) text += sql + ";\n";
  // Cleared before the foreign-key SQL, which takes the table as an argument instead.
  Creator->SetTableInfo(nullptr);
  TStringList foreignKeys = Creator->ForeignKeySql(*info);
  for (const auto& sql : foreignKeys.Strings()) text += sql + ";\n";
  // Comments after the last statement: the script runner leaves them out, the user can
  // run them once the parent is there.
  TTableInfo leftOut;
  leftOut.TableName = info->TableName;
  leftOut.Schema = info->Schema;
  for (const auto& designed : FLeftOutForeignKeys) {
    TForeignKeyInfo fk = designed;
    // A left-out key loses its comment once one of its columns is deleted.
    if (!CurrentNames(designed.Columns, fk.Columns)) continue;
    fk.Name = FollowTableName(fk.Name);
    leftOut.ForeignKeys.push_back(fk);
  }
  TStringList leftOutSql = Creator->ForeignKeySql(leftOut);
  if (!leftOutSql.Empty()) text += "-- Foreign keys left out (the notes say why), to add later:\n";
  // Line breaks inside a left-out statement become spaces, so each one stays on a single commented
  // line.
  for (const auto& sql : leftOutSql.Strings()) text += "-- " + ReplaceAll(sql, "\r\n", " ") + ";\n";
  SetSqlText(ReplaceAll(text, "\r\n", "\n"));
  // Reset after SetSqlText, so the generated text does not count as typing.
  FEditedByHand = false;
}

void TCreateTableDlg::SetSqlText(const std::string& text) {
  bool filling = Filling;
  Filling = true;
  // With Filling set, textChanged does not mark this text as edited by hand.
  edtSql->setPlainText(Q(text));
  Filling = filling;
}

void TCreateTableDlg::Confirm() {
  if (!ValidateInput()) return;
  try {
    // A dialog without RunSql takes the same path as a failed statement.
    if (!RunSql) throw Exception("No database to create the table in");
    RunSql(S(edtSql->toPlainText()));
  } catch (const std::exception& e) {
    UiShowMessage("Table create failed: \r\n" + ExceptionMessage(e));
    // The statement stays in front of the user, to be corrected and run again.
    pgcCreate->setCurrentIndex(1);
    return;
  }
  UiShowMessage("Table created.");
  accept();
}

// --- the command around the dialog

TDestTableCreator::TDestTableCreator(TDBObjectFactory* destFactory, TLogSink* logSink)
    : DestFactory(destFactory),
      Executor(destFactory->CreateSqlExecutor()),
      Creator(destFactory->CreateTableCreator()),
      Helper(std::make_unique<TTableCreateHelper>()),
      Command(std::make_unique<TCreateTableCommand>(Creator.get(), Helper.get())),
      LogSink(logSink) {
  // destFactory must not be null: it is used in the initializers for the executor and the creator.
  Creator->SetExecutor(Executor.get());
  Creator->SetLogSink(logSink);
}

TDestTableCreator::~TDestTableCreator() = default;

bool TDestTableCreator::DesignFromTable(TTableSourceOptions& table, TTableInfo& design, TStringList& notes,
                                        std::vector<TForeignKeyInfo>& leftOut) {
  TDBDictionary* dictionary = table.DBObjectFactory->Dictionary();
  std::string schema = table.GetSourceSchema();
  std::string name = table.GetSourceTable();
  auto structure = dictionary->GetTableStructure(schema, name);
  // Without a structure the result is false, and Execute falls back to the table's column list.
  if (!structure) return false;
  std::vector<std::string> columns;
  for (const auto& column : structure->Columns) columns.push_back(column.Name);
  // The whole table, as a run that creates it reads it: the types hold every value.
  std::vector<TColumnProfile> profiles = dictionary->GetColumnProfiles(schema, name, columns);
  // The table is named from the source item's name, in the creator's spelling, in DestSchema.
  std::string tableName = Creator->MakeTableName(SourceOptions->ItemName);
  TTableDesigner designer(Creator.get());
  designer.Design(*structure, profiles, tableName, DestSchema, design, notes);
  // An import keeps the source's numbers; a run restarts the identity after them, the
  // dialog can only say so.
  int rowId = structure->IndexOfColumn(structure->RowIdColumn);
  // The profiles are taken to follow structure->Columns by position, the order they were asked for
  // in; a missing row-id column or a position past the profiles gives no note.
  const TColumnProfile* numbers =
      rowId >= 0 && static_cast<size_t>(rowId) < profiles.size() ? &profiles[static_cast<size_t>(rowId)] : nullptr;
  for (int i = 0; i < design.FieldCount(); ++i) {
    // One note for each auto-increment field when the row-id column has integer values. Example: a
    // source maximum of 41 gives a restart at 42.
    if (!StrToBool(design.AutoIncrements[i]) || !numbers || numbers->Integers == 0) continue;
    int64_t next = numbers->MaxInteger + 1;
    notes.Add("Table \"" + tableName + "\": column \"" + design.FieldNames[i] +
              "\" numbers new rows itself (identity); an import keeps the source's numbers, so restart it with " +
              IntToStr(next) + " before adding rows without one.");
  }
  KeepReachableForeignKeys(design, notes, leftOut);
  return true;
}

void TDestTableCreator::KeepReachableForeignKeys(TTableInfo& design, TStringList& notes,
                                                 std::vector<TForeignKeyInfo>& leftOut) {
  if (design.ForeignKeys.empty()) return;
  TDBDictionary* dest = DestFactory->Dictionary();
  // An empty DestSchema falls back to the destination's default schema.
  std::string schema = DestSchema.empty() ? dest->GetDefaultSchema() : DestSchema;
  auto tables = dest->GetTables(schema);
  std::vector<TForeignKeyInfo> kept;
  for (const auto& fk : design.ForeignKeys) {
    std::string why;
    std::vector<std::string> parentKey;
    if (fk.RefTable == design.TableName) {
      // A key to the table itself is checked against the proposal's own key.
      parentKey = design.KeyColumns;
    } else {
      // Names in DB2 are exact: "items" and "ITEMS" are two tables.
      bool exists = false;
      // An exact, case-sensitive comparison with every table in the destination schema.
      for (const auto& table : tables->Strings()) exists = exists || table == fk.RefTable;
      if (!exists) {
        why = "its parent table \"" + fk.RefTable + "\" is not in " + (schema.empty() ? "DB2" : "schema " + schema) +
              " yet";
      } else {
        std::vector<std::pair<int, std::string>> key;
        // The parent's key is its columns with a KeySeq above zero, sorted by KeySeq. Example:
        // NAME at 2 and ID at 1 give ID, NAME.
        for (const auto& rule : dest->GetColumnRules(schema, fk.RefTable))
          if (rule.KeySeq > 0) key.emplace_back(rule.KeySeq, rule.Name);
        std::sort(key.begin(), key.end());
        for (const auto& k : key) parentKey.push_back(k.second);
      }
    }
    // Order does not count: referenced columns B, A match a key A, B. A parent without a key
    // matches only an empty column list.
    if (why.empty() && !SameSet(parentKey, fk.RefColumns))
      why = "(" + Joined(fk.RefColumns) + ") is not the primary key of \"" + fk.RefTable + "\"";
    if (why.empty()) {
      kept.push_back(fk);
      continue;
    }
    // Each left-out key is kept for the Sql page's comments and gets a note with its reason.
    leftOut.push_back(fk);
    notes.Add("Table \"" + design.TableName + "\": foreign key \"" + fk.Name + "\" (" + Joined(fk.Columns) + ") to \"" +
              fk.RefTable + "\" is left out: " + why + ". It is at the end of the Sql page as a comment.");
  }
  design.ForeignKeys = kept;
}

void TDestTableCreator::ProposeFromQuery(TQuerySourceOptions& query, TStringList& notes) {
  TSourceSample sample = query.SampleColumns(QuerySampleRows);
  for (const auto& column : sample.Columns) {
    // With no sampled rows the type comes from the declared type alone.
    TColumnTypeChoice choice = ChooseDB2ColumnType(column.DeclaredType, sample.Rows > 0 ? &column.Profile : nullptr);
    Helper->FieldNames.Add(column.Name);
    Helper->FieldNameTypes.push_back(choice.Type);
    if (!choice.Note.empty()) notes.Add("Column \"" + column.Name + "\" " + choice.Note);
  }
  // The note is added only when the query had more rows than the sample read.
  if (sample.More)
    notes.Add("The types hold the values of the query's first " + IntToStr(sample.Rows) +
              " rows; a longer text or a larger number further on would need a larger type.");
}

bool TDestTableCreator::Execute(QWidget* parent) {
  // Each run starts from an empty result and a cleared helper.
  CreatedTableName.clear();
  Helper->TableName = SourceOptions ? SourceOptions->ItemName : "";
  Helper->FieldTypes.Clear();
  Helper->FieldNames.Clear();
  Helper->FieldNameTypes.clear();
  TTableInfo design;
  TStringList notes;
  std::vector<TForeignKeyInfo> leftOut;
  bool designed = false;
  // Without a source table the dialog starts empty, for a table of the user's own.
  if (auto* table = dynamic_cast<TTableSourceOptions*>(SourceOptions); table && !table->GetSourceTable().empty()) {
    designed = DesignFromTable(*table, design, notes, leftOut);
    if (!designed) {
      // A source that cannot describe its table: the types of its column list.
      auto* dictionary = table->DBObjectFactory->Dictionary();
      auto columns = dictionary->GetColumns(table->GetSourceSchema(), table->GetSourceTable());
      // The column list's types are mapped to destination types, which the command's proposal then
      // uses.
      Helper->MapFields(*columns, "Sqlite", "DB2");
    }
  } else if (auto* query = dynamic_cast<TQuerySourceOptions*>(SourceOptions); query && !Trim(query->GetSql()).empty()) {
    ProposeFromQuery(*query, notes);
  } else if (SourceOptions) {
    // Any other source gives field names only, with no types.
    Helper->FieldNames = SourceOptions->FieldNames;
  }
  if (!designed) {
    // Every path except a successful table design goes through the command's proposal; empty types
    // take the creator's default.
    Command->Propose();
    design.TableName = Command->TableName;
    design.Schema = DestSchema;
    for (int i = 0; i < Command->Fields.Count(); ++i) {
      std::string type = Command->Fields.ValueFromIndex(i);
      design.AddField(Creator->MakeFieldName(Command->Fields.Names(i)), type.empty() ? Creator->DefaultDataType : type);
    }
  }

  TCreateTableDlg dialog(Creator.get(), parent);
  dialog.Schema = DestSchema;
  dialog.SetDesign(design, notes, leftOut);
  dialog.RunSql = [this](const std::string& sql) {
    // Each statement is logged before it runs; an exception from Execute reaches Confirm, which
    // shows it.
    if (LogSink) LogSink->LogToMemory(sql);
    Executor->Execute(sql);
  };
  // ShowDialog, when set, replaces exec; the table name is read only when the dialog was accepted.
  bool created = ShowDialog ? ShowDialog(dialog) : dialog.exec() == QDialog::Accepted;
  if (created) CreatedTableName = dialog.TableName();
  return created;
}

std::string TDestTableCreator::GetTableName() const { return CreatedTableName; }
