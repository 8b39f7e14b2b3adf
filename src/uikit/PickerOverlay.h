#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPropertyAnimation;

namespace uikit {

class Button;

// A picker brought up from the bottom of the window as on a phone: a full-window backdrop dimmed
// to half black that takes every touch, and a panel that slides up in half a second holding a
// bar with "确定" (tag 99) over the control. The owner connects "确定" (and the optional cancel
// button) and calls dismiss(), which slides the panel down and removes the overlay.
//
// Keyboard, while it is the top-most overlay (ModalKeys): the control has the focus (Up/Down turn
// a wheel), Enter/Return press "确定", Escape presses the cancel button if there is one; no key
// reaches the screen below. A held key, or the key that opened the picker, does not answer it.
class PickerOverlay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int dimAlpha READ dimAlpha WRITE setDimAlpha)
public:
    static constexpr int kToolBarHeight = 44;
    static constexpr int kDoneTag = 99;
    static constexpr int kSlideMs = 500;

    // Takes `control` into its panel; a non-empty `cancelTitle` adds a cancel button on the left.
    explicit PickerOverlay(QWidget* control, const QString& cancelTitle = QString());
    ~PickerOverlay() override;

    QWidget* control() const { return m_control; }
    QWidget* toolBar() const { return m_toolBar; }
    QWidget* panel() const { return m_panel; }
    Button* doneButton() const { return m_done; }
    Button* cancelButton() const { return m_cancel; }

    // The bar's background; its buttons keep the blue tint unless the colour is dark.
    void setToolBarBackColor(const QColor& color);

    // Covers `view`, else the key window; slides the panel up and gives the control the focus.
    void showInView(QWidget* view = nullptr);
    // Slides the panel down, then the overlay goes. Keys and taps are no longer taken from now.
    void dismiss();

    bool isDismissed() const { return m_dismissed; }
    bool isAnswered() const { return m_dismissed; }
    bool isSliding() const;

    // Shown and not dismissed, oldest first.
    static QList<PickerOverlay*> visibleOverlays();
    static PickerOverlay* topOverlay();

signals:
    // The panel is down and the overlay leaves the screen.
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect panelFrame() const;
    void layoutPanel();
    void pressKey(int key);
    int dimAlpha() const { return m_dimAlpha; }
    void setDimAlpha(int alpha);

    QWidget* m_control = nullptr;
    QWidget* m_panel = nullptr;
    QWidget* m_toolBar = nullptr;
    Button* m_done = nullptr;
    Button* m_cancel = nullptr;
    QPointer<QPropertyAnimation> m_slide;
    int m_dimAlpha = 0;
    bool m_shown = false;
    bool m_dismissed = false;
};

}   // namespace uikit
