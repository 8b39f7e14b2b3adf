#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QGraphicsOpacityEffect;
class QTimer;

namespace uikit {

class Spinner;

// A progress notice over a view: a spinner with a label, or a text alone. Shown and hidden with
// a fade; hiding may wait a delay; a hidden overlay takes itself off its view. The spinner form
// (a busy notice) holds the keys of its window as a modal overlay until it starts to go.
class ProgressOverlay : public QWidget {
    Q_OBJECT
public:
    enum Mode { Indeterminate, Text };

    static constexpr int kFadeMs = 300;

    ProgressOverlay(QWidget* view, Mode mode, const QString& text);
    ~ProgressOverlay() override;

    Mode mode() const { return m_mode; }
    QString text() const;

    void show(bool animated);
    // Starts hiding after `delaySeconds`; with `animated` the fade takes kFadeMs.
    void hide(bool animated, double delaySeconds = 0.0);
    bool isHiding() const { return m_hiding; }

    // Convenience used by the notices: create on `view`, show.
    static ProgressOverlay* showOn(QWidget* view, Mode mode, const QString& text, bool animated);
    // A progress notice kept in `slot`: a notice still there is hidden first, or it would stay on
    // screen for good once the slot forgets it.
    static void showInSlot(QPointer<ProgressOverlay>& slot, QWidget* view, const QString& text);
    // The overlays currently shown on `view` (tests read them).
    static QList<ProgressOverlay*> overlaysOn(QWidget* view);

signals:
    void hidden();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutBox();
    void finishHiding();

    Mode m_mode;
    QWidget* m_box = nullptr;
    QLabel* m_label = nullptr;
    Spinner* m_spinner = nullptr;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QTimer* m_hideTimer = nullptr;
    bool m_hiding = false;
    bool m_animatedHide = true;
};

// The turning wheel of a progress notice.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr, const QColor& color = Qt::white);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    QSize sizeHint() const override { return {37, 37}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    QColor m_color;
    int m_step = 0;
};

}   // namespace uikit
