# Debian i386, with Debian's i686-linux-gnu cross compiler. An amd64 kernel runs i386 programs
# itself, so the tests need no emulator there.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(debian_triplet i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(BRENLOW_SKARDE_EMULATED OFF CACHE BOOL "The tests run under an emulator")
