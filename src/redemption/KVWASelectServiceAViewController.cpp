/*
 * Lets an employee consume one of a customer's services at this shop. On load, two requests run
 * under one dispatch group: the account query fills the balance line, and the resource-type list
 * is split into up to three sections by activitySize. The loading notice goes away once both have
 * left the group. The grid data-source and delegate methods draw tiles and headers from
 * dataSource. A tap on a tile that is not used up hands a consume to ConsumeFlow. The order id it
 * returns feeds the order-details screen opened from the consumed alert.
 */
#include "KVWASelectServiceAViewController.h"

#include "Button.h"
#include "ConsumeFlow.h"
#include "DataModel.h"
#include "DictionaryHelper.h"
#include "ImageView.h"
#include "KVWAReminderClass.h"
#include "KVWAServiceCell.h"
#include "KVWAStyleBCollectionReusableView.h"
#include "LabelText.h"
#include "NavigationController.h"
#include "OrderDetailsViewController.h"
#include "Request.h"
#include "Resources.h"
#include "ServerConfig.h"
#include "tooles.h"

#include <QCoreApplication>
#include <QLabel>
#include <QUrl>

namespace {

// Grey for the fixed wording, blue for the balance figure, red for a tile's price.
const QColor kLeadColour(150, 150, 155);
const QColor kFigureColour(76, 148, 245);
const QColor kPriceColour(230, 60, 50);
// How long each error notice stays on screen.
constexpr double kNoticeSeconds = 1.5;

// Every field is read as a string through DictionaryHelper, so missing keys read as empty strings
// in the comparisons below.
QString text(const QJsonObject& record, const char* key)
{
    return DictionaryHelper::stringForKey(record, QString::fromLatin1(key));
}

}   // namespace

KVWASelectServiceAViewController::KVWASelectServiceAViewController(QObject* parent)
    : BasicViewController(parent)
{
    // Opened only from a scan: it always has a way back.
    NavBackBtn_is_show = true;
}

KVWASelectServiceAViewController::~KVWASelectServiceAViewController()
{
    // collectionView is a QPointer and may already be gone. When it is still alive, its callbacks
    // are cut so it cannot call back into a controller that is being destroyed.
    if (collectionView) {
        collectionView->setDataSource(nullptr);
        collectionView->setDelegate(nullptr);
    }
}

void KVWASelectServiceAViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("选择服务"));
    addTopButton();
    addCollectionView();
    // Called by hand once both widgets exist, so the first frame already has its geometry.
    viewDidLayoutSubviews();

    // Shown before either request leaves. Each request enters the group before posting and leaves
    // it in both of its handlers.
    KVWAReminderClass::showHUD(QStringLiteral("正在加载"));
    uikit::DispatchGroup group;
    loadDataWithGroup(group);
    querySourceTypeWithGroup(group);
    // The notice goes once both have answered, whether or not this screen is still there.
    group.notify(qApp, [] { KVWAReminderClass::removeHUD(0); });
}

void KVWASelectServiceAViewController::viewWillAppear(bool animated)
{
    BasicViewController::viewWillAppear(animated);
    // The first appearance is skipped because viewDidLoad has just asked. Later ones ask again
    // with a fresh group that has no notify, so no loading notice shows.
    if (m_appeared)
        loadDataWithGroup(uikit::DispatchGroup());
    m_appeared = true;
}

void KVWASelectServiceAViewController::addTopButton()
{
    topButton = new uikit::Button(view());
    topButton->setFlat(true);
    topButton->setStyleSheet(QStringLiteral("QPushButton { border: none; border-image: url(%1); }")
                                 .arg(uikit::imagePath(QStringLiteral("accountBG"))));
    // Purely a background picture, stretched by border-image; the label above it carries the text.
    topButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    topLabel = new QLabel(view());
    topLabel->setAlignment(Qt::AlignCenter);
    topLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    // Placeholder until the account query answers.
    showBalance(QStringLiteral("0.00点"));
}

void KVWASelectServiceAViewController::showBalance(const QString& figure)
{
    // Two runs in one label: grey lead text, then the figure in blue.
    uikit::setLabelAttributeTextwithArray(
        topLabel,
        {
            {QStringLiteral("您的账户目前余额为:"), uikit::fontOfSize(14), kLeadColour},
            {figure, uikit::fontOfSize(14), kFigureColour},
        });
}

void KVWASelectServiceAViewController::addCollectionView()
{
    collectionView = new uikit::CollectionView(view());
    collectionView->setObjectName(QStringLiteral("services"));
    collectionView->setBackgroundColor(Qt::transparent);
    // Two columns, matching the tile width worked out in viewDidLayoutSubviews.
    collectionView->setColumns(2);
    collectionView->setMinimumInteritemSpacing(0);
    collectionView->setMinimumLineSpacing(5);
    collectionView->setSectionInset(uikit::EdgeInsets{0, 5, 0, 5});
    collectionView->setHeaderHeight(kHeaderHeight);
    collectionView->setDataSource(this);
    collectionView->setDelegate(this);
}

void KVWASelectServiceAViewController::viewDidLayoutSubviews()
{
    // Layout can arrive before addCollectionView has run; nothing is placed until the grid exists.
    if (!collectionView)
        return;
    const int w = view()->width();
    topButton->setGeometry(0, 0, w, kTopHeight);
    topLabel->setGeometry(0, 0, w, kTopHeight);
    // qMax keeps the grid's height at zero when the view is shorter than the top band.
    collectionView->setGeometry(0, kTopHeight, w, qMax(0, view()->height() - kTopHeight));
    // Two tiles a row, as tall as the placeholder picture is for that width.
    const QPixmap placeholder = uikit::imageNamed(QStringLiteral("Consume_XC"));
    // For a 400-wide view, tiles are 192.5 wide. With no placeholder picture the 0.8 ratio makes
    // them 154 tall.
    const qreal tileWidth = (w - 15) / 2.0;
    const qreal ratio = placeholder.isNull() ? 0.8 : placeholder.height() / qreal(placeholder.width());
    collectionView->setItemSize(QSizeF(tileWidth, tileWidth * ratio));
}

void KVWASelectServiceAViewController::viewDidAppear(bool animated)
{
    BasicViewController::viewDidAppear(animated);
    collectionView->setFocus(Qt::OtherFocusReason);
}

// ---- loading ----------------------------------------------------------------------------------

void KVWASelectServiceAViewController::loadDataWithGroup(uikit::DispatchGroup group)
{
    // Entered here so the caller's notify cannot fire until this answer or failure has come.
    group.enter();
    // The reply may come after the screen is closed. The guarded pointer skips the screen then,
    // but the group is still left.
    QPointer<KVWASelectServiceAViewController> self(this);
    Request request;
    request.post_httpUserAccountQueryWithOrderId(
        userName, ServerConfig::gjBase(), QStringLiteral("accountQuery"),
        [self, group](QNetworkReply*, const QJsonValue& responseObject) mutable {
            const QJsonObject reply = responseObject.toObject();
            if (self) {
                // On success the raw balance text is kept and shown with "点". Otherwise the
                // platform's resultDesc is shown as a notice.
                if (DictionaryHelper::isSuccess(reply)) {
                    self->balance = text(reply, "balance");
                    self->showBalance(self->balance + QStringLiteral("点"));
                } else {
                    KVWAReminderClass::showHUDWithText(text(reply, "resultDesc"), kNoticeSeconds);
                }
            }
            group.leave();
        },
        [group](QNetworkReply*, const RequestError&) mutable { group.leave(); });
}

void KVWASelectServiceAViewController::querySourceTypeWithGroup(uikit::DispatchGroup group)
{
    group.enter();
    QPointer<KVWASelectServiceAViewController> self(this);
    Request request;
    request.post_httpQueryResourceTypeWithShopId(
        DataModel::shareDataSource()->userId(), userName,
        [self, group](QNetworkReply*, const QJsonValue& responseObject) mutable {
            const QJsonObject reply = responseObject.toObject();
            if (self) {
                if (DictionaryHelper::isSuccess(reply))
                    self->handleSourceTypeWithData(reply.value(QStringLiteral("list")).toArray());
                else
                    KVWAReminderClass::showHUDWithText(text(reply, "resultDesc"), kNoticeSeconds);
            }
            group.leave();
        },
        [group](QNetworkReply*, const RequestError&) mutable { group.leave(); });
}

void KVWASelectServiceAViewController::handleSourceTypeWithData(const QJsonArray& list)
{
    // An empty list keeps whatever dataSource held and does not reload the grid.
    if (list.isEmpty()) {
        KVWAReminderClass::showHUDWithText(QStringLiteral("暂无资源"), kNoticeSeconds);
        return;
    }
    QList<QList<QJsonObject>> sections;
    // Sections are always ordered 0, 1, 2, and each pass scans the whole list. Sizes [1,0,1,5]
    // give [[size 0], [size 1, size 1]], and the record of size 5 is dropped.
    for (const char* size : {"0", "1", "2"}) {
        QList<QJsonObject> section;
        for (const QJsonValue& value : list) {
            const QJsonObject record = value.toObject();
            if (text(record, "activitySize") == QLatin1String(size))
                section << record;
        }
        // Empty sizes are skipped, so a section's index is not its size; headers read the size
        // from the section's first record.
        if (!section.isEmpty())
            sections << section;
    }
    dataSource = sections;
    collectionView->reloadData();
}

QString KVWASelectServiceAViewController::getImageNameWithSourceType(const QString& activitySize)
{
    if (activitySize == QLatin1String("0"))
        return QStringLiteral("Consume_Small_Car");
    if (activitySize == QLatin1String("1"))
        return QStringLiteral("Consume_Big_Car");
    if (activitySize == QLatin1String("2"))
        return QStringLiteral("Consume_Other");
    return QString();
}

bool KVWASelectServiceAViewController::isUsedUp(const QJsonObject& record)
{
    // A used-up record shows the stamp on its tile and ignores taps.
    return text(record, "type") == QLatin1String("1");
}

// ---- the grid ---------------------------------------------------------------------------------

int KVWASelectServiceAViewController::numberOfSectionsInCollectionView(uikit::CollectionView*)
{
    return int(dataSource.size());
}

int KVWASelectServiceAViewController::numberOfItemsInSection(uikit::CollectionView*, int section)
{
    // value() returns an empty list for a section out of range, so such a section counts zero
    // items.
    return int(dataSource.value(section).size());
}

uikit::CollectionReusableView*
KVWASelectServiceAViewController::cellForItemAtIndexPath(uikit::CollectionView* grid, const uikit::IndexPath& indexPath)
{
    // A dequeued view of another type casts to null and is replaced by a new cell.
    auto* cell = qobject_cast<KVWAServiceCell*>(grid->dequeueReusableCell(KVWAServiceCell::kReuseIdentifier));
    if (!cell)
        cell = new KVWAServiceCell;
    // value() turns an out-of-range path into an empty record, which fills the tile with empty
    // texts.
    const QJsonObject record = dataSource.value(indexPath.section).value(indexPath.row);
    // The placeholder shows until the record's picture arrives.
    cell->bgImageView->setImageWithURL(QUrl(text(record, "imagePath")),
                                       uikit::imageNamed(QStringLiteral("Consume_XC")));
    cell->leftLabel->setText(text(record, "activityName"));
    uikit::setLabelAttributeTextwithArray(cell->rightLabel,
                                          {
                                              {text(record, "usePrice"), uikit::fontOfSize(14), kPriceColour},
                                              {QStringLiteral(" 点"), uikit::fontOfSize(14), kLeadColour},
                                          });
    cell->topImageView->setVisible(isUsedUp(record));
    return cell;
}

uikit::CollectionReusableView* KVWASelectServiceAViewController::viewForHeaderInSection(uikit::CollectionView* grid,
                                                                                        int section)
{
    auto* header = qobject_cast<KVWAStyleBCollectionReusableView*>(
        grid->dequeueReusableHeaderView(KVWAStyleBCollectionReusableView::kReuseIdentifier));
    if (!header)
        header = new KVWAStyleBCollectionReusableView;
    // Every record in a section shares one activitySize, so the first record picks the heading
    // picture.
    const QString size = text(dataSource.value(section).value(0), "activitySize");
    header->button->setImage(uikit::imageNamed(getImageNameWithSourceType(size)));
    // A header without a size yet gets its icon size from its own resizeEvent instead.
    if (!header->size().isEmpty())
        header->button->setIconSize(header->size());
    return header;
}

void KVWASelectServiceAViewController::didSelectItemAtIndexPath(uikit::CollectionView* grid,
                                                                const uikit::IndexPath& indexPath)
{
    // The path is kept even when the checks below turn the tap away.
    grid->deselectItemAtIndexPath(indexPath);
    selectIndexPath = indexPath;
    const QJsonObject record = dataSource.value(indexPath.section).value(indexPath.row);
    // An empty record from an out-of-range path, or a used-up service, does nothing.
    if (record.isEmpty() || isUsedUp(record))
        return;
    // Taps are ignored while RedemptionGate reports busy.
    if (RedemptionGate::isBusy())
        return;

    ConsumeFlow::Consume consume;
    consume.number = userName;
    consume.numberLabel = QStringLiteral("卡号");
    consume.serviceName = text(record, "activityName");
    consume.price = text(record, "usePrice");
    consume.send = ConsumeFlow::catalogueSend(
        origin,
        [customer = userName, activityId = text(record, "activityId")](Request& request, auto answered, auto failed) {
            request.post_httpNanChangConsumeWithShopId(DataModel::shareDataSource()->userId(), customer, activityId,
                                                       answered, failed);
        });

    ConsumeFlow::Texts texts;
    texts.question = QStringLiteral("确定选择 %1 服务").arg(consume.serviceName);
    // "取消" comes second here: Escape must not consume.
    texts.questionButtons = {QStringLiteral("确定"), QStringLiteral("取消")};
    // Index 0, "确定", is the button Enter presses.
    texts.confirmIndex = 0;
    texts.consumedMessage = QStringLiteral("消费成功！");
    texts.consumedButtons = {QStringLiteral("确定")};
    // Only the consumed and unknown-outcome tags are acted on in alertViewClickedButtonAtIndex.
    // FailedAlertTag has no branch there.
    texts.consumedTag = ConsumedAlertTag;
    texts.refusedAsNotice = true;
    texts.failedTag = FailedAlertTag;
    texts.unknownTag = UnknownOutcomeAlertTag;

    ConsumeFlow::Outcomes outcomes;
    QPointer<KVWASelectServiceAViewController> self(this);
    // Keeps the ids that the consumed alert's button passes to the order-details screen.
    outcomes.answered = [self](const QJsonObject& reply) {
        self->orderId = text(reply, "orderId");
        self->mainId = text(reply, "id");
    };
    ConsumeFlow::run(nullptr, this, consume, texts, outcomes);
}

void KVWASelectServiceAViewController::alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int)
{
    // Any button on the consumed alert opens the details for the stored orderId and mainId.
    if (alertView->tag() == ConsumedAlertTag) {
        pushScreen(OrderDetailsViewController::forOrder(orderId, mainId));
    } else if (alertView->tag() == UnknownOutcomeAlertTag) {
        uikit::NavigationController* nav = navigationController();
        // Pops only while this screen is on top, so a screen pushed since is never removed by
        // mistake.
        if (nav && nav->topViewController() == this)
            nav->popViewController(true);
    }
}
