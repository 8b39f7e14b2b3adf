// scripts/run as a person uses it on a machine without a display: it starts the simulator, a
// virtual display and the client, and whatever ends it (a signal to the script, the client
// closing) leaves none of them behind. Runs the real script against the programs of this build
// folder, with the set-up steps skipped.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <algorithm>
#include <csignal>

namespace {

const QString kRunScript = QStringLiteral(KORVANE_SOURCE_DIR "/scripts/run");

struct RunningProcess {
    qint64 pid;
    QString name;   // as the kernel shortens it: the first 15 characters
};

// Processes that are still running (not waiting to be reaped) and carry `mark` in their
// environment: everything scripts/run started, however it was started, inherits the mark.
QList<RunningProcess> processesMarked(const QByteArray& mark)
{
    QList<RunningProcess> found;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        QFile environment(proc.filePath(entry + QStringLiteral("/environ")));
        if (!stat.open(QIODevice::ReadOnly) || !environment.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open || line.size() < close + 3)
            continue;
        const char state = line.at(close + 2);
        if (state == 'Z' || state == 'X')
            continue;
        if (!environment.readAll().split('\0').contains(mark))
            continue;
        found.append({pid, QString::fromUtf8(line.mid(open + 1, close - open - 1))});
    }
    return found;
}

QStringList namesOf(const QList<RunningProcess>& processes)
{
    QStringList names;
    for (const RunningProcess& p : processes)
        names << QStringLiteral("%1 (%2)").arg(p.name).arg(p.pid);
    return names;
}

// One start of scripts/run without a display, in a scratch folder of its own.
class ScriptRun {
public:
    // `ownLogFile`: the run names its log itself, as it does for a person (no KORVANE_LOG_FILE).
    explicit ScriptRun(const QString& loggingRules = QString(), bool ownLogFile = false)
    {
        m_mark = "KORVANE_TEST_RUN=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);

        // The client signs in by itself, so a run has requests to log.
        m_settings = m_dir.filePath(QStringLiteral("preferences.ini"));
        QFile settings(m_settings);
        settings.open(QIODevice::WriteOnly);
        settings.write("[General]\nusername=demo\npassword=123456\nRememberPassword=true\nAutomaticLogin=true\n");
        settings.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "QT_LOGGING_RULES", "XAUTHORITY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("KORVANE_SKIP_SETUP"), QStringLiteral("1"));
        if (ownLogFile)
            env.remove(QStringLiteral("KORVANE_LOG_FILE"));
        else
            env.insert(QStringLiteral("KORVANE_LOG_FILE"), logFile());
        env.insert(QStringLiteral("KORVANE_SCREENSHOT_DIR"), m_dir.filePath(QStringLiteral("screenshots")));
        // Without a display the script runs the tour; at the pace the tour's own tests use, its
        // sign-in comes sooner.
        if (!env.contains(QStringLiteral("KORVANE_TOUR_PACE")))
            env.insert(QStringLiteral("KORVANE_TOUR_PACE"), QStringLiteral("0.1"));
        env.insert(QStringLiteral("TMPDIR"), scratchDir());
        const qsizetype eq = m_mark.indexOf('=');
        env.insert(QString::fromLatin1(m_mark.left(eq)), QString::fromLatin1(m_mark.mid(eq + 1)));
        if (!loggingRules.isEmpty())
            env.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
        QDir().mkpath(scratchDir());

        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("bash"), {kRunScript, QStringLiteral("--settings"), m_settings});
    }

    ~ScriptRun()
    {
        // A failed check must not leave the run behind for the next case.
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
        for (const RunningProcess& p : processesMarked(m_mark))
            ::kill(static_cast<pid_t>(p.pid), SIGKILL);
    }

    QString logFile() const { return m_dir.filePath(QStringLiteral("run.log")); }
    QString scratchDir() const { return m_dir.filePath(QStringLiteral("tmp")); }
    const QByteArray& mark() const { return m_mark; }
    QProcess& process() { return m_process; }

    // Everything the script wrote to the terminal so far.
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }

    bool waitForOutput(const QString& text, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!output().contains(text)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
        }
        return true;
    }

    QString log() const
    {
        QFile f(logFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    bool waitForLog(const QString& text, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!log().contains(text)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(100);
        }
        return true;
    }

private:
    QTemporaryDir m_dir;
    QString m_settings;
    QByteArray m_mark;
    QProcess m_process;
    QString m_output;
};

// The client's diagnostic lines, "[file.cpp:line行] message".
const QRegularExpression kClientLine(QStringLiteral("^\\[[^\\]\\s]+\\.cpp:\\d+行\\] "),
                                     QRegularExpression::MultilineOption);

}   // namespace

class TestScripts : public QObject {
    Q_OBJECT

private:
    // Starts scripts/run and waits until the client has signed in against the simulator.
    static void startAndSignIn(ScriptRun& run)
    {
        QVERIFY2(run.waitForOutput(QStringLiteral("platform simulator at http://127.0.0.1:"), 30000),
                 qPrintable(run.output()));
        // The simulator logs each request it answers; the first success is the automatic login.
        QVERIFY2(run.waitForLog(QStringLiteral("-> 200 SUCCESS"), 30000), qPrintable(run.output() + run.log()));
        const QStringList running = namesOf(processesMarked(run.mark()));
        for (const char* program : {"korvane-platfor", "korvane-merchan", "Xvfb"})
            QVERIFY2(running.filter(QRegularExpression(QStringLiteral("^%1 ").arg(QLatin1String(program)))).size() == 1,
                     qPrintable(running.join(QStringLiteral(", "))));
    }

    // What must hold once scripts/run has ended, however it ended.
    static void checkNothingLeft(ScriptRun& run)
    {
        const QStringList left = namesOf(processesMarked(run.mark()));
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left running: ") + left.join(QStringLiteral(", "))));
        QVERIFY2(QDir(run.scratchDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(),
                 "the run's scratch folder was not removed");

        const QString output = run.output();
        QVERIFY2(output.contains(QStringLiteral("go to ") + run.logFile()), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("XDG_RUNTIME_DIR")), qPrintable(output));
        const QString log = run.log();
        QVERIFY2(log.contains(QStringLiteral("korvane-platform-sim listening on")), qPrintable(log));
        for (const char* complaint : {"XDG_RUNTIME_DIR", "X11 connection broke", "Did the X11 server die"})
            QVERIFY2(!log.contains(QLatin1String(complaint)), qPrintable(log));
    }

private slots:
    void stopSignals_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("loggingRules");
        QTest::addColumn<bool>("clientLines");

        QTest::newRow("SIGTERM") << int(SIGTERM) << QString() << true;
        QTest::newRow("SIGINT, client lines off") << int(SIGINT) << QStringLiteral("korvane.*=false") << false;
        QTest::newRow("SIGHUP, Qt's debug lines off") << int(SIGHUP) << QStringLiteral("*.debug=false") << true;
    }

    void stopSignals()
    {
        QFETCH(int, signal);
        QFETCH(QString, loggingRules);
        QFETCH(bool, clientLines);

        ScriptRun run(loggingRules);
        startAndSignIn(run);
        if (QTest::currentTestFailed())
            return;

        ::kill(static_cast<pid_t>(run.process().processId()), signal);
        QVERIFY2(run.process().waitForFinished(30000), "scripts/run did not end");
        QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process().exitCode(), 128 + signal);
        checkNothingLeft(run);

        // The client logged its automatic login before the simulator answered it, if at all.
        QCOMPARE(kClientLine.match(run.log()).hasMatch(), clientLines);
    }

    void twoRunsLogToFilesOfTheirOwn()
    {
        ScriptRun first(QString(), true);
        ScriptRun second(QString(), true);
        static const QRegularExpression named(QStringLiteral("go to (\\S+\\.log)"));
        QStringList files;
        for (ScriptRun* run : {&first, &second}) {
            QVERIFY2(run->waitForOutput(QStringLiteral(".log"), 60000), qPrintable(run->output()));
            const QRegularExpressionMatch m = named.match(run->output());
            QVERIFY2(m.hasMatch(), qPrintable(run->output()));
            files << m.captured(1);
        }
        QVERIFY2(files[0] != files[1], qPrintable(files.join(QLatin1Char(' '))));
        for (const QString& file : files) {
            QVERIFY2(QFileInfo(file).absolutePath().endsWith(QStringLiteral("/logs")), qPrintable(file));
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        }
        // Both keep writing; neither cuts the other's lines.
        QVERIFY(QTest::qWaitFor(
            [&] {
                QFile a(files[0]), b(files[1]);
                return a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)
                    && a.readAll().contains("listening on") && b.readAll().contains("listening on");
            },
            60000));
    }

    void clientEndingStopsTheRest()
    {
        ScriptRun run;
        startAndSignIn(run);
        if (QTest::currentTestFailed())
            return;

        const QList<RunningProcess> running = processesMarked(run.mark());
        const auto client = std::find_if(running.begin(), running.end(), [](const RunningProcess& p) {
            return p.name == QLatin1String("korvane-merchan");
        });
        QVERIFY(client != running.end());
        ::kill(static_cast<pid_t>(client->pid), SIGTERM);

        QVERIFY2(run.process().waitForFinished(30000), "scripts/run did not end with the client");
        QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process().exitCode(), 128 + SIGTERM);   // the client's own status
        checkNothingLeft(run);
    }
};

QTEST_GUILESS_MAIN(TestScripts)
#include "test_scripts.moc"
