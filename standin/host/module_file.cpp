#include "standin/host/module_file.h"

#include <dlfcn.h>
#include <link.h>

#include <fstream>
#include <string>

#include "host/revision.h"

namespace standin {
namespace {

// The system's loader would map what is missing, and crash on touching it. The section table is the
// last thing in the file.
const char* unless_truncated(const Path& path) {
  ElfW(Ehdr) header{};
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(&header), sizeof header);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size < header.e_shoff + std::uintmax_t{header.e_shnum} * header.e_shentsize)
    throw Error("the module cannot be loaded: " + path.string() + ": the file is incomplete");
  return path.c_str();
}

}  // namespace

void ModuleFile::Unload::operator()(void* library) const { dlclose(library); }

// Its code stays mapped: an exception that the module threw may outlive this object.
ModuleFile::ModuleFile(const Path& path)
    : library_(dlopen(unless_truncated(path), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
  if (!library_) throw Error(std::string("the module cannot be loaded: ") + dlerror());
  const auto exported = [&](const char* name) {
    void* address = dlsym(library_.get(), name);
    if (!address) throw Error(path.string() + ": the module does not export " + name);
    return address;
  };
  // Before anything of the module is called: a module of another revision of the boundary
  // disagrees with this host on the interfaces that the calls cross.
  const void* revision = dlsym(library_.get(), "catalog_boundary_revision");
  const std::int32_t module_revision = revision ? *static_cast<const std::int32_t*>(revision) : 1;
  if (module_revision != boundary_revision) {
    throw Error(path.string() + " is built from revision " + std::to_string(module_revision) +
                " of the boundary, and this host from revision " +
                std::to_string(boundary_revision) +
                ": build the module and the host from the same src/host and src/addon");
  }
  entry_ = reinterpret_cast<CatalogInitialize*>(exported("catalog_initialize"));
  const std::int32_t length =
      *static_cast<const std::int32_t*>(exported("catalog_constant_data_length"));
  constant_data_ = {static_cast<const std::uint8_t*>(exported("catalog_constant_data")),
                    static_cast<std::size_t>(length)};
}

void ModuleFile::initialize(Module& module, std::span<const std::uint8_t> block) const {
  entry_(block.data(), static_cast<std::int32_t>(block.size()), &module);
}

}  // namespace standin
