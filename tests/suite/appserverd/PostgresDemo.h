#pragma once
// The PostgreSQL demo database of a network test (gtest only: the benchmarks share DaemonFixture).

#include "DaemonFixture.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"

#include <gtest/gtest.h>

namespace zelto::test {

//! A new PostgreSQL database with the demo data (every user with `password`); the engine SQLite when
//! there is no server, and a failure when there is one but the database could not be made.
inline ServerDatabase PostgresDemoDatabase(const QString &password)
{
    const bool server = PostgresTestServer::instance().available();
    const DemoOptions options = db::FixtureOptions(password, 20);
    const ServerDatabase d = PostgresDatabase(&options);
    if (server && d.engine != SqlEngine::PostgreSQL)
        ADD_FAILURE() << PostgresTestServer::instance().skipReason().toStdString();
    return d;
}

} // namespace zelto::test
