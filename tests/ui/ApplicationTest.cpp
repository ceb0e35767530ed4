// The interactive program's application object: an error that escapes a window's handler
// is reported and the program goes on, instead of ending it.
#include <QtTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/QtTestMain.h"
#include "ui/UApplication.h"

namespace {

struct TOddError {};  // raised by no library: a value of a type the report does not know

// Stands for a window whose handler raises while the event loop delivers its event.
class TRaisingObject : public QObject {
 public:
  explicit TRaisingObject(QString raise) : Raise(std::move(raise)) {}

 protected:
  void customEvent(QEvent*) override {
    if (Raise == "odd") throw TOddError{};
    throw std::runtime_error("[08S01] connection lost");
  }

 private:
  QString Raise;
};

}  // namespace

class ApplicationTest : public QObject {
  Q_OBJECT

 private:
  std::vector<std::string> Reported;

  TFerrovanApplication& App() { return *static_cast<TFerrovanApplication*>(qApp); }

 private slots:
  void init() {
    Reported.clear();
    App().OnUnhandledError = [this](const std::exception& e) { Reported.push_back(e.what()); };
  }

  void errorsEscapingAHandlerAreReportedAndTheProgramGoesOn_data() {
    QTest::addColumn<QString>("raise");
    QTest::addColumn<QString>("reported");
    QTest::newRow("database error") << "runtime"
                                    << "[08S01] connection lost";
    QTest::newRow("not an std::exception") << "odd"
                                           << "An error of an unknown kind was raised.";
  }

  void errorsEscapingAHandlerAreReportedAndTheProgramGoesOn() {
    QFETCH(QString, raise);
    QFETCH(QString, reported);
    TRaisingObject window(raise);
    bool laterRan = false;
    QCoreApplication::postEvent(&window, new QEvent(QEvent::User));
    QMetaObject::invokeMethod(
        qApp, [&laterRan] { laterRan = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(laterRan);
    QCOMPARE(Reported, std::vector<std::string>{reported.toStdString()});
  }

  void aQueuedCallThatRaisesIsReported() {
    QMetaObject::invokeMethod(
        qApp, [] { throw std::logic_error("no such table"); }, Qt::QueuedConnection);
    QTRY_COMPARE(Reported, std::vector<std::string>{"no such table"});
  }

  void aReportThatRaisesItselfDoesNotEndTheProgram() {
    App().OnUnhandledError = [](const std::exception&) { throw std::runtime_error("report window failed"); };
    bool laterRan = false;
    QMetaObject::invokeMethod(
        qApp, [] { throw std::runtime_error("first"); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        qApp, [&laterRan] { laterRan = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(laterRan);
  }
};

FERROVAN_QTEST_MAIN_APP(ApplicationTest, TFerrovanApplication)
#include "ApplicationTest.moc"
