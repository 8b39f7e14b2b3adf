#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

// Watches, in the background while a shop is signed in, for appointments waiting for the shop
// to confirm them (the order list's "待预约确认"): asks once when started and then every
// interval, all pages of them, and says how many there are and which it has not told before.
// An appointment is told once per shop, across restarts: the ones told are kept in a small
// file beside the preferences. A failed or refused poll shows nothing; the count stays and is
// marked stale until a poll succeeds. Sign-out stops it at once, and a reply that arrives after
// that changes nothing. Main thread only.
class PendingAppointmentWatcher : public QObject {
    Q_OBJECT
public:
    // The list operation's fixed page size: a full page means there may be another.
    static constexpr int kPageSize = 10;
    // A platform that never sends a short page is not followed further than this.
    static constexpr int kMaxPages = 20;

    // Seconds between polls of watchers made from now on; 0 turns polling off. The program
    // sets it from its command line; a process that never does has no polling.
    static void setDefaultInterval(int seconds);
    static int defaultInterval();
    // The file of told appointments; empty (the default) means "appointments.ini" beside the
    // preferences file.
    static void setMemoryFile(const QString& path);
    static QString memoryFile();

    // A decision on an appointment taken in this client: every watcher drops it from its
    // count at once instead of at the next poll.
    static void appointmentDecided(const QString& orderId);

    explicit PendingAppointmentWatcher(QObject* parent = nullptr);
    ~PendingAppointmentWatcher() override;

    int interval() const { return m_intervalSeconds; }
    void setInterval(int seconds);

    // Polls now and then every interval, for the shop signed in now; does nothing while signed
    // out or with an interval of 0. Stops by itself at sign-out.
    void start();
    void stop();
    bool isRunning() const { return m_running; }

    int pendingCount() const { return int(m_pending.size()); }
    // The last poll failed: the count is the one before it.
    bool isStale() const { return m_stale; }
    // The appointments waiting, as the last successful poll listed them (less those decided here).
    QList<QJsonObject> pending() const { return m_pending; }

signals:
    void countChanged(int count, bool stale);
    // Appointments not told before, in the order the platform lists them (newest first).
    void appointmentsArrived(const QList<QJsonObject>& orders);
    // A poll ended: `ok` when every page came.
    void pollFinished(bool ok);

private:
    void poll();
    void requestPage(int page, quint64 generation);
    void finishPoll(bool ok);
    bool currentGeneration(quint64 generation) const;
    void dropDecided(const QString& orderId);

    QTimer m_timer;
    int m_intervalSeconds = 0;
    bool m_running = false;
    bool m_polling = false;
    bool m_stale = false;
    QString m_shopId;
    // Every poll, and stop(), starts a new generation: a reply of another one is ignored.
    quint64 m_generation = 0;
    QList<QJsonObject> m_collecting;
    QSet<QString> m_collectedIds;
    QList<QJsonObject> m_pending;
};
