/*
 * Turns the pending-appointment watcher's signals into what the employee sees. A count goes to the
 * orders tab's badge. A batch of new appointments plays a sound and shows a tray notification, or
 * an in-window banner where the desktop has no notification area. A click on either goes through
 * openDetails to the order on the orders tab. Signing out dismisses the banner, hides the tray
 * icon and clears the badge.
 */
#include "AppointmentNotifier.h"

#include "Banner.h"
#include "DataModel.h"
#include "DictionaryHelper.h"
#include "NavigationController.h"
#include "OrderDetailsViewController.h"
#include "OrderStatus.h"
#include "PendingAppointmentWatcher.h"
#include "Resources.h"
#include "RootViewController.h"

#include <QIcon>
#include <QSoundEffect>
#include <QSystemTrayIcon>

namespace {

// Position of the orders tab among the root's tabs. The badge, the tab selection and the
// navigation stack lookup all use it.
constexpr int kOrdersTab = 0;

QString field(const QJsonObject& order, const char* key)
{
    return DictionaryHelper::stringForKey(order, QString::fromLatin1(key));
}

}   // namespace

const QString AppointmentNotifier::kSoundName = QStringLiteral("appointment_new");

// Parented to the root, so the notifier is deleted with it. The watcher is started only after the
// connections exist, so anything it emits from the start reaches these handlers.
AppointmentNotifier::AppointmentNotifier(RootViewController* root)
    : QObject(root)
    , m_root(root)
    , m_watcher(new PendingAppointmentWatcher(this))
{
    connect(m_watcher, &PendingAppointmentWatcher::countChanged, this, [this](int count, bool stale) {
        if (m_root)
            m_root->setBadge(kOrdersTab, count, stale);
    });
    connect(m_watcher, &PendingAppointmentWatcher::appointmentsArrived, this, &AppointmentNotifier::tell);
    connect(DataModel::shareDataSource(), &DataModel::userIsLoginChanged, this, [this](bool signedIn) {
        if (!signedIn)
            signedOut();
    });
    m_watcher->start();
}

AppointmentNotifier::~AppointmentNotifier()
{
    if (m_banner)
        m_banner->dismiss();
}

void AppointmentNotifier::tell(const QList<QJsonObject>& orders)
{
    if (orders.isEmpty())
        return;
    // The sound is loaded on the first batch. When no sound resource is found, nothing plays, but
    // soundPlayed is still emitted.
    if (!m_sound) {
        const QUrl source = uikit::soundNamed(kSoundName);
        if (!source.isEmpty()) {
            m_sound = new QSoundEffect(this);
            m_sound->setSource(source);
        }
    }
    if (m_sound)
        m_sound->play();
    emit soundPlayed();

    const QJsonObject& first = orders.first();
    // The tray's click handlers are connected once and read this member, so a click always opens
    // the first order of the latest batch.
    m_lastTold = first;
    // For example, three orders give the counted title, and the message "userName · activityName
    // 等" taken from the first order.
    const QString title
        = orders.size() == 1 ? QStringLiteral("新预约待确认") : QStringLiteral("%1 个新预约待确认").arg(orders.size());
    QString message = QStringLiteral("%1 · %2").arg(field(first, "userName"), field(first, "activityName"));
    if (orders.size() > 1)
        message += QStringLiteral(" 等");

    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
        if (!m_tray) {
            m_tray = new QSystemTrayIcon(QIcon(uikit::imageNamed(QStringLiteral("120Icon"))), this);
            m_tray->setToolTip(QStringLiteral("Korvane 商户"));
            connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] { openDetails(m_lastTold); });
            connect(m_tray, &QSystemTrayIcon::activated, this, [this] { openDetails(m_lastTold); });
        }
        m_tray->show();
        m_tray->showMessage(title, message, QSystemTrayIcon::Information);
        return;
    }
    // Only one banner is shown at a time. Without a loaded root view there is no window, and the
    // sound is the only notice.
    if (m_banner)
        m_banner->dismiss();
    QWidget* window = m_root && m_root->isViewLoaded() ? m_root->view()->window() : nullptr;
    if (!window)
        return;
    m_banner = new uikit::Banner(title, message, window);
    connect(m_banner, &uikit::Banner::clicked, this, [this, first] { openDetails(first); });
    connect(m_banner, &uikit::Banner::closed, this, [this] { m_banner = nullptr; });
}

void AppointmentNotifier::openDetails(const QJsonObject& order)
{
    const QString orderId = field(order, "orderId");
    // Opens nothing for a record without an order id, after the root is gone, or once signed out.
    if (!m_root || orderId.isEmpty() || !DataModel::shareDataSource()->userIsLogin())
        return;
    QWidget* window = m_root->view()->window();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();

    m_root->setSelectedIndex(kOrdersTab);
    auto* nav = qobject_cast<uikit::NavigationController*>(m_root->viewControllers().value(kOrdersTab));
    if (!nav)
        return;
    // Pops back to the tab's root first, so the details sit directly above the order list.
    if (nav->viewControllers().size() > 1)
        nav->popToRootViewController(false);
    auto* details = new OrderDetailsViewController;
    details->NavBackBtn_is_show = true;
    details->orderID = orderId;
    details->id_ = field(order, "id");
    // As the list opens an appointment: with its two decision buttons.
    details->OrderStatusStr = OrderStatus::textForCode(OrderStatus::kAwaitingConfirmation);
    nav->pushViewController(details, true);
}

void AppointmentNotifier::signedOut()
{
    if (m_banner)
        m_banner->dismiss();
    if (m_tray)
        m_tray->hide();
    if (m_root)
        m_root->setBadge(kOrdersTab, 0, false);
}
