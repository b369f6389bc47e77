#pragma once
/* ZOpManRepo: the manager of the stored dynamic reports. The caller hands its window, its connection
 * to the application server (so the user's session and rights apply), the user code, the current
 * company and its title. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#define ZOPMANREPO_API __attribute__((visibility("default")))

/* Shows the manager modally. `Ventana`: the caller's window id (0: none); `Conexion`: the caller's
 * zelto::IRemoteServer; texts are null-terminated UTF-16 (NULL reads as empty). Errors are shown
 * by the library; nothing leaves the call. */
ZOPMANREPO_API void MostrarPantalla(uintptr_t Ventana, void *Conexion, const char16_t *Usuario, int16_t Empresa,
                                    const char16_t *Titulo);

#ifdef __cplusplus
}
#endif
