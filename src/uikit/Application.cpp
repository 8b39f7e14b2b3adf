/*
 * Keeps the process-wide screen size and key window in file statics, and derives the device scale
 * from the primary screen.
 */
#include "Application.h"

#include "Window.h"
#include "Zoom.h"

#include <QGuiApplication>
#include <QScreen>

namespace uikit {

namespace {
QSize g_screenSize(320, 568);
// A QPointer, so keyWindow() returns null once that window is destroyed.
QPointer<Window> g_keyWindow;
}   // namespace

QSize Application::screenSize()
{
    return g_screenSize;
}

void Application::setScreenSize(const QSize& size)
{
    // Invalid or empty sizes are ignored, and the previous size stays.
    if (size.isValid() && !size.isEmpty())
        g_screenSize = size;
}

Window* Application::keyWindow()
{
    return g_keyWindow.data();
}

void Application::setKeyWindow(Window* window)
{
    g_keyWindow = window;
}

double Application::screenScale()
{
    // The device's own scale: the client's zoom is not the device's.
    if (auto* screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio() / Zoom::instance()->factor();
    return 1.0;
}

}   // namespace uikit
