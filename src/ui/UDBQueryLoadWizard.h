#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/UConvertWizard.h"

class QPlainTextEdit;
class QTableWidget;
class QToolButton;
class QWidget;
class TDBObjectFactory;
class TConvertObjectFactory;
class TLogSink;
class TSessionManager;
class TTransveyQueryLoadSessionViewConfiguration;

// The query session step by step: the query and its sample rows, the destination table
// and field map, the preview with the run options, and the run.
class TTransveyQueryWizard : public TConvertWizard {
 public:
  TTransveyQueryWizard(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB, TConvertObjectFactory* sourceConvert,
                       TConvertObjectFactory* destConvert, TSessionManager* sessionManager, TLogSink* logSink);

  TTransveyQueryLoadSessionViewConfiguration* QueryConfiguration() const;

 protected:
  std::vector<std::unique_ptr<TWizardDlg>> CreateDialogs() override;
  std::unique_ptr<TConvertUIPackage> CreateUIPackage() override;
  void InitPackage(TConvertUIPackage& package) override;
  std::unique_ptr<TConvertSession> CreateSession() override;
  std::unique_ptr<TConvertSessionViewConfiguration> CreateViewConfiguration() override;
  std::unique_ptr<TConvertSessionExecuteController> CreateExecuteController() override;
  std::vector<std::string> StepNames() const override;
  std::vector<TDataConvertController*> PageControllers(int page) override;

 private:
  TDBObjectFactory *SourceDB, *DestDB;
  TConvertObjectFactory *SourceConvert, *DestConvert;
  TSessionManager* SessionManager;
  TLogSink* LogSink;
};

// A query wizard, built and ready to show.
std::unique_ptr<TTransveyQueryWizard> CreateQueryWizard(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                                        TConvertObjectFactory* sourceConvert,
                                                        TConvertObjectFactory* destConvert,
                                                        TSessionManager* sessionManager, TLogSink* logSink);

// Shows the wizard's first dialog and returns once its dialogs are closed; the rest of
// the application waits meanwhile.
void RunQueryWizard(TTransveyQueryWizard& wizard);
