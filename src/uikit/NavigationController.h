#pragma once

#include "ViewController.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>

class QLabel;

namespace uikit {

class NavigationBar;

// A stack of screens under a bar that shows the top screen's title view and left button.
//
// Keyboard: Escape or Alt+Left that no widget took goes back one screen (animated) on the stack
// the person is looking at: the one shown by the key window's root, followed through what it
// presents and the selected tab, the innermost one. Nothing happens while an alert or an action
// sheet is open, while a slide runs, or on a stack holding only its root.
// The keyboard focus of a screen that is covered by a push comes back to it when it is uncovered.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 64;   // status strip and bar, as on the phone

    explicit NavigationController(ViewController* root = nullptr, QObject* parent = nullptr);

    virtual void pushViewController(ViewController* controller, bool animated);
    ViewController* popViewController(bool animated);
    void popToRootViewController(bool animated);

    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;
    // Whether an animated push or pop is sliding now.
    bool isTransitioning() const { return m_transitioning; }

    NavigationBar* navigationBar() const { return m_bar; }
    // The area below the bar where screens are shown.
    QWidget* contentView() const { return m_content; }

    void loadView() override;
    void viewDidLayoutSubviews() override;

signals:
    void topViewControllerChanged();

protected:
    QList<ViewController*> appearanceChildren() const override;

private:
    void showTop();
    void layoutScreen(ViewController* controller);
    // A push covers `covered`: its focus widget is kept for later and lets go of the keys.
    void keepFocusOf(ViewController* covered);
    // A pop uncovers `revealed`: the keys leave `popped` and go back where they were.
    void returnFocusTo(ViewController* revealed, ViewController* popped);

    QList<QPointer<ViewController>> m_stack;
    QHash<const ViewController*, QPointer<QWidget>> m_focusUnderPush;
    NavigationBar* m_bar = nullptr;
    QWidget* m_content = nullptr;
    bool m_transitioning = false;
};

// The bar itself: a tint colour, a centred title view and a left button.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);

    void setBarTintColor(const QColor& color);
    QColor barTintColor() const { return m_tint; }

    void setItems(QWidget* titleView, QWidget* leftButton);
    QWidget* titleView() const { return m_titleView; }
    QWidget* leftButton() const { return m_leftButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutItems();

    QColor m_tint = QColor(56, 144, 209);
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_leftButton;
};

}   // namespace uikit
