#pragma once
// The saved graphs of a program, in GN_DGRAF, read and written through the connection the master form
// gives (the free-query provider DtsPTemporal), so the user's session and rights apply on the server.
// A program's graphs are those whose FOR_DGRA is its code exactly (case counts), numbered 1, 2, ...

#include "suite/siblings/grafica/DefinicionGrafica.h"

#include <QString>
#include <QVector>

namespace zelto {
class SDCOMConnection;
}

namespace zelto::grafica {

struct GraficaGuardada
{
    int numero = 0;
    QString nombre;
    QByteArray definicion;
};

class AlmacenGraficas
{
public:
    //! Fails with EDatabaseError when there is no connection.
    AlmacenGraficas(SDCOMConnection *conexion, QString programa, QString usuario = QString());

    //! The query of a program's graphs (the parameter P_FOR_DGRA is the program code).
    static QString ConsultaLista();

    QVector<GraficaGuardada> Listar();
    //! The graph of that number; EDatabaseError when the program has none so numbered.
    GraficaGuardada Leer(int numero);
    //! Saves a new graph under the next number of the program, which it answers.
    int Insertar(const QString &nombre, const QByteArray &definicion);
    //! Renames and/or redefines (an empty definition leaves it as it was).
    void Actualizar(int numero, const QString &nombre, const QByteArray &definicion = {});
    void Eliminar(int numero);

    //! A name fit for the column: trimmed, not empty, at most 50 characters; EConvertError otherwise.
    static QString NombreValido(const QString &nombre);

private:
    SDCOMConnection *m_conexion;
    QString m_programa, m_usuario;
};

} // namespace zelto::grafica
