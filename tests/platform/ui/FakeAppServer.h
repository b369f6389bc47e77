#pragma once
// A small application server for the screen tests: tables of rows per provider, the command texts it
// was sent, the changes it stored, and the server clock.

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/remote/RemoteServer.h"

#include <QHash>
#include <QStringList>

namespace zelto::test {

class FakeAppServer : public IAppServer, public IRemoteServer
{
public:
    struct Tabla
    {
        QVector<FieldDef> campos;
        QVector<QVector<Variant>> filas;
    };

    QHash<QString, Tabla> tablas;          // by provider name (upper case)
    QStringList comandos;                  // every command text opened, in order
    QList<ParamValues> parametros;         // the parameters of each open
    QList<QPair<QString, Delta>> cambios;  // provider and delta of every apply
    TDateTime reloj = EncodeDate(2024, 3, 15) + 10.5 / 24;
    QString rechazo;                       // when set, apply refuses every row with this message
    QString textoRechazado;                // a command text containing this is refused on open

    IAppServer *AppServerInterface() override { return this; }

    Tabla &tabla(const QString &provider) { return tablas[provider.toUpper()]; }

    DataPacket open(const QString &provider, const QString &commandText, const ParamValues &params) override
    {
        if (!textoRechazado.isEmpty() && commandText.contains(textoRechazado))
            throw EDatabaseError("Nombre de columna no válido");
        comandos << commandText;
        parametros << params;
        const auto it = tablas.constFind(provider.toUpper());
        if (it == tablas.constEnd())
            throw EDatabaseError("El proveedor " + provider + " no existe");
        DataPacket p;
        p.fields = it->campos;
        if (commandText.contains("1=0"))
            return p;
        // Parameters named P<type>_<COLUMN> or P_<COLUMN> select the rows whose column holds the value.
        for (const QVector<Variant> &fila : it->filas) {
            bool ok = true;
            for (const ParamValue &pv : params) {
                const QString columna = pv.name.mid(pv.name.indexOf('_') + 1);
                const int i = p.indexOf(columna);
                if (i >= 0 && fila[i].DisplayText().trimmed() != pv.value.DisplayText().trimmed())
                    ok = false;
            }
            if (ok)
                p.rows << fila;
        }
        return p;
    }

    QVector<ApplyError> apply(const QString &provider, const Delta &delta, int) override
    {
        cambios << qMakePair(provider, delta);
        QVector<ApplyError> errors;
        if (!rechazo.isEmpty()) {
            for (int i = 0; i < delta.rows.size(); ++i)
                errors << ApplyError{i, rechazo};
            cambios.removeLast();
            return errors;
        }
        Tabla &t = tabla(provider);
        for (const DeltaRow &r : delta.rows) {
            if (r.kind == DeltaRow::Insert) {
                QVector<Variant> fila(t.campos.size(), Variant::Null());
                for (int i = 0; i < delta.fields.size(); ++i) {
                    const int j = indexIn(t.campos, delta.fields[i].name);
                    if (j >= 0 && i < r.newValues.size() && delta.fields[i].flags.testFlag(ProviderFlag::pfInUpdate))
                        fila[j] = r.newValues[i];
                }
                t.filas << fila;
            }
        }
        return errors;
    }

    Variant call(const QString &function, QVector<Variant> &) override
    {
        if (function == "BuscarFechaServidor")
            return Variant::FromDate(reloj);
        throw EDatabaseError("La función remota " + function + " no existe");
    }

    static int indexIn(const QVector<FieldDef> &campos, const QString &name)
    {
        for (int i = 0; i < campos.size(); ++i)
            if (campos[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

} // namespace zelto::test
