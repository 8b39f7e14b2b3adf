/*
 * A modal message box that drops onto the top screen, takes one button press or key, then falls
 * away and deletes itself. show finds a host widget and lays a Backdrop over it. It then animates
 * a grabbed picture of the box on a Stage layer, from above the top edge to the centre, and only
 * then shows the real box. A press goes through dismissAlert to removeFromSuperview, which
 * animates the picture off the bottom, emits closed and deletes the box. m_movement marks the one
 * current animation, and each animation callback checks it. m_shown and m_closing let showing and
 * closing each happen once.
 */
#include "KVWAAlertView.h"

#include "Animation.h"
#include "Application.h"
#include "ModalOverlay.h"
#include "ViewController.h"
#include "Window.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace {

// The widest a content piece may be; longer text gets no more than this width.
constexpr int kMaxPieceWidth = 200;
constexpr int kButtonHeight = 30;
// The button top when there is no detail line. setDetailText uses it to work out how much the box
// grows.
constexpr int kButtonTop = 68;
constexpr int kSideMargin = 15;
constexpr int kSingleButtonWidth = 160;

// The dark layer over the screen while the box is up; it takes the touches meant for the screen
// below and does nothing with them.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("backImageView"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // An alpha of 0.6 × 255 gives 153 on black.
        p.fillRect(rect(), QColor(0, 0, 0, qRound(0.6 * 255)));
    }
    // The events are accepted so that presses on the backdrop are not passed on to the host
    // underneath.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
};

// Widgets cannot be turned, so while the box moves this layer paints a picture of it, turned.
class Stage : public QWidget {
public:
    explicit Stage(QWidget* parent)
        : QWidget(parent)
    {
        // Mouse events pass through the stage, so it never catches clicks while it paints.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // Covers the whole host; eventFilter keeps it matched when the host is resized.
        setGeometry(parent->rect());
    }

    QPixmap picture;
    QPointF centre;
    double angle = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (picture.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(centre);
        // angle is kept in radians, but QPainter::rotate takes degrees.
        p.rotate(angle * 180.0 / M_PI);
        // The picture is drawn at its device-independent size, so a high-DPI grab shows at the
        // box's own size, centred on centre.
        const QSizeF s = picture.deviceIndependentSize();
        p.drawPixmap(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()), picture, picture.rect());
    }
};

QLabel* makeLabel(QWidget* parent, const QString& text, const QColor& color, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    // Plain text, so the caller's strings are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

// The right button is Enter's, so it is drawn bold, as a desktop's default button.
QPushButton* makeButton(QWidget* parent, const QString& title, const QString& background, const QString& pressed,
                        bool isDefault)
{
    auto* button = new QPushButton(title, parent);
    // The buttons never take keyboard focus; keys reach the box through pressKey instead.
    button->setFocusPolicy(Qt::NoFocus);
    button->setDefault(isDefault);
    // %3 is either the bold rule or empty, so only the default button is bold.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 4px; color: white;"
                                         " font-size: 15px; %3background: %1; }"
                                         " QPushButton:pressed { background: %2; }")
                              .arg(background, pressed, isDefault ? QStringLiteral("font-weight: bold; ") : QString()));
    return button;
}

}   // namespace

KVWAAlertView::KVWAAlertView(const QString& title, const QString& contentText, const QString& contentText2,
                             const QString& contentText3, const QString& leftButtonTitle,
                             const QString& rightButtonTitle)
{
    setObjectName(QStringLiteral("KVWAAlertView"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The size is set before build, because build lays the children out against alertWidth.
    resize(alertWidth(), alertHeight());
    build(title, contentText, contentText2, contentText3, leftButtonTitle, rightButtonTitle);
    // Hidden until show gives it a host.
    hide();
}

KVWAAlertView::~KVWAAlertView()
{
    // The backdrop and the stage are children of the host, not of the box, so the box has to
    // delete them itself.
    delete m_backImageView.data();
    delete m_stage.data();
}

void KVWAAlertView::build(const QString& title, const QString& contentText, const QString& contentText2,
                          const QString& contentText3, const QString& leftButtonTitle, const QString& rightButtonTitle)
{
    m_alertTitleLabel = makeLabel(this, title, Qt::black, Qt::AlignCenter);
    QFont titleFont = m_alertTitleLabel->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    m_alertTitleLabel->setFont(titleFont);
    m_alertTitleLabel->setGeometry(kSideMargin, 10, alertWidth() - 2 * kSideMargin, 24);

    // One line of three pieces, each as wide as its text, centred together.
    QFont textFont = font();
    textFont.setPixelSize(15);
    m_alertContentLabel = makeLabel(this, contentText, Qt::black, Qt::AlignRight | Qt::AlignVCenter);
    m_alertMiddleLabel = makeLabel(this, contentText2, QColor(0, 122, 255), Qt::AlignLeft | Qt::AlignVCenter);
    m_alertRightLabel = makeLabel(this, contentText3, Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
    const QFontMetrics metrics(textFont);
    int widths[3];
    int total = 0;
    QLabel* pieces[3] = {m_alertContentLabel, m_alertMiddleLabel, m_alertRightLabel};
    for (int i = 0; i < 3; ++i) {
        pieces[i]->setFont(textFont);
        // Each piece is capped at 200 px, and the capped widths are summed for centring.
        widths[i] = qMin(kMaxPieceWidth, metrics.horizontalAdvance(pieces[i]->text()));
        total += widths[i];
    }
    // For example, in a box 270 wide with pieces of 60 + 40 + 50 = 150, the first piece starts at
    // (270 − 150) / 2 = 60. A line wider than the box starts at 0.
    int x = qMax(0, (alertWidth() - total) / 2);
    for (int i = 0; i < 3; ++i) {
        pieces[i]->setGeometry(x, 38, widths[i], 22);
        x += widths[i];
    }

    if (!leftButtonTitle.isEmpty()) {
        // The two buttons share the width left after three margins (left, middle, right). With a
        // width of 270 that gives (270 − 45) / 2 = 112 each.
        const int w = (alertWidth() - 3 * kSideMargin) / 2;
        m_leftBtn = makeButton(this, leftButtonTitle, QStringLiteral("#a6a6a6"), QStringLiteral("#8c8c8c"), false);
        m_leftBtn->setGeometry(kSideMargin, kButtonTop, w, kButtonHeight);
        m_rightBtn = makeButton(this, rightButtonTitle, QStringLiteral("#1a73d9"), QStringLiteral("#155db0"), true);
        m_rightBtn->setGeometry(alertWidth() - kSideMargin - w, kButtonTop, w, kButtonHeight);
        connect(m_leftBtn, &QPushButton::clicked, this, &KVWAAlertView::leftBtnClicked);
    } else {
        // Without a left title there is only the right button, centred at a fixed width. Escape
        // then presses it too.
        m_rightBtn = makeButton(this, rightButtonTitle, QStringLiteral("#1a73d9"), QStringLiteral("#155db0"), true);
        m_rightBtn->setGeometry((alertWidth() - kSingleButtonWidth) / 2, kButtonTop, kSingleButtonWidth, kButtonHeight);
    }
    connect(m_rightBtn, &QPushButton::clicked, this, &KVWAAlertView::rightBtnClicked);
}

void KVWAAlertView::setDetailText(const QString& detail)
{
    // Works only before show; an empty detail leaves the layout as built.
    if (m_shown || detail.isEmpty())
        return;
    if (!m_alertDetailLabel) {
        m_alertDetailLabel = makeLabel(this, QString(), QColor(85, 85, 85), Qt::AlignCenter);
        m_alertDetailLabel->setObjectName(QStringLiteral("alertDetail"));
        m_alertDetailLabel->setWordWrap(true);
        QFont detailFont = font();
        detailFont.setPixelSize(13);
        m_alertDetailLabel->setFont(detailFont);
    }
    m_alertDetailLabel->setText(detail);
    const int width = alertWidth() - 2 * kSideMargin;
    // heightForWidth gives the wrapped height of the text at this width. The next line keeps at
    // least 18 px, so one line always fits.
    const int lineHeight = m_alertDetailLabel->heightForWidth(width);
    const int detailHeight = qMax(18, lineHeight);
    m_alertDetailLabel->setGeometry(kSideMargin, 62, width, detailHeight);
    // The buttons go below the line; the box grows by what the line takes.
    const int buttonTop = 62 + detailHeight + 8;
    for (QPushButton* button : {m_leftBtn, m_rightBtn})
        if (button)
            button->move(button->x(), buttonTop);
    // Keeps the space under the buttons that the plain layout had: height = buttonTop + 30 +
    // (alertHeight − 68 − 30). For example, a 40 px detail gives buttonTop 110, so the box is 42
    // px taller than alertHeight.
    resize(alertWidth(), buttonTop + kButtonHeight + alertHeight() - kButtonTop - kButtonHeight);
}

void KVWAAlertView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Inset by half a pixel, so the 1 px edge falls on whole pixels and is not clipped at the
    // widget's bounds.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(box, Qt::white);
    // A hairline edge keeps the box apart from a white screen once the backdrop has gone.
    p.setPen(QPen(QColor(210, 210, 210), 1));
    p.drawPath(box);
}

bool KVWAAlertView::isMoving() const
{
    // True while a drop or a fall animation is running.
    return !m_movement.isNull();
}

// ---- showing --------------------------------------------------------------------------------

void KVWAAlertView::show()
{
    // Nothing resets m_shown, so a box that has been shown cannot be shown again.
    if (m_shown)
        return;
    m_shown = true;
    QWidget* host = nullptr;
    // The host is the view of the top presented screen, else the key window itself.
    if (uikit::Window* window = uikit::Application::keyWindow()) {
        if (uikit::ViewController* root = window->rootViewController())
            host = root->topPresentedController()->view();
        else
            host = window;
    }
    if (!host) {
        // Nowhere to ask: nobody could ever answer this box.
        deleteLater();
        return;
    }
    // The backdrop is created before the box is parented to the host, so the box sits above it.
    willMoveToSuperview(host);
    setParent(host);
    // Starts kStartAbove above the top edge, centred across the host.
    setGeometry((host->width() - alertWidth()) / 2, -kStartAbove, alertWidth(), height());
    // The filter follows the host's resizes so the backdrop, the stage and the resting place stay
    // matched.
    host->installEventFilter(this);

    // Drop in: from above the top edge, tilted, to the centre, upright.
    m_stage = new Stage(host);
    m_stage->show();
    m_stage->raise();
    const QPointF from(host->width() / 2.0, -kStartAbove + height() / 2.0);
    // The real box stays hidden during the drop. Only at the end is it placed upright at the
    // centre and shown, and the stage hidden.
    moveBox(from, restingCentre(), kDropTilt, 0.0, QEasingCurve::InQuad, [this] {
        placeAt(restingCentre(), 0.0);
        QWidget::show();
        raise();
        if (m_stage)
            m_stage->hide();
    });
    // It answers keys from now on, while it drops in too.
    uikit::openModalOverlay(this, uikit::answeringKeys([this](int key) { pressKey(key); }));
}

void KVWAAlertView::pressKey(int key)
{
    // Escape is the left button; a box with the right button alone has no other way out.
    if (key == Qt::Key_Escape && m_leftBtn)
        leftBtnClicked();
    else
        rightBtnClicked();
}

void KVWAAlertView::willMoveToSuperview(QWidget* view)
{
    // The backdrop first, over the whole screen; the box comes on top of it.
    auto* backdrop = new Backdrop(view);
    backdrop->setGeometry(view->rect());
    backdrop->show();
    backdrop->raise();
    m_backImageView = backdrop;
}

QPointF KVWAAlertView::restingCentre() const
{
    const QWidget* host = parentWidget();
    // The centre of the host in host coordinates; the origin when the box has no parent.
    return host ? QPointF(host->width() / 2.0, host->height() / 2.0) : QPointF();
}

void KVWAAlertView::placeAt(QPointF centre, double angle)
{
    m_centre = centre;
    m_angle = angle;
    // The real widget moves too, so when it is shown it sits where the picture was.
    move(qRound(centre.x() - alertWidth() / 2.0), qRound(centre.y() - height() / 2.0));
    if (auto* stage = static_cast<Stage*>(m_stage.data())) {
        stage->centre = centre;
        stage->angle = angle;
        stage->update();
    }
}

void KVWAAlertView::moveBox(QPointF fromCentre, QPointF toCentre, double fromAngle, double toAngle, int curve,
                            std::function<void()> done)
{
    // The picture comes from the box's current layout. The real box is then hidden, so only the
    // turning picture is seen.
    if (auto* stage = static_cast<Stage*>(m_stage.data()))
        stage->picture = grab();
    QWidget::hide();
    placeAt(fromCentre, fromAngle);

    auto* animation = new QVariantAnimation(this);
    animation->setDuration(uikit::scaledMs(kMovementMs));
    animation->setEasingCurve(QEasingCurve::Type(curve));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Centre and angle are blended linearly by the eased t; at t = 0.5 both are halfway.
    connect(animation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& value) {
        // An animation that was stopped or replaced may still deliver a value; only the current
        // one moves the box.
        if (m_movement != animation)
            return;
        const double t = value.toDouble();
        placeAt(fromCentre + (toCentre - fromCentre) * t, fromAngle + (toAngle - fromAngle) * t);
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, done] {
        if (m_movement != animation)
            return;
        // Cleared before done runs, so done may start another movement.
        m_movement = nullptr;
        done();
    });
    m_movement = animation;
    // The animation deletes itself when it stops, including when removeFromSuperview stops a drop.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool KVWAAlertView::eventFilter(QObject* watched, QEvent* event)
{
    // Only the host's resizes are handled, and the event is never consumed.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        const QRect area = parentWidget()->rect();
        if (m_backImageView)
            m_backImageView->setGeometry(area);
        if (m_stage)
            m_stage->setGeometry(area);
        // A moving or closing box keeps its animated place; a resting box is centred again.
        if (!m_movement && !m_closing)
            placeAt(restingCentre(), 0.0);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- closing --------------------------------------------------------------------------------

void KVWAAlertView::leftBtnClicked()
{
    press(true);
}

void KVWAAlertView::rightBtnClicked()
{
    press(false);
}

void KVWAAlertView::press(bool left)
{
    // Presses after closing has begun, or before show, are ignored, so a double click runs only
    // one block.
    if (m_closing || !m_shown)
        return;
    // Sets the side of the tilt for the fall in removeFromSuperview.
    m_leftLeave = left;
    // Copied first: the dismiss block may close the screen, and the box with it.
    const Block block = left ? m_leftBlock : m_rightBlock;
    dismissAlert();
    if (block)
        block();
}

void KVWAAlertView::dismissAlert()
{
    // Copied before removal, for the same reason the button block is copied.
    const Block dismiss = m_dismissBlock;
    removeFromSuperview();
    if (dismiss)
        dismiss();
}

void KVWAAlertView::removeFromSuperview()
{
    // Runs once; later presses or calls stop here.
    if (m_closing)
        return;
    m_closing = true;
    uikit::closeModalOverlay(this);
    // The backdrop goes at once, so the screen can be seen during the fall.
    delete m_backImageView.data();
    QWidget* host = parentWidget();
    if (!host) {
        deleteLater();
        return;
    }
    // Fall away from wherever the box is (it may still be dropping in) to below the bottom edge,
    // tilted towards the pressed button's side.
    if (m_movement) {
        // The drop is detached before it is stopped. Its finished callback, fired by stop, then
        // finds it is no longer current and does not show the box.
        QVariantAnimation* dropping = m_movement;
        m_movement = nullptr;
        dropping->stop();
    }
    // The drop's stage is reused while it still exists; otherwise a new one is made.
    if (!m_stage)
        m_stage = new Stage(host);
    m_stage->show();
    m_stage->raise();
    // The centre ends half a box height below the bottom edge, so the box ends fully off the
    // screen.
    const QPointF below(host->width() / 2.0, host->height() + height() / 2.0);
    const double tilt = m_leftLeave ? -kLeaveTilt : kLeaveTilt;
    // The fall starts from the current place and angle, which may be partway through the drop.
    const double startAngle = m_angle;
    const QPointF startCentre = m_centre;
    moveBox(startCentre, below, startAngle, tilt, QEasingCurve::OutQuad, [this] {
        // Off the screen: leave it.
        delete m_stage.data();
        // closed is emitted only after the fall ends, not at the press.
        emit closed();
        deleteLater();
    });
}
