# Shared by the per-architecture toolchain files, which set CMAKE_SYSTEM_PROCESSOR and
# debian_triplet first: cross-compile with Debian's <triplet>-gcc/g++ against the target's
# libraries under /usr/<triplet>. Programs and tests are linked statically, so qemu-user
# (through binfmt_misc) runs them without the target's dynamic loader on the host.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${debian_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${debian_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${debian_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
