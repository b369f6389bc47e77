/*
 * Keeps a program's graphs in GN_DGRAF by sending SQL through the caller's connection. consulta
 * prepares a closed dataset, each method binds its parameters and then opens it, and changes are
 * made on the opened dataset with Append, Edit or Delete. Every query filters by the program code,
 * so one program can't reach the graphs of another. Names are checked before the server is asked
 * for anything, and a written row is stamped with the server's time.
 */
#include "suite/siblings/grafica/AlmacenGraficas.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/remote/SDCOMConnection.h"

#include <memory>

namespace zelto::grafica {

namespace {

// The dataset comes back closed and owned by the caller, who must set each parameter named in the
// SQL before Open. The connection is only borrowed.
std::unique_ptr<SClientDataSet> consulta(SDCOMConnection *conexion, const QString &sql)
{
    auto cds = std::make_unique<SClientDataSet>();
    cds->setObjectName(QStringLiteral("CdsGnDgraf"));
    cds->SetProviderName(QStringLiteral("DtsPTemporal"));
    cds->SetRemoteServer(conexion);
    cds->SetCommandText(sql);
    return cds;
}

// Rows are stamped with the server's clock, so workstations with different clocks still write
// comparable times. A reply without a date throws instead of storing a row with no time.
Variant fechaServidor(SDCOMConnection *conexion)
{
    QVector<Variant> argumentos;
    const Variant fecha = conexion->AppServerInterface()->call(QStringLiteral("BuscarFechaServidor"), argumentos);
    if (fecha.IsClear())
        throw EDatabaseError(QStringLiteral("El servidor de aplicaciones no devolvió su fecha y hora"));
    return Variant::FromDate(fecha.ToDateTime());
}

} // namespace

// Keeps the pointer without owning it: the connection must outlive this object. The user may stay
// empty for listing, changing and deleting; only Insertar demands one.
AlmacenGraficas::AlmacenGraficas(SDCOMConnection *conexion, QString programa, QString usuario)
    : m_conexion(conexion), m_programa(std::move(programa)), m_usuario(std::move(usuario))
{
    if (!m_conexion)
        throw EDatabaseError(QStringLiteral("Falta la conexión con el servidor de aplicaciones."));
}

QString AlmacenGraficas::ConsultaLista()
{
    return QStringLiteral(" SELECT * FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA  ORDER BY RMT_DGRA ");
}

QVector<GraficaGuardada> AlmacenGraficas::Listar()
{
    auto cds = consulta(m_conexion, ConsultaLista());
    cds->ParamByName(QStringLiteral("P_FOR_DGRA")).SetValue(Variant(m_programa));
    cds->Open();
    QVector<GraficaGuardada> lista;
    // Names lose their padding here. A null definition becomes an empty array, which
    // DefinicionGrafica::FromJson rejects as unreadable.
    for (cds->First(); !cds->Eof(); cds->Next())
        lista << GraficaGuardada{cds->FieldByName(QStringLiteral("RMT_DGRA")).GetAsInteger(),
                                 cds->FieldByName(QStringLiteral("NOM_DGRA")).GetAsString().trimmed(),
                                 cds->FieldByName(QStringLiteral("DEF_DGRA")).GetValue().IsClear()
                                     ? QByteArray()
                                     : cds->FieldByName(QStringLiteral("DEF_DGRA")).GetValue().ToBytes()};
    return lista;
}

// Picks from Listar instead of querying on its own, so name and definition arrive cleaned the same
// way as in the list, at the price of fetching every graph of the program.
GraficaGuardada AlmacenGraficas::Leer(int numero)
{
    for (const GraficaGuardada &g : Listar())
        if (g.numero == numero)
            return g;
    throw EDatabaseError(QStringLiteral("No existe la gráfica número %1 del programa %2.").arg(numero).arg(m_programa));
}

// Measures after trimming, so 50 characters followed by blanks pass and 51 fail. Callers must
// store the returned text, not the one they passed.
QString AlmacenGraficas::NombreValido(const QString &nombre)
{
    const QString n = nombre.trimmed();
    if (n.isEmpty())
        throw EConvertError(QStringLiteral("Escriba el nombre de la gráfica."));
    if (n.size() > 50)
        throw EConvertError(QStringLiteral("El nombre de la gráfica admite a lo sumo 50 caracteres."));
    return n;
}

// Finds the next number, then appends a row under it. Name and user are checked first, so a
// refusal costs no query.
int AlmacenGraficas::Insertar(const QString &nombre, const QByteArray &definicion)
{
    const QString n = NombreValido(nombre);
    if (m_usuario.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Falta el código del usuario que guarda la gráfica."));
    auto cds = consulta(m_conexion, QStringLiteral(" SELECT MAX(RMT_DGRA) AS RMT_DGRA FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA "));
    cds->ParamByName(QStringLiteral("P_FOR_DGRA")).SetValue(Variant(m_programa));
    cds->Open();
    const Variant ultimo = cds->FieldByName(QStringLiteral("RMT_DGRA")).GetValue();
    // MAX over no rows is null, which makes the first graph number 1. Gaps are not filled: with 1
    // and 4 stored the next is 5.
    const int numero = (ultimo.IsClear() ? 0 : ultimo.ToInt()) + 1;

    // An empty selection of the table gives the dataset its columns; the new row is stored at its post.
    auto tabla = consulta(m_conexion, QStringLiteral(" SELECT * FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA  AND RMT_DGRA = :P_RMT_DGRA "));
    tabla->ParamByName(QStringLiteral("P_FOR_DGRA")).SetValue(Variant(m_programa));
    tabla->ParamByName(QStringLiteral("P_RMT_DGRA")).SetValue(Variant(numero));
    tabla->Open();
    tabla->Append();
    // At most eight characters of the user code are stored; Actualizar cuts it the same way.
    tabla->FieldByName(QStringLiteral("ACT_USUA")).SetAsString(m_usuario.left(8));
    // If the server gives no date this throws before Post is reached.
    tabla->FieldByName(QStringLiteral("ACT_HORA")).SetValue(fechaServidor(m_conexion));
    // Rows created here carry "A"; Actualizar changes it to "M".
    tabla->FieldByName(QStringLiteral("ACT_ESTA")).SetAsString(QStringLiteral("A"));
    tabla->FieldByName(QStringLiteral("FOR_DGRA")).SetAsString(m_programa);
    tabla->FieldByName(QStringLiteral("RMT_DGRA")).SetAsInteger(numero);
    tabla->FieldByName(QStringLiteral("NOM_DGRA")).SetAsString(n);
    tabla->FieldByName(QStringLiteral("DEF_DGRA")).SetValue(Variant(definicion));
    tabla->Post();
    return numero;
}

namespace {

// Opens the one row named by program and number, ready for Edit or Delete. The test for an empty
// result turns a graph that is gone into a clear error before either is tried.
std::unique_ptr<SClientDataSet> abrirUna(SDCOMConnection *conexion, const QString &programa, int numero)
{
    auto tabla = consulta(conexion, QStringLiteral(" SELECT * FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA  AND RMT_DGRA = :P_RMT_DGRA "));
    tabla->ParamByName(QStringLiteral("P_FOR_DGRA")).SetValue(Variant(programa));
    tabla->ParamByName(QStringLiteral("P_RMT_DGRA")).SetValue(Variant(numero));
    tabla->Open();
    if (tabla->IsEmpty())
        throw EDatabaseError(QStringLiteral("No existe la gráfica número %1 del programa %2.").arg(numero).arg(programa));
    return tabla;
}

} // namespace

// The name is checked and written each time, so a caller that only redefines the graph must pass
// its present name again.
void AlmacenGraficas::Actualizar(int numero, const QString &nombre, const QByteArray &definicion)
{
    const QString n = NombreValido(nombre);
    auto tabla = abrirUna(m_conexion, m_programa, numero);
    tabla->Edit();
    // Without a user the row keeps the one it had.
    if (!m_usuario.isEmpty())
        tabla->FieldByName(QStringLiteral("ACT_USUA")).SetAsString(m_usuario.left(8));
    tabla->FieldByName(QStringLiteral("ACT_HORA")).SetValue(fechaServidor(m_conexion));
    tabla->FieldByName(QStringLiteral("ACT_ESTA")).SetAsString(QStringLiteral("M"));
    tabla->FieldByName(QStringLiteral("NOM_DGRA")).SetAsString(n);
    if (!definicion.isEmpty())
        tabla->FieldByName(QStringLiteral("DEF_DGRA")).SetValue(Variant(definicion));
    tabla->Post();
}

// The remaining graphs keep their numbers. A number that doesn't exist throws from abrirUna.
void AlmacenGraficas::Eliminar(int numero)
{
    auto tabla = abrirUna(m_conexion, m_programa, numero);
    tabla->Delete();
}

} // namespace zelto::grafica
