#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace uikit {

// A notice along the top of a window, over whatever screen is shown, for news that came without
// being asked for (a desktop without a notification area gets these instead). It stays until a
// click, which reports `clicked`, or Escape; either closes it. It never takes the keyboard: the
// field that had it keeps it, and Escape reaches it only while no alert is open.
class Banner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    // Shown at once at the top of `window`; deletes itself when closed.
    Banner(const QString& title, const QString& message, QWidget* window);
    ~Banner() override;

    QString title() const;
    QString message() const;
    // Closes it without a click (Escape, or its news no longer holds).
    void dismiss();

signals:
    void clicked();
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    bool m_closing = false;
};

}   // namespace uikit
