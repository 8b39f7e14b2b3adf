#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace uikit {

class NavigationController;
class TabBarController;
class ViewController;

// A screen: owns one view, loaded on first use, and gets the appearance callbacks in the order a
// phone toolkit gives them (will/did appear, will/did disappear).
class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidLayoutSubviews() { }

    // Containers.
    void setParentViewController(ViewController* parent);
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Modal presentation over the whole window; the presented controller is owned by its presenter.
    void presentViewController(ViewController* controller, bool animated, std::function<void()> completion = {});
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return m_presented; }
    // The controller seen on top: this one followed through its presented controllers.
    ViewController* topPresentedController();

    // What a navigation bar shows for this screen.
    QWidget* navigationTitleView() const { return m_titleView; }
    void setNavigationTitleView(QWidget* view);
    QWidget* leftBarButton() const { return m_leftBarButton; }
    void setLeftBarButton(QWidget* button);

    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

    bool isVisible() const { return m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing; }
    // Whether the latest appearance transition (appearing or disappearing) was animated.
    bool isTransitionAnimated() const { return m_transitionAnimated; }

    // Appearance bookkeeping, driven by containers and the window; forwards to visible children.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

signals:
    void navigationItemChanged();

protected:
    // Children that appear and disappear with this controller (the visible one of a container).
    virtual QList<ViewController*> appearanceChildren() const { return {}; }

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    QPointer<QWidget> m_view;
    QPointer<ViewController> m_parentController;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_leftBarButton;
    bool m_hidesBottomBarWhenPushed = false;
    bool m_transitionAnimated = false;
    Appearance m_appearance = Appearance::Disappeared;
};

// The root widget of every controller: reports resizes back so screens can lay out.
class ControllerView : public QWidget {
    Q_OBJECT
public:
    explicit ControllerView(ViewController* controller);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ViewController> m_controller;
};

}   // namespace uikit
