#include "AppDelegate.h"

#include "Application.h"
#include "LoginViewController.h"
#include "RootViewController.h"
#include "Window.h"
#include "welcomeViewController.h"

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate()
{
    delete m_window.data();
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions()
{
    // A successful manual login replaces everything with a fresh root of tabs.
    LoginViewController::setRootViewControllerFactory([] { return new RootViewController; });

    m_window = new uikit::Window;
    m_window->setWindowTitle(QStringLiteral("Korvane 商户"));
    QPalette p = m_window->palette();
    p.setColor(QPalette::Window, Qt::white);
    m_window->setPalette(p);
    m_window->setRootViewController(new welcomeViewController);
    m_window->makeKeyAndVisible();
    return true;
}
