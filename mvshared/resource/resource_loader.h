// resource loaders: the object a module registers with the host for one file extension
#pragma once
#include <cstdint>

#include "mvcore/strings/string.h"

namespace morva {

struct unit_descriptor_t;

// Serves one extension (with its dot, e.g. ".mat") with one resource unit class. The
// host sets and clears the registered flag; a loader is registered once at a time.
class resource_loader_t {
public:
    resource_loader_t(const char* extension, const unit_descriptor_t* type) : m_extension(extension), m_type(type) {}
    virtual ~resource_loader_t() {}
    // Whether the extension is this loader's, ignoring letter case; the path is not read.
    virtual bool detect_resource(const string& path, const string& extension);
    // The unit class of the resources this loader serves.
    virtual const unit_descriptor_t* get_resource_type(const string& path, const string& extension);

    const char* get_extension() const { return m_extension; }
    const unit_descriptor_t* get_type() const { return m_type; }

    uint8_t registered = 0;

private:
    const char* m_extension;
    const unit_descriptor_t* m_type;
};

}  // namespace morva
