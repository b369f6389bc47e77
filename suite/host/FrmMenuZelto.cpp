#include "suite/host/FrmMenuZelto.h"

#include "platform/core/Exceptions.h"
#include "suite/host/ContenedorModulo.h"
#include "suite/host/SesionMenu.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace zelto {

TFrmMenuZelto::TFrmMenuZelto(TSesionMenu &sesion, QString carpetaProgramas, QWidget *parent)
    : QMainWindow(parent), m_sesion(sesion), m_carpetaProgramas(std::move(carpetaProgramas))
{
    setObjectName(QStringLiteral("FrmMenuZelto"));
    // The desktop adds the application's name ("Zelto HCM") to every title: it is not written twice.
    setWindowTitle(QStringLiteral("Menú"));
    resize(900, 640);
    MostrarMensaje = [this](const QString &texto) { QMessageBox::warning(this, windowTitle(), texto); };

    auto *central = new QWidget(this);
    auto *principal = new QVBoxLayout(central);
    principal->setContentsMargins(4, 4, 4, 4);

    auto *barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Usuario: %1").arg(m_sesion.Usuario()), central));
    barra->addSpacing(16);
    auto *etiquetaEmpresa = new QLabel(QStringLiteral("&Empresa:"), central);
    etiquetaEmpresa->setObjectName(QStringLiteral("LblEmpresa"));
    m_etiquetaEmpresa = etiquetaEmpresa;
    barra->addWidget(etiquetaEmpresa);
    m_empresas = new QComboBox(central);
    etiquetaEmpresa->setBuddy(m_empresas);
    m_empresas->setObjectName(QStringLiteral("CmbEmpresa"));
    for (const TSesionMenu::TEmpresa &e : m_sesion.Empresas())
        m_empresas->addItem(QStringLiteral("%1 - %2").arg(e.Codigo).arg(e.Nombre), e.Codigo);
    barra->addWidget(m_empresas, 1);
    principal->addLayout(barra);

    m_paginas = new QStackedWidget(central);
    auto *paginaProgramas = new QWidget(m_paginas);
    auto *disposicionProgramas = new QVBoxLayout(paginaProgramas);
    disposicionProgramas->setContentsMargins(0, 0, 0, 0);
    m_programas = new QTreeWidget(paginaProgramas);
    m_programas->setObjectName(QStringLiteral("LstProgramas"));
    m_programas->setRootIsDecorated(false);
    m_programas->setHeaderLabels({QStringLiteral("Programa"), QStringLiteral("Nombre"), QStringLiteral("Estado")});
    m_programas->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    disposicionProgramas->addWidget(m_programas);
    m_abrir = new QPushButton(QStringLiteral("&Abrir programa"), paginaProgramas);
    m_abrir->setObjectName(QStringLiteral("BtnAbrir"));
    auto *detallesProgramas = new QPushButton(QStringLiteral("&Detalles"), paginaProgramas);
    detallesProgramas->setObjectName(QStringLiteral("BtnDetalles"));
    auto *botonesProgramas = new QHBoxLayout;
    botonesProgramas->addStretch(1);
    botonesProgramas->addWidget(detallesProgramas);
    botonesProgramas->addWidget(m_abrir);
    disposicionProgramas->addLayout(botonesProgramas);
    m_paginas->addWidget(paginaProgramas);

    auto *paginaModulo = new QWidget(m_paginas);
    auto *disposicionModulo = new QVBoxLayout(paginaModulo);
    disposicionModulo->setContentsMargins(0, 0, 0, 0);
    auto *barraModulo = new QHBoxLayout;
    m_programaAbierto = new QLabel(paginaModulo);
    barraModulo->addWidget(m_programaAbierto, 1);
    auto *detallesModulo = new QPushButton(QStringLiteral("De&talles"), paginaModulo);
    detallesModulo->setObjectName(QStringLiteral("BtnDetallesPrograma"));
    barraModulo->addWidget(detallesModulo);
    auto *cerrar = new QPushButton(QStringLiteral("&Cerrar programa"), paginaModulo);
    cerrar->setObjectName(QStringLiteral("BtnCerrarPrograma"));
    barraModulo->addWidget(cerrar);
    disposicionModulo->addLayout(barraModulo);
    m_contenedor = new TContenedorModulo(paginaModulo);
    m_contenedor->AlCambiarTamano = [this](int alto, int ancho) { m_modulo.CambiarTamano(alto, ancho); };
    disposicionModulo->addWidget(m_contenedor, 1);
    m_paginas->addWidget(paginaModulo);
    principal->addWidget(m_paginas, 1);
    setCentralWidget(central);

    connect(m_empresas, &QComboBox::currentIndexChanged, this, &TFrmMenuZelto::LlenarProgramas);
    connect(m_abrir, &QPushButton::clicked, this, &TFrmMenuZelto::AbrirSeleccionado);
    connect(m_programas, &QTreeWidget::itemActivated, this, &TFrmMenuZelto::AbrirSeleccionado);
    connect(cerrar, &QPushButton::clicked, this, [this] { CerrarPrograma(); });
    connect(detallesProgramas, &QPushButton::clicked, this, &TFrmMenuZelto::MostrarDetalles);
    connect(detallesModulo, &QPushButton::clicked, this, &TFrmMenuZelto::MostrarDetalles);

    if (m_sesion.Empresas().isEmpty())
        statusBar()->showMessage(TSesionMenu::SinEmpresas(m_sesion.Usuario()));
    LlenarProgramas();
}

TFrmMenuZelto::~TFrmMenuZelto() { descargarPrograma(); }

bool TFrmMenuZelto::SeleccionarEmpresa(int codigo)
{
    // findData gives -1 for a company the user does not have; the current selection then stays as
    // it was.
    const int i = m_empresas->findData(codigo);
    if (i < 0)
        return false;
    // A change of index refills the program list through the connected signal. Choosing the
    // company already selected emits nothing and keeps the list.
    m_empresas->setCurrentIndex(i);
    return true;
}

void TFrmMenuZelto::LlenarProgramas()
{
    // Emptied before the session is asked, so a failing query leaves no programs of the previous
    // company on show.
    m_programas->clear();
    if (m_empresas->currentIndex() < 0)
        return;
    try {
        // Kept in step with the list: one line per program, installed or not, for Detalles to
        // show.
        m_permisos.clear();
        QTreeWidgetItem *primero = nullptr;
        for (const TSesionMenu::TPrograma &p : m_sesion.Programas(m_empresas->currentData().toInt())) {
            const bool instalado = Instalado(p.Codigo);
            auto *item = new QTreeWidgetItem(m_programas, {p.Codigo, p.Nombre, instalado ? QString() : NoInstalado()});
            // AbrirSeleccionado reads the code from here and not from the column's text.
            item->setData(0, Qt::UserRole, p.Codigo);
            // A program whose library is not on this machine is listed, but not offered as one that opens.
            if (!instalado)
                item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            else if (!primero)
                primero = item;
            m_permisos << QStringLiteral("%1: %2").arg(p.Codigo, p.Permisos);
        }
        // The first installed program is preselected, so the open button has something to act on.
        // When none is installed the button is disabled.
        if (primero)
            m_programas->setCurrentItem(primero);
        m_abrir->setEnabled(primero != nullptr);
    } catch (const Exception &e) {
        MostrarMensaje(e.Message());
    }
}

void TFrmMenuZelto::AbrirSeleccionado()
{
    if (QTreeWidgetItem *item = m_programas->currentItem())
        AbrirPrograma(item->data(0, Qt::UserRole).toString());
}

bool TFrmMenuZelto::Instalado(const QString &codigo) const
{
    // Looks for the library on disk each time, without loading it. The list and AbrirPrograma both
    // ask, because a file can vanish after the list was filled and a code may reach AbrirPrograma
    // without passing through the list.
    return QFileInfo::exists(TModuloZelto::ArchivoDePrograma(codigo, m_carpetaProgramas));
}

QString TFrmMenuZelto::NoInstalado() { return QStringLiteral("No instalado"); }

QStringList TFrmMenuZelto::Detalles() const
{
    QStringList lineas;
    lineas << QStringLiteral("Usuario: %1").arg(m_sesion.Usuario());
    if (m_empresas->currentIndex() >= 0)
        lineas << QStringLiteral("Empresa: %1").arg(m_empresas->currentText());
    // The heading is one line and m_permisos adds one per program: with two programs, three lines
    // are appended.
    if (!m_permisos.isEmpty())
        lineas << QStringLiteral("Permisos por programa:") << m_permisos;
    // Filled while a program is open and cleared by CerrarPrograma, so this line is absent when
    // the details are opened from the program list.
    if (!m_servidor.isEmpty())
        lineas << QStringLiteral("Servidor de aplicaciones del programa: %1").arg(m_servidor);
    return lineas;
}

void TFrmMenuZelto::MostrarDetalles()
{
    QDialog dialogo(this);
    dialogo.setObjectName(QStringLiteral("DlgDetallesMenu"));
    dialogo.setWindowTitle(QStringLiteral("Detalles"));
    auto *texto = new QPlainTextEdit(Detalles().join(QLatin1Char('\n')), &dialogo);
    texto->setObjectName(QStringLiteral("MemDetalles"));
    texto->setReadOnly(true);
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Close, &dialogo);
    // Close is a reject-role button, so the box emits rejected and not accepted.
    connect(botones, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    auto *capa = new QVBoxLayout(&dialogo);
    capa->addWidget(texto, 1);
    capa->addWidget(botones);
    dialogo.resize(520, 300);
    // exec blocks until the dialog closes, which is why the dialog can live on the stack.
    dialogo.exec();
}

bool TFrmMenuZelto::AbrirPrograma(const QString &codigo)
{
    if (m_modulo.Lanzado()) {
        MostrarMensaje(QStringLiteral("Cierre el programa abierto antes de abrir otro."));
        return false;
    }
    if (m_empresas->currentIndex() < 0) {
        MostrarMensaje(QStringLiteral("El Usuario \"%1\" no tiene permisos para la(s) empresa(s) del sistema.").arg(m_sesion.Usuario()));
        return false;
    }
    if (!Instalado(codigo)) {
        MostrarMensaje(QStringLiteral("El programa %1 no está instalado en este equipo.").arg(codigo));
        return false;
    }
    TValoresLanzamiento valores;
    try {
        valores = m_sesion.Lanzamiento(codigo, m_empresas->currentData().toInt(), m_condiciones);
        m_modulo.Abrir(TModuloZelto::ArchivoDePrograma(codigo, m_carpetaProgramas));
        EntregarParametros(m_sesion.ValorEntrega(codigo));
        const std::uint32_t handle = m_modulo.Lanzar(valores);
        valores.Limpiar();
        m_paginas->setCurrentIndex(1);
        MostrarEmpresaMenu(false);
        // Which application server the program works with, as the program itself says: for the details.
        const QString guid = m_modulo.ServidorGuid();
        m_servidor = m_modulo.ServidorNombre() + (guid.isEmpty() ? QString() : QStringLiteral(" ") + guid);
        statusBar()->clearMessage();
        QString nombre;
        for (int i = 0; i < m_programas->topLevelItemCount(); ++i)
            if (m_programas->topLevelItem(i)->text(0).compare(codigo, Qt::CaseInsensitive) == 0)
                nombre = m_programas->topLevelItem(i)->text(1);
        m_programaAbierto->setText(nombre.isEmpty() ? codigo : QStringLiteral("%1 - %2").arg(codigo, nombre));
        if (!m_contenedor->Incrustar(handle)) {
            descargarPrograma();
            MostrarMensaje(QStringLiteral("El programa %1 no devolvió una ventana; se cerró.").arg(codigo));
            return false;
        }
        return true;
    } catch (const Exception &e) {
        valores.Limpiar();
        m_modulo.Cerrar();
        m_paginas->setCurrentIndex(0);
        MostrarEmpresaMenu(true);
        MostrarMensaje(e.Message());
        return false;
    }
}

bool TFrmMenuZelto::CerrarPrograma()
{
    if (!m_modulo.PuedeCerrar())
        return false;
    descargarPrograma();
    return true;
}

void TFrmMenuZelto::descargarPrograma()
{
    const bool lanzado = m_modulo.Lanzado();
    m_contenedor->Soltar();
    m_modulo.Cerrar();
    // A hand-off the program never took must not open the next one.
    if (lanzado) {
        try {
            EntregarParametros(QString());
        } catch (const Exception &) {
        }
    }
    m_servidor.clear();
    m_paginas->setCurrentIndex(0);
    MostrarEmpresaMenu(true);
}

void TFrmMenuZelto::MostrarEmpresaMenu(bool visible)
{
    // While a program is open its own company selector rules: the menu has none that could drift
    // from it (nor take the focus or the arrow keys from the program).
    m_empresas->setVisible(visible);
    // The label goes with its combo box, since its &Empresa shortcut would otherwise stay on
    // screen pointing at a hidden control.
    m_etiquetaEmpresa->setVisible(visible);
}

void TFrmMenuZelto::closeEvent(QCloseEvent *event)
{
    // The menu stays while the clerk stays in a program that holds a change he wants to keep.
    if (!CerrarPrograma()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace zelto
