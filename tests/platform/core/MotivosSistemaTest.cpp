// The system's English reasons in Spanish, the database's with its own words kept, and values cut in
// messages.
#include "platform/core/MotivosSistema.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace zelto;

TEST(MotivosSistema, EnglishReasonsAreGivenInSpanish)
{
    const struct
    {
        const char *ingles;
        const char *espanol;
    } casos[] = {
        {"No space left on device", "no queda espacio en el dispositivo"},
        {"Permission denied", "permiso denegado"},
        {"Read-only file system", "el sistema de archivos es de solo lectura"},
        {"Existing file /home/u/a.pdf is not writable", "el archivo existente no es grabable"},
        {"Unknown error", "error desconocido"},
        {"", "error desconocido"},
        {"database is locked Unable to fetch row", "la base de datos está bloqueada por otro programa; intente de nuevo en un momento"},
        {"database or disk is full", "la base de datos o el disco están llenos"},
        {"file is not a database", "el archivo no es una base de datos"},
        {"no such table: GN_EMPRE", "no existe la tabla GN_EMPRE"},
        {"no such table: GN_EMPRE Unable to execute statement", "no existe la tabla GN_EMPRE"},
        {"UNIQUE constraint failed: NM_DIPRE.COD_EMPR, NM_DIPRE.COD_EMPL", "ya existe un registro con el mismo valor de NM_DIPRE.COD_EMPR, NM_DIPRE.COD_EMPL"},
        {"NOT NULL constraint failed: NM_DIPRE.ACT_USUA", "falta el valor obligatorio de NM_DIPRE.ACT_USUA"},
        {"FOREIGN KEY constraint failed", "el registro está relacionado con otros datos"},
        // Our own sentences, and what the table does not know, pass as they came.
        {"El usuario no existe.", "El usuario no existe."},
        {"ERROR: relation \"x\" does not exist", "ERROR: relation \"x\" does not exist"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(MotivoEnEspanol(QString::fromUtf8(c.ingles)).toStdString(), c.espanol) << c.ingles;
    EXPECT_EQ(MotivoConOriginal(QStringLiteral("database is locked")).toStdString(),
              "la base de datos está bloqueada por otro programa; intente de nuevo en un momento (database is locked)");
    EXPECT_EQ(MotivoConOriginal(QStringLiteral("El usuario no existe.")).toStdString(), "El usuario no existe.");
    EXPECT_EQ(MotivoDentroDeFrase(QStringLiteral("No queda espacio en el dispositivo")).toStdString(), "no queda espacio en el dispositivo");
    EXPECT_EQ(MotivoDentroDeFrase(QStringLiteral("ERROR: x")).toStdString(), "ERROR: x");
    EXPECT_EQ(MotivoDeErrno(ENOSPC).toStdString(), "no queda espacio en el dispositivo");
    EXPECT_EQ(MotivoDeErrno(EDQUOT).toStdString(), "se agotó la cuota de disco del usuario");
    EXPECT_EQ(MotivoDeErrno(12345).toStdString(), "error del sistema 12345");
}

TEST(MotivosSistema, LongValuesAreCutWithTheirSize)
{
    EXPECT_EQ(ValorParaMensaje(QStringLiteral("corto")), QStringLiteral("corto"));
    EXPECT_EQ(ValorParaMensaje(QStringLiteral("dos\nlíneas\r")), QStringLiteral("dos líneas "));
    EXPECT_EQ(ValorParaMensaje(QString(100000, QLatin1Char('9'))), QString(120, QLatin1Char('9')) + QStringLiteral("… (100.000 caracteres)"));
    // Never half of a character outside the basic plane.
    const QString emoji = QString(9, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("bbbb");
    EXPECT_EQ(ValorParaMensaje(emoji, 10), QString(9, QLatin1Char('a')) + QStringLiteral("… (15 caracteres)"));
}
