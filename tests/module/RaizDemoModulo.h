#pragma once
// The Zelto root the module's tests start from: the server registration file the module reads and the
// seeded demo database, under the test binary's private root.

#include "platform/io/ZeltoPaths.h"
#include "suite/db/DemoFixture.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace zelto::test {

inline const QString kGuidDcom = QStringLiteral("{6C1F2A40-3B7E-4D21-9A5C-0E8F71B2C3D4}");
inline const QString kGuidAlterno = QStringLiteral("{A94E07D2-58C1-4F3B-B6E2-7D10C5A9E831}");

inline QString raiz() { return ZeltoPaths::Root(); }
inline QString baseDatos() { return raiz() + QStringLiteral("/Datos/zelto.db"); }

//! Writes <root>/Version/Servidores.ini with the two GUIDs and the demo database whose users take `clave`.
inline void PrepararRaizDemo(const QString &clave)
{
    QDir().mkpath(raiz() + QStringLiteral("/Version"));
    QFile ini(raiz() + QStringLiteral("/Version/Servidores.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Text));
    ini.write(QStringLiteral("[ZNmDipre]\nServidorDCOM=%1\nServidorAlterno=%2\n").arg(kGuidDcom, kGuidAlterno).toUtf8());
    ini.close();
    QDir().mkpath(raiz() + QStringLiteral("/Datos"));
    db::CreateDemoFile(baseDatos(), db::FixtureOptions(clave));
}

} // namespace zelto::test
