#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace uikit {

// An image that can be turned about its centre, with or without animation. Without an image it
// draws a plain downward arrow, so a list's refresh arrow shows even before the images arrive.
class ArrowImageView : public QWidget {
    Q_OBJECT
public:
    explicit ArrowImageView(const QPixmap& image, QWidget* parent = nullptr);

    QPixmap image() const { return m_image; }
    bool isDrawnArrow() const { return m_image.isNull(); }

    // Turn in radians, clockwise on screen.
    qreal angle() const { return m_angle; }
    // Sets the turn at once (stops a running turn).
    void setAngle(qreal radians);
    void animateAngle(qreal radians, int ms);
    bool isAnimating() const { return !m_animation.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    qreal m_angle = 0;
    QPointer<QVariantAnimation> m_animation;
};

}   // namespace uikit
