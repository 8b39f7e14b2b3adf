#pragma once

#include "EdgeInsets.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractAnimation;
class QLabel;

namespace uikit {
class ArrowImageView;
class ScrollView;
class Spinner;
}   // namespace uikit

// What a pull-to-refresh control of a list shares: the state machine, the three status texts,
// the arrow and the spinner, and the action called when loading starts. A control is 64 points
// high, as wide as its list, and lives in the list's content (see uikit::ScrollView's
// addHeaderWithTarget() and addFooterWithTarget()).
class RefreshBaseView : public QWidget {
    Q_OBJECT
public:
    enum State {
        Pulling = 1,   // pulled far enough: letting go now starts loading
        Normal = 2,
        Refreshing = 3,       // the action has been called; waiting for endRefreshing()
        WillRefreshing = 4,   // loading was asked for before the control was on screen
    };
    Q_ENUM(State)

    static constexpr qreal kViewHeight = 64;
    static constexpr int kFastAnimationMs = 250;
    static constexpr int kSlowAnimationMs = 400;
    static constexpr int kSpinnerFadeMs = 240;   // 0.6 of the slow animation
    static constexpr int kEndRefreshingDelayMs = 300;

    explicit RefreshBaseView(QWidget* parent = nullptr);
    ~RefreshBaseView() override;

    // Joins `scrollView` (null: leaves the current one): observes it, takes its width and saves
    // its content inset. The list owns the control from then on.
    void attachToScrollView(uikit::ScrollView* scrollView);
    uikit::ScrollView* scrollView() const { return m_scrollView.data(); }
    // The list's content inset as it was before this control changed it.
    uikit::EdgeInsets scrollViewOriginalInset() const { return m_scrollViewOriginalInset; }

    State state() const { return m_state; }
    void setState(State state);

    void setPullToRefreshText(const QString& text);
    void setReleaseToRefreshText(const QString& text);
    void setRefreshingText(const QString& text);
    // Shows the text of the current state in the status label.
    void settingLabelText();

    QLabel* statusLabel() const { return m_statusLabel; }
    uikit::ArrowImageView* arrowImage() const { return m_arrowImage; }
    uikit::Spinner* activityView() const { return m_activityView; }

    // `action` is a slot or Q_INVOKABLE of `target`, by name or in SLOT() form, taking this
    // control or nothing. The target is not owned; once it is gone it is not called.
    void setBeginRefreshingTarget(QObject* target, const char* action);
    // Called when loading starts, after the target's action.
    void setBeginRefreshingCallback(std::function<void()> callback) { m_beginRefreshingCallback = std::move(callback); }
    const std::function<void()>& beginRefreshingCallback() const { return m_beginRefreshingCallback; }

    void beginRefreshing();
    // Returns to normal after kEndRefreshingDelayMs.
    void endRefreshing();
    bool isRefreshing() const { return m_state == Refreshing; }

    // A control at alpha 0.01 or less ignores its list.
    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal alpha);

signals:
    void stateChanged(RefreshBaseView::State state);

protected:
    // The list joined: place the control in it and start observing.
    virtual void didAttach() = 0;
    // After the shared part of setState(), only when the state changed.
    virtual void stateDidChange(State oldState, State newState)
    {
        Q_UNUSED(oldState);
        Q_UNUSED(newState);
    }
    virtual void layoutControls();
    // The list's width or height changed.
    virtual void scrollViewResized();
    // Observation is off while the control takes no input, is transparent or hidden.
    bool ignoresChanges() const;
    // Keeps a connection to the list, dropped when the control leaves it.
    void observe(const QMetaObject::Connection& connection) { m_observations.append(connection); }

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void callBeginRefreshing();
    void stopSpinner(bool fade);
    void startWillRefreshSoon();
    void stopObserving();

    QPointer<uikit::ScrollView> m_scrollView;
    uikit::EdgeInsets m_scrollViewOriginalInset;
    QList<QMetaObject::Connection> m_observations;
    State m_state = Normal;
    qreal m_alpha = 1.0;

    QString m_pullToRefreshText;
    QString m_releaseToRefreshText;
    QString m_refreshingText;

    QLabel* m_statusLabel = nullptr;
    uikit::ArrowImageView* m_arrowImage = nullptr;
    uikit::Spinner* m_activityView = nullptr;
    QPointer<QAbstractAnimation> m_spinnerFade;

    QPointer<QObject> m_beginRefreshingTaget;
    QByteArray m_beginRefreshingAction;
    std::function<void()> m_beginRefreshingCallback;
};
