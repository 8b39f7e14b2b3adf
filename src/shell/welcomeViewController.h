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

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void activeUserLogin();
    void userLogin();
    void goToRootViewController();

private:
    void presentLoginViewController(bool animated);

    QLabel* m_imageView = nullptr;
};
