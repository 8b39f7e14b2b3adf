#pragma once

#include <QString>

// The one error object every failure callback receives, whatever went wrong on the wire.
struct RequestError
{
    QString domain = QStringLiteral("Korvane");
    int code = 500;
    QString localizedDescription = QStringLiteral("网络请求失败");
};
