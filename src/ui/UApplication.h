#pragma once

#include <QApplication>
#include <exception>
#include <functional>

// The interactive program's application object. An error that escapes a window's own
// handling would otherwise end the program in the middle of the user's work, with nothing
// said and nothing logged; here it goes to the error report (exception.log and the report
// window) and the event loop carries on.
class TFerrovanApplication : public QApplication {
 public:
  TFerrovanApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  std::function<void(const std::exception&)> OnUnhandledError;

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void Report(const std::exception& e);
};
