# The vessel modules for the simulator's 32-bit Windows executable, built on Linux in the platform compiler's
# ABI: Debian's clang in its MSVC mode (decorated names, __thiscall, the platform's vtables) and lld-link, with
# nothing of another ABI. The C runtime is the system's msvcrt.dll, declared by host/crt; every DLL a module
# imports from is reached through an import library made from this project's own name list (host/windows/).
# Used by the windows preset (./kq2 windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(KQ2_WINDOWS_CROSS ON)

set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_LINKER lld-link-14)
find_program(KQ2_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool REQUIRED)
find_program(KQ2_LLVM_UNDNAME NAMES llvm-undname-14 llvm-undname REQUIRED)
find_program(KQ2_LLVM_READOBJ NAMES llvm-readobj-14 llvm-readobj REQUIRED)
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc-14 llvm-rc)
find_program(CMAKE_MT NAMES llvm-mt-14 llvm-mt)

# Only our own headers: host/crt for the C runtime and the little of the C++ library module code uses, clang's
# own for stddef.h, stdint.h, float.h, stdarg.h and limits.h. No exceptions and no run-time type information
# (both would need the platform compiler's C++ runtime), no thread-safe static locals (the platform's C++
# runtime guards them).
set(CMAKE_CXX_FLAGS_INIT "-nostdlibinc -isystem ${CMAKE_CURRENT_LIST_DIR}/../host/crt/include -fno-exceptions -fno-rtti -fno-threadsafe-statics")
# The objects and DLLs hold no time and no path of the build machine: the same sources give the same bytes.
string(APPEND CMAKE_CXX_FLAGS_INIT " -ffile-prefix-map=${CMAKE_CURRENT_LIST_DIR}/..=.")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wno-unused-command-line-argument -fuse-ld=lld -nostdlib -Wl,/brepro -Wl,/nodefaultlib -Wl,/manifest:no")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${CMAKE_SHARED_LINKER_FLAGS_INIT}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${CMAKE_SHARED_LINKER_FLAGS_INIT}")
# No default Windows libraries and no runtime-library flags (the platform's link against its own CRT).
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
set(CMAKE_MSVC_RUNTIME_LIBRARY "")
# The compiler's check links a program, which needs a C runtime start-up this build does not have.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
