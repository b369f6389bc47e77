#pragma once
/* ZOpCorreo: mail to the selection of a program. The caller hands its window, its connection to the
 * application server (so the user's session and rights apply to what the library reads), the program
 * and user codes, the user's password (not used: the mail server's own is asked for) and the command
 * text of its master dataset. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#define ZOPCORREO_API __attribute__((visibility("default")))

/* The headings of the mailed selection. The command text carries no display labels, so a caller whose
 * grid has them puts them, for the length of the call, on the window `Ventana` names as a Qt dynamic
 * property of this name: a QVariantMap from field name (upper case) to the label its grid shows, one
 * entry per field the grid shows. The workbook of the selection then has those fields, headed by their
 * labels; without the property it has every column of the selection, headed by its name. */
#define ZOPCORREO_ETIQUETAS "ZOpCorreoEtiquetas"

/* Shows the compose window modally. `Ventana`: the caller's window id (0: none); `Conexion`: the
 * caller's zelto::IRemoteServer; the texts are null-terminated UTF-16 (NULL reads as empty). Errors
 * are shown by the window; nothing leaves the call. */
ZOPCORREO_API void FGenerarCorreo(uintptr_t Ventana, void *Conexion, const char16_t *Programa, const char16_t *Usuario,
                                  const char16_t *Clave, const char16_t *Comando);

#ifdef __cplusplus
}
#endif
