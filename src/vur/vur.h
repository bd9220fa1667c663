// The source scanner: runs the preprocessor on one source whose compile
// failed and reports the functions that the preprocessed text defines and
// the calls inside them, as report lines handed to the caller's callback.
// It knows nothing of the fact model.
//
// argv is a NULL-terminated word vector whose slot 0 is not read: the
// failed command's -I, -D and -U options and the source. The result is the
// preprocessor's exit status (1 when it cannot be started), or -1 when there
// is no source among the words or the preprocessor cannot be run or waited
// for.
#ifndef QEL_VUR_VUR_H
#define QEL_VUR_VUR_H

#include "object.h"

int vur(char *argv[], callbackT callback);

#endif
