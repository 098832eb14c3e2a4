// A module whose descriptor carries a wrong first header word.
#include "gifloader/host_api.h"

namespace {
const server_record servers[] = {{nullptr, nullptr, nullptr, nullptr}};
}
const module_descriptor _mod_descrip = {0x04121995u, HOST_MODULE_HEADER_2, HOST_MODULE_HEADER_3,
                                        nullptr, nullptr, servers};
