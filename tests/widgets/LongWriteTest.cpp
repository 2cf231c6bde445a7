#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "TestClasses.h"
#include "widgets/LongWrite.h"
#include "widgets/WindowThread.h"

using namespace widgets;

class LongWriteTest : public QObject {
    Q_OBJECT
  private slots:
    // The work runs off the window thread while the window thread goes on
    // handling events; started and finished frame it, and running() says so
    // only in between.
    void runsTheWorkOnAWorkerWhileTheWindowThreadTurns() {
        QWidget window;
        LongWrite longWrite(&window);
        QSignalSpy started(&longWrite, &LongWrite::started);
        QSignalSpy finished(&longWrite, &LongWrite::finished);
        bool runningInside = false;
        connect(&longWrite, &LongWrite::started, [&] { runningInside = longWrite.running(); });
        bool offWindowThread = false;
        std::atomic<bool> tickSeen{false};
        QTimer::singleShot(0, [&] { tickSeen = true; });
        longWrite.run([&] {
            offWindowThread = QThread::currentThread() != window.thread();
            // The window thread runs its timers meanwhile.
            while (!tickSeen) std::this_thread::yield();
        });
        QVERIFY(offWindowThread);
        QVERIFY(runningInside);
        QVERIFY(!longWrite.running());
        QCOMPARE(started.count(), 1);
        QCOMPARE(finished.count(), 1);
    }

    // Clicks on the owner and on the dialog that asked for the work are
    // dropped while it runs; other windows (a question the work asks) take
    // theirs.
    void holdsBackTheInputOfTheWindowsTakingPart() {
        QWidget window;
        QPushButton* windowButton = new QPushButton("w", &window);
        QDialog dialog;
        QPushButton* dialogButton = new QPushButton("d", &dialog);
        QWidget other;
        QPushButton* otherButton = new QPushButton("o", &other);
        int windowClicks = 0, dialogClicks = 0, otherClicks = 0;
        connect(windowButton, &QPushButton::clicked, [&] { ++windowClicks; });
        connect(dialogButton, &QPushButton::clicked, [&] { ++dialogClicks; });
        connect(otherButton, &QPushButton::clicked, [&] { ++otherClicks; });
        for (QWidget* w : {&window, static_cast<QWidget*>(&dialog), &other}) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
        }
        LongWrite longWrite(&window);
        longWrite.run(
            [&] {
                CallOnWindowThread(&window, [&] {
                    QTest::mouseClick(windowButton, Qt::LeftButton);
                    QTest::mouseClick(dialogButton, Qt::LeftButton);
                    QTest::mouseClick(otherButton, Qt::LeftButton);
                });
            },
            &dialog);
        QCOMPARE(windowClicks, 0);
        QCOMPARE(dialogClicks, 0);
        QCOMPARE(otherClicks, 1);
        // Afterwards the windows take input again.
        QTest::mouseClick(windowButton, Qt::LeftButton);
        QTest::mouseClick(dialogButton, Qt::LeftButton);
        QCOMPARE(windowClicks, 1);
        QCOMPARE(dialogClicks, 1);
    }

    // What the worker posted to the window has run when run() returns.
    void deliversWhatTheWorkerPostedBeforeReturning() {
        QWidget window;
        LongWrite longWrite(&window);
        int delivered = 0;
        longWrite.run([&] {
            for (int i = 0; i < 5; ++i) PostToWindowThread(&window, [&] { ++delivered; });
        });
        QCOMPARE(delivered, 5);
    }

    // Work that starts while another runs (a read the first one's events
    // asked for) runs in place, with no second worker and no second frame.
    void aSecondRunInsideTheFirstRunsInPlace() {
        QWidget window;
        LongWrite longWrite(&window);
        QSignalSpy started(&longWrite, &LongWrite::started);
        bool innerOnWindowThread = false;
        longWrite.run([&] {
            CallOnWindowThread(&window, [&] {
                longWrite.run(
                    [&] { innerOnWindowThread = QThread::currentThread() == window.thread(); });
            });
        });
        QVERIFY(innerOnWindowThread);
        QCOMPARE(started.count(), 1);
    }
};
WIDGETS_TEST(LongWriteTest);

#include "LongWriteTest.moc"
