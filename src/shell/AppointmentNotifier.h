#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

class PendingAppointmentWatcher;
class RootViewController;
class QSoundEffect;
class QSystemTrayIcon;
#include "Banner.h"

// Tells the employee of the root's shop about appointments waiting for it: the number on the
// orders tab (grey with a mark while it may be old), and for each appointment not told before a
// short sound and a desktop notification, or, on a desktop without a notification area, a
// banner in the window. Clicking either raises the window and opens the order's details, where
// it can be confirmed or refused. Sign-out closes the banner. Main thread only.
class AppointmentNotifier : public QObject {
    Q_OBJECT
public:
    static const QString kSoundName;

    // Starts watching for the shop signed in now (when polling is on).
    explicit AppointmentNotifier(RootViewController* root);
    ~AppointmentNotifier() override;

    PendingAppointmentWatcher* watcher() const { return m_watcher; }
    // The banner on screen, if any.
    uikit::Banner* banner() const { return m_banner; }

    // Brings the window forward and opens `order` (a record of the order list) on the orders tab.
    void openDetails(const QJsonObject& order);

signals:
    // The sound was played for appointments just told.
    void soundPlayed();

private:
    void tell(const QList<QJsonObject>& orders);
    void signedOut();

    QPointer<RootViewController> m_root;
    PendingAppointmentWatcher* m_watcher = nullptr;
    QSoundEffect* m_sound = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QPointer<uikit::Banner> m_banner;
    QJsonObject m_lastTold;   // what a click on the desktop notification opens
};
