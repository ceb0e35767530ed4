// The progress display of the import windows: between rows it follows a run at most
// every ShowInterval, so drawing it does not slow a big run down, and the end of a run
// always shows.
#include <QLabel>
#include <QProgressBar>
#include <QtTest>
#include <chrono>

#include "engine/UOutputer.h"
#include "support/QtTestMain.h"
#include "ui/UProgressConvertOutputer.h"

class ProgressDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void BetweenRowsTheDisplayFollowsAtMostEveryInterval() {
    QProgressBar bar;
    QLabel message, notify, percent;
    TGUIProgressMonitor monitor;
    monitor.Bind(&bar, &message, &notify, &percent);
    monitor.ShowInterval = std::chrono::hours(1);
    monitor.StartTime = TConvertStatus::NowTicks();
    monitor.SetMax(1000);
    monitor.SetStep(100);
    auto shown = [&] { return QString("%1 %2").arg(bar.value()).arg(percent.text()); };

    monitor.Progress(200);  // the first of a run shows
    QCOMPARE(shown(), QString("200 20 %"));
    QVERIFY(message.text().startsWith("200 records / 1000 records"));
    monitor.Progress(300);
    QCOMPARE(shown(), QString("200 20 %"));
    QVERIFY(message.text().startsWith("200 records"));
    monitor.SetPosition(1000);  // the end of a run
    QCOMPARE(shown(), QString("1000 100 %"));

    monitor.Reset();  // the next run starts over
    monitor.SetMax(1000);
    monitor.Progress(100);
    QCOMPARE(shown(), QString("100 10 %"));

    monitor.ShowInterval = std::chrono::milliseconds(0);
    monitor.Progress(400);
    QCOMPARE(shown(), QString("400 40 %"));
    monitor.Progress(450);  // not a multiple of the step
    QCOMPARE(shown(), QString("400 40 %"));
  }
};

FERROVAN_QTEST_MAIN(ProgressDisplayTest)
#include "ProgressDisplayTest.moc"
