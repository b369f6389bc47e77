#pragma once
// The seam between the module and the application server, the same in-process and over the network.

#include "platform/core/Variant.h"
#include "platform/data/DataPacket.h"

#include <QString>
#include <QVector>

namespace zelto {

//! A parameter as it travels to the server: name, type and value.
struct ParamValue
{
    QString name;
    TFieldType type = TFieldType::ftUnknown;
    Variant value;
};
using ParamValues = QVector<ParamValue>;

class IAppServer
{
public:
    virtual ~IAppServer() = default;

    //! Runs the command text on the provider and answers the metadata and rows.
    //! Fails with EDatabaseError carrying the server's message.
    virtual DataPacket open(const QString &provider, const QString &commandText, const ParamValues &params) = 0;

    //! Stores a delta in one transaction with parameterised statements that locate rows by their key
    //! columns. Returns the refused rows with the database's message; when any row is refused the whole
    //! transaction is rolled back, so nothing is half-written. Rows are tried until more than maxErrors
    //! are refused (maxErrors -1: every row is tried).
    virtual QVector<ApplyError> apply(const QString &provider, const Delta &delta, int maxErrors) = 0;

    //! Calls a remote function by name; arguments are by reference and may come back changed.
    virtual Variant call(const QString &function, QVector<Variant> &byRefArgs) = 0;
};

} // namespace zelto
