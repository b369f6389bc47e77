#pragma once
// The register's master dataset as the tests of the application server drive it, in-process and over
// the network: open for company 1 through a connection, and a new row ready to post.

#include "platform/core/DateTime.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SDCOMConnection.h"

namespace zelto::test {

//! The register's master dataset of company 1, open through the connection.
inline void openMaster(SClientDataSet &qry, SDCOMConnection &connection)
{
    qry.SetRemoteServer(&connection);
    qry.SetProviderName(QStringLiteral("DtsPNmDipre"));
    qry.SetSMainTable(QStringLiteral("NM_DIPRE"));
    qry.SetCommandText(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR"));
    qry.Params.ParamByName(QStringLiteral("COD_EMPR")).SetValue(Variant(1));
    qry.Open();
}

//! A new master row of company 1 for the employee and contract, not yet posted.
inline void appendMaster(SClientDataSet &qry, double employee, const QString &contract)
{
    qry.Append();
    qry.FieldByName(QStringLiteral("ACT_USUA")).SetAsString(QStringLiteral("DEMO"));
    qry.FieldByName(QStringLiteral("ACT_HORA")).SetAsDateTime(EncodeDate(2025, 2, 1));
    qry.FieldByName(QStringLiteral("ACT_ESTA")).SetAsString(QStringLiteral("A"));
    qry.FieldByName(QStringLiteral("COD_EMPR")).SetAsInteger(1);
    qry.FieldByName(QStringLiteral("COD_EMPL")).SetAsFloat(employee);
    qry.FieldByName(QStringLiteral("NRO_CONT")).SetAsString(contract);
}

} // namespace zelto::test
