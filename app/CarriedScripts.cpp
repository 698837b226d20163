#include "app/CarriedScripts.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelm {

std::optional<std::string> CarriedScript(const std::string &name) {
  for (const CarriedResource *r = kCarriedResources; r->name; ++r)
    if (name == r->name)
      return std::string(reinterpret_cast<const char *>(r->data), r->size);
  return std::nullopt;
}

std::string LoadScript(const std::string &name, const std::string &dir) {
  if (dir.empty()) {
    if (auto bytes = CarriedScript(name))
      return *bytes;
    throw std::runtime_error("Resource " + name + " not found");
  }
  const std::string path = dir + "/" + name + ".sql";
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("Cannot open file " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

} // namespace kelm
