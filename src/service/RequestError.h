#pragma once

#include <QString>

// The one error object every failure callback receives, whatever went wrong on the wire.
struct RequestError {
    QString domain = QStringLiteral("Korvane");
    int code = 500;
    QString localizedDescription = QStringLiteral("网络请求失败");
    // The HTTP client's own code (-1011 bad status, -1001 timed out, ...), for callers that must
    // tell a refused connection from a lost answer.
    int transportCode = 0;
};
