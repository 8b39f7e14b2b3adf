#include "Zoom.h"

#include <QApplication>
#include <QBackingStore>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

#include <private/qhighdpiscaling_p.h>

namespace uikit {

const QList<int>& Zoom::steps()
{
    static const QList<int> list{100, 125, 150, 175, 200};
    return list;
}

Zoom* Zoom::instance()
{
    static QPointer<Zoom> zoom;
    if (!zoom)
        zoom = new Zoom(QCoreApplication::instance());
    return zoom;
}

Zoom::Zoom(QObject* parent)
    : QObject(parent)
{
    // A screen plugged in later takes the zoom too.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::screenAdded, this, [this] { apply(); });
}

void Zoom::setPercent(int percent)
{
    if (!isStep(percent) || percent == m_percent)
        return;
    m_percent = percent;
    apply();
    emit percentChanged(m_percent);
}

void Zoom::zoomIn()
{
    const qsizetype i = steps().indexOf(m_percent);
    if (i >= 0 && i + 1 < steps().size())
        setPercent(steps().at(i + 1));
}

void Zoom::zoomOut()
{
    const qsizetype i = steps().indexOf(m_percent);
    if (i > 0)
        setPercent(steps().at(i - 1));
}

void Zoom::apply()
{
    // Qt's per-screen scale factor is what QT_SCREEN_SCALE_FACTORS sets at start; set at run
    // time, it changes the device pixel ratio of every window on the screen, and each widget
    // paints anew at it.
    for (QScreen* screen : QGuiApplication::screens())
        QHighDpiScaling::setScreenFactor(screen, factor());

    // A shown window keeps its native size until told; give it its size in points again, so it
    // grows or shrinks with the zoom. A fixed size is let go for the moment, or the window
    // system would hold the window at the old one (a platform without a window system has no
    // size hints to send).
    const bool sizeHints = QGuiApplication::platformName() != QLatin1String("offscreen")
        && QGuiApplication::platformName() != QLatin1String("minimal");
    for (QWidget* w : QApplication::topLevelWidgets()) {
        QWindow* handle = w->windowHandle();
        if (!handle || !w->isVisible())
            continue;
        const QSize size = w->size();
        const QSize minimum = w->minimumSize();
        const QSize maximum = w->maximumSize();
        if (sizeHints) {
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        handle->setGeometry(QRect(handle->geometry().topLeft(), size));
        if (sizeHints) {
            w->setMinimumSize(minimum);
            w->setMaximumSize(maximum);
        }
        // The widgets' buffer keeps its pixels until resized, even to the same size in points,
        // and every widget is drawn again: one that covers its parent is not redrawn with it.
        if (QBackingStore* store = w->backingStore())
            store->resize(w->size());
        w->update();
        for (QWidget* child : w->findChildren<QWidget*>())
            child->update();
    }
}

bool Zoom::isZoomKey(int key, Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ControlModifier)
        && (key == Qt::Key_Equal || key == Qt::Key_Plus || key == Qt::Key_Minus || key == Qt::Key_0);
}

void Zoom::installShortcuts(QWidget* window)
{
    const auto add = [window](const QKeySequence& keys, void (Zoom::*action)()) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, Zoom::instance(), action);
    };
    // "+" is typed with Shift on most keyboards, and the keypad has its own pair.
    add(QKeySequence(Qt::CTRL | Qt::Key_Equal), &Zoom::zoomIn);
    add(QKeySequence(Qt::CTRL | Qt::Key_Plus), &Zoom::zoomIn);
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus), &Zoom::zoomIn);
    add(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)), &Zoom::zoomIn);
    add(QKeySequence(Qt::CTRL | Qt::Key_Minus), &Zoom::zoomOut);
    add(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)), &Zoom::zoomOut);
    add(QKeySequence(Qt::CTRL | Qt::Key_0), &Zoom::reset);
}

}   // namespace uikit
