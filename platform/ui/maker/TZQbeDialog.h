#pragma once
// The query-by-example dialog: one row per offered field with its label, an operator from a fixed
// list and the value (two for "between"), and a sort column. Accepting checks every value first: a wrong
// one is named in the dialog and nothing runs. The criteria can be saved as a query file (".zqb") in a
// folder and read back.

#include "platform/ui/maker/QbeCriterio.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;

namespace zelto {

class TZQbeDialog : public QDialog
{
    Q_OBJECT

public:
    //! `campos`: the offered fields (campo, etiqueta, tipo; operator and values as they start).
    TZQbeDialog(QWidget *parent, const QList<QbeCriterio> &campos, const QString &formatoFecha,
                const QString &alias, bool permiteGuardar, const QString &carpetaConsultas);

    //! The rows as the user left them.
    QList<QbeCriterio> Criterios() const;
    //! The condition of the rows in use (after an accepted dialog).
    QString Condicion() const { return m_condicion; }
    //! The sort column chosen, with the main table's alias, and " DESC" for a descending order ("" : none).
    QString Orden() const;
    QString CampoOrden() const;
    bool OrdenDescendente() const;
    //! Chooses the sort column ("" : none) and its direction.
    void SetOrden(const QString &campo, bool descendente);
    //! The message shown in the dialog ("" when none).
    QString Mensaje() const;

    //! Checks and accepts; on a wrong value shows the message and stays open.
    void Aceptar();
    //! Saves the rows in use as "<folder>/<name>.zqb"; false (with the message shown) on a bad name or value.
    bool Guardar(const QString &nombre);
    //! Puts the criteria of the saved query "<folder>/<name>.zqb" into the rows; false (with the message
    //! shown) for a missing file or a line that names no offered field or cannot be read.
    bool Cargar(const QString &nombre);
    //! The saved queries of the folder, by name.
    QStringList ConsultasGuardadas() const;
    //! Empties every value.
    void Limpiar();

private:
    struct Fila
    {
        QbeCriterio base;
        QComboBox *operador;
        QLineEdit *valor;
        QLineEdit *valor2;
    };
    void mostrar(const QString &mensaje, bool error);
    void poner(const Fila &fila, const QbeCriterio &c);

    QList<Fila> m_filas;
    QString m_formatoFecha;
    QString m_alias;
    QString m_carpeta;
    QString m_condicion;
    QLabel *m_mensaje;
    QComboBox *m_nombre = nullptr;
    QComboBox *m_orden;
    QComboBox *m_sentido;
};

} // namespace zelto
