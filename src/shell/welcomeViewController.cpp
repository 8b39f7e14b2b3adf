#include "welcomeViewController.h"

#include "Application.h"
#include "BaseNavViewController.h"
#include "DataModel.h"
#include "DictionaryHelper.h"
#include "Dispatch.h"
#include "LoginViewController.h"
#include "ProgressOverlay.h"
#include "Request.h"
#include "Resources.h"
#include "RootViewController.h"
#include "UserDefaults.h"
#include "Window.h"
#include "Zoom.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>

namespace {
const QString kUsername = QStringLiteral("username");
const QString kPassword = QStringLiteral("password");
const QString kAutomaticLogin = QStringLiteral("AutomaticLogin");
constexpr int kIndicatorSize = 30;
}   // namespace

welcomeViewController::welcomeViewController(QObject* parent)
    : uikit::ViewController(parent)
{
}

QString welcomeViewController::launchImageName(int screenHeight)
{
    return screenHeight > 480 ? QStringLiteral("640_1136") : QStringLiteral("640_960");
}

QString welcomeViewController::launchImageName(int screenHeight, qreal devicePixelRatio)
{
    // The pictures are drawn for two pixels a point; where a point is one pixel, the half-size copy
    // made at build time has a quarter of the pixels to inflate and none to scale down before the
    // first paint. Any larger ratio takes the full picture, so the zoom never shows it blurred.
    if (devicePixelRatio > 1.0)
        return launchImageName(screenHeight);
    return screenHeight > 480 ? QStringLiteral("320_568") : QStringLiteral("320_480");
}

void welcomeViewController::showLaunchImage()
{
    if (!m_imageView)
        return;
    const QString name = launchImageName(uikit::Application::screenSize().height(), view()->devicePixelRatioF());
    if (name == m_launchImageName)
        return;
    m_launchImageName = name;
    m_imageView->setPixmap(uikit::imageNamed(name));
}

void welcomeViewController::viewDidLoad()
{
    QWidget* v = view();
    m_imageView = new QLabel(v);
    m_imageView->setScaledContents(true);
    showLaunchImage();
    connect(uikit::Zoom::instance(), &uikit::Zoom::percentChanged, this, &welcomeViewController::showLaunchImage);

    activityIndicatorView = new uikit::Spinner(v, Qt::gray);
    viewDidLayoutSubviews();

    uikit::afterDelay(this, 0.1, [this] { activeUserLogin(); });
}

void welcomeViewController::viewDidLayoutSubviews()
{
    if (!m_imageView)
        return;
    const QRect r = view()->rect();
    m_imageView->setGeometry(r);
    activityIndicatorView->setGeometry((r.width() - kIndicatorSize) / 2, r.height() - 60, kIndicatorSize,
                                       kIndicatorSize);
}

void welcomeViewController::viewWillAppear(bool animated)
{
    uikit::ViewController::viewWillAppear(animated);
    activityIndicatorView->startAnimating();
}

void welcomeViewController::viewWillDisappear(bool animated)
{
    uikit::ViewController::viewWillDisappear(animated);
    activityIndicatorView->stopAnimating();
}

void welcomeViewController::activeUserLogin()
{
    if (!uikit::UserDefaults::standardUserDefaults().boolForKey(kAutomaticLogin)) {
        presentLoginViewController(true);
        return;
    }
    uikit::afterDelay(this, 0, [this] { userLogin(); });
}

void welcomeViewController::userLogin()
{
    auto& defaults = uikit::UserDefaults::standardUserDefaults();
    if (!defaults.hasKey(kUsername) || !defaults.hasKey(kPassword)) {
        presentLoginViewController(false);
        return;
    }
    QPointer<welcomeViewController> weakSelf(this);
    Request request;
    request.post_httpActiveUserLoginStateAndSuccess(
        [weakSelf](QNetworkReply*, const QJsonValue& responseObject) {
            const QJsonObject reply = responseObject.toObject();
            if (DictionaryHelper::isSuccess(reply)) {
                DataModel* session = DataModel::shareDataSource();
                session->setUserId(DictionaryHelper::stringForKey(reply, QStringLiteral("userId")));
                session->setCodePicUrl(DictionaryHelper::stringForKey(reply, QStringLiteral("codePic")));
                session->setUserIsLogin(true);
                session->setUserName(DictionaryHelper::stringForKey(reply, QStringLiteral("userName")));
                if (weakSelf)
                    weakSelf->goToRootViewController();
                return;
            }
            // A JSON array or an empty body is no answer about the account (a proxy or a broken
            // server sent it): the stored credentials may still be good, as after a transport failure.
            if (!responseObject.isObject()) {
                if (weakSelf)
                    weakSelf->presentLoginViewController(true);
                return;
            }
            // The stored credentials no longer work; the two switches stay as they were.
            auto& defaults = uikit::UserDefaults::standardUserDefaults();
            defaults.removeObjectForKey(kUsername);
            defaults.removeObjectForKey(kPassword);
            defaults.synchronize();
            if (weakSelf)
                weakSelf->presentLoginViewController(true);
        },
        [weakSelf](QNetworkReply*, const RequestError&) {
            if (weakSelf)
                weakSelf->presentLoginViewController(true);
        });
}

void welcomeViewController::goToRootViewController()
{
    if (uikit::Window* window = uikit::Application::keyWindow())
        window->setRootViewController(new RootViewController);
}

void welcomeViewController::presentLoginViewController(bool animated)
{
    auto* login = new LoginViewController;
    presentViewController(new BaseNavViewController(login), animated);
}
