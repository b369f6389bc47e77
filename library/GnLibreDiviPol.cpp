// Names of the political division (country, department, municipality, locality) from their codes:
// from the library's cached lookups (LocalQuerys) or from the application server (DiviPol).

#include "library/GnLibre.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/remote/RemoteServer.h"

namespace zelto {

namespace {

// Resolves the names of a country, department, municipality and locality in two ways. LocalQuerys
// opens four client datasets through the remote connection on first use and finds each name by its
// composite key, giving this text where a code has no row. DiviPol sends the codes to the
// application server in one call and copies the names that come back into fields of the caller's
// dataset; where something is not found it throws instead of using a placeholder.
const QString kNoExiste = QStringLiteral("NO EXISTE");

} // namespace

void TDtmGnLibre::LocalQuerys(IRemoteServer *DComConnection, const Variant &Pais, const Variant &Dpto,
                              const Variant &Mpio, const Variant &Loca, QString &NomPais, QString &NomDpto,
                              QString &NomMpio, QString &NomLoca)
{
    // Opened once and kept: the division changes seldom and every later call reads the client's copy.
    for (SClientDataSet *qry : {QryPais, QryDpto, QryMpio, QryLoca}) {
        // A dataset already open keeps its connection and its rows, so DComConnection matters only
        // for those still closed.
        if (qry->Active())
            continue;
        qry->SetRemoteServer(DComConnection);
        qry->SetProviderName(QStringLiteral("DtsPTemporal"));
        qry->Open();
    }
    const auto o = [](const QString &nombre, bool hallado) { return hallado ? nombre : kNoExiste; };

    bool hallado = QryPais->Locate(QStringLiteral("cod_pais"), Pais);
    NomPais = o(hallado ? QryPais->FieldByName(QStringLiteral("nom_pais")).GetAsString() : QString(), hallado);

    // The parent codes are part of the key, so a wrong country also makes the department NO
    // EXISTE.
    hallado = QryDpto->Locate(QStringLiteral("cod_pais;cod_dpto"), Variant(QVector<Variant>{Pais, Dpto}));
    NomDpto = o(hallado ? QryDpto->FieldByName(QStringLiteral("nom_mpio")).GetAsString() : QString(), hallado);

    hallado = QryMpio->Locate(QStringLiteral("cod_pais;cod_dpto;cod_mpio"), Variant(QVector<Variant>{Pais, Dpto, Mpio}));
    NomMpio = o(hallado ? QryMpio->FieldByName(QStringLiteral("nom_mpio")).GetAsString() : QString(), hallado);

    NomLoca.clear();
    // The locality is optional: Null gives an empty name, and so does a 0 without a row. Another
    // code without a row gives NO EXISTE.
    if (!Loca.IsNull()) {
        hallado = QryLoca->Locate(QStringLiteral("cod_pais;cod_dpto;cod_mpio;cod_loca"),
                                  Variant(QVector<Variant>{Pais, Dpto, Mpio, Loca}));
        if (hallado)
            NomLoca = QryLoca->FieldByName(QStringLiteral("nom_mpio")).GetAsString();
        else if (Loca != Variant(0))
            NomLoca = kNoExiste;
    }
}

void TDtmGnLibre::DiviPol(IRemoteServer *pDcomCnction, TDataSet *pDataset, const TArrayValores &pVaValores,
                          const QStringList &pStCampos)
{
    if (!pDcomCnction)
        throw EDatabaseError(QStringLiteral("Falta la conexión remota"));
    if (!pDataset)
        throw Exception(QStringLiteral("DataSet No Asignado"));
    QVector<Variant> valores;
    valores.reserve(pVaValores.size());
    // Null codes travel as 0.
    for (const Variant &v : pVaValores)
        valores.append(v.IsNull() ? Variant(0) : v);

    // Slot 0 carries the codes; after the call slot 1 is read for the names and slot 2 for the
    // error text.
    QVector<Variant> argumentos{Variant(valores), Variant(QVector<Variant>{}), Variant(QString())};
    const Variant resultado = pDcomCnction->AppServerInterface()->call(QStringLiteral("DiviPol"), argumentos);
    // Only a result of 0 counts as success; an empty result fails like any other value.
    if (resultado.IsClear() || resultado != Variant(0)) {
        const QString error = argumentos.size() > 2 ? argumentos[2].DisplayText() : QString();
        throw Exception(error.isEmpty() ? QStringLiteral("El servidor de aplicaciones no encontró la división "
                                                         "política pedida.")
                                        : error);
    }
    const Variant nombres = argumentos[1];
    // Every field and every name is checked first, so that a failure leaves the record as it was.
    QVector<TField *> campos;
    for (const QString &nombre : pStCampos)
        campos.append(&pDataset->FieldByName(nombre));
    // Surplus names are tolerated and ignored, but three fields with two names fail here.
    if (campos.size() > nombres.ArrayCount())
        throw EDatabaseError(QStringLiteral("El servidor de aplicaciones devolvió %1 nombres de la división "
                                            "política y se esperaban %2.")
                                 .arg(nombres.ArrayCount())
                                 .arg(campos.size()));
    // Names and fields are paired by position, so pStCampos must follow the order of the names.
    for (int i = 0; i < campos.size(); ++i)
        campos[i]->SetAsString(nombres[i].DisplayText());
}

} // namespace zelto
