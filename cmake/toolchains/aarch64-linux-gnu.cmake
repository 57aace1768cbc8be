# Debian arm64, with Debian's aarch64-linux-gnu cross compiler; runs under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(debian_triplet aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
