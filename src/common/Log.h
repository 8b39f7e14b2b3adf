#pragma once

#include <QString>

// Diagnostic lines on standard error, "[file:line行] message".
void korvaneLog(const char* file, int line, const QString& message);

#define KVLog(message) ::korvaneLog(__FILE__, __LINE__, (message))
