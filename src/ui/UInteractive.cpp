#include "ui/UInteractive.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <memory>

#include "app/UApp.h"
#include "app/UConvertSettings.h"
#include "base/UExceptions.h"
#include "session/USessionManager.h"
#include "ui/UApplication.h"
#include "ui/UBatchFileDlg.h"
#include "ui/UDBBatchLoadForm.h"
#include "ui/UDBBatchLoadWizard.h"
#include "ui/UDBQueryLoadForm.h"
#include "ui/UDBQueryLoadWizard.h"
#include "ui/UDBTableLoadForm.h"
#include "ui/UDBTableLoadWizard.h"
#include "ui/UExceptionReportForm.h"
#include "ui/ULogonForms.h"
#include "ui/UMainForm.h"
#include "ui/UReportWiring.h"
#include "ui/USessionSaveDlg.h"
#include "ui/USqlForm.h"
#include "ui/UUpdateCheck.h"
#include "ui/UViewDataForm.h"

// Wires the Qt front end into the application. RunInteractive creates the Qt application and the
// main window, connects each of the window's callbacks to the application's factories, session
// manager and settings, runs the event loop, and then detaches the hooks that point at the window.
// The other hooks show the error report, ask yes or no, or pick a save file, and each gives up
// without a running Qt application.
void InstallFrontEnd(TDBConvertApp& app) {
  app.FrontEnd.RunInteractive = [&app]() -> int {
    // QApplication keeps references to these for its whole life.
    static int argc = 1;
    static char name[] = "ferrovan";
    static char* argv[] = {name, nullptr};
    TFerrovanApplication qt(argc, argv);
    QApplication::setApplicationName("Ferrovan");
    // Errors escaping the event loop and those the main window reports both go to the
    // application's exception handler.
    qt.OnUnhandledError = [&app](const std::exception& e) { app.HandleException(e); };
    app.SessionManager()->SaveDialog = ShowSessionSaveDialog;
    TMainForm main(app.SourceDBObjectFactory(), app.DestDBObjectFactory(), &app.UserSettings);
    // The launch window shows only when application settings exist and ask for it.
    main.ShowLaunch = app.AppSettings && app.AppSettings->ShowLaunch;
    main.HandleError = [&app](const std::exception& e) { app.HandleException(e); };
    main.CreateChildWindow = [&app](TChildKind kind, const std::string& fileName) -> QWidget* {
      if (kind == TChildKind::Query)
        return CreateQueryLoadForm(app.SourceDBObjectFactory(), app.DestDBObjectFactory(),
                                   app.SourceConvertObjectFactory(), app.DestConvertObjectFactory(),
                                   app.SessionManager(), &app, fileName);
      if (kind == TChildKind::Batch)
        return CreateBatchLoadForm(app.SourceDBObjectFactory(), app.DestDBObjectFactory(),
                                   app.SourceConvertObjectFactory(), app.DestConvertObjectFactory(),
                                   app.SessionManager(), &app, fileName);
      if (kind == TChildKind::Sql) {
        auto form = std::make_unique<TSqlForm>(&app.UserSettings);
        form->SetDB(app.DestDBObjectFactory());
        form->LogToMemory = [&app](const std::string& text) { app.LogToMemory(text); };
        if (!fileName.empty()) form->LoadFile(fileName);
        // The SQL window is handed to the caller, which owns it from here.
        return form.release();
      }
      // Table is the last kind handled; any other kind yields no window.
      if (kind != TChildKind::Table) return nullptr;
      return CreateTableLoadForm(app.SourceDBObjectFactory(), app.DestDBObjectFactory(),
                                 app.SourceConvertObjectFactory(), app.DestConvertObjectFactory(), app.SessionManager(),
                                 &app, fileName);
    };
    // The wizards start from the event loop, not inside the menu's or the start window's
    // handler: a wizard runs until it closes, and the caller (a screen reader's action, the
    // start window that closes itself) must not wait for it.
    main.ShowTableWizard = [&app, &main] {
      QMetaObject::invokeMethod(
          &main,
          [&app, &main] {
            // The main window is passed as the parent, and any error while building is shown by
            // RunTableWizard.
            RunTableWizard(app.SourceDBObjectFactory(), app.DestDBObjectFactory(), app.SourceConvertObjectFactory(),
                           app.DestConvertObjectFactory(), app.SessionManager(), &app, &main);
          },
          Qt::QueuedConnection);
    };
    main.RunQueryWizard = [&app, &main] {
      QMetaObject::invokeMethod(
          &main,
          [&app] {
            auto wizard = CreateQueryWizard(app.SourceDBObjectFactory(), app.DestDBObjectFactory(),
                                            app.SourceConvertObjectFactory(), app.DestConvertObjectFactory(),
                                            app.SessionManager(), &app);
            RunQueryWizard(*wizard);
          },
          Qt::QueuedConnection);
    };
    main.ShowAllTablesWizard = [&app, &main] {
      QMetaObject::invokeMethod(
          &main,
          [&app] {
            auto wizard = CreateBatchWizard(app.SourceDBObjectFactory(), app.DestDBObjectFactory(),
                                            app.SourceConvertObjectFactory(), app.DestConvertObjectFactory(),
                                            app.SessionManager(), &app);
            wizard->Show();
          },
          Qt::QueuedConnection);
    };
    TLogonUiSeams seams;
    // A logon error is logged and shown as a plain error here instead of opening the report
    // window.
    seams.ShowExceptionReport = [&app](const std::string& text) {
      app.LogError(text);
      app.ShowError(text);
    };
    main.LogonForm->SetSeams(seams);
    TConvertBatchFileCreator* creator = app.BatchFileCreator();
    creator->OnShowDialogForSession = [creator, &main](const std::string& sessionFile) {
      ShowBatchFileDialog(creator->SourceFactory, creator->DestFactory, sessionFile, &main);
    };
    // The main window's request goes through the creator, whose callback above opens the dialog
    // parented to the main window.
    main.OpenBatchFileDialog = [creator](const std::string& sessionFile) {
      creator->ShowDialogForSession(sessionFile);
    };
    // A local of this function: the CheckUpdate callback refers to it, which holds while the event
    // loop below runs.
    TUpdateCheck updateCheck(&app.UserSettings, FERROVAN_VERSION, &main);
    main.CheckUpdate = [&updateCheck] { updateCheck.StartManual(); };
    // The table window's Show Table Data and Show Table Count run in a SQL window.
    DestSqlHandler() = [&main](TDBObjectFactory*, const std::string& sql, QWidget*) { main.RunSql(sql); };
    main.show();
    updateCheck.StartAutomatic();
    int result = qt.exec();
    // Both hooks refer to the main window, which ends with this function, so they are cleared
    // before returning.
    DestSqlHandler() = nullptr;
    creator->OnShowDialogForSession = nullptr;
    // Any nonzero exit code of the event loop is reported as an exception.
    return result == 0 ? ecSuccess : ecException;
  };
  app.FrontEnd.ShowErrorReport = [&app](const std::string& text) {
    ShowExceptionReport(text, ExceptionReportContext(app));
  };
  app.FrontEnd.AskQuestion = [](const std::string& text) {
    if (!qApp) return false;
    return QMessageBox::question(QApplication::activeWindow(), "Ferrovan", QString::fromStdString(text)) ==
           QMessageBox::Yes;
  };
  app.FrontEnd.PickFile = [](const std::string& title, const std::string& filter,
                             const std::string& fileName) -> std::string {
    // Without a Qt application the answer is empty, which is also what a cancelled dialog returns.
    if (!qApp) return "";
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromStdString(title),
                                        QString::fromStdString(fileName), QString::fromStdString(filter))
        .toStdString();
  };
}
