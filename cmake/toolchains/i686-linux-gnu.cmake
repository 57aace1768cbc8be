# Debian i386, with Debian's i686-linux-gnu cross compiler. An amd64 kernel with i386 support
# runs the tests itself; .ci/platforms passes -DBRENLOW_SKARDE_EMULATED=ON where it must run
# them under qemu-user instead.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(debian_triplet i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(BRENLOW_SKARDE_EMULATED OFF CACHE BOOL "The tests run under an emulator")
