#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "addon/module.h"
#include "standin/host/files.h"

namespace standin {

// A loaded module file. It must outlive every procedure that the module has handed to the host.
class ModuleFile {
 public:
  explicit ModuleFile(const Path& path);

  std::span<const std::uint8_t> constant_data() const { return constant_data_; }
  // Calls the entry point.
  void initialize(Module& module) const;

 private:
  struct Unload {
    void operator()(void* library) const;
  };

  std::unique_ptr<void, Unload> library_;
  CatalogInitialize* entry_ = nullptr;
  std::span<const std::uint8_t> constant_data_;
};

}  // namespace standin
