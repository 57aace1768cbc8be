# Debian s390x (big-endian), with Debian's s390x-linux-gnu cross compiler; runs under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(debian_triplet s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
