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
  // Calls the entry point, with the module's own constant data or another block.
  void initialize(Module& module) const { initialize(module, constant_data_); }
  void initialize(Module& module, std::span<const std::uint8_t> block) const;

 private:
  struct Unload {
    void operator()(void* library) const;
  };

  std::unique_ptr<void, Unload> library_;
  CatalogInitialize* entry_ = nullptr;
  std::span<const std::uint8_t> constant_data_;
};

}  // namespace standin
