#pragma once

#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVariantAnimation;

// A small confirmation box: a bold title, one line of text in three pieces (the middle one in
// blue) and one or two buttons. It drops in tilted from above the top-most screen over a dark
// backdrop and, when a button is pressed, falls away below the bottom edge tilted towards the
// side of that button. The choice comes back through blocks: the dismiss block first, then the
// pressed button's block, both as the box starts to fall.
//
// Show a new box for every question; the screen it is shown on holds it until it has fallen.
//
// Keyboard, from show() until a button is pressed, while it is the top-most overlay (ModalKeys):
// Enter/Return press the right button, drawn as the default one; Escape presses the left one, or
// the right one when it stands alone. Being open, it keeps Escape from taking the screen back.
class KVWAAlertView : public QWidget {
    Q_OBJECT
public:
    using Block = std::function<void()>;

    static constexpr int kMovementMs = 350;
    static constexpr double kDropTilt = -0.15915494309189535;   // -1/(2 pi) radians, about -9 degrees
    static constexpr double kLeaveTilt = 0.2122;                // radians; to the left for the left button
    static constexpr int kStartAbove = 140;                     // points above the top edge
    static int alertWidth() { return 245; }
    static int alertHeight() { return 110; }

    // Any text may be empty. Without a left title the box has the right button alone, centred.
    KVWAAlertView(const QString& title, const QString& contentText, const QString& contentText2,
                  const QString& contentText3, const QString& leftButtonTitle, const QString& rightButtonTitle);
    ~KVWAAlertView() override;

    // Puts the box on the view of the top-most controller of the key window (the root followed
    // through its presented controllers). Only the first call counts.
    void show();

    // Read when a button is pressed, so they may be set before or after show().
    void setLeftBlock(Block block) { m_leftBlock = std::move(block); }
    const Block& leftBlock() const { return m_leftBlock; }
    void setRightBlock(Block block) { m_rightBlock = std::move(block); }
    const Block& rightBlock() const { return m_rightBlock; }
    void setDismissBlock(Block block) { m_dismissBlock = std::move(block); }
    const Block& dismissBlock() const { return m_dismissBlock; }

    // A second, smaller line under the text (what the question is about); the box grows to hold
    // it. Set before show().
    void setDetailText(const QString& detail);
    QLabel* alertDetailLabel() const { return m_alertDetailLabel; }

    QLabel* alertTitleLabel() const { return m_alertTitleLabel; }
    QLabel* alertContentLabel() const { return m_alertContentLabel; }
    QLabel* alertMiddleLabel() const { return m_alertMiddleLabel; }
    QLabel* alertRightLabel() const { return m_alertRightLabel; }
    QPushButton* leftBtn() const { return m_leftBtn; }   // null in the one-button form
    QPushButton* rightBtn() const { return m_rightBtn; }
    // The dimming backdrop; null unless the box is on screen.
    QWidget* backImageView() const { return m_backImageView.data(); }
    bool leftLeave() const { return m_leftLeave; }

    // Starts the closing movement, then calls the dismiss block.
    void dismissAlert();
    void leftBtnClicked();
    void rightBtnClicked();

    // The tilt the box is drawn at now, in radians, and whether it is dropping in or falling away.
    double rotation() const { return m_angle; }
    bool isMoving() const;
    bool isClosing() const { return m_closing; }

signals:
    // The closing movement has ended; the box is about to be deleted.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(const QString& title, const QString& contentText, const QString& contentText2,
               const QString& contentText3, const QString& leftButtonTitle, const QString& rightButtonTitle);
    void willMoveToSuperview(QWidget* view);
    void removeFromSuperview();
    void press(bool left);
    void pressKey(int key);
    QPointF restingCentre() const;
    void moveBox(QPointF fromCentre, QPointF toCentre, double fromAngle, double toAngle, int curve,
                 std::function<void()> done);
    void placeAt(QPointF centre, double angle);

    Block m_leftBlock;
    Block m_rightBlock;
    Block m_dismissBlock;

    QLabel* m_alertTitleLabel = nullptr;
    QLabel* m_alertContentLabel = nullptr;
    QLabel* m_alertMiddleLabel = nullptr;
    QLabel* m_alertRightLabel = nullptr;
    QLabel* m_alertDetailLabel = nullptr;
    QPushButton* m_leftBtn = nullptr;
    QPushButton* m_rightBtn = nullptr;
    QPointer<QWidget> m_backImageView;
    QPointer<QWidget> m_stage;   // draws the box turned while it moves
    QPointer<QVariantAnimation> m_movement;
    QPixmap m_snapshot;
    QPointF m_centre;
    double m_angle = 0;
    bool m_leftLeave = false;
    bool m_shown = false;
    bool m_closing = false;
};
