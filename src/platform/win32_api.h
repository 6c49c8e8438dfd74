// The one header through which the program reaches the Win32, GDI, DirectDraw
// and MCI interfaces: the system's own headers on Windows, our portable subset
// elsewhere. The program's code compiles unchanged against either.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>
#include <ddraw.h>
#else
#include "win32/win32_windows.h"
#include "win32/win32_mmsystem.h"
#include "win32/win32_ddraw.h"
#endif
