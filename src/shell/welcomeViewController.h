#pragma once

#include "ViewController.h"

class QLabel;
namespace uikit {
class Spinner;
}

// The launch screen: the launch picture and a spinner while it decides, 0.1 s after loading,
// whether to sign in with the stored credentials or to show the login screen.
class welcomeViewController : public uikit::ViewController {
    Q_OBJECT
public:
    explicit welcomeViewController(QObject* parent = nullptr);

    uikit::Spinner* activityIndicatorView = nullptr;

    // The launch picture for a screen of this height in points.
    static QString launchImageName(int screenHeight);
    // The one shown at this many device pixels a point: the same picture, drawn at half size
    // where a point is one pixel.
    static QString launchImageName(int screenHeight, qreal devicePixelRatio);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void activeUserLogin();
    void userLogin();
    void goToRootViewController();

private:
    void presentLoginViewController(bool animated);
    // Shows the launch picture for the screen and the zoom of now.
    void showLaunchImage();

    QLabel* m_imageView = nullptr;
    QString m_launchImageName;
};
