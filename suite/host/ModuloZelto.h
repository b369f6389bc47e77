#pragma once
// A program module of the suite as the menu application sees it: a shared library found by program
// code ("ZNmDipre" → libZNmDipre.so beside the menu), reached only through its exported functions.

#include "suite/siblings/ZBstr.h"

#include <QLibrary>
#include <QString>
#include <cstdint>

namespace zelto {

//! The nine launch values, in their order (argument 1 is a 32-bit value the module ignores).
struct TValoresLanzamiento
{
    std::uint32_t Reservado = 0;
    QString Protocolo;    //!< "LOCAL" for the embedded database
    QString Sesion;       //!< a session text the application server issued for the user
    QString Servidor;     //!< for "LOCAL": the SQLite file
    QString Usuario;
    QString Clave;        //!< held in memory only; never logged or written
    QString Permisos;     //!< company code, type letter, nine permission letters
    QString Condiciones;  //!< optional conditions on the master table
    QString InfoMenu;     //!< "version;date-time"

    //! Overwrites the password before the values go.
    void Limpiar();
};

class TModuloZelto
{
public:
    // The exported functions, by calling family: BSTR texts, or null-terminated UTF-16 (the W ones).
    using FnZOpLoadDll = std::uint32_t (*)(std::uint32_t, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR);
    using FnZOpLoadDllW = std::uint32_t (*)(std::uint32_t, const char16_t *, const char16_t *, const char16_t *,
                                            const char16_t *, const char16_t *, const char16_t *, const char16_t *,
                                            const char16_t *);
    using FnSinArgumentos = void (*)();
    using FnPFormCreate = void (*)(std::uint32_t);
    using FnCambiarAltura = void (*)(std::int32_t);
    using FnCambiarTamano = void (*)(std::int32_t, std::int32_t);
    using FnCambiarTamanoW = void (*)(const char16_t *, const char16_t *);
    using FnServidorBstr = void (*)(BSTR *);
    using FnServidorW = void (*)(const char16_t **);
    using FnEstado = std::int32_t (*)(const char16_t *, char16_t *, std::int32_t);
    using FnConfirmar = std::int32_t (*)();

    struct TExportaciones
    {
        FnZOpLoadDll ZOpLoadDll = nullptr;
        FnZOpLoadDllW ZOpLoadDllW = nullptr;
        FnSinArgumentos ZOpUnLoadDll = nullptr;
        FnPFormCreate PFormCreate = nullptr;
        FnCambiarAltura CambiarAltura = nullptr;
        FnCambiarTamano CambiarTamano = nullptr;
        FnCambiarTamanoW CambiarTamanoW = nullptr;
        FnServidorBstr getServerGuidNet = nullptr;
        FnServidorBstr getServerNameNet = nullptr;
        FnServidorBstr getServerPublicT = nullptr;
        FnServidorW getServerGuidNetW = nullptr;
        FnServidorW getServerNameNetW = nullptr;
        FnServidorW getServerPublicTW = nullptr;
        FnEstado ZNmDipreEstado = nullptr;   //!< diagnostics; optional
        FnConfirmar ZOpConfirmarCierre = nullptr;   //!< the close question; optional
    };

    TModuloZelto() = default;
    ~TModuloZelto();
    TModuloZelto(const TModuloZelto &) = delete;
    TModuloZelto &operator=(const TModuloZelto &) = delete;

    //! The library of a program: "lib<code>.so" in `carpeta` (empty: the menu's own folder).
    static QString ArchivoDePrograma(const QString &codigoPrograma, const QString &carpeta = QString());

    //! Maps the library and finds every export the menu calls. Fails with Exception naming the
    //! library that is missing or the function it lacks; the library is then not kept.
    void Abrir(const QString &archivo);
    bool Abierto() const { return m_biblioteca.isLoaded(); }
    QString Archivo() const { return m_biblioteca.fileName(); }
    const TExportaciones &Exportaciones() const { return m_exportaciones; }

    //! The load call (ZOpLoadDllW): answers the module window's handle.
    std::uint32_t Lanzar(const TValoresLanzamiento &valores);
    bool Lanzado() const { return m_lanzado; }
    //! Forwards the menu area's size to the module (maximum height Alto − 18, width Ancho − 2).
    void CambiarTamano(int alto, int ancho);
    //! Asks the running program whether it may close (a change typed and not stored is saved, discarded
    //! or kept as the clerk answers); true when it may, or when the program has no such question.
    bool PuedeCerrar();
    //! The unload call, then the library is unmapped. Harmless when nothing is loaded.
    void Cerrar();

    //! The alternative server's GUID, ProgID and token the module asks for (BSTR family).
    QString ServidorGuid() const;
    QString ServidorNombre() const;
    QString ServidorToken() const;

private:
    QString LeerBstr(FnServidorBstr funcion) const;

    QLibrary m_biblioteca;
    TExportaciones m_exportaciones;
    bool m_lanzado = false;
};

} // namespace zelto
