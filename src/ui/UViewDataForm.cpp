/*
 * Shows the rows of one SQL statement in a modal window without reading the whole result.
 * TQueryTableModel owns one open TUniQuery: SetQuery takes the column names from its fields, and
 * each fetchMore call copies up to PageSize rows into display values before moving the cursor on.
 * The view calls canFetchMore/fetchMore as it scrolls. TViewDataForm::OpenSql builds the query,
 * reads the record count when the dictionary allows it, and hands the query to the model. ShowSql
 * then runs the window or the static test hook and closes the query afterwards. RunDestTableSql
 * sends a statement to DestSqlHandler when one is set, and otherwise to ShowViewData.
 */
#include "ui/UViewDataForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "base/UExceptions.h"
#include "dac/UDataAccess.h"
#include "dialect/UDBDictionary.h"
#include "dialect/UDBObjectFactory.h"
#include "ui/UUiDialogs.h"

TQueryTableModel::TQueryTableModel(QObject* parent) : QAbstractTableModel(parent) {}
TQueryTableModel::~TQueryTableModel() = default;

// The reset brackets replacing the query, so views drop the old rows and columns. A null query
// leaves a model with no columns and no rows.
void TQueryTableModel::SetQuery(std::unique_ptr<TUniQuery> query) {
  beginResetModel();
  Query = std::move(query);
  Header.clear();
  Rows.clear();
  if (Query)
    for (int c = 0; c < Query->FieldCount(); ++c) Header.push_back(QString::fromStdString(Query->Fields(c).FieldName));
  endResetModel();
  // The first page is read after endResetModel, so its insert notification comes after the reset.
  // For example, with 120 rows and PageSize 50, this call reads rows 0–49, and later calls read
  // rows 50–99 and then 100–119.
  if (canFetchMore({})) fetchMore({});
}

// The query is closed before it is released. The destructor and ShowSql rely on this so that no
// cursor stays open once the window is done.
void TQueryTableModel::Clear() {
  beginResetModel();
  if (Query) Query->Close();
  Query.reset();
  Header.clear();
  Rows.clear();
  endResetModel();
}

int TQueryTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TQueryTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Header.size());
}

QVariant TQueryTableModel::data(const QModelIndex& index, int role) const {
  // Cells are served from the copied Rows only, never from the query, so an index beyond the
  // fetched rows gets an empty value.
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
    return {};
  return Rows[index.row()][index.column()];
}

QVariant TQueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Vertical headers are 1-based row numbers: section 0 is shown as 1.
  if (orientation == Qt::Vertical) return section + 1;
  return section < columnCount() ? QVariant(Header[section]) : QVariant();
}

bool TQueryTableModel::canFetchMore(const QModelIndex& parent) const {
  // This is false when there is no query, the query is not active, or it is at Eof, which ends
  // fetching.
  return !parent.isValid() && Query && Query->Active() && !Query->Eof();
}

void TQueryTableModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  std::vector<std::vector<QVariant>> page;
  // Each row is copied out before Next moves the cursor. A null field becomes an empty QVariant, a
  // binary field becomes a byte-count text, and any other field becomes its string.
  while (static_cast<int>(page.size()) < PageSize && !Query->Eof()) {
    std::vector<QVariant> row;
    for (int c = 0; c < Query->FieldCount(); ++c) {
      const TUniField& field = Query->Fields(c);
      // A binary value of 1024 bytes shows as "(1024 bytes)" rather than its contents.
      if (field.IsNull())
        row.emplace_back();
      else if (IsBinaryFieldType(field.DataType))
        row.emplace_back(QString("(%1 bytes)").arg(field.AsBytes().size()));
      else
        row.emplace_back(QString::fromStdString(field.AsString()));
    }
    page.push_back(std::move(row));
    Query->Next();
  }
  // Skipping here avoids announcing an insert whose last row is before its first.
  if (page.empty()) return;
  int first = rowCount();
  // With 50 rows held and a page of 50, the rows inserted are 50 through 99.
  beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
  for (auto& row : page) Rows.push_back(std::move(row));
  endInsertRows();
}

// --- the window

TViewDataForm::TViewDataForm(QWidget* parent) : QDialog(parent) {
  setObjectName("frmViewData");
  setWindowTitle("View Data");
  auto* layout = new QVBoxLayout(this);
  grdData = new QTableView;
  grdData->setObjectName("grdData");
  grdData->setAccessibleName("Data");
  Model = new TQueryTableModel(this);
  grdData->setModel(Model);
  grdData->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The buttons found among the table view's children, the corner select-all button among them,
  // get an accessible name.
  for (auto* corner : grdData->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All Cells");
  layout->addWidget(grdData, 1);
  auto* bottom = new QHBoxLayout;
  txtCount = new QLabel;
  txtCount->setObjectName("txtCount");
  bottom->addWidget(txtCount);
  bottom->addStretch();
  btnClose = new QPushButton("Close");
  btnClose->setObjectName("btnClose");
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  resize(800, 500);
}

// Clearing in the destructor closes any query still open when the window goes away.
TViewDataForm::~TViewDataForm() { Model->Clear(); }

void TViewDataForm::SetDB(TDBObjectFactory* factory) { Factory = factory; }

// Clearing comes first, so the previous query is closed and the count label emptied even when this
// call then throws.
void TViewDataForm::OpenSql(const std::string& sqlText) {
  Model->Clear();
  txtCount->clear();
  if (!Factory) throw Exception("View Data has no database");
  auto query = std::make_unique<TUniQuery>(Factory->Connection());
  query->FetchRows = 50;
  query->SpecificOptions.SetValue("FetchAll", "False");
  // The count is asked for unless a dictionary exists and says the statement cannot be counted;
  // with no dictionary, the count is always asked for.
  bool count = !Factory->Dictionary() || Factory->Dictionary()->CanQueryRecCount(sqlText);
  query->SpecificOptions.SetValue("QueryRecCount", count ? "True" : "False");
  query->SetSQL(sqlText);
  query->Open();
  // With 412 records the label reads "412 Records". Without a count it stays empty from the clear
  // above.
  if (count) txtCount->setText(QString::number(query->RecordCount()) + " Records");
  Model->SetQuery(std::move(query));
  // Columns are sized to the first page only and capped at 200 pixels, so one long value cannot
  // widen a column past that.
  for (int c = 0; c < Model->columnCount(); ++c) {
    grdData->resizeColumnToContents(c);
    if (grdData->columnWidth(c) > 200) grdData->setColumnWidth(c, 200);
  }
}

void TViewDataForm::ShowSql(const std::string& sqlText) {
  OpenSql(sqlText);
  if (ShowHook())
    ShowHook()(*this);
  else
    exec();
  // The query is closed as soon as the window or hook returns, even though the form object may
  // live on.
  Model->Clear();
}

std::function<void(TViewDataForm&)>& TViewDataForm::ShowHook() {
  // The function-local static is shared by every form and is empty by default. Setting it replaces
  // the modal exec for all later ShowSql calls.
  static std::function<void(TViewDataForm&)> hook;
  return hook;
}

void ShowViewData(TDBObjectFactory* factory, const std::string& sql, QWidget* parent) {
  // The form lives inside the try block, so it is destroyed, closing its query, before the catch
  // block shows the error message.
  try {
    TViewDataForm form(parent);
    form.SetDB(factory);
    form.ShowSql(sql);
  } catch (const std::exception& e) {
    UiShowMessage(ExceptionMessage(e));
  }
}

std::function<void(TDBObjectFactory*, const std::string&, QWidget*)>& DestSqlHandler() {
  // This is one handler for the whole program; while it is empty, RunDestTableSql falls back to
  // ShowViewData.
  static std::function<void(TDBObjectFactory*, const std::string&, QWidget*)> handler;
  return handler;
}

void RunDestTableSql(TDBObjectFactory* dest, const std::string& sql, QWidget* parent) {
  if (DestSqlHandler())
    DestSqlHandler()(dest, sql, parent);
  else
    ShowViewData(dest, sql, parent);
}
