#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class TDBObjectFactory;
class TUniQuery;

// The rows of one open query, fetched a page at a time as the view scrolls down: a
// table is never read whole to be shown.
class TQueryTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TQueryTableModel(QObject* parent = nullptr);
  ~TQueryTableModel() override;

  // Takes the open query; the first page is read at once.
  void SetQuery(std::unique_ptr<TUniQuery> query);
  void Clear();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  int PageSize = 50;

 private:
  std::unique_ptr<TUniQuery> Query;
  std::vector<QString> Header;
  std::vector<std::vector<QVariant>> Rows;
};

// "View Data": the rows of one statement on one database, with their count.
class TViewDataForm : public QDialog {
  Q_OBJECT
 public:
  explicit TViewDataForm(QWidget* parent = nullptr);
  ~TViewDataForm() override;

  void SetDB(TDBObjectFactory* factory);
  // Opens the statement and shows the count when the database can count it; raises
  // what the database says.
  void OpenSql(const std::string& sqlText);
  // OpenSql, then the window modally (or the test's hook).
  void ShowSql(const std::string& sqlText);

  QTableView* grdData;
  QLabel* txtCount;
  QPushButton* btnClose;
  TQueryTableModel* Model;

  // Replaces the modal loop in tests.
  static std::function<void(TViewDataForm&)>& ShowHook();

 private:
  TDBObjectFactory* Factory = nullptr;
};

// Where the table window sends the destination's "Show Table Data" and "Show Table
// Count" statements; unset, they show in the View Data window on the destination.
std::function<void(TDBObjectFactory* dest, const std::string& sql, QWidget* parent)>& DestSqlHandler();
void RunDestTableSql(TDBObjectFactory* dest, const std::string& sql, QWidget* parent);
// The View Data window over sql on factory's database; errors are shown to the user.
void ShowViewData(TDBObjectFactory* factory, const std::string& sql, QWidget* parent);
