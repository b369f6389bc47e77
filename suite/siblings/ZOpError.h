#pragma once
/* ZOpError: the suite's error display. A module hands it every error that no handler dealt with; it
 * shows the message under the module's title with the sign its kind deserves (a warning for a refused
 * rule or a bad value, an error for a fault), keeps the kind and the error's class behind its
 * "Detalles" button, and returns once the user closed it. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#define ZOPERROR_API __attribute__((visibility("default")))

/* What the display shows of an error: its message and the name of its class ("EConvertError"),
 * both null-terminated UTF-16 texts (NULL reads as empty). */
typedef struct ZOpErrorExcepcion
{
    const char16_t *Mensaje;
    const char16_t *Clase;
} ZOpErrorExcepcion;

/* Shows the error modally. `Ventana` is the module form's window (0: none), `Titulo` the module's
 * title, `Tipo` the kind letter: "R" resources exhausted, "D" database, "C" conversion, "X" any other
 * error, "G" no error object (then `Excepcion` may be NULL). `Reservado` is 0. */
ZOPERROR_API void PGnMostrarError(uint32_t Ventana, const char16_t *Titulo, const char *Tipo,
                                  const ZOpErrorExcepcion *Excepcion, int32_t Reservado);

/* Diagnostics for support tools and tests. Copies the named value of the last error shown (cut to
 * Capacidad - 1 characters, null-terminated) into Destino when it is not NULL and answers its full
 * length, or -1 for an unknown name. Names: "Titulo", "Tipo", "Clase", "Mensaje", "Mostrados" (how
 * many errors were shown since the library was loaded). */
ZOPERROR_API int32_t ZOpErrorEstado(const char16_t *Nombre, char16_t *Destino, int32_t Capacidad);

#ifdef __cplusplus
}
#endif
