/*
 * Binds each UI package's widget pointers to the widgets of a given form, looked up by object name
 * through FindRequired or FindOptional. Composite packages create their sub-packages in their
 * constructors. Their InitByForm first runs the base class's InitByForm and then each
 * sub-package's, all on the same form. Several packages bind the same object names, so after
 * initialisation they point at shared widgets. Examples are grdTables, lblDestSchema/cbbDestSchema
 * and btnSelectAll/btnSelectNone.
 */
#include "ui/UWindowUIPackages.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QToolButton>

// Here grdTables goes through FindOptional, while TTableMapUIPackage and TGridBatchOutputUIPackage
// look up the same name with FindRequired.
void TSourceSchemaUIPackage::InitByForm(QWidget* form) {
  lblSourceSchema = FindRequired<QLabel>(form, "lblSourceSchema");
  cbbSourceSchema = FindRequired<QComboBox>(form, "cbbSourceSchema");
  chkShowViews = FindRequired<QCheckBox>(form, "chkShowViews");
  grdTables = FindOptional<QTableView>(form, "grdTables");
}

void TSourceTableUIPackage::InitByForm(QWidget* form) {
  lblSourceTable = FindRequired<QLabel>(form, "lblSourceTable");
  cbbSourceTable = FindRequired<QComboBox>(form, "cbbSourceTable");
  btnShowSourceTableData = FindOptional<QAbstractButton>(form, "btnShowSourceTableData");
}

void TSourceQueryUIPackage::InitByForm(QWidget* form) { edtSql = FindRequired<QPlainTextEdit>(form, "edtSql"); }

void TLoadQueryOperateUIPackage::InitByForm(QWidget* form) {
  btnGetFields = FindRequired<QAbstractButton>(form, "btnGetFields");
  btnRun = FindOptional<QToolButton>(form, "btnRun");
}

// Both sub-packages exist from construction on, so InitByForm dereferences them without a null
// check.
TTableSourceUIPackage::TTableSourceUIPackage()
    : SourceSchemaUIPackage(std::make_unique<TSourceSchemaUIPackage>()),
      SourceTableUIPackage(std::make_unique<TSourceTableUIPackage>()) {}

// The order is the source base first, then schema, then table. Each binds its own pointers from
// the same form.
void TTableSourceUIPackage::InitByForm(QWidget* form) {
  TSourceUIPackage::InitByForm(form);
  SourceSchemaUIPackage->InitByForm(form);
  SourceTableUIPackage->InitByForm(form);
}

TQuerySourceUIPackage::TQuerySourceUIPackage() : SourceQueryUIPackage(std::make_unique<TSourceQueryUIPackage>()) {}

// The base source widgets are bound before the SQL editor.
void TQuerySourceUIPackage::InitByForm(QWidget* form) {
  TSourceUIPackage::InitByForm(form);
  SourceQueryUIPackage->InitByForm(form);
}

TLoadQuerySourceUIPackage::TLoadQuerySourceUIPackage()
    : LoadQueryOperateUIPackage(std::make_unique<TLoadQueryOperateUIPackage>()) {}

// This goes through TQuerySourceUIPackage::InitByForm, so the source base and the SQL editor are
// bound before the Get Fields and Run buttons.
void TLoadQuerySourceUIPackage::InitByForm(QWidget* form) {
  TQuerySourceUIPackage::InitByForm(form);
  LoadQueryOperateUIPackage->InitByForm(form);
}

TBatchDBSourceUIPackage::TBatchDBSourceUIPackage()
    : SourceSchemaUIPackage(std::make_unique<TSourceSchemaUIPackage>()) {}

void TBatchDBSourceUIPackage::InitByForm(QWidget* form) {
  TSourceUIPackage::InitByForm(form);
  SourceSchemaUIPackage->InitByForm(form);
}

// lblDestSchema and cbbDestSchema are the same names that TDestSchemaUIPackage binds. Only the
// Show Table Data and Show Table Count buttons are looked up as optional.
void TDestTableUIPackage::InitByForm(QWidget* form) {
  lblDestSchema = FindRequired<QLabel>(form, "lblDestSchema");
  cbbDestSchema = FindRequired<QComboBox>(form, "cbbDestSchema");
  cbbDestTable = FindRequired<QComboBox>(form, "cbbDestTable");
  btnNewTable = FindRequired<QAbstractButton>(form, "btnNewTable");
  btnRefreshTables = FindRequired<QAbstractButton>(form, "btnRefreshTables");
  cbbLoadType = FindRequired<QComboBox>(form, "cbbLoadType");
  lblUpdateKey = FindRequired<QLabel>(form, "lblUpdateKey");
  cbbUpdateKey = FindRequired<QComboBox>(form, "cbbUpdateKey");
  btnShowTableData = FindOptional<QAbstractButton>(form, "btnShowTableData");
  btnShowTableCount = FindOptional<QAbstractButton>(form, "btnShowTableCount");
}

// rgConvertType is bound as a plain QGroupBox.
void TDestSchemaUIPackage::InitByForm(QWidget* form) {
  lblDestSchema = FindRequired<QLabel>(form, "lblDestSchema");
  cbbDestSchema = FindRequired<QComboBox>(form, "cbbDestSchema");
  rgConvertType = FindRequired<QGroupBox>(form, "rgConvertType");
  grdTables = FindOptional<QTableView>(form, "grdTables");
}

// btnSelectAll and btnSelectNone are also bound by TTableMapUIPackage.
void TMapUIPackage::InitByForm(QWidget* form) {
  grdFields = FindRequired<QTableView>(form, "grdFields");
  btnSelectAll = FindRequired<QAbstractButton>(form, "btnSelectAll");
  btnSelectNone = FindRequired<QAbstractButton>(form, "btnSelectNone");
}

void TPreviewUIPackage::InitByForm(QWidget* form) { grdPreview = FindRequired<QTableView>(form, "grdPreview"); }

void TTableMapUIPackage::InitByForm(QWidget* form) {
  grdTables = FindRequired<QTableView>(form, "grdTables");
  btnSelectAll = FindRequired<QAbstractButton>(form, "btnSelectAll");
  btnSelectNone = FindRequired<QAbstractButton>(form, "btnSelectNone");
}

void TGridBatchOutputUIPackage::InitByForm(QWidget* form) { grdTables = FindRequired<QTableView>(form, "grdTables"); }

void TProgressBatchOutputUIPackage::InitByForm(QWidget* form) {
  pbBatch = FindRequired<QProgressBar>(form, "pbBatch");
  // An accessible name is given only when the form set none, so one set on the form is kept.
  if (pbBatch->accessibleName().isEmpty()) pbBatch->setAccessibleName("Progress of all tables");
  lblBatchMessage = FindRequired<QLabel>(form, "lblBatchMessage");
  lblBatchNotify = FindRequired<QLabel>(form, "lblBatchNotify");
  lblBatchPercent = FindRequired<QLabel>(form, "lblBatchPercent");
}

TBatchConvertExecuteUIPackage::TBatchConvertExecuteUIPackage()
    : GridBatchOutputUIPackage(std::make_unique<TGridBatchOutputUIPackage>()) {}

// Binding the grid after the convert-execute base leaves the base's bindings as they were.
void TBatchConvertExecuteUIPackage::InitByForm(QWidget* form) {
  TConvertExecuteUIPackage::InitByForm(form);
  GridBatchOutputUIPackage->InitByForm(form);
}

// The progress output package is created here and owned by this package.
TBatchLoadExecuteUIPackage::TBatchLoadExecuteUIPackage()
    : ProgressBatchOutputUIPackage(std::make_unique<TProgressBatchOutputUIPackage>()) {}

TLoadUIPackage::TLoadUIPackage()
    : MapUIPackage(std::make_unique<TMapUIPackage>()), PreviewUIPackage(std::make_unique<TPreviewUIPackage>()) {}

// Field mapping and preview are bound after the convert base, from the same form.
void TLoadUIPackage::InitByForm(QWidget* form) {
  TConvertUIPackage::InitByForm(form);
  MapUIPackage->InitByForm(form);
  PreviewUIPackage->InitByForm(form);
}

TBatchConvertUIPackage::TBatchConvertUIPackage() : TableMapUIPackage(std::make_unique<TTableMapUIPackage>()) {}

// The table map sub-package binds grdTables with FindRequired after the convert base.
void TBatchConvertUIPackage::InitByForm(QWidget* form) {
  TConvertUIPackage::InitByForm(form);
  TableMapUIPackage->InitByForm(form);
}
