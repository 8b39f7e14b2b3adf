#pragma once

#include <QPixmap>
#include <QString>
#include <QUrl>

namespace uikit {

// Resources by name, as the screens name them ("tabbar_1_1", "arrow.png", "640_1136").
// A missing resource gives an empty result, never a crash.
QPixmap imageNamed(const QString& name);
QString imagePath(const QString& name);   // resource path, or empty when there is none
QUrl soundNamed(const QString& name, const QString& type = QStringLiteral("wav"));

}   // namespace uikit
