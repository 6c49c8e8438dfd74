// Kernel calls: the tick count and the program's module handle.
#include "host.h"
#include "internal.h"
#include "tick_reader.h"
#include "win32_windows.h"

namespace portable {

HINSTANCE ProgramModule() {
  // Any distinct non-null address will do: the handle is only compared.
  static HINSTANCE__ module{};
  return &module;
}

}  // namespace portable

DWORD GetTickCount() {
  thread_local portable::TickReader reader;
  return reader.Next([] { return host::Ticks(); }, [](std::uint32_t tick) { return host::TicksAfter(tick); });
}

HMODULE GetModuleHandleA(LPCSTR name) {
  // Only the program's own module is known by handle.
  return name == nullptr ? portable::ProgramModule() : nullptr;
}
