#pragma once
// The pre-pensioner data module against the in-process application server, on a SQLite file that holds
// the suite's users and companies but none of the register's rows: each test seeds only what it needs.

#include "library/GnLibre.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SDCOMConnection.h"
#include "prepension/DNmDipre.h"
#include "prepension/INmDipreContexto.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace zelto::test {

//! Forwards to the real server and counts what reaches it: opens by provider, calls by function.
class ServidorContado : public IRemoteServer, public IAppServer
{
public:
    explicit ServidorContado(IRemoteServer &real) : m_real(real) {}
    IAppServer *AppServerInterface() override { return this; }

    DataPacket open(const QString &provider, const QString &commandText, const ParamValues &params) override;
    QVector<ApplyError> apply(const QString &provider, const Delta &delta, int maxErrors) override;
    Variant call(const QString &function, QVector<Variant> &byRefArgs) override;

    int Aperturas(const QString &provider) const { return m_aperturas.value(provider.toUpper()); }
    int Llamadas(const QString &function) const { return m_llamadas.value(function); }
    void Reiniciar() { m_aperturas.clear(); m_llamadas.clear(); }

private:
    IRemoteServer &m_real;
    QHash<QString, int> m_aperturas;
    QHash<QString, int> m_llamadas;
};

//! The module form and the report dialog, as plain values.
struct ContextoPrueba : INmDipreContexto, INmDipreReporteContexto
{
    QString empresa = QStringLiteral("1");
    QString usuario = QStringLiteral("DEMO");
    SClientDataSet *temporal = nullptr;
    bool actualizar = false;
    QString textoFecha;
    TDateTime fechaCorte = 0;

    QString CodigoEmpresaActual() const override { return empresa; }
    QString CodiUsua() const override { return usuario; }
    SClientDataSet *ConsultaTemporal() override { return temporal; }
    bool ChkActualizarMarcado() const override { return actualizar; }
    QString EdtFechaTexto() const override { return textoFecha; }
    TDateTime gDtFecha() const override { return fechaCorte; }
};

class NmDipreFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // ---- Seeding, straight into the file (company 1 unless told) --------------------------------
    void Ejecutar(const QString &sql, const QVariantList &valores = {});
    QVariant Escalar(const QString &sql, const QVariantList &valores = {});
    void Empleado(double cod, const QString &apellidos, const QString &nombres, const QString &codInte,
                  std::optional<QDate> nacimiento, const QString &sexo = QStringLiteral("F"));
    void Contrato(double cod, const QString &nro, QDate ingreso, const QString &estado = QStringLiteral("A"),
                  const QString &cargo = QString());
    void Cargo(const QString &cod, const QString &nombre);
    void Entidad(int codEnti, int sucursal, const QString &nombre);
    void Afiliacion(double cod, const QString &nro, int codEnti, QDate inicio, int sucursal);
    void Maestro(double cod, const QString &nro, const QVariant &regAfil = QVariant(), double semCoto = 0);
    void Historia(double cod, const QString &nro, int rmt, QDate consulta, double semCoze = 0, double semCoto = 0);

    //! Opens the master dataset on company 1, ordered by identification and contract.
    void AbrirMaestro();
    //! Moves the master dataset to a row.
    void IrA(double cod, const QString &nro);
    //! The server's date as the rules see it.
    QDate FechaDelServidor();

    QString m_path;
    std::unique_ptr<SDCOMConnection> m_conexion;
    std::unique_ptr<ServidorContado> m_contado;
    std::unique_ptr<TDtmGnLibre> m_gnLibre;
    std::unique_ptr<SClientDataSet> m_temporal;
    ContextoPrueba m_ctx;
    std::unique_ptr<TDtmNmDipre> m_dtm;

private:
    QSqlDatabase m_db;
};

//! ISO text of a date as the SQLite file stores it.
QString Iso(QDate d);

} // namespace zelto::test
