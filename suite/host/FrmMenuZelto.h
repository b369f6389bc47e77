#pragma once
// The menu window: the user's companies, the programs he may open with his permission text on the
// chosen company, and the area where an opened program's window lives. Closing the program or the
// window unloads the module.

#include "suite/host/ModuloZelto.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace zelto {

class TContenedorModulo;
class TSesionMenu;

class TFrmMenuZelto : public QMainWindow
{
    Q_OBJECT
public:
    //! `carpetaProgramas`: where the programs' libraries are (empty: beside the menu).
    TFrmMenuZelto(TSesionMenu &sesion, QString carpetaProgramas = QString(), QWidget *parent = nullptr);
    ~TFrmMenuZelto() override;

    //! Conditions handed to the next program opened (from the command line).
    void SetCondiciones(const QString &condiciones) { m_condiciones = condiciones; }
    //! Selects a company by code; false when the user has no such company.
    bool SeleccionarEmpresa(int codigo);
    //! Opens a program of the list on the selected company. A failure is shown and the menu stays;
    //! answers whether the program's window is in.
    bool AbrirPrograma(const QString &codigo);
    //! Closes the open program (the module is unloaded). Harmless when none is open.
    //! Closes the open program once it agrees (a change typed and not stored is saved, discarded or
    //! kept as the clerk answers); false when the clerk stays in it.
    bool CerrarPrograma();

    TModuloZelto &Modulo() { return m_modulo; }
    TContenedorModulo *Contenedor() const { return m_contenedor; }
    QTreeWidget *ListaProgramas() const { return m_programas; }
    QComboBox *Empresas() const { return m_empresas; }
    //! Whether the program's library is on this machine.
    bool Instalado(const QString &codigo) const;
    //! The state column's text of a program that is not installed.
    static QString NoInstalado();
    //! The technical lines behind "Detalles": user, company, permission texts, application server.
    QStringList Detalles() const;
    //! Where messages for the user go (a message box unless a test replaces it).
    std::function<void(const QString &texto)> MostrarMensaje;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    //! Unloads the open program without asking it first (it asks save or discard itself).
    void descargarPrograma();
    void LlenarProgramas();
    void AbrirSeleccionado();
    void MostrarDetalles();
    void MostrarEmpresaMenu(bool visible);

    TSesionMenu &m_sesion;
    QString m_carpetaProgramas;
    QString m_condiciones;
    TModuloZelto m_modulo;
    QComboBox *m_empresas;
    QLabel *m_etiquetaEmpresa;
    QTreeWidget *m_programas;
    QStackedWidget *m_paginas;
    TContenedorModulo *m_contenedor;
    QLabel *m_programaAbierto;
    QPushButton *m_abrir;
    QStringList m_permisos;   // "program: permission text" of the chosen company
    QString m_servidor;       // the open program's application server and its GUID
};

} // namespace zelto
