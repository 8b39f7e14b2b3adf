/*
 * Turns each code read from the camera, a scanner gun, or an image file chosen or dropped into one
 * redemption. Every input ends in readText, which takes the RedemptionGate hold, stops the camera
 * and the scanning line, deciphers the text and hands it to dispatch. dispatch acts on the
 * CodePayload kind: it pushes an account or customer screen, checks a platform order or a coupon,
 * or confirms a direct order. Each branch passes the hold into the alert or flow that ends it, and
 * alert answers restart scanning through resumeScanning.
 */
#include "TwoDimensionalViewController.h"

#include "Button.h"
#include "CodePayload.h"
#include "ConsumeFlow.h"
#include "DataCrypto.h"
#include "DataModel.h"
#include "DictionaryHelper.h"
#include "DirectConsumePost.h"
#include "Dispatch.h"
#include "FileDialogs.h"
#include "FrameDecoder.h"
#include "KVWAAlertView.h"
#include "KVWAReminderClass.h"
#include "KVWASelectServiceAViewController.h"
#include "Log.h"
#include "ModalOverlay.h"
#include "NavigationController.h"
#include "OrderCheck.h"
#include "OrderDetailsViewController.h"
#include "OrderStatus.h"
#include "QiaoliServicesViewController.h"
#include "Request.h"
#include "Resources.h"
#include "ScannerGun.h"
#include "SelectServiceViewController.h"
#include "ServerConfig.h"
#include "ZBarReaderView.h"
#include "tooles.h"

#include <QApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QShortcut>
#include <QSoundEffect>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace {

// The heights of the navigation bar and the tab bar, which are subtracted from the window height
// to size the overlay picture.
constexpr int kBarHeight = 64;
constexpr int kTabBarHeight = 49;
// The scanning line moves between these tops in steps of 15 pixels; see lineAnimation.
constexpr int kLineTop = 65;
constexpr int kLineBottom = 290;
constexpr int kLineStep = 15;

// Checks only the extension, in any case, against the four types that the file dialog offers.
bool isImageFile(const QString& path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".jpg"))
        || lower.endsWith(QLatin1String(".jpeg")) || lower.endsWith(QLatin1String(".bmp"));
}

}   // namespace

TwoDimensionalViewController::TwoDimensionalViewController(QObject* parent)
    : BasicViewController(parent)
{
}

TwoDimensionalViewController::~TwoDimensionalViewController()
{
    // The line thread is joined here even though it only holds a guarded pointer, so no thread
    // outlives its screen.
    stopScanLine();
    KVLog(QStringLiteral("释放"));
}

// ---- building -------------------------------------------------------------------------------

void TwoDimensionalViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("二维码扫描"));
    // The line starts by moving down.
    upOrdown = false;
    QWidget* v = view();

    zBarReaderView = new ZBarReaderView(v);
    zBarReaderView->setReaderDelegate(this);
    zBarReaderView->setTracksSymbols(false);
    zBarReaderView->setTorchMode(ZBarReaderView::TorchMode::Off);

    // The overlay fits the area between the bars; a short screen has its own picture.
    const QSize screen = v->window() ? v->window()->size() : QSize(320, 568);
    m_overlay = new QLabel(v);
    // A window taller than 480 gets the tall picture. With no window, the fallback size of 320 by
    // 568 also counts as tall.
    m_overlay->setPixmap(uikit::imageNamed(screen.height() > 480 ? QStringLiteral("TwoDimensionalBack")
                                                                 : QStringLiteral("TwoDimensionalViewBackiPhone4")));
    m_overlay->setScaledContents(true);
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);

    line = new QLabel(v);
    line->setPixmap(uikit::imageNamed(QStringLiteral("Scanningline")));
    line->setScaledContents(true);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The line is 200 wide, centred, at kLineTop. viewDidLayoutSubviews centres it again but keeps
    // its current y, so a layout does not reset the animation.
    line->setGeometry((v->width() - 200) / 2, kLineTop, 200, 13);

    imageButton = new uikit::Button(QStringLiteral("从图片识别"), v);
    imageButton->setFocusPolicy(Qt::TabFocus);
    imageButton->setAutoDefault(true);
    imageButton->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid rgba(255,255,255,0.7); border-radius: 16px; color: white;"
                       " font-size: 14px; background: rgba(0,0,0,0.35); padding: 0 14px; }"
                       "QPushButton:pressed, QPushButton:focus { background: rgba(56,144,209,0.8); }"));
    connect(imageButton, &QPushButton::clicked, this, &TwoDimensionalViewController::chooseImageFile);
    // The Open key works anywhere inside this view because of WidgetWithChildrenShortcut. This is
    // why viewDidAppear moves the focus into the view.
    auto* open = new QShortcut(QKeySequence::Open, v, this, &TwoDimensionalViewController::chooseImageFile);
    open->setContext(Qt::WidgetWithChildrenShortcut);
    v->setAcceptDrops(true);
    // The filter handles drag-enter and drop of image files; see eventFilter.
    v->installEventFilter(this);

    viewDidLayoutSubviews();
    // viewWillAppear calls startScan again, and the running flag makes that second call return.
    startScan();

    const QUrl sound = uikit::soundNamed(QStringLiteral("qrcode_found"), QStringLiteral("wav"));
    // Without the sound resource, m_sound stays null and a read plays nothing.
    if (!sound.isEmpty()) {
        m_sound = new QSoundEffect(this);
        m_sound->setSource(sound);
    }
}

void TwoDimensionalViewController::viewDidLayoutSubviews()
{
    if (!zBarReaderView)
        return;
    QWidget* v = view();
    zBarReaderView->setGeometry(v->rect());
    // The overlay covers the window height minus both bars, never taller than the view and never
    // below zero. With no window it takes the whole view height.
    const int overlayHeight = v->window() ? v->window()->height() - kBarHeight - kTabBarHeight : v->height();
    m_overlay->setGeometry(0, 0, v->width(), qMin(v->height(), qMax(0, overlayHeight)));
    line->move((v->width() - line->width()) / 2, line->y());
    const int w = qMin(160, v->width() - 40);
    // The picture button sits 56 pixels above the bottom of the overlay and is at most 160 wide.
    imageButton->setGeometry((v->width() - w) / 2, qMax(0, m_overlay->height() - 56), w, 32);
}

// ---- appearing ------------------------------------------------------------------------------

void TwoDimensionalViewController::viewWillAppear(bool animated)
{
    BasicViewController::viewWillAppear(animated);
    // The camera and the line that viewWillDisappear stopped are started again each time the
    // screen returns.
    zBarReaderView->start();
    KVLog(QStringLiteral("1111111"));
    startScan();
}

void TwoDimensionalViewController::viewDidAppear(bool animated)
{
    BasicViewController::viewDidAppear(animated);
    // A scanner gun is a keyboard: its bursts are read while this screen is shown.
    uikit::ScannerGun::instance()->listen(this, view()->window(),
                                          [this](const QString& text) { readScannerBurst(text); });
    // Ctrl+O belongs to this screen: the keys must be in it as soon as it shows.
    QWidget* focused = QApplication::focusWidget();
    // The focus moves only when it lies outside this view, so a focused child such as the picture
    // button keeps it.
    if (!(focused && (focused == view() || view()->isAncestorOf(focused))))
        view()->setFocus(Qt::OtherFocusReason);
}

void TwoDimensionalViewController::viewWillDisappear(bool animated)
{
    BasicViewController::viewWillDisappear(animated);
    KVLog(QStringLiteral("viewWillDisappear"));
    // The camera, the line and the scanner gun are all released while another screen is shown, so
    // none of them can start a read from there.
    zBarReaderView->stop();
    stopScanLine();
    uikit::ScannerGun::instance()->stopListening(this);
}

void TwoDimensionalViewController::viewDidDisappear(bool animated)
{
    BasicViewController::viewDidDisappear(animated);
    KVLog(QStringLiteral("2222222"));
}

// ---- the scanning line ----------------------------------------------------------------------

void TwoDimensionalViewController::startScan()
{
    // The flag is taken before the thread exists, so a second call cannot start a second one.
    if (m_lineRunning.exchange(true))
        return;
    // The thread captures only a guarded pointer to the screen, and each queued tick checks that
    // pointer on the main thread before touching the screen.
    QPointer<TwoDimensionalViewController> self(this);
    m_lineThread = QThread::create([self] {
        // Ticks are counted here and each one is handed to the main thread, which moves the line.
        // A main-thread timer would move the line just as well: the thread is kept because the
        // system runs this one timer off the main thread, so the ticks keep their pace whatever
        // the main thread is busy with (the line still moves only there).
        QTimer timer;
        // The first timeout fires after kLineFirstStepMs, and from then on the timer switches to
        // kLineStepMs.
        bool first = true;
        // timer and first live on the thread's stack while loop.exec runs, so these by-reference
        // captures stay valid until the thread quits.
        QObject::connect(&timer, &QTimer::timeout, [&timer, &first, self] {
            if (first) {
                first = false;
                timer.setInterval(kLineStepMs);
            }
            // The move is queued to qApp so that it runs on the main thread, the only thread
            // allowed to touch widgets.
            QMetaObject::invokeMethod(
                qApp,
                [self] {
                    // Ticks that arrive after the screen is gone, or once isScanLineRunning
                    // reports false, are dropped.
                    if (self && self->isScanLineRunning())
                        self->lineAnimation();
                },
                Qt::QueuedConnection);
        });
        timer.start(kLineFirstStepMs);
        QEventLoop loop;   // ends when the thread is told to quit
        loop.exec();
    });
    m_lineThread->setObjectName(QStringLiteral("scanning line"));
    m_lineThread->start();
}

void TwoDimensionalViewController::stopScanLine()
{
    // With no thread, only the flag is cleared, so a later startScan can start one.
    if (!m_lineThread) {
        m_lineRunning = false;
        return;
    }
    // quit ends the thread's event loop, and wait blocks until the thread has returned before it
    // is deleted. The flag is cleared last, so startScan cannot start a new thread while the old
    // one exists.
    m_lineThread->quit();
    m_lineThread->wait();
    delete m_lineThread;
    m_lineThread = nullptr;
    m_lineRunning = false;
}

void TwoDimensionalViewController::lineAnimation()
{
    QRect frame = line->geometry();
    // From 65 the line steps down to 290, where 290 + 8 passes kLineBottom and the direction
    // flips. It then steps back up to 65, where 65 - 8 falls below kLineTop, and turns down again.
    if (!upOrdown) {
        frame.moveTop(frame.top() + kLineStep);
        if (frame.top() + 8 > kLineBottom)
            upOrdown = true;
    } else {
        frame.moveTop(frame.top() - kLineStep);
        if (frame.top() - 8 < kLineTop)
            upOrdown = false;
    }
    line->setGeometry(frame);
}

void TwoDimensionalViewController::zBarReaderViewstart()
{
    zBarReaderView->start();
}

void TwoDimensionalViewController::resumeScanning()
{
    // The line moves again at once, the camera half a second later.
    uikit::afterDelay(this, 0.5, [this] { zBarReaderViewstart(); });
    startScan();
}

void TwoDimensionalViewController::resumeAfterTopAlert(RedemptionGate::Hold hold)
{
    // With an alert on top, scanning resumes when that alert is clicked, and the hold ends with
    // it, so no code is read while the message is shown. With no alert, scanning resumes at once
    // and the hold goes when this call returns.
    if (uikit::AlertView* alert = uikit::AlertView::topAlert()) {
        connect(alert, &uikit::AlertView::clicked, this, [this] { resumeScanning(); });
        ConsumeFlow::endWith(hold, alert);
    } else {
        resumeScanning();
    }
}

// ---- reading --------------------------------------------------------------------------------

void TwoDimensionalViewController::readerViewDidReadSymbols(ZBarReaderView*, const QList<DecodedSymbol>& symbols,
                                                            const QImage&)
{
    // Only the first symbol of a frame is used.
    if (symbols.isEmpty())
        return;
    readText(symbols.first().data, QStringLiteral("camera"));
}

void TwoDimensionalViewController::readText(const QString& symbolText, const QString& via)
{
    // A code read while another redemption is under way is not looked at.
    RedemptionGate::Hold hold = RedemptionGate::enter();
    // A null hold means another redemption is under way. The read is dropped, and the camera is
    // not stopped.
    if (!hold)
        return;
    m_via = via;
    if (!symbolText.isEmpty()) {
        // Any code makes the sound, ours or not, before it is deciphered.
        if (m_sound)
            m_sound->play();
        emit foundSoundPlayed();
    }
    KVLog(QStringLiteral("解密前 ＝ %1").arg(symbolText));
    // An undecipherable code gives no value, and value_or turns that into an empty string, so it
    // takes the format-error branch just as an empty read does.
    const QString text = DataCrypto::decipherCode(symbolText).value_or(QString());
    // Every read stops the reader and the line, whatever follows.
    zBarReaderView->stop();
    stopScanLine();
    if (text.isEmpty()) {
        uikit::AlertView* alert
            = KVWAReminderClass::showAlertViewWithTitle(QString(), QStringLiteral("二维码格式不正确"), this, false);
        alert->setTag(MessageAlertTag);
        // The hold lives as long as this alert. Button 0 of a MessageAlertTag alert resumes
        // scanning.
        ConsumeFlow::endWith(hold, alert);
        return;
    }
    KVLog(QStringLiteral("decryptString %1").arg(text));
    dispatch(hold, text);
}

void TwoDimensionalViewController::dispatch(RedemptionGate::Hold hold, const QString& text)
{
    const CodePayload payload = CodePayload::classify(text);
    switch (payload.kind) {
    case CodePayload::Kind::Account1011:
    // Account codes open the points screen, with the first four characters of the text as the
    // series.
    case CodePayload::Kind::Account1012: {
        orderId = text;
        auto* screen = new SelectServiceViewController;
        screen->accountID = text;
        screen->Source = text.left(4);
        screen->origin = originOf(payload.kindName());
        // The hold is not handed to the pushed screen, so the gate opens once readText returns.
        // The pushed screen checks only isBusy before its own consume.
        pushScreen(screen);
        break;
    }
    case CodePayload::Kind::DirectOrder:
        orderId = text;
        confirmOrder(hold, text, ConfirmDirectOrderAlertTag);
        break;
    case CodePayload::Kind::Coupon:
        // For a coupon, the order number kept for the details is the payload's value, not the
        // whole text.
        orderId = payload.value;
        checkCoupon(hold, payload.value);
        break;
    case CodePayload::Kind::Customer: {
        auto* screen = new KVWASelectServiceAViewController;
        screen->userName = payload.value;
        screen->origin = originOf(payload.kindName());
        pushScreen(screen);
        break;
    }
    case CodePayload::Kind::PlatformOrder:
        orderId = text;
        // OrderCheck's detailAnswered callback removes this notice.
        tooles::showHUD(QStringLiteral("正在处理"));
        checkOrder(hold, text);
        break;
    case CodePayload::Kind::Invalid:
        showMessage(hold, QStringLiteral("二维码格式不正确"), MessageAlertTag);
        break;
    }
}

void TwoDimensionalViewController::showMessage(RedemptionGate::Hold hold, const QString& message, int tag)
{
    ConsumeFlow::endWith(hold, KVWAReminderClass::showAlertWithMessage(message, {QStringLiteral("确定")}, tag, this));
}

void TwoDimensionalViewController::checkOrder(RedemptionGate::Hold hold, const QString& number)
{
    OrderCheck::Outcomes outcomes;
    // Removes the notice that dispatch showed, even when this screen is gone.
    outcomes.detailAnswered = [] { tooles::removeHUD(0); };
    outcomes.detailRefused = [this, hold](const QString& resultDesc) {
        ConsumeFlow::endWith(
            hold, KVWAReminderClass::showAlertWithMessage(resultDesc, {QStringLiteral("确认")}, RefusedAlertTag, this));
    };
    outcomes.notConsumable = [this, hold](qint64 status) {
        showMessage(hold, OrderCheck::statusMessage(status, QStringLiteral("请选择正确的二维码")), MessageAlertTag);
    };
    // A partner order opens the car-wash screen with its number and without the hold. Any other
    // order gets the consume confirmation here and keeps the hold.
    outcomes.checked = [this, hold, number](bool partner) {
        if (partner) {
            auto* screen = new QiaoliServicesViewController;
            screen->orderId = number;
            screen->origin = originOf(QStringLiteral("partner-order"));
            pushScreen(screen);
        } else {
            confirmOrder(hold, number, ConfirmOrderAlertTag);
        }
    };
    outcomes.sourceRefused
        = [this, hold](const QString& resultDesc) { showMessage(hold, resultDesc, MessageAlertTag); };
    // resumeAfterTopAlert waits on the alert that the transport failure put on top, if there is
    // one. Both transport failures share this handler.
    outcomes.detailFailed = [this, hold] { resumeAfterTopAlert(hold); };
    outcomes.sourceFailed = outcomes.detailFailed;
    OrderCheck::run(
        number, this, [number] { return number; }, outcomes);
}

void TwoDimensionalViewController::checkCoupon(RedemptionGate::Hold hold, const QString& number)
{
    QPointer<TwoDimensionalViewController> self(this);
    Request request;
    // A coupon uses the same detail query as a platform order but not OrderCheck: no source query
    // follows, and any status that may not be consumed gets one fixed message.
    request.post_httpOrderDetailQueryWithOrderId(
        number, ServerConfig::clientBase(), QStringLiteral("orderDetailQuery"),
        [self, hold, number](QNetworkReply*, const QJsonValue& responseObject) {
            // If the screen is gone when the reply comes, the hold is released together with this
            // callback.
            if (!self)
                return;
            const QJsonObject reply = responseObject.toObject();
            if (!DictionaryHelper::isSuccess(reply)) {
                ConsumeFlow::endWith(hold,
                                     KVWAReminderClass::showAlertWithMessage(
                                         DictionaryHelper::stringForKey(reply, QStringLiteral("resultDesc")),
                                         {QStringLiteral("确认")}, RefusedAlertTag, self));
                return;
            }
            if (OrderCheck::isConsumable(OrderStatus::codeOf(reply.value(QStringLiteral("status")))))
                self->confirmCoupon(hold, number);
            else
                self->showMessage(hold, QStringLiteral("无效的订单"), MessageAlertTag);
        },
        // The employee must be able to scan the next code once the message is read.
        [self, hold](QNetworkReply*, const RequestError&) {
            if (self)
                self->resumeAfterTopAlert(hold);
        });
}

void TwoDimensionalViewController::confirmCoupon(RedemptionGate::Hold hold, const QString& number)
{
    ConsumeFlow::Consume consume;
    consume.number = number;
    consume.numberLabel = QStringLiteral("优惠券");
    consume.send = ConsumeFlow::catalogueSend(
        originOf(QStringLiteral("coupon")), [number](Request& request, auto answered, auto failed) {
            // The coupon is used for the signed-in user from DataModel, with an empty third
            // argument.
            request.post_httpUseOrderWithOrderID(number, DataModel::shareDataSource()->userId(), QString(), answered,
                                                 failed);
        });
    ConsumeFlow::Texts texts;
    texts.questionTitle = QStringLiteral("提示");
    texts.question = QStringLiteral("确认使用优惠券");
    texts.questionButtons = {QStringLiteral("取消"), QStringLiteral("确定")};
    texts.questionTag = ConfirmCouponAlertTag;
    texts.consumedTitle = QStringLiteral("提示");
    texts.consumedMessage = QStringLiteral("订单消费成功");
    texts.consumedButtons = {QStringLiteral("继续扫描"), QStringLiteral("查看详情")};
    runConsume(hold, consume, texts);
}

void TwoDimensionalViewController::confirmOrder(RedemptionGate::Hold hold, const QString& number, int confirmationTag)
{
    DirectConsumePost::Parameters parameters;
    parameters.orderId = number;
    // The journal origin follows the tag: direct-order for ConfirmDirectOrderAlertTag,
    // platform-order for any other.
    parameters.origin = originOf(confirmationTag == ConfirmDirectOrderAlertTag ? QStringLiteral("direct-order")
                                                                               : QStringLiteral("platform-order"));
    if (confirmationTag == ConfirmDirectOrderAlertTag)
        parameters.replyLogFormat = QStringLiteral("消费 %1");
    const ConsumeFlow::Consume consume = ConsumeFlow::directPost(parameters);
    ConsumeFlow::Texts texts;
    texts.question = QStringLiteral("确认使用订单?");
    texts.questionTag = confirmationTag;
    texts.consumedMessage = QStringLiteral("订单消费成功");
    texts.consumedButtons = {QStringLiteral("继续扫描"), QStringLiteral("查看订单")};
    texts.failureMessage = &ConsumeFlow::networkFailureMessage;
    runConsume(hold, consume, texts);
}

void TwoDimensionalViewController::runConsume(RedemptionGate::Hold hold, const ConsumeFlow::Consume& consume,
                                              ConsumeFlow::Texts texts)
{
    // Coupons and orders share these four outcome tags, so alertViewClickedButtonAtIndex treats
    // both alike.
    texts.consumedTag = ConsumedAlertTag;
    texts.refusedTag = RefusedAlertTag;
    texts.failedTag = FailedAlertTag;
    texts.unknownTag = UnknownOutcomeAlertTag;
    ConsumeFlow::Outcomes outcomes;
    QPointer<TwoDimensionalViewController> self(this);
    // Declining the confirmation resumes scanning at once.
    outcomes.declined = [self] { self->resumeScanning(); };
    outcomes.answered
        = [self](const QJsonObject& reply) { self->_id = DictionaryHelper::stringForKey(reply, QStringLiteral("id")); };
    ConsumeFlow::run(hold, this, consume, texts, outcomes);
}

void TwoDimensionalViewController::alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex)
{
    // Refused and message alerts resume scanning only on button 0, while failures and unknown
    // outcomes resume on any button. The consumed alert resumes on button 0 and opens the details
    // on button 1, using the orderId set in dispatch and the _id stored by runConsume.
    switch (alertView->tag()) {
    case RefusedAlertTag:
    case MessageAlertTag:
        if (buttonIndex == 0)
            resumeScanning();
        break;
    case FailedAlertTag:
    case UnknownOutcomeAlertTag:
        resumeScanning();
        break;
    case ConsumedAlertTag:
        if (buttonIndex == 0) {
            resumeScanning();
        } else if (buttonIndex == 1) {
            pushScreen(OrderDetailsViewController::forOrder(orderId, _id));
        }
        break;
    default:
        break;
    }
}

// ---- image files ----------------------------------------------------------------------------

void TwoDimensionalViewController::chooseImageFile()
{
    // No picture while a redemption is under way: it could only stand in for the code being
    // redeemed.
    if (RedemptionGate::isBusy())
        return;
    const QString path = uikit::getOpenFileName(view(), QStringLiteral("从图片识别"),
                                                QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
    if (!path.isEmpty())
        readImageFile(path);
}

void TwoDimensionalViewController::readImageFile(const QString& path)
{
    // A photo can take zbar a while: decode it off the main thread.
    QPointer<TwoDimensionalViewController> self(this);
    // The pool task captures only a guarded pointer and the path. Its result is queued back to the
    // main thread, where that pointer is checked.
    QThreadPool::globalInstance()->start([self, path] {
        const auto symbols = FrameDecoder::decodeImageFile(path);
        QMetaObject::invokeMethod(
            qApp,
            [self, symbols] {
                if (!self)
                    return;
                QString text;
                // The first symbol with data is used. A null result means the file could not be
                // read, and an empty list means it held no code; each gets its own message.
                if (symbols)
                    for (const DecodedSymbol& symbol : *symbols)
                        if (!symbol.data.isEmpty()) {
                            text = symbol.data;
                            break;
                        }
                emit self->imageFileRead(!text.isEmpty());
                if (text.isEmpty()) {
                    // Even an image with no code takes the gate and stops the camera, so its
                    // message alert holds the gate like any other read. If a redemption began
                    // while decoding, the result is dropped.
                    RedemptionGate::Hold hold = RedemptionGate::enter();
                    if (!hold)
                        return;
                    self->zBarReaderView->stop();
                    self->stopScanLine();
                    self->showMessage(hold,
                                      symbols ? QStringLiteral("图片中未发现二维码") : QStringLiteral("无法读取该图片"),
                                      MessageAlertTag);
                    return;
                }
                // readText takes the gate itself.
                self->readText(text, QStringLiteral("image"));
            },
            Qt::QueuedConnection);
    });
}

// ---- the scanner gun and dropped files ------------------------------------------------------

void TwoDimensionalViewController::readScannerBurst(const QString& text)
{
    // A burst over an alert or a box is dropped whole: it never types into it nor answers it.
    if (uikit::anyModalOverlayOpen() || !zBarReaderView->isRunning() || RedemptionGate::isBusy())
        return;
    readText(text, QStringLiteral("scanner"));
}

bool TwoDimensionalViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()) {
        // A drop is refused while a redemption is under way, as every other input is.
        if ((event->type() == QEvent::DragEnter || event->type() == QEvent::Drop) && RedemptionGate::isBusy()) {
            // Ignoring the event and returning true keeps it from the view, so the drag is shown
            // as refused.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            const QList<QUrl> urls = drag->mimeData()->urls();
            // Drag-enter accepts only a single local file with an image extension.
            if (urls.size() == 1 && urls.first().isLocalFile() && isImageFile(urls.first().toLocalFile())) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = drop->mimeData()->urls();
            // Only the first URL is read, and its extension is not checked again here, because Qt
            // delivers a drop only after the drag-enter was accepted.
            if (!urls.isEmpty() && urls.first().isLocalFile()) {
                drop->acceptProposedAction();
                readImageFile(urls.first().toLocalFile());
                return true;
            }
        }
    }
    return BasicViewController::eventFilter(watched, event);
}
