#pragma once
/* ZOprGrafica: the suite's graphs and data cube. A module form hands it its connection to the
 * application server and its master dataset; the library draws the rows as a chart or a pivot table and
 * keeps the program's saved graphs in GN_DGRAF through that connection. Every entry shows its windows
 * modally and returns when the user closed them; errors are shown to the user, never thrown. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#define ZOPRGRAFICA_API __attribute__((visibility("default")))

/* `Ventana`: the caller's window (0: none). `Conexion`: the caller's zelto::SDCOMConnection.
 * `DataSet`: the master zelto::TDataSet. Texts: null-terminated UTF-16 (NULL reads as empty). */

/* A new graph of the master dataset's rows; "Guardar gráfica" saves it under the program's next number. */
ZOPRGRAFICA_API void FGenerarGrafica(uintptr_t Ventana, void *Conexion, void *DataSet, const char16_t *Programa,
                                     const char16_t *Usuario);
/* The program's saved graphs, to delete. */
ZOPRGRAFICA_API void FEliminarGraficaDinamica(uintptr_t Ventana, void *Conexion, const char16_t *Programa);
/* The program's saved graphs, to rename or redefine. */
ZOPRGRAFICA_API void FEditarGraficaDinamica(uintptr_t Ventana, void *Conexion, const char16_t *Programa);
/* Runs saved graph `Numero` of the program on the master dataset's current rows. */
ZOPRGRAFICA_API void FAbrirGraficaDinamica(uintptr_t Ventana, void *Conexion, int16_t Numero, const char16_t *Programa,
                                           void *DataSet);

#ifdef __cplusplus
}
#endif
