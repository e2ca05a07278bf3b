// The plain class name of a type ("Data" for game::Data), used to name objects the engine makes
// for a component type.
#pragma once

#include <string>
#include <typeinfo>

namespace engine {

std::string DemangledName(const std::type_info& type);

// Without namespaces or template arguments.
template <class T>
std::string TypeName() {
  std::string full = DemangledName(typeid(T));
  auto lt = full.find('<');
  std::string head = lt == std::string::npos ? full : full.substr(0, lt);
  auto colon = head.rfind("::");
  return colon == std::string::npos ? head : head.substr(colon + 2);
}

}  // namespace engine
