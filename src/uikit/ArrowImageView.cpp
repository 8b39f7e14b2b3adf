/*
 * Draws an image, or a painted arrow when the image is null, rotated about the widget's centre.
 * Turns are set directly or animated by one QVariantAnimation at a time. m_animation names the
 * current one, and every callback checks it, so a replaced animation can no longer move the angle.
 */
#include "ArrowImageView.h"

#include "Animation.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace uikit {

ArrowImageView::ArrowImageView(const QPixmap& image, QWidget* parent)
    : QWidget(parent)
    , m_image(image)
{
    // The arrow is decoration only; clicks pass through to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(sizeHint());
}

QSize ArrowImageView::sizeHint() const
{
    // The image's device-independent size, so a high-density pixmap keeps its logical size. The
    // drawn arrow uses 15×40.
    if (!m_image.isNull())
        return m_image.deviceIndependentSize().toSize();
    return {15, 40};
}

void ArrowImageView::setAngle(qreal radians)
{
    if (m_animation) {
        QVariantAnimation* a = m_animation;
        // This is cleared before stop(), so the stopped animation's finished handler no longer
        // matches and leaves the new angle alone.
        m_animation = nullptr;
        a->stop();
    }
    m_angle = radians;
    update();
}

void ArrowImageView::animateAngle(qreal radians, int ms)
{
    // Zero or a negative duration turns at once.
    if (ms <= 0) {
        setAngle(radians);
        return;
    }
    setAngle(m_angle);   // stops a running turn where it is
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(scaledMs(ms));
    animation->setStartValue(m_angle);
    animation->setEndValue(radians);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation](const QVariant& v) {
        // Only the current animation may write the angle. A replaced one may still emit before it
        // is deleted.
        if (m_animation == animation) {
            m_angle = v.toReal();
            update();
        }
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, radians] {
        if (m_animation == animation) {
            m_animation = nullptr;
            // It ends on the exact target, whatever the last eased value was.
            m_angle = radians;
            update();
        }
    });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ArrowImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(width() / 2.0, height() / 2.0);
    // QPainter rotates in degrees, clockwise with y pointing down.
    p.rotate(m_angle * 180.0 / M_PI);
    if (!m_image.isNull()) {
        const QSizeF s = m_image.deviceIndependentSize();
        p.drawPixmap(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()), m_image, m_image.rect());
        return;
    }
    // A shaft with a head, pointing down, in the grey of the list's captions.
    const qreal h = height() - 2.0;
    // At the default 15×40 size, h is 38 and w is 13. The shaft runs from -19 to 11.2, the head's
    // base is at 8.6 and its tip at 19.
    const qreal w = qMin<qreal>(width() - 2.0, 14.0);
    const QColor grey(150, 150, 150);
    p.setPen(QPen(grey, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -h / 2), QPointF(0, h / 2 - w * 0.6));
    QPainterPath head;
    head.moveTo(-w / 2, h / 2 - w * 0.8);
    head.lineTo(w / 2, h / 2 - w * 0.8);
    head.lineTo(0, h / 2);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawPath(head);
}

}   // namespace uikit
