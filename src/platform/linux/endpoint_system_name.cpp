#include "platform/endpoint_system_name.h"

// An id is "<kind>:<the server's name>" (pulse/endpoint_id.h); the kinds
// hold no colon, names may.
std::string EndpointSystemName(const std::string& id) {
    const size_t colon = id.find(':');
    return colon == std::string::npos ? id : id.substr(colon + 1);
}
