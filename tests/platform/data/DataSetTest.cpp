#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacketXml.h"
#include "platform/data/DataSetFilter.h"
#include "platform/data/DataSource.h"
#include "platform/data/direct/SQuery.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

TEST(DataSetSmoke, EverythingLinks)
{
    TClientDataSet cds;
    cds.FieldDefs.Add(QStringLiteral("A"), TFieldType::ftInteger);
    cds.CreateDataSet();
    cds.AppendRecord({Variant(1)});
    EXPECT_EQ(cds.RecordCount(), 1);
    TDataSource src;
    src.SetDataSet(&cds);
    TFieldDataLink link;
    link.SetDataSource(&src);
    link.SetFieldName(QStringLiteral("A"));
    EXPECT_EQ(link.Field(), &cds.FieldByName(QStringLiteral("A")));
    const QByteArray xml = cds.XMLData();
    SClientDataSet other;
    other.SetXMLData(xml);
    EXPECT_EQ(other.FieldByName(QStringLiteral("A")).AsInteger(), 1);
    SDatabase db;
    SQuery q;
    q.SetDatabase(&db);
}

} // namespace
} // namespace zelto
