#pragma once

#include <QList>
#include <QObject>

class QWidget;

namespace uikit {

// The whole window drawn larger, for counter monitors and touch screens. Every size in the
// client stays in points; a zoom changes how many device pixels a point takes, through Qt's own
// high-DPI scaling of the screens. So text and SVG pictures are drawn afresh at the zoomed size
// (never a scaled bitmap), and clicks, the wheel and drags reach widgets in points exactly as
// at 100 %. The window keeps its size in points, so on the desktop it grows with the zoom.
// Main thread only.
class Zoom : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefault = 100;
    // The steps Ctrl+= and Ctrl+- move through.
    static const QList<int>& steps();
    static bool isStep(int percent) { return steps().contains(percent); }
    // Whether a key press is one of the zoom keys (Ctrl with =, +, - or 0).
    static bool isZoomKey(int key, Qt::KeyboardModifiers modifiers);

    static Zoom* instance();

    int percent() const { return m_percent; }
    qreal factor() const { return m_percent / 100.0; }
    // Applies at once to every window; a value that is not a step is ignored.
    void setPercent(int percent);
    void zoomIn();
    void zoomOut();
    void reset() { setPercent(kDefault); }

    // Ctrl+= (and Ctrl++), Ctrl+- and Ctrl+0 on `window`.
    void installShortcuts(QWidget* window);

signals:
    void percentChanged(int percent);

private:
    explicit Zoom(QObject* parent);
    void apply();

    int m_percent = kDefault;
};

}   // namespace uikit
