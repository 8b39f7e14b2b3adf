#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One symbol the decoder read: zbar's symbology name ("QR-Code", "EAN-13", ...; the ZXing backend
// names its QR codes the same) and its text.
struct DecodedSymbol {
    QString type;
    QString data;

    friend bool operator==(const DecodedSymbol&, const DecodedSymbol&) = default;
};

Q_DECLARE_METATYPE(DecodedSymbol)
