#pragma once

#include <QPointer>
#include <QWidget>

namespace uikit {

class ViewController;

// The application's main window, shaped like a phone screen. Shows one root controller at a time;
// presented controllers, alerts and progress overlays stack above it.
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    ViewController* rootViewController() const;
    // Replaces the root; the old root and everything it presented are released.
    void setRootViewController(ViewController* controller);

    void makeKeyAndVisible();

    // Keeps alerts and overlays above presented screens.
    void raiseOverlays();
    static void markAsOverlay(QWidget* widget);

signals:
    void rootViewControllerChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ViewController> m_root;
};

}   // namespace uikit
