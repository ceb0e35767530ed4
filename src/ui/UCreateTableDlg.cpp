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

#include "base/UExceptions.h"
#include "base/ULogSink.h"
#include "dac/UDataAccess.h"
#include "dialect/UDBDictionary.h"
#include "dialect/UDBObjectFactory.h"
#include "dialect/USqlExecutor.h"
#include "dialect/UTableCreator.h"
#include "dialect/UTableInfo.h"
#include "session/UDBConvertOptions.h"
#include "ui/UUiDialogs.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

const char* const IndexChoices[] = {"No", "Yes", "Yes (Unique)"};

}  // namespace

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
  grdColumns->setColumnWidth(colType, 160);
  grdColumns->setColumnHidden(colAutoIncrement, !Creator->SupportsAutoIncrement());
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
  resize(760, 480);

  connect(btnInsertColumn, &QToolButton::clicked, this, [this] { InsertColumn(); });
  connect(btnDeleteColumn, &QToolButton::clicked, this, [this] { DeleteColumn(); });
  connect(btnRegenerate, &QPushButton::clicked, this, [this] { Regenerate(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(edtTableName, &QLineEdit::textChanged, this, [this] {
    if (!FEditedByHand) Regenerate();
  });
  connect(grdColumns, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (Filling) return;
    ApplyRowRules(item->row(), item->column());
    if (!FEditedByHand) Regenerate();
  });
  connect(edtSql, &QPlainTextEdit::textChanged, this, [this] {
    if (!Filling) FEditedByHand = true;
  });
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::SetProposal(const std::string& tableName, const TStringList& fields) {
  Filling = true;
  edtTableName->setText(Q(tableName));
  grdColumns->setRowCount(0);
  for (int i = 0; i < fields.Count(); ++i) {
    std::string type = fields.ValueFromIndex(i);
    AddRow(i, Creator->MakeFieldName(fields.Names(i)), type.empty() ? Creator->DefaultDataType : type);
  }
  Filling = false;
  Regenerate();
}

void TCreateTableDlg::AddRow(int at, const std::string& name, const std::string& type) {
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
    if (!Filling && !FEditedByHand) Regenerate();
  });
  connect(index, &QComboBox::currentTextChanged, this, [this] {
    if (!Filling && !FEditedByHand) Regenerate();
  });
  Filling = filling;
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
  int at = grdColumns->currentRow() < 0 ? grdColumns->rowCount() : grdColumns->currentRow() + 1;
  AddRow(at, "", "");
  grdColumns->setCurrentCell(at, colName);
  if (!FEditedByHand) Regenerate();
}

void TCreateTableDlg::DeleteColumn() {
  int row = grdColumns->currentRow();
  if (row < 0) return;
  grdColumns->removeRow(row);
  NameRowCells();
  if (!FEditedByHand) Regenerate();
}

void TCreateTableDlg::ApplyRowRules(int row, int column) {
  Filling = true;
  if (column == colPrimaryKey && RowChecked(row, colPrimaryKey)) {
    SetRowChecked(row, colNotNull, true);
    for (int r = 0; r < grdColumns->rowCount(); ++r)
      if (r != row) SetRowChecked(r, colPrimaryKey, false);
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
  return combo ? S(combo->currentText().trimmed()) : "";
}

std::string TCreateTableDlg::RowIndex(int row) const {
  auto* combo = qobject_cast<QComboBox*>(grdColumns->cellWidget(row, colIndex));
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
    if (Creator->NonIndexableTypes.IndexOf(type) >= 0 && (RowIndex(r) != "No" || RowChecked(r, colPrimaryKey))) {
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
  for (int r = 0; r < grdColumns->rowCount(); ++r) {
    std::string index = RowIndex(r);
    info->AddField(RowName(r), RowType(r), flag(RowChecked(r, colNotNull)), flag(RowChecked(r, colPrimaryKey)),
                   flag(RowChecked(r, colAutoIncrement)), index == "No" ? "no" : index);
  }
  return info;
}

void TCreateTableDlg::Regenerate() {
  auto info = BuildTableInfo();
  Creator->BuildSql(info.get());
  std::string text = Creator->SqlText + ";\n";
  for (const auto& sql : Creator->ExtraSql.Strings()) text += sql + ";\n";
  Creator->SetTableInfo(nullptr);
  SetSqlText(ReplaceAll(text, "\r\n", "\n"));
  FEditedByHand = false;
}

void TCreateTableDlg::SetSqlText(const std::string& text) {
  bool filling = Filling;
  Filling = true;
  edtSql->setPlainText(Q(text));
  Filling = filling;
}

void TCreateTableDlg::Confirm() {
  if (!ValidateInput()) return;
  try {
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
    : Executor(destFactory->CreateSqlExecutor()),
      Creator(destFactory->CreateTableCreator()),
      Helper(std::make_unique<TTableCreateHelper>()),
      Command(std::make_unique<TCreateTableCommand>(Creator.get(), Helper.get())),
      LogSink(logSink) {
  Creator->SetExecutor(Executor.get());
  Creator->SetLogSink(logSink);
}

TDestTableCreator::~TDestTableCreator() = default;

bool TDestTableCreator::Execute(QWidget* parent) {
  Helper->TableName = SourceOptions ? SourceOptions->ItemName : "";
  Helper->FieldTypes.Clear();
  Helper->FieldNames.Clear();
  if (auto* table = dynamic_cast<TTableSourceOptions*>(SourceOptions)) {
    auto* dictionary = table->DBObjectFactory->Dictionary();
    auto columns = dictionary->GetColumns(table->GetSourceSchema(), table->GetSourceTable());
    Helper->MapFields(*columns, "Sqlite", "DB2");
  } else if (SourceOptions) {
    Helper->FieldNames = SourceOptions->FieldNames;
  }
  Command->ShowDialog = [this, parent](TCreateTableCommand& command) {
    TCreateTableDlg dialog(Creator.get(), parent);
    dialog.Schema = DestSchema;
    dialog.SetProposal(command.TableName, command.Fields);
    dialog.RunSql = [this](const std::string& sql) {
      if (LogSink) LogSink->LogToMemory(sql);
      Executor->Execute(sql);
    };
    bool created = ShowDialog ? ShowDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (created) command.CreatedTableName = dialog.TableName();
    return created;
  };
  return Command->Execute();
}

std::string TDestTableCreator::GetTableName() const { return Command->CreatedTableName; }
