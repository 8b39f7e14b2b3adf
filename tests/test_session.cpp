// The session object, the preferences file and the reply-value accessor.
#include "DataModel.h"
#include "DictionaryHelper.h"
#include "UiHarness.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstring>

// Tests the preferences store in uikit::UserDefaults, the DataModel singleton and
// DictionaryHelper::stringForKey, which turns a JSON reply value into text.
class TestSession : public QObject {
    Q_OBJECT

private slots:
    void firstStartDefaults()
    {
        // After switching to temporary preferences, unset flags read as false and unset strings
        // read as an empty QString.
        harness::useTemporaryPreferences();
        auto& d = uikit::UserDefaults::standardUserDefaults();
        QCOMPARE(d.boolForKey(QStringLiteral("AutomaticLogin")), false);
        QCOMPARE(d.boolForKey(QStringLiteral("RememberPassword")), false);
        QVERIFY(!d.hasKey(QStringLiteral("username")));
        QVERIFY(!d.hasKey(QStringLiteral("password")));
        QCOMPARE(d.stringForKey(QStringLiteral("username")), QString());
    }

    void valuesSurviveARestartOfTheProcess()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.ini"));
        // Another process writes, as a previous run of the client would.
        QProcess writer;
        // Runs this same test binary with --write-preferences, which main handles by writing the
        // file and exiting, so the values really come from a separate process.
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-preferences"), file});
        QVERIFY(writer.waitForFinished(20000));
        QCOMPARE(writer.exitCode(), 0);

        uikit::UserDefaults::setStorageFile(file);
        auto& d = uikit::UserDefaults::standardUserDefaults();
        // Rereads the file so the checks below see what the child process wrote, not values left
        // in memory by earlier cases.
        d.reload();
        QCOMPARE(d.stringForKey(QStringLiteral("username")), QStringLiteral("demo 店"));
        QCOMPARE(d.stringForKey(QStringLiteral("password")), QStringLiteral("123456"));
        QCOMPARE(d.boolForKey(QStringLiteral("RememberPassword")), true);
        QCOMPARE(d.boolForKey(QStringLiteral("AutomaticLogin")), false);

        // Readable by its owner only: it holds the remembered password.
        QCOMPARE(
            QFileInfo(file).permissions()
                & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());
    }

    void removingAndAbsentValues()
    {
        harness::useTemporaryPreferences();
        auto& d = uikit::UserDefaults::standardUserDefaults();
        d.setObject(QStringLiteral("x"), QStringLiteral("username"));
        // Setting a null QVariant removes the key, just as removeObjectForKey does below.
        d.setObject(QVariant(), QStringLiteral("username"));
        QVERIFY(!d.hasKey(QStringLiteral("username")));
        d.setObject(QStringLiteral("y"), QStringLiteral("password"));
        d.removeObjectForKey(QStringLiteral("password"));
        // Saving and then rereading shows the removal reached the file, not only the in-memory
        // copy.
        QVERIFY(d.synchronize());
        d.reload();
        QVERIFY(!d.hasKey(QStringLiteral("password")));
        // A UTC date and time is stored and read back through dateForKey and must compare equal
        // after a save and a reload.
        const QDateTime when(QDate(2026, 1, 2), QTime(9, 5), Qt::UTC);
        d.setObject(when, QStringLiteral("RefreshHeaderView"));
        d.synchronize();
        d.reload();
        QCOMPARE(d.dateForKey(QStringLiteral("RefreshHeaderView")), when);
    }

    // Eight threads ask for the shared DataModel at the same time; the mutex guards the set that
    // collects the pointers, and the main thread adds its own pointer after all threads have been
    // joined and deleted. One distinct pointer means a single instance, and a new session starts
    // signed out with an empty user id.
    void oneSessionAcrossThreads()
    {
        QSet<DataModel*> seen;
        QList<QThread*> threads;
        QMutex lock;
        for (int i = 0; i < 8; ++i)
            threads << QThread::create([&] {
                DataModel* m = DataModel::shareDataSource();
                QMutexLocker l(&lock);
                seen.insert(m);
            });
        for (auto* t : threads)
            t->start();
        for (auto* t : threads) {
            t->wait();
            delete t;
        }
        seen.insert(DataModel::shareDataSource());
        QCOMPARE(seen.size(), 1);
        auto* m = DataModel::shareDataSource();
        QCOMPARE(m->userIsLogin(), false);
        QVERIFY(m->userId().isEmpty());
    }

    void replyValuesAsText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number") << QByteArray(R"({"v":7})") << "7";
        QTest::newRow("string") << QByteArray(R"({"v":"7"})") << "7";
        QTest::newRow("real") << QByteArray(R"({"v":30.5})") << "30.5";
        QTest::newRow("negative") << QByteArray(R"({"v":-12})") << "-12";
        // Booleans become "1" and "0".
        QTest::newRow("true") << QByteArray(R"({"v":true})") << "1";
        QTest::newRow("false") << QByteArray(R"({"v":false})") << "0";
        // Null, a missing key, an object and an array all give an empty string.
        QTest::newRow("null") << QByteArray(R"({"v":null})") << "";
        QTest::newRow("missing") << QByteArray(R"({})") << "";
        QTest::newRow("object") << QByteArray(R"({"v":{"a":1}})") << "";
        QTest::newRow("array") << QByteArray(R"({"v":[1]})") << "";
        // Shop ids and order numbers past 2^53 keep every digit.
        QTest::newRow("integer past 2^53") << QByteArray(R"({"v":12345678901234567})") << "12345678901234567";
        // 2^53 + 1 cannot be held exactly in a double, which would round it to 9007199254740992,
        // so this row checks that every digit survives.
        QTest::newRow("2^53 + 1") << QByteArray(R"({"v":9007199254740993})") << "9007199254740993";
        QTest::newRow("largest 64-bit") << QByteArray(R"({"v":9223372036854775807})") << "9223372036854775807";
        QTest::newRow("smallest 64-bit") << QByteArray(R"({"v":-9223372036854775808})") << "-9223372036854775808";
        // Whole numbers written with an exponent or a trailing ".0" print as plain digits with no
        // point.
        QTest::newRow("whole in exponent form") << QByteArray(R"({"v":1e15})") << "1000000000000000";
        QTest::newRow("whole with a point") << QByteArray(R"({"v":42.0})") << "42";
        QTest::newRow("past 64 bits") << QByteArray(R"({"v":18446744073709551616})") << "18446744073709551616";
        // The expected text is the exact value of the double nearest to 1e25, so beyond 64 bits
        // the value is printed from a double, with all of its integer digits.
        QTest::newRow("far past 64 bits") << QByteArray(R"({"v":1e25})") << "10000000000000000905969664";
        QTest::newRow("small fraction") << QByteArray(R"({"v":0.001})") << "0.001";
    }

    void replyValuesAsText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        QCOMPARE(DictionaryHelper::stringForKey(o, QStringLiteral("v")), expected);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-preferences") == 0) {
        QCoreApplication app(argc, argv);
        uikit::UserDefaults::setStorageFile(QString::fromLocal8Bit(argv[2]));
        auto& d = uikit::UserDefaults::standardUserDefaults();
        d.setObject(QStringLiteral("demo 店"), QStringLiteral("username"));
        d.setObject(QStringLiteral("123456"), QStringLiteral("password"));
        d.setBool(true, QStringLiteral("RememberPassword"));
        d.setBool(false, QStringLiteral("AutomaticLogin"));
        // The exit code is 0 only if the save succeeds, and the parent test checks for exactly
        // that.
        return d.synchronize() ? 0 : 1;
    }
    // Any other command line runs the test cases under a full QApplication.
    QApplication app(argc, argv);
    TestSession t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_session.moc"
