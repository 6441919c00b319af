#include "standin/host/module_file.h"

#include <dlfcn.h>

namespace standin {

void ModuleFile::Unload::operator()(void* library) const { dlclose(library); }

// Its code stays mapped: an exception that the module threw may outlive this object.
ModuleFile::ModuleFile(const Path& path)
    : library_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
  if (!library_) throw Error(std::string("the module cannot be loaded: ") + dlerror());
  const auto exported = [&](const char* name) {
    void* address = dlsym(library_.get(), name);
    if (!address) throw Error(path.string() + ": the module does not export " + name);
    return address;
  };
  entry_ = reinterpret_cast<CatalogInitialize*>(exported("catalog_initialize"));
  const std::int32_t length =
      *static_cast<const std::int32_t*>(exported("catalog_constant_data_length"));
  constant_data_ = {static_cast<const std::uint8_t*>(exported("catalog_constant_data")),
                    static_cast<std::size_t>(length)};
}

void ModuleFile::initialize(Module& module) const {
  entry_(constant_data_.data(), static_cast<std::int32_t>(constant_data_.size()), &module);
}

}  // namespace standin
