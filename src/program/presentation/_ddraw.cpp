#include "_ddraw.h"

namespace {

using DirectDrawCreateFunction = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);

HMODULE Library = nullptr;
DirectDrawCreateFunction Create = nullptr;

}  // namespace

void LoadDirectDraw() {
  Library = LoadLibraryA("DDraw.dll");
  if (Library != nullptr)
    Create = reinterpret_cast<DirectDrawCreateFunction>(
        reinterpret_cast<void*>(GetProcAddress(Library, "DirectDrawCreate")));
}

void FreeDirectDraw() {
  if (Library != nullptr) FreeLibrary(Library);
  Library = nullptr;
  Create = nullptr;
}

HRESULT CallDirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer) {
  // Without the library nothing of it may be called: report it as a failed creation.
  if (Create == nullptr) return DDERR_GENERIC;
  return Create(guid, out, outer);
}
