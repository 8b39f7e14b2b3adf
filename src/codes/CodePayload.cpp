/*
 * Sorts decoded code text into a kind and a value by testing fixed prefixes and a suffix in order.
 * It also gives each kind a stable name and separately checks whether a checked order belongs to a
 * partner channel.
 */
#include "CodePayload.h"

CodePayload CodePayload::classify(const QString& text)
{
    // Empty text is the only input that yields Invalid; any other text falls through to
    // PlatformOrder at worst.
    if (text.isEmpty())
        return {Kind::Invalid, QString()};
    // Order decides overlaps: text starting with 1011 stays an account even if it ends in the
    // coupon suffix, and 1013 text of 31 or more characters ending in the suffix is a coupon, not
    // a customer.
    if (text.startsWith(kAccount1011Prefix))
        return {Kind::Account1011, text};
    if (text.startsWith(kAccount1012Prefix))
        return {Kind::Account1012, text};
    if (text.startsWith(kDirectOrderPrefix))
        return {Kind::DirectOrder, text};
    // A coupon's value drops the suffix, so 31 characters leave 24. A customer's value drops the
    // prefix. Accounts and direct orders keep the whole text.
    if (text.size() >= kCouponMinLength && text.endsWith(kCouponSuffix))
        return {Kind::Coupon, text.chopped(kCouponSuffix.size())};
    if (text.startsWith(kCustomerPrefix))
        return {Kind::Customer, text.mid(kCustomerPrefix.size())};
    return {Kind::PlatformOrder, text};
}

QString CodePayload::kindName() const
{
    return kindName(kind);
}

QString CodePayload::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Account1011:
        return QStringLiteral("account-1011");
    case Kind::Account1012:
        return QStringLiteral("account-1012");
    case Kind::DirectOrder:
        return QStringLiteral("direct-order");
    case Kind::Coupon:
        return QStringLiteral("coupon");
    case Kind::Customer:
        return QStringLiteral("customer");
    case Kind::PlatformOrder:
        return QStringLiteral("platform-order");
    // Invalid breaks out of the switch and gets the empty name.
    case Kind::Invalid:
        break;
    }
    return QString();
}

bool CodePayload::isPartnerOrder(const QString& company, const QString& orderNumber)
{
    // Either test alone is enough: a matching company with any order number, or any company with
    // the order prefix.
    return company == kPartnerQiaoli || company == kPartnerPrvmz || company == kPartnerWkdl
        || orderNumber.startsWith(kPartnerOrderPrefix);
}
