// bind_symbol.h: finding a plug-in's export by name, for the observer
// modules that forward to the real plug-ins.
#ifndef BRINDLE_HOST_BIND_SYMBOL_H
#define BRINDLE_HOST_BIND_SYMBOL_H

#include <gmodule.h>

namespace brindle {

// Stores the address of `name` in *out as a function pointer of type Fn.
// Returns false, leaving *out alone, when the module lacks it.
template <typename Fn>
bool bind_symbol(GModule *module, const char *name, Fn *out) {
  gpointer address = nullptr;
  if (!g_module_symbol(module, name, &address) || address == nullptr) return false;
  *out = reinterpret_cast<Fn>(address);
  return true;
}

}  // namespace brindle

#endif
