// Kernel calls: the tick count and the program's module handle.
#include "host.h"
#include "internal.h"
#include "win32.h"

namespace portable {

HINSTANCE ProgramModule() {
  // Any distinct non-null address will do: the handle is only compared.
  static HINSTANCE__ module{};
  return &module;
}

}  // namespace portable

DWORD GetTickCount() { return host::Ticks(); }

HMODULE GetModuleHandleA(LPCSTR name) {
  // Only the program's own module is known by handle.
  return name == nullptr ? portable::ProgramModule() : nullptr;
}
