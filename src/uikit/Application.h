#pragma once

#include <QPointer>
#include <QSize>

namespace uikit {

class Window;

// Process-wide facts the screens ask of the device: the screen size in points and the key window.
class Application {
public:
    static QSize screenSize();
    static void setScreenSize(const QSize& size);

    static Window* keyWindow();
    static void setKeyWindow(Window* window);

    // Screen scale reported to the server; desktop points are device pixels.
    static double screenScale();
};

}   // namespace uikit
