#pragma once
// A provider double for the client datasets: serves one table kept in memory, stores deltas into it,
// refuses what a test tells it to refuse, and records what it was asked.

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/RemoteServer.h"

#include <QStringList>
#include <functional>
#include <ostream>

//! Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace zelto::test {

class FakeAppServer : public IAppServer, public IRemoteServer
{
public:
    //! The table served: COD_EMPL (integer, key), NOMBRE (string 30), SUELDO (currency), FEC_INGR (date).
    FakeAppServer()
    {
        FieldDef cod{QStringLiteral("COD_EMPL"), TFieldType::ftInteger, 0, true};
        cod.flags |= ProviderFlag::pfInKey;
        table.fields = {cod,
                        FieldDef{QStringLiteral("NOMBRE"), TFieldType::ftString, 30, false},
                        FieldDef{QStringLiteral("SUELDO"), TFieldType::ftCurrency, 0, false},
                        FieldDef{QStringLiteral("FEC_INGR"), TFieldType::ftDate, 0, false}};
        addRow(1, QStringLiteral("Ana"), 1000, EncodeDate(2019, 5, 10));
        addRow(2, QStringLiteral("Bruno"), 2000, EncodeDate(2020, 1, 2));
        addRow(3, QStringLiteral("Carla"), 1500, EncodeDate(2018, 7, 1));
    }

    void addRow(int cod, const QString &name, int sueldo, TDateTime ingreso)
    {
        table.rows.append({Variant(cod), Variant(name), Variant(Currency::FromInt(sueldo)), Variant::FromDate(ingreso)});
    }

    IAppServer *AppServerInterface() override
    {
        if (lost)
            throw EDatabaseError(QStringLiteral("Se perdió la conexión con el servidor"));
        return this;
    }

    DataPacket open(const QString &provider, const QString &commandText, const ParamValues &params) override
    {
        opened.append(provider + QLatin1Char('|') + commandText);
        lastParams = params;
        if (provider != QLatin1String("dspEmpl"))
            throw EDatabaseError(QStringLiteral("El proveedor '%1' no existe").arg(provider));
        return table;
    }

    QVector<ApplyError> apply(const QString &provider, const Delta &delta, int maxErrors) override
    {
        if (log)
            log->append(QStringLiteral("store"));
        applied.append(delta);
        lastMaxErrors = maxErrors;
        (void)provider;
        if (!failWhole.isEmpty())
            return {ApplyError{-1, failWhole}};
        QVector<ApplyError> errors;
        for (int i = 0; i < delta.rows.size(); ++i) {
            const QString why = refuse ? refuse(delta.rows[i]) : QString();
            if (!why.isEmpty())
                errors.append(ApplyError{i, why});
        }
        if (errors.isEmpty())
            for (const DeltaRow &r : delta.rows)
                store(delta, r);
        return errors;
    }

    Variant call(const QString &function, QVector<Variant> &) override
    {
        throw EDatabaseError(QStringLiteral("Función remota desconocida: %1").arg(function));
    }

    //! The stored row of an employee code, or -1.
    int rowOf(int cod) const
    {
        for (int i = 0; i < table.rows.size(); ++i)
            if (table.rows[i][0].ToInt() == cod)
                return i;
        return -1;
    }

    DataPacket table;
    QStringList opened;
    ParamValues lastParams;
    QVector<Delta> applied;
    int lastMaxErrors = 0;
    bool lost = false;
    //! An error of the whole apply (no row), as a server that cannot start its transaction answers.
    QString failWhole;
    //! Answers a refusal message for a row, or "" to store it.
    std::function<QString(const DeltaRow &)> refuse;
    QStringList *log = nullptr;

private:
    void store(const Delta &delta, const DeltaRow &r)
    {
        // In table order; columns the delta lacks are Empty, as the delta's unchanged values are.
        auto valuesByTable = [&](const QVector<Variant> &values) {
            QVector<Variant> row(table.fields.size(), Variant());
            for (int c = 0; c < delta.fields.size(); ++c) {
                const int t = table.indexOf(delta.fields[c].name);
                if (t >= 0 && c < values.size())
                    row[t] = values[c];
            }
            return row;
        };
        switch (r.kind) {
        case DeltaRow::Insert: {
            QVector<Variant> row = valuesByTable(r.newValues);
            for (Variant &v : row)
                if (v.IsEmpty())
                    v = Variant::Null();
            table.rows.append(row);
            break;
        }
        case DeltaRow::Update: {
            const int i = rowOf(valuesByTable(r.oldValues)[0].ToInt());
            const QVector<Variant> changed = valuesByTable(r.newValues);
            for (int c = 0; i >= 0 && c < changed.size(); ++c)
                if (!changed[c].IsEmpty())
                    table.rows[i][c] = changed[c];
            break;
        }
        case DeltaRow::Delete: {
            const int i = rowOf(valuesByTable(r.oldValues)[0].ToInt());
            if (i >= 0)
                table.rows.remove(i);
            break;
        }
        }
    }
};

} // namespace zelto::test
