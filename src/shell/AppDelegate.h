#pragma once

#include <QObject>
#include <QPointer>

#include "Window.h"

// Creates the main window at launch and shows the launch screen in it.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    uikit::Window* window() const { return m_window; }

    bool applicationDidFinishLaunchingWithOptions();

private:
    QPointer<uikit::Window> m_window;
};
