/*
 * Turns the stored keys of a journal entry into counter words and back. Origin keys and service
 * codes go through fixed tables with a fallback. Outcomes map both ways through outcomeKey and
 * outcomeFromKey, whose keys are the ones the journal's outcome column holds.
 */
#include "JournalEntry.h"

#include <QHash>

QString JournalOrigin::viaText(const QString& via)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("camera"), QStringLiteral("扫码")},
        {QStringLiteral("scanner"), QStringLiteral("扫码枪")},
        {QStringLiteral("image"), QStringLiteral("图片")},
        {QStringLiteral("typed"), QStringLiteral("串码")},
    };
    // Any key not in the table, the empty one included, reads 未知.
    return texts.value(via, QStringLiteral("未知"));
}

QString JournalOrigin::kindText(const QString& codeKind)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("account-1011"), QStringLiteral("积分账户1011")},
        {QStringLiteral("account-1012"), QStringLiteral("积分账户1012")},
        {QStringLiteral("direct-order"), QStringLiteral("直营订单")},
        {QStringLiteral("coupon"), QStringLiteral("优惠券")},
        {QStringLiteral("customer"), QStringLiteral("平台服务")},
        {QStringLiteral("platform-order"), QStringLiteral("平台订单")},
        {QStringLiteral("partner-order"), QStringLiteral("合作订单")},
    };
    return texts.value(codeKind, QStringLiteral("未知"));
}

bool JournalEntry::canCheckOrder() const
{
    // Accounts and listed services carry an account or user name, not an order number.
    static const QStringList orderKinds{QStringLiteral("direct-order"), QStringLiteral("coupon"),
                                        QStringLiteral("platform-order"), QStringLiteral("partner-order")};
    // Only an Unknown outcome qualifies: a Pending one is still waiting, and the others are
    // settled. Example: a coupon with number "A1" and an Unknown outcome can be checked; the same
    // entry with kind "account-1011" or an empty number cannot.
    return outcome == Outcome::Unknown && !number.isEmpty() && orderKinds.contains(origin.codeKind);
}

QString JournalEntry::outcomeKey(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Pending:
        return QStringLiteral("pending");
    case Outcome::Success:
        return QStringLiteral("success");
    case Outcome::Refused:
        return QStringLiteral("refused");
    case Outcome::Failed:
        return QStringLiteral("failed");
    case Outcome::Unknown:
        return QStringLiteral("unknown");
    }
    // Reached only for a value outside the five enumerators.
    return QStringLiteral("unknown");
}

JournalEntry::Outcome JournalEntry::outcomeFromKey(const QString& key)
{
    // Unknown is left out of the loop because it is the fallback anyway: "unknown", an empty key
    // and any unrecognised key all come back as Unknown, while each other outcome survives
    // outcomeKey then outcomeFromKey unchanged.
    for (Outcome o : {Outcome::Pending, Outcome::Success, Outcome::Refused, Outcome::Failed})
        if (key == outcomeKey(o))
            return o;
    return Outcome::Unknown;
}

QString JournalEntry::outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Pending:
        return QStringLiteral("等待答复");
    case Outcome::Success:
        return QStringLiteral("成功");
    case Outcome::Refused:
        return QStringLiteral("拒绝");
    case Outcome::Failed:
        return QStringLiteral("失败");
    case Outcome::Unknown:
        return QStringLiteral("结果未知");
    }
    return QStringLiteral("结果未知");
}

QString JournalEntry::checkText(bool consumed)
{
    return consumed ? QStringLiteral("消费") : QStringLiteral("未消费");
}

QString JournalEntry::serviceText() const
{
    // The platform's service codes the shop sells; the sauna and ozone codes serve both sizes.
    static const QHash<QString, QString> names{
        {QStringLiteral("81"), QStringLiteral("洗车(小车)")},
        {QStringLiteral("3000"), QStringLiteral("洗车(大车)")},
        {QStringLiteral("82"), QStringLiteral("普通打蜡(小车)")},
        {QStringLiteral("3020"), QStringLiteral("普通打蜡(大车)")},
        {QStringLiteral("3023"), QStringLiteral("机器抛光(小车)")},
        {QStringLiteral("3024"), QStringLiteral("机器抛光(大车)")},
        {QStringLiteral("3021"), QStringLiteral("汽车桑拿")},
        {QStringLiteral("4102"), QStringLiteral("臭氧杀菌")},
    };
    // The customer kind is tested before the table, so its code is always an activity: code "81"
    // reads 平台服务(活动 81), not 洗车(小车).
    if (origin.codeKind == QLatin1String("customer"))
        return serviceCode.isEmpty() ? QStringLiteral("平台服务")
                                     : QStringLiteral("平台服务(活动 %1)").arg(serviceCode);
    // An order with an unlisted code reads 服务 plus the code, e.g. 服务 5000; one with no code reads
    // 订单所购服务.
    const QString name = names.value(serviceCode);
    if (!name.isEmpty())
        return name;
    // An order is consumed for what was bought with it.
    return serviceCode.isEmpty() ? QStringLiteral("订单所购服务") : QStringLiteral("服务 %1").arg(serviceCode);
}
