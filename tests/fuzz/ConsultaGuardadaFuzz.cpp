// A saved query (".zqb") as the master form reads it: the INI file, each SQL line through its checks,
// the ORDER section, and the cut of the base text. What passes the checks is checked again as SQL.
#include "FuzzComun.h"
#include "framework/FormaMaestroFiltros.h"
#include "platform/io/IniFile.h"

// Takes a saved query through the form's steps, with the input as the file's bytes. Accepted SQL
// lines are joined into a WHERE, ORDER values go to the order clause, and the WHERE is handed to
// the cut of a fixed base text. libFuzzer calls this initializer once, before the first input, so
// the Qt application object exists by then.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zelto::fuzz::Aplicacion();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString archivo = zelto::fuzz::Archivo("consulta.zqb", data, size);
    if (archivo.isEmpty())
        return 0;
    // The columns differ in type, so a value can meet text, number, date and boolean handling.
    const zelto::TCamposMaestro campos{{QStringLiteral("COD_EMPL"), zelto::TFieldType::ftFloat},
                                       {QStringLiteral("NOM_EMPL"), zelto::TFieldType::ftString},
                                       {QStringLiteral("FEC_INGR"), zelto::TFieldType::ftDateTime},
                                       {QStringLiteral("SEM_COTO"), zelto::TFieldType::ftBCD},
                                       {QStringLiteral("IND_ACTI"), zelto::TFieldType::ftBoolean}};
    zelto::fuzz::Aceptando([&] {
        const zelto::TIniFile ini(archivo);
        QStringList condiciones;
        for (const QString &clave : ini.ReadSection(QStringLiteral("SQL"))) {
            // The inner guard confines a refusal to its own line. With the outer one alone, the
            // first refused line would skip the rest of the file.
            zelto::fuzz::Aceptando([&] {
                const QString c = zelto::CondicionConsultaGuardada(clave, ini.ReadString(QStringLiteral("SQL"), clave, QString()),
                                                                   QStringLiteral("A"), campos);
                if (!c.isEmpty())
                    condiciones << c;
            });
        }
        QStringList orden;
        for (const QString &clave : ini.ReadSection(QStringLiteral("ORDER")))
            orden << ini.ReadString(QStringLiteral("ORDER"), clave, QString());
        QString where = zelto::ClausulaWhereConsulta(condiciones, QStringLiteral("A"), 1);
        zelto::ClausulaOrdenConsulta(orden);
        zelto::CortarTextoBase(QStringLiteral("SELECT A.* FROM NM_DIPRE A WHERE A.COD_EMPR = 1"), QStringLiteral("A"), 1, where);
    });
    // Stands outside the block above, so the raw input is tried as a fragment even when the file
    // was refused.
    zelto::fuzz::Aceptando([&] { zelto::FragmentoSqlSeguro(zelto::fuzz::Texto(data, size), campos); });
    return 0;
}
