#include "platform/endpoint_system_name.h"

std::string EndpointSystemName(const std::string& id) {
    return id;
}
