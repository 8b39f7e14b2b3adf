#pragma once

#include "ViewController.h"

#include <QColor>
#include <QList>
#include <QPixmap>

class QLabel;

namespace uikit {

class NavigationBar;

// A stack of screens under a bar that shows the top screen's title view and left button.
class NavigationController : public ViewController
{
    Q_OBJECT
public:
    static constexpr int kBarHeight = 64;   // status strip and bar, as on the phone

    explicit NavigationController(ViewController* root = nullptr, QObject* parent = nullptr);

    virtual void pushViewController(ViewController* controller, bool animated);
    ViewController* popViewController(bool animated);
    void popToRootViewController(bool animated);

    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;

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

    QList<QPointer<ViewController>> m_stack;
    NavigationBar* m_bar = nullptr;
    QWidget* m_content = nullptr;
    bool m_transitioning = false;
};

// The bar itself: a tint colour or background image, a centred title view and a left button.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);

    void setBarTintColor(const QColor& color);
    QColor barTintColor() const { return m_tint; }
    void setBackgroundImage(const QPixmap& image);

    void setItems(QWidget* titleView, QWidget* leftButton);
    QWidget* titleView() const { return m_titleView; }
    QWidget* leftButton() const { return m_leftButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutItems();

    QColor m_tint = QColor(56, 144, 209);
    QPixmap m_background;
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_leftButton;
};

} // namespace uikit
