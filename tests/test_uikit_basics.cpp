// The dispatch group that joins parallel work without a waiting thread, and labels made of
// styled runs of text.
#include "DispatchGroup.h"
#include "LabelText.h"
#include "UiHarness.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The colour and pixel size of each character of a label's rich text.
struct Styled {
    // The three lists run in step: entry i of colours and sizes belongs to character i of text.
    QString text;
    QList<QColor> colours;
    QList<int> sizes;
};

// Loads the label's text as HTML into a fresh document and walks each block and fragment. Nothing
// is added between blocks, so text split over several blocks comes back joined.
Styled styledText(const QLabel& label)
{
    QTextDocument doc;
    doc.setHtml(label.text());
    Styled s;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // One entry per character, not per fragment, so that a test can index colours and
            // sizes by character position.
            for (int i = 0; i < f.text().size(); ++i) {
                s.text += f.text().at(i);
                s.colours << f.charFormat().foreground().color();
                s.sizes << f.charFormat().font().pixelSize();
            }
        }
    }
    return s;
}

}   // namespace

class TestUikitBasics : public QObject {
    Q_OBJECT

private slots:
    // With zero pieces nothing is pending, so notify should fire straight away. The other rows
    // leave either on the main thread or from eight separate threads.
    void groupNotifiesOnTheMainThreadOnce_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("fromThreads");
        QTest::newRow("nothing entered") << 0 << false;
        QTest::newRow("two on the main thread") << 2 << false;
        QTest::newRow("eight from threads") << 8 << true;
    }

    void groupNotifiesOnTheMainThreadOnce()
    {
        QFETCH(int, pieces);
        QFETCH(bool, fromThreads);
        uikit::DispatchGroup group;
        for (int i = 0; i < pieces; ++i)
            group.enter();
        int runs = 0;
        QThread* ranOn = nullptr;
        QObject context;
        // The block writes to locals by reference, so it must run before this test returns.
        group.notify(&context, [&] {
            ++runs;
            ranOn = QThread::currentThread();
        });
        // Lets an immediate notification through. With pieces pending, runs must still be 0 here.
        QCoreApplication::processEvents();
        QCOMPARE(runs, pieces == 0 ? 1 : 0);   // at once only when nothing is pending
        // Each thread captures its own copy of group. The final check that pending() is 0 shows
        // the copies share one count.
        std::vector<std::thread> threads;
        for (int i = 0; i < pieces; ++i) {
            if (fromThreads)
                threads.emplace_back([group]() mutable { group.leave(); });
            else
                group.leave();
        }
        // All leaves have happened before the wait starts.
        for (std::thread& t : threads)
            t.join();
        QVERIFY(harness::waitFor([&] { return runs == 1; }));
        // An extra 50 ms catches a second, duplicate notification.
        harness::spin(50);
        QCOMPARE(runs, 1);
        // The block must run on the main thread even when the last leave came from a worker
        // thread.
        QCOMPARE(ranOn, QCoreApplication::instance()->thread());
        QCOMPARE(group.pending(), 0);
    }

    void groupSkipsAGoneContextAndExtraLeaves()
    {
        uikit::DispatchGroup group;
        group.enter();
        bool ran = false;
        auto context = std::make_unique<QObject>();
        group.notify(context.get(), [&] { ran = true; });
        // The context is gone before the count reaches zero, so the block must be dropped rather
        // than run.
        context.reset();
        group.leave();
        group.leave();   // one too many: ignored
        harness::spin(50);
        QVERIFY(!ran);
        QCOMPARE(group.pending(), 0);
        // Entering again after a zero waits for the next one.
        group.enter();
        bool second = false;
        QObject alive;
        group.notify(&alive, [&] { second = true; });
        // One enter is still outstanding, so the new notification must wait.
        harness::spin(50);
        QVERIFY(!second);
        group.leave();
        QVERIFY(harness::waitFor([&] { return second; }));
    }

    void labelRuns_data()
    {
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("styledBy");   // for each character, the run that styled it (-1: the label's own)
        // Each run here is three characters long, so positions 0–2 take run 0 and positions 3–5
        // take run 1.
        QTest::newRow("two runs") << QStringList{"余额:", "26点"} << "余额:26点" << QList<int>{0, 0, 0, 1, 1, 1};
        // A run's style goes to the first place its text occurs in the joined text.
        QTest::newRow("repeated text") << QStringList{"ab", "ab"} << "abab" << QList<int>{1, 1, -1, -1};
        // In the row above, both runs find "ab" at index 0. Run 1's style overwrites run 0's
        // there, and indices 2–3 keep the label's own style. An empty run styles nothing.
        QTest::newRow("empty run") << QStringList{"", "ab"} << "ab" << QList<int>{1, 1};
        // "<b>" and "&" must come back as literal characters, not markup or an entity.
        QTest::newRow("markup stays text") << QStringList{"<b>", "&"} << "<b>&" << QList<int>{0, 0, 0, 1};
    }

    void labelRuns()
    {
        QFETCH(QStringList, runs);
        QFETCH(QString, text);
        QFETCH(QList<int>, styledBy);
        const QColor colours[] = {QColor(255, 0, 0), QColor(0, 0, 255)};
        QList<uikit::TextRun> list;
        // Run i gets a 20 + i px font and colours[i], which is what the loop below checks against.
        for (int i = 0; i < runs.size(); ++i)
            list.append({runs[i], uikit::fontOfSize(20 + i), colours[i]});
        QLabel label;
        // Green and 11 px give unstyled characters a style distinct from both run colours.
        label.setStyleSheet(QStringLiteral("color: rgb(0,128,0); font-size: 11px;"));
        uikit::setLabelAttributeTextwithArray(&label, list);
        const Styled s = styledText(label);
        QCOMPARE(s.text, text);
        for (int i = 0; i < text.size(); ++i) {
            const int run = styledBy[i];
            if (run < 0)
                QVERIFY2(s.colours[i] != colours[0] && s.colours[i] != colours[1], qPrintable(QString::number(i)));
            else {
                QCOMPARE(s.colours[i], colours[run]);
                QCOMPARE(s.sizes[i], 20 + run);
            }
        }
    }

    void styleARangeOfTheText()
    {
        QLabel label;
        label.setText(QStringLiteral("30.50 点"));
        // In "30.50 点" index 6 is 点, the only character styled grey.
        uikit::styleLabelRange(&label, 6, 1, uikit::fontOfSize(15), QColor(170, 170, 175));
        Styled s = styledText(label);
        QCOMPARE(s.text, QStringLiteral("30.50 点"));
        QCOMPARE(s.colours.last(), QColor(170, 170, 175));
        QVERIFY(s.colours.first() != QColor(170, 170, 175));
        // New plain text starts afresh; a range past the end is cut to the text.
        label.setText(QStringLiteral("余额为:500点"));
        // In "余额为:500点" the range starts at index 4, the first 5. The length of 100 is cut to the
        // four characters 5, 0, 0 and 点.
        uikit::styleLabelRange(&label, 4, 100, uikit::fontOfSize(16), QColor(76, 148, 245));
        s = styledText(label);
        QCOMPARE(s.text, QStringLiteral("余额为:500点"));
        QCOMPARE(s.colours[3] == QColor(76, 148, 245), false);
        QCOMPARE(s.colours[4], QColor(76, 148, 245));
        // The last character, 点, is index 7, so the cut range still reaches the end.
        QCOMPARE(s.colours.last(), QColor(76, 148, 245));
    }
};

QTEST_MAIN(TestUikitBasics)
#include "test_uikit_basics.moc"
