/*
 * Builds the about page. viewDidLoad() makes the background, the icon and four plain-text labels
 * as children of the view, then lays them out through viewDidLayoutSubviews(). That method places
 * them top to bottom from fixed offsets and pins the version label low on the page. The background
 * picture is chosen by screen height, and the version falls back to the build-time value.
 */
#include "AboutViewController.h"

#include "Application.h"
#include "DeploymentConfig.h"
#include "Resources.h"

#include <QCoreApplication>
#include <QLabel>

#ifndef KORVANE_VERSION
// With this empty default, a build that does not define the macro shows an empty version when the
// application reports none either.
#define KORVANE_VERSION ""
#endif

namespace {
constexpr int kIconSize = 60;
constexpr int kSideMargin = 20;
}   // namespace

const QString AboutViewController::kIntroduction = QStringLiteral(
    "珂梵汽车是一站式互联网汽车服务平台，利用全国的网点为车主提供车险投保、洗车服务、违章查询、汽车资讯、维修、保养、"
    "二手车、非事故车道路救援、酒后代驾等全方位的汽车服务");

AboutViewController::AboutViewController(QObject* parent)
    : BasicViewController(parent)
{
}

QString AboutViewController::backgroundImageName(int screenHeight)
{
    // Screens taller than 480 points get the tall picture; 480 itself gets the short one.
    return screenHeight > 480 ? QStringLiteral("aboutBackgroundImage_iPhone5")
                              : QStringLiteral("aboutBackgroundImage_iPhone4");
}

QString AboutViewController::version()
{
    const QString own = QCoreApplication::applicationVersion();
    return own.isEmpty() ? QStringLiteral(KORVANE_VERSION) : own;
}

QLabel* AboutViewController::makeLabel(const QString& text, int pixelSize, const QColor& colour)
{
    auto* label = new QLabel(text, view());
    // Plain text, so the introduction and hotline are shown as written and never read as rich
    // text. The label is parented to the view, which deletes it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

void AboutViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("关 于"));

    backgroundImageView = new QLabel(view());
    backgroundImageView->setScaledContents(true);
    backgroundImageView->setPixmap(uikit::imageNamed(backgroundImageName(uikit::Application::screenSize().height())));

    iconImageView = new QLabel(view());
    iconImageView->setScaledContents(true);
    iconImageView->setPixmap(uikit::imageNamed(QStringLiteral("120Icon")));

    const QColor text(51, 51, 51);
    introductionLabel = makeLabel(kIntroduction, 14, text);
    providerLabel = makeLabel(QStringLiteral("提供商：珂梵汽车服务连锁"), 14, text);
    providerLabel->setAlignment(Qt::AlignCenter);
    hotlineLabel = makeLabel(QStringLiteral("客服热线：") + DeploymentConfig::hotline(), 14, text);
    hotlineLabel->setAlignment(Qt::AlignCenter);
    // Staff read the number out or copy it into a phone.
    hotlineLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    versionLabel = makeLabel(QStringLiteral("版本 ") + version(), 12, QColor(142, 142, 147));
    versionLabel->setAlignment(Qt::AlignCenter);

    // Positions everything at once rather than waiting for the next layout pass.
    viewDidLayoutSubviews();
}

void AboutViewController::viewDidLayoutSubviews()
{
    // A layout pass before viewDidLoad() finds no labels yet. All of them are made together, so
    // the background stands for the rest.
    if (!backgroundImageView)
        return;
    const QRect r = view()->rect();
    backgroundImageView->setGeometry(r);
    iconImageView->setGeometry((r.width() - kIconSize) / 2, 30, kIconSize, kIconSize);

    const int textWidth = r.width() - 2 * kSideMargin;
    // Text starts 25 below the icon: 30 + 60 + 25 = 115.
    int y = 30 + kIconSize + 25;
    introductionLabel->setGeometry(kSideMargin, y, textWidth, introductionLabel->heightForWidth(textWidth));
    y += introductionLabel->height() + 30;
    providerLabel->setGeometry(kSideMargin, y, textWidth, 22);
    y += 26;
    hotlineLabel->setGeometry(kSideMargin, y, textWidth, 22);
    // The version sits low on the page, clear above the car of the background picture (whose
    // roof is at 81 % of the picture's height in both sizes, the picture filling the view).
    const int carTop = r.height() * 81 / 100;
    // Example: a 568-high view puts carTop at 460 and the label's top at 424, so its bottom (444)
    // is 16 above the roof. When the text above runs lower, y + 30 wins instead.
    versionLabel->setGeometry(kSideMargin, qMax(y + 30, carTop - 20 - 16), textWidth, 20);
}
