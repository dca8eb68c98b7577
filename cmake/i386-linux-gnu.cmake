# Toolchain for 32-bit x86 on a 64-bit Debian: g++-multilib's -m32 and
# Debian's i386 Qt (dpkg --add-architecture i386; apt-get install
# qtbase5-dev:i386 g++-multilib).
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
# Finds /usr/lib/i386-linux-gnu/cmake/Qt5 and the i386 libraries.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# pkg-config answers for i386 only (never with the x86-64 .pc files).
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
# The binaries run on the build machine, so the tests run as they are.
set(CMAKE_CROSSCOMPILING_EMULATOR "")
