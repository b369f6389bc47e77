#pragma once
/* The exported functions of libZNmDipre.so, as the menu application calls them. Two families:
 * the "register" entries take BSTR texts (libZBstr); the W entries take null-terminated UTF-16.
 * No exported function lets an error through: an error of an export itself goes to the log (standard
 * error) and is kept for ZNmDipreEstado("UltimoError"); errors of the module form's start-up and work
 * are shown by the form's own error display. */

#include "suite/siblings/ZBstr.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZNMDIPRE_API __attribute__((visibility("default")))

/* The load call. Argument 1 is not read; 2..9 are Protocolo, Sesion, Servidor, Usuario, Clave,
 * Permisos, Condiciones and InfoMenu ("version;fecha"). The module copies the texts (the caller keeps
 * and frees its own). Answers the module form's window handle. */
ZNMDIPRE_API uint32_t ZOpLoadDll(uint32_t Ignorado, BSTR Protocolo, BSTR Sesion, BSTR Servidor, BSTR Usuario,
                                 BSTR Clave, BSTR Permisos, BSTR Condiciones, BSTR InfoMenu);
/* As ZOpLoadDll; the texts are only read during the call. */
ZNMDIPRE_API uint32_t ZOpLoadDllW(uint32_t Ignorado, const char16_t *Protocolo, const char16_t *Sesion,
                                  const char16_t *Servidor, const char16_t *Usuario, const char16_t *Clave,
                                  const char16_t *Permisos, const char16_t *Condiciones, const char16_t *InfoMenu);
/* Releases the module's objects in the reverse order of their creation; a second call does nothing. */
ZNMDIPRE_API void ZOpUnLoadDll(void);
/* Before the unload call: when the module form holds a change typed and not yet stored, the clerk is
 * asked whether to save it, discard it or stay. Answers 1 when the module may be unloaded now (nothing
 * pending, saved or discarded) and 0 when the clerk stays (or a save failed: his values are kept).
 * A host that unloads without asking gets the save-or-discard question at the unload call. */
ZNMDIPRE_API int32_t ZOpConfirmarCierre(void);
/* The module takes Handle as its application window, and one base master form is created. */
ZNMDIPRE_API void PFormCreate(uint32_t Handle);
/* The module form's maximum height becomes Alto - 18 (before a load call: nothing happens). */
ZNMDIPRE_API void CambiarAltura(int32_t Alto);
/* Maximum height Alto - 18 and maximum width Ancho - 2. */
ZNMDIPRE_API void CambiarTamano(int32_t Alto, int32_t Ancho);
/* As CambiarTamano from decimal texts (only read); a text that is not an integer changes nothing. */
ZNMDIPRE_API void CambiarTamanoW(const char16_t *Alto, const char16_t *Ancho);

/* The alternative server's GUID, ProgID and public key token, with no load call needed. The variable
 * may hold a BSTR, which is freed; it receives a new one that the caller frees with SysFreeString. */
ZNMDIPRE_API void getServerGuidNet(BSTR *Valor);
ZNMDIPRE_API void getServerNameNet(BSTR *Valor);
ZNMDIPRE_API void getServerPublicT(BSTR *Valor);
/* The same three texts as the module's own constants: valid while the library is loaded; never freed. */
ZNMDIPRE_API void getServerGuidNetW(const char16_t **Valor);
ZNMDIPRE_API void getServerNameNetW(const char16_t **Valor);
ZNMDIPRE_API void getServerPublicTW(const char16_t **Valor);

/* Diagnostics of the running module, for support tools and the end-to-end tests. Copies the named
 * value (null-terminated, cut to Capacidad - 1 characters) into Destino when it is not NULL and answers
 * its full length in characters, or -1 for an unknown name. Names:
 *   "Protocolo", "Sesion", "Servidor", "Usuario", "Permisos", "Condiciones", "VersionMenu", "FechaMenu"
 *   "ClaveRecibida"            "S" when a password was handed over, else "N" (the password is never shown)
 *   "ServidorDCOM.GUID", "ServidorDCOM.ProgID", "ServidorAlterno.GUID", "ServidorAlterno.ProgID", "TokenPublico"
 *   "Cargado"                  "S" between the load and the unload call
 *   "Objetos"                  the live objects, in creation order, separated by ","
 *   "Ciclo"                    since the last load call: "+Name" at each creation and "-Name" at each release, by ","
 *   "AltoMaximo", "AnchoMaximo" the module form's maximum size (empty without a form)
 *   "Arranque"                 how the module form's start-up ended: "NoIniciado", "Detenido", "Rechazado",
 *                              "SinEmpresas" or "Listo" (empty while no master form is up)
 *   "HandleAplicacion"         the handle given to PFormCreate
 *   "UltimoError"              the last error an exported function reported */
ZNMDIPRE_API int32_t ZNmDipreEstado(const char16_t *Nombre, char16_t *Destino, int32_t Capacidad);

#ifdef __cplusplus
}
#endif
