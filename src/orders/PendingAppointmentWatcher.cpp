/*
 * Polls the platform for orders still awaiting confirmation by the signed-in shop and reports how
 * many there are and which are new. start() records the shop and polls at once and then on every
 * timer tick. Each poll walks the list page by page into m_collecting, stopping at a short page, a
 * page with nothing new, or kMaxPages. Only a complete walk replaces m_pending, and each reply is
 * checked against a generation number so that replies to an abandoned poll are dropped. Orders
 * already announced are kept per shop in an INI file, so appointmentsArrived names each order only
 * once, even across restarts.
 */
#include "PendingAppointmentWatcher.h"

#include "DataModel.h"
#include "DictionaryHelper.h"
#include "OrderStatus.h"
#include "Request.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QSettings>

namespace {

// Read only by the constructor, so a change reaches watchers created afterwards and not those
// already running.
int g_defaultInterval = 0;
// Empty means memoryFile() builds the default path.
QString g_memoryFile;

// A function-local static shared by every watcher. Its QPointer entries turn null when a watcher
// is destroyed, and the constructor prunes them.
QList<QPointer<PendingAppointmentWatcher>>& liveWatchers()
{
    static QList<QPointer<PendingAppointmentWatcher>> watchers;
    return watchers;
}

const QString kToldKey = QStringLiteral("told");

// Hex-encoding keeps the key to [0-9a-f], so a '/' in an id cannot split the key path. For
// example, shop id "ab" gives UTF-8 bytes 61 62 and the group "shop_6162".
QString shopGroup(const QString& shopId)
{
    // Group names are kept to characters every INI reader takes.
    return QStringLiteral("shop_") + QString::fromLatin1(shopId.toUtf8().toHex());
}

// Opens the file anew on each call, so it sees what rememberFor last synced. A missing key yields
// an empty set.
QSet<QString> toldFor(const QString& shopId)
{
    QSettings file(PendingAppointmentWatcher::memoryFile(), QSettings::IniFormat);
    const QStringList list = file.value(shopGroup(shopId) + QLatin1Char('/') + kToldKey).toStringList();
    return QSet<QString>(list.begin(), list.end());
}

// Sorting keeps the stored list the same whatever the set's iteration order. An empty set removes
// the key rather than storing an empty list.
void rememberFor(const QString& shopId, const QSet<QString>& told)
{
    QSettings file(PendingAppointmentWatcher::memoryFile(), QSettings::IniFormat);
    QStringList list(told.begin(), told.end());
    list.sort();
    const QString key = shopGroup(shopId) + QLatin1Char('/') + kToldKey;
    if (list.isEmpty())
        file.remove(key);
    else
        file.setValue(key, list);
    file.sync();
}

}   // namespace

void PendingAppointmentWatcher::setDefaultInterval(int seconds)
{
    // Negative values clamp to 0, which start() treats as polling turned off.
    g_defaultInterval = qMax(0, seconds);
}

int PendingAppointmentWatcher::defaultInterval()
{
    return g_defaultInterval;
}

void PendingAppointmentWatcher::setMemoryFile(const QString& path)
{
    g_memoryFile = path;
}

QString PendingAppointmentWatcher::memoryFile()
{
    if (!g_memoryFile.isEmpty())
        return g_memoryFile;
    // For example, if the preferences file is dir/prefs.ini, the result is dir/appointments.ini.
    return QFileInfo(uikit::UserDefaults::storageFile()).dir().filePath(QStringLiteral("appointments.ini"));
}

void PendingAppointmentWatcher::appointmentDecided(const QString& orderId)
{
    // Null pointers from destroyed watchers are skipped. Only a watcher whose list held the order
    // emits anything.
    for (const auto& watcher : liveWatchers())
        if (watcher)
            watcher->dropDecided(orderId);
}

PendingAppointmentWatcher::PendingAppointmentWatcher(QObject* parent)
    : QObject(parent)
    , m_intervalSeconds(g_defaultInterval)
{
    liveWatchers().removeAll(nullptr);
    liveWatchers().append(this);
    connect(&m_timer, &QTimer::timeout, this, &PendingAppointmentWatcher::poll);
    // Sign-out stops polling at once. Because the connection's context is this, it ends when the
    // watcher is destroyed.
    connect(DataModel::shareDataSource(), &DataModel::userIsLoginChanged, this, [this](bool signedIn) {
        if (!signedIn)
            stop();
    });
}

PendingAppointmentWatcher::~PendingAppointmentWatcher()
{
    liveWatchers().removeAll(this);
}

void PendingAppointmentWatcher::setInterval(int seconds)
{
    m_intervalSeconds = qMax(0, seconds);
    // While stopped, the value is only stored for the next start(). While running, a restart of
    // the timer resets its countdown, and 0 stops polling.
    if (!m_running)
        return;
    if (m_intervalSeconds == 0)
        stop();
    else
        m_timer.start(m_intervalSeconds * 1000);
}

void PendingAppointmentWatcher::start()
{
    DataModel* session = DataModel::shareDataSource();
    // The shop id is taken now. Any later poll that finds a different signed-in user stops instead
    // of mixing shops.
    if (m_intervalSeconds <= 0 || !session->userIsLogin() || session->userId().isEmpty())
        return;
    m_shopId = session->userId();
    m_running = true;
    m_timer.start(m_intervalSeconds * 1000);
    // Polls immediately rather than after the first interval. For example, 30 seconds becomes a
    // 30000 ms timer.
    poll();
}

void PendingAppointmentWatcher::stop()
{
    m_running = false;
    m_polling = false;
    m_timer.stop();
    // Bumping the generation makes every reply already in flight fail currentGeneration().
    // Clearing m_polling lets a later start() poll at once.
    ++m_generation;
}

bool PendingAppointmentWatcher::currentGeneration(quint64 generation) const
{
    // A reply counts only for the poll it answers, for the shop still signed in.
    const DataModel* session = DataModel::shareDataSource();
    return m_running && generation == m_generation && session->userIsLogin() && session->userId() == m_shopId;
}

void PendingAppointmentWatcher::poll()
{
    if (!m_running || m_polling)
        return;   // a slow poll is not overtaken by the next one
    const DataModel* session = DataModel::shareDataSource();
    // The user changed since start(), so this watcher stops.
    if (!session->userIsLogin() || session->userId() != m_shopId) {
        stop();
        return;
    }
    m_polling = true;
    m_collecting.clear();
    m_collectedIds.clear();
    // Each poll gets a fresh generation, so late pages of an earlier poll are discarded even while
    // this watcher is running.
    requestPage(1, ++m_generation);
}

void PendingAppointmentWatcher::requestPage(int page, quint64 generation)
{
    // The callbacks outlive this call. The QPointer makes them do nothing if the watcher has been
    // destroyed.
    QPointer<PendingAppointmentWatcher> self(this);
    Request request;
    // Nobody at the counter asked for this one: it fails without a word.
    request.setShowsFailureMessage(false);
    request.post_httpGetUserOrderWithOrderType(
        QString::number(OrderStatus::kAwaitingConfirmation), QString(), QString::number(page),
        [self, page, generation](QNetworkReply*, const QJsonValue& responseObject) {
            if (!self || !self->currentGeneration(generation))
                return;
            const QJsonObject reply = responseObject.toObject();
            // A refused reply ends the poll as failed, and m_pending keeps its previous contents.
            if (!DictionaryHelper::isSuccess(reply)) {
                self->finishPoll(false);
                return;
            }
            const QJsonArray orders = reply.value(QStringLiteral("orders")).toArray();
            // For example, a full page of 10 with at least one new id on page 3 asks for page 4. A
            // page of 7, a page of only repeats, or page 20 ends the walk.
            bool grew = false;
            for (const QJsonValue& value : orders) {
                const QJsonObject order = value.toObject();
                const QString orderId = DictionaryHelper::stringForKey(order, QStringLiteral("orderId"));
                // Only what is still waiting counts, whatever else a platform might send.
                if (orderId.isEmpty()
                    || OrderStatus::codeOf(order.value(QStringLiteral("orderStatus")))
                        != OrderStatus::kAwaitingConfirmation
                    || self->m_collectedIds.contains(orderId))
                    continue;
                // m_collectedIds drops an order repeated across pages within one poll.
                self->m_collectedIds.insert(orderId);
                self->m_collecting.append(order);
                grew = true;
            }
            // A page that repeats what came before ends the walk, as a short page does.
            if (orders.size() >= kPageSize && grew && page < kMaxPages)
                self->requestPage(page + 1, generation);
            else
                self->finishPoll(true);
        },
        [self, generation](QNetworkReply*, const RequestError&) {
            // A transport failure is treated like a refusal, as long as this poll is still
            // current.
            if (self && self->currentGeneration(generation))
                self->finishPoll(false);
        });
}

void PendingAppointmentWatcher::finishPoll(bool ok)
{
    m_polling = false;
    // Failure leaves m_pending untouched and reports the old count as stale.
    if (!ok) {
        m_stale = true;
        emit countChanged(pendingCount(), true);
        emit pollFinished(false);
        return;
    }
    // m_pending is replaced as a whole only when every page arrived.
    m_pending = m_collecting;
    m_collecting.clear();
    m_stale = false;

    // Told once: what is still waiting and was told stays remembered, what was decided
    // elsewhere is forgotten, the rest is told now.
    const QSet<QString> told = toldFor(m_shopId);
    // This set becomes exactly the current pending ids, so decided orders drop out of the file.
    // For example, told {A,B} and pending {B,C} give fresh [C] and a stored {B,C}.
    QSet<QString> remembered;
    QList<QJsonObject> fresh;
    for (const QJsonObject& order : std::as_const(m_pending)) {
        const QString orderId = DictionaryHelper::stringForKey(order, QStringLiteral("orderId"));
        if (!told.contains(orderId))
            fresh.append(order);
        remembered.insert(orderId);
    }
    // The file is written only when the set actually changed.
    if (remembered != told)
        rememberFor(m_shopId, remembered);
    emit countChanged(pendingCount(), false);
    if (!fresh.isEmpty())
        emit appointmentsArrived(fresh);
    emit pollFinished(true);
}

void PendingAppointmentWatcher::dropDecided(const QString& orderId)
{
    const qsizetype before = m_pending.size();
    // Removes every entry with that id. The count signal fires only if something was removed, and
    // it repeats the current stale flag.
    m_pending.removeIf([&orderId](const QJsonObject& order) {
        return DictionaryHelper::stringForKey(order, QStringLiteral("orderId")) == orderId;
    });
    if (m_pending.size() != before)
        emit countChanged(pendingCount(), m_stale);
}
