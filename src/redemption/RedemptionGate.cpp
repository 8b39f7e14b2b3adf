/*
 * Keeps the single-redemption gate as a weak pointer to the latest token, so the gate is busy
 * exactly while some Hold of it is still alive.
 */
#include "RedemptionGate.h"

#include "Log.h"

class RedemptionGate::Token {
public:
    ~Token() { KVLog(QStringLiteral("核销结束")); }
};

namespace {
std::weak_ptr<RedemptionGate::Token> g_current;
}   // namespace

RedemptionGate::Hold RedemptionGate::enter()
{
    if (isBusy()) {
        KVLog(QStringLiteral("核销进行中,此次输入不处理"));
        return nullptr;
    }
    auto hold = std::make_shared<Token>();
    g_current = hold;
    return hold;
}

bool RedemptionGate::isBusy()
{
    return !g_current.expired();
}
