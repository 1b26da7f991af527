// zc2_init lives in the scheme layer because this is where the two layers
// are wired together: the connection layer cannot name the scheme step or
// the tree lookups, and an installer run by a static initializer would be
// dropped from a static archive that nothing references. Calling it here
// means every program that can create a client also loads schemes.
#include "connection/zc_client.h"
#include "schema/zc_loaders.h"
#include "zcapi4.h"

extern "C" {

// The two trailing arguments are part of the interface and never read.
ZC_API ZCClient* zc2_init(int options, const char* host, int port, int timeout, const char* user,
                          const char* password, void* /*reserved*/, int /*reserved*/) {
    try {
        zc_schema_install();
        return zc_client_create(options, host, port, timeout, user, password).release();
    } catch (...) {  // std::bad_alloc from a string, vector or tree
        return nullptr;
    }
}

}  // extern "C"
