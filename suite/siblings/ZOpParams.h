#pragma once
/* ZOpParams: the launch hand-off between the menu application and the modules it starts. The menu
 * stores one value per user session with SetParams; the module started next takes it with GetParams,
 * which hands it over once (a second GetParams answers NULL until a new value is stored).
 *
 * The value lives in a file readable by its owner only (0600): "$XDG_RUNTIME_DIR/zelto-ZOpParams"
 * when the runtime folder is the user's own (owned by the user, closed to others), otherwise
 * "/tmp/zelto-<uid>/zelto-ZOpParams" in a folder created 0700 and checked to be the user's own. */

#include "suite/siblings/ZBstr.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZOPPARAMS_API __attribute__((visibility("default")))

/* The pending value, as a new BSTR that the caller frees with SysFreeString; NULL when there is none.
 * Taking it removes it. */
ZOPPARAMS_API BSTR GetParams(void);

/* Stores `value` (a BSTR: its length prefix is read) as the pending value, replacing any other; an
 * empty or NULL value removes the pending one. Answers 1 when done, 0 when the value could not be
 * stored or removed (no private folder, disk full, a value over 1 MiB). */
ZOPPARAMS_API int32_t SetParams(BSTR value);

#ifdef __cplusplus
}
#endif
