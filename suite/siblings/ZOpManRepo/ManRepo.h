#pragma once
// The manager of the stored dynamic reports (GN_DREPO): the reports of the programs the user may
// open, their definition exported to a file and imported from one, copied to another permitted
// program, deleted. Everything goes through the caller's connection, so the server's session and
// rights decide what is seen and stored.

#include "platform/core/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zelto {

class IRemoteServer;

struct TReporteGuardado
{
    QString programa;
    int numero = 0;
    QString nombre;
    QString autor;
    TDateTime fecha = 0;
};

struct TProgramaPermitido
{
    QString codigo;
    QString nombre;
};

class TManejadorReportes
{
public:
    TManejadorReportes(IRemoteServer *conexion, QString usuario);

    //! The programs of GN_PROGR the server lets the user open on the session's company
    //! (BuscarPathProgramaArreglo), by code.
    QVector<TProgramaPermitido> Programas() const;
    IRemoteServer *Conexion() const { return m_conexion; }
    bool Permitido(const QString &programa) const;
    //! The reports of the permitted programs, by program and number.
    QVector<TReporteGuardado> Reportes() const;
    //! The stored definition; fails when the report is not there or its program is not permitted.
    QByteArray Definicion(const QString &programa, int numero) const;
    //! A copy under the next free number of `destino` (a permitted program); the new number.
    int Copiar(const QString &programa, int numero, const QString &destino) const;
    //! Deletes one report of a permitted program.
    void Eliminar(const QString &programa, int numero) const;
    //! Writes the definition to a file (whole or not at all).
    void Exportar(const QString &programa, int numero, const QString &archivo) const;
    //! Stores a definition read from a file as a new report of `destino`, named `nombre`; the file is
    //! refused with a message when the report engine cannot read it. The new number.
    int Importar(const QString &archivo, const QString &destino, const QString &nombre) const;
    //! Fails with EConvertError ("... no es una definición de reporte válida ...") when the engine
    //! cannot read the bytes.
    static void ComprobarDefinicion(const QByteArray &plano, const QString &origen);

private:
    void exigirPermiso(const QString &programa) const;
    int guardarNuevo(const QString &destino, const QString &nombre, const QString &ruta, const QByteArray &plano) const;

    IRemoteServer *m_conexion;
    QString m_usuario;
    mutable QVector<TProgramaPermitido> m_programas;
    mutable bool m_programasLeidos = false;
};

} // namespace zelto
