#include "ModalOverlay.h"

#include "Application.h"
#include "Window.h"

#include <QEvent>
#include <QWidget>

namespace uikit {

QWidget* modalOverlayHost(QWidget* overlay, QWidget* view)
{
    QWidget* host = view ? view : Application::keyWindow();
    if (!host)
        overlay->deleteLater();
    return host;
}

void coverWithModalOverlay(QWidget* host, QWidget* overlay)
{
    if (overlay->parentWidget() != host)
        overlay->setParent(host);
    host->installEventFilter(overlay);
    overlay->setGeometry(host->rect());
    overlay->show();
    overlay->raise();
}

bool followModalOverlayHost(QWidget* overlay, QObject* watched, QEvent* event)
{
    if (watched != overlay->parentWidget() || event->type() != QEvent::Resize)
        return false;
    overlay->setGeometry(overlay->parentWidget()->rect());
    return true;
}

void uncoverModalOverlay(QWidget* overlay)
{
    overlay->hide();
    if (overlay->parentWidget())
        overlay->parentWidget()->removeEventFilter(overlay);
}

bool isStackedAbove(const QWidget* a, const QWidget* b)
{
    if (a->window() != b->window())
        return false;
    // Siblings stack in the order of their parent's children (raise() moves a widget to the end),
    // so compare the two branches where the chains of parents part.
    QList<const QWidget*> chainA;
    QList<const QWidget*> chainB;
    for (const QWidget* w = a; w; w = w->parentWidget())
        chainA.prepend(w);
    for (const QWidget* w = b; w; w = w->parentWidget())
        chainB.prepend(w);
    qsizetype i = 0;
    while (i < chainA.size() && i < chainB.size() && chainA.at(i) == chainB.at(i))
        ++i;
    if (i == chainA.size())
        return false;   // `a` holds `b`
    if (i == chainB.size())
        return true;    // `b` holds `a`
    const QObjectList& siblings = chainA.at(i - 1)->children();
    return siblings.indexOf(chainA.at(i)) > siblings.indexOf(chainB.at(i));
}

} // namespace uikit
