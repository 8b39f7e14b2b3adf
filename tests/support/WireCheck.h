#pragma once

#include <QString>

// The wire's signing rule, written out again independently of the client's code, so that a
// test compares the client (or the simulator) with the rule and not with itself.
namespace wire {

// 32 lower-case hex digits of the text's UTF-8 bytes.
QString md5(const QString& text);
// MD5 of "VORTEXPLANE" + word + timestamp + "VORTEXPLANE".
QString digest(const QString& word, const QString& timestamp);

}   // namespace wire
