/*
 * Declares the four-page all-tables wizard, whose page enum, dialogs and step names share one
 * order, and the function that builds a ready wizard.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/UConvertWizard.h"

class QCheckBox;
class QComboBox;
class QTableWidget;
class TDBObjectFactory;
class TConvertObjectFactory;
class TSessionManager;
class TLogSink;
class TTransveyBatchLoadSessionViewConfiguration;

// The all-tables session in four dialogs: source schema, destination schema, tables,
// and the run.
class TTransveyBatchWizard : public TConvertWizard {
 public:
  // Page indices in the order CreateDialogs adds the dialogs and StepNames lists the steps;
  // pgImport is the run page.
  enum { pgSource, pgDest, pgTables, pgImport };
  TTransveyBatchWizard(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB, TConvertObjectFactory* sourceConvert,
                       TConvertObjectFactory* destConvert);

  TTransveyBatchLoadSessionViewConfiguration* BatchConfiguration() const;

 protected:
  std::vector<std::unique_ptr<TWizardDlg>> CreateDialogs() override;
  std::unique_ptr<TConvertUIPackage> CreateUIPackage() override;
  void InitPackage(TConvertUIPackage& package) override;
  std::unique_ptr<TConvertSession> CreateSession() override;
  std::unique_ptr<TConvertSessionViewConfiguration> CreateViewConfiguration() override;
  std::unique_ptr<TConvertSessionExecuteController> CreateExecuteController() override;
  // One caption per page, in the order of the pg enum.
  std::vector<std::string> StepNames() const override { return {"Source", "Dest", "Map", "Import"}; }
  std::vector<TDataConvertController*> PageControllers(int page) override;

 private:
  // Not owned here; passed on to the session when it is created.
  TDBObjectFactory *SourceDB, *DestDB;
  TConvertObjectFactory *SourceConvert, *DestConvert;
};

// A built wizard that saves its session through sessionManager.
std::unique_ptr<TTransveyBatchWizard> CreateBatchWizard(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                                        TConvertObjectFactory* sourceConvert,
                                                        TConvertObjectFactory* destConvert,
                                                        TSessionManager* sessionManager, TLogSink* logSink);
