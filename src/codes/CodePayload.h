#pragma once

#include <QLatin1String>
#include <QString>

// What a deciphered customer code is, told by fixed prefixes, a fixed suffix and lengths.
// Shared by the scan screen, the code entry screen and korvane-code so the rules live once.
class CodePayload {
public:
    enum class Kind { Account1011, Account1012, DirectOrder, Coupon, Customer, PlatformOrder, Invalid };

    // Payload prefixes and suffix.
    static constexpr QLatin1String kAccount1011Prefix{"1011"};
    static constexpr QLatin1String kAccount1012Prefix{"1012"};
    static constexpr QLatin1String kDirectOrderPrefix{"1009ZX000000"};
    static constexpr QLatin1String kCouponSuffix{"RMTPXWE"};
    static constexpr qsizetype kCouponMinLength = 31;
    static constexpr QLatin1String kCustomerPrefix{"1013"};

    // Partner channel codes: the first three are `company` values of the get-source reply,
    // the last one is an order number prefix.
    static constexpr QLatin1String kPartnerQiaoli{"QLBKAPP"};
    static constexpr QLatin1String kPartnerPrvmz{"PRVMZ"};
    static constexpr QLatin1String kPartnerWkdl{"WKDLAPP"};
    static constexpr QLatin1String kPartnerOrderPrefix{"TNHG"};

    Kind kind = Kind::Invalid;
    // The account number, order number, coupon's order number or customer's user name.
    QString value;

    // Tests in a fixed order, first match wins: account 1011, account 1012, direct order,
    // coupon (at least 31 characters ending in the suffix), customer, platform order.
    static CodePayload classify(const QString& text);

    // `account-1011`, `account-1012`, `direct-order`, `coupon`, `customer`, `platform-order`;
    // empty for Invalid.
    QString kindName() const;
    static QString kindName(Kind kind);

    // Whether a checked platform order belongs to a partner channel and goes to the partner
    // services screen instead of the plain consume confirmation.
    static bool isPartnerOrder(const QString& company, const QString& orderNumber);
};
