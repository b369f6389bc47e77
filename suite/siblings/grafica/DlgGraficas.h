#pragma once
// The windows of a program's saved graphs: delete (one or several, after a confirmation) and edit
// (rename, change the definition in the graph window over the columns it was saved with).

#include "suite/siblings/grafica/AlmacenGraficas.h"

#include <QDialog>
#include <memory>

namespace Ui {
class DlgGraficas;
}

namespace zelto::grafica {

class DlgGraficas : public QDialog
{
    Q_OBJECT

public:
    enum class Modo { Eliminar, Editar };
    DlgGraficas(AlmacenGraficas &almacen, Modo modo, QWidget *parent = nullptr);
    ~DlgGraficas() override;

    //! Reads the program's graphs again into the list.
    void Recargar();
    //! Something was deleted, renamed or redefined while the window was open.
    bool Cambio() const { return m_cambio; }

    //! The commands of the buttons, for the selected graph (errors reach the user as a message).
    void Eliminar();
    void Renombrar();
    void CambiarDefinicion();

    //! Asks before a delete; the default asks the user (tests answer it).
    std::function<bool(const QString &texto)> Confirmar;

    Ui::DlgGraficas *ui;

private:
    int numeroActual() const;

    AlmacenGraficas &m_almacen;
    Modo m_modo;
    QVector<GraficaGuardada> m_lista;
    bool m_cambio = false;
};

} // namespace zelto::grafica
