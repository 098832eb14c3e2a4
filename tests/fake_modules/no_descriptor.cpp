// A module file without a descriptor, for the host's error path. It exports
// one function under another name, with the interface's own export macro.
#include "gifloader/host_api.h"

extern "C" HOST_MODULE_EXPORT int some_other_symbol(void) { return 1; }
