// Readable C++ type names for messages ("Maroway::Core::AppCore", not "N7Maroway4Core7AppCoreE").
#pragma once

#include <string>
#include <typeinfo>

namespace di {

std::string TypeName(const std::type_info& type);

template <class T> std::string TypeName() { return TypeName(typeid(T)); }

}  // namespace di
