#pragma once

#include "BasicViewController.h"

class QLabel;

// Who makes the platform, the customer-service hotline of this deployment and the program's
// version.
class AboutViewController : public BasicViewController {
    Q_OBJECT
public:
    static const QString kIntroduction;

    explicit AboutViewController(QObject* parent = nullptr);

    // The background picture for a screen of this height in points.
    static QString backgroundImageName(int screenHeight);
    // What the program says of itself, else the version it was built as.
    static QString version();

    QLabel* backgroundImageView = nullptr;
    QLabel* iconImageView = nullptr;
    QLabel* introductionLabel = nullptr;
    QLabel* providerLabel = nullptr;
    QLabel* hotlineLabel = nullptr;
    QLabel* versionLabel = nullptr;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    QLabel* makeLabel(const QString& text, int pixelSize, const QColor& colour);
};
