#!/usr/bin/env bash
# Usage: tests/consumers.sh BUILD_DIR ROOMS_WALK
# Installs the ledger from BUILD_DIR into a scratch prefix and uses it as a consumer would:
#  1. the installed files are the expected ones, and the exported targets carry nothing private;
#  2. every installed header compiles on its own with -Wall -Wextra -Wpedantic -Werror;
#  3. examples/rooms builds with find_package(brenlow 0.2) and its table matches both the rows
#     derived by hand (examples/rooms/expected.txt) and, for every room, the reference walk
#     (ROOMS_WALK); the same source builds with g++ and pkg-config, whose Cflags alone select
#     C++20; examples/shared_hotel builds the same way and its readers never see a torn hotel;
#  4. a parent project that adds this repository with add_subdirectory, or with FetchContent
#     from the local path, gets brenlow::ledger and nothing else;
#  5. the README's example is examples/hello/hello.cpp as it stands, builds with
#     find_package(brenlow), and prints exactly the output the README shows;
#  6. a consumer's own shared library links the installed static ledger (tests/sharedlib), and
#     <brenlow/version.hpp> gives the version of the CMake package and the pkg-config file;
#  7. the ledger alone, built with -DBUILD_SHARED_LIBS=ON and installed as the component "dev",
#     is libbrenlow.so with a versioned soname exporting only namespace brenlow, and the README's
#     example, the pkg-config build and tests/sharedlib all work against it.
# A step that fails shows its build output.
set -euo pipefail
build=$(cd "$1" && pwd)
walk=$2
source=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "consumers: $*" >&2
  exit 1
}
generator=()
if command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
# quietly COMMAND...: runs it, showing its output only when it fails.
quietly() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(cd "$prefix" && dirname "$(find . -name libbrenlow.a)")
libdir=${libdir#./}

# 1. The installed files.
expected=$(sort <<EOF2
bin/brenlow
bin/skarde
include/brenlow/arrival.hpp
include/brenlow/export.hpp
include/brenlow/hotel.hpp
include/brenlow/pairing.hpp
include/brenlow/party_kind.hpp
include/brenlow/placer.hpp
include/brenlow/request.hpp
include/brenlow/shared_hotel.hpp
include/brenlow/stable_list.hpp
include/brenlow/detail/arrival_parts.hpp
include/brenlow/detail/grow_array.hpp
include/brenlow/detail/hotel_inline.hpp
include/brenlow/detail/label_pool.hpp
include/brenlow/detail/ledger.hpp
include/brenlow/detail/stack_index.hpp
include/brenlow/transform.hpp
include/brenlow/version.hpp
$libdir/cmake/brenlow/brenlowConfig.cmake
$libdir/cmake/brenlow/brenlowConfigVersion.cmake
$libdir/cmake/brenlow/brenlowTargets-$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" | tr 'A-Z' 'a-z').cmake
$libdir/cmake/brenlow/brenlowTargets.cmake
$libdir/libbrenlow.a
$libdir/pkgconfig/brenlow.pc
share/doc/brenlow-skarde/changelog.gz
share/doc/brenlow-skarde/copyright
share/doc/libbrenlow-dev/changelog.gz
share/doc/libbrenlow-dev/copyright
share/man/man1/brenlow.1.gz
share/man/man1/skarde.1.gz
EOF2
)
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
[[ "$installed" == "$expected" ]] || fail $'installed files differ:\n'"$(diff <(echo "$expected") <(echo "$installed"))"
if grep -nE -- '-W[a-z]|Werror|gtest|GTest|brenlow_model|test_support|walkthrough|skarde' \
  "$prefix/$libdir"/cmake/brenlow/*.cmake "$prefix/$libdir/pkgconfig/brenlow.pc"; then
  fail "something private reaches a consumer (above)"
fi

# 2. Every installed header on its own.
for header in "$prefix"/include/brenlow/*.hpp; do
  echo "#include <brenlow/$(basename "$header")>" |
    g++ -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$prefix/include" -x c++ - ||
    fail "$(basename "$header") does not compile on its own"
done

# 3. The rooms example, through the CMake package and through pkg-config.
quietly cmake -S "$source/examples/rooms" -B "$scratch/rooms" "${generator[@]}" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release || fail "find_package(brenlow) fails"
quietly cmake --build "$scratch/rooms" || fail "the rooms example does not build"
"$scratch/rooms/rooms" >"$scratch/rooms.txt"
[[ $(wc -l <"$scratch/rooms.txt") -eq 321 ]] || fail "the rooms table does not have 5 x 64 rows"
"$walk" | cmp - "$scratch/rooms.txt" || fail "the rooms example and the reference walk disagree"
missing=$(grep -vxF -f "$scratch/rooms.txt" "$source/examples/rooms/expected.txt" || true)
[[ -z "$missing" ]] || fail $'rows derived by hand that the example does not print:\n'"$missing"

export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
[[ "$(pkg-config --modversion brenlow)" == "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ]] ||
  fail "pkg-config reports another version"
# shellcheck disable=SC2046 # the flags are meant to split
# No -std of its own: the pkg-config file's Cflags must bring the C++20 the headers need.
quietly g++ "$source/examples/rooms/rooms.cpp" $(pkg-config --cflags --libs brenlow) \
  -o "$scratch/rooms-pc" || fail "the rooms example does not build with pkg-config"
"$scratch/rooms-pc" | cmp - "$scratch/rooms.txt" || fail "the pkg-config build prints another table"

# 3b. A hotel shared by threads, through the installed <brenlow/shared_hotel.hpp>.
quietly cmake -S "$source/examples/shared_hotel" -B "$scratch/shared_hotel" "${generator[@]}" \
  -DCMAKE_PREFIX_PATH="$prefix" || fail "the shared hotel example does not configure"
quietly cmake --build "$scratch/shared_hotel" || fail "the shared hotel example does not build"
"$scratch/shared_hotel/shared_hotel" |
  cmp - <(echo "100 guests admitted beside 3 readers; reads that saw a torn hotel: 0") ||
  fail "the shared hotel example saw a torn hotel, or printed something else"

# 4. As a subproject.
for how in add_subdirectory fetchcontent; do
  cmake -S "$source/tests/subproject" -B "$scratch/parent-$how" "${generator[@]}" \
    -DBRENLOW_SOURCE="$source" -DHOW="$how" >"$scratch/parent.log" ||
    { cat "$scratch/parent.log"; fail "a parent project cannot add the ledger with $how"; }
  quietly cmake --build "$scratch/parent-$how" || fail "the parent project ($how) does not build"
  "$scratch/parent-$how/app" | cmp - <(echo "room 12 holds guest:alice#0") ||
    fail "the parent project's program ($how) prints something else"
done
# 5. The README's example: the file it shows, built as it says, printing what it says.
# block MARKER: the fenced block that follows the line MARKER in the README, fences left out.
block() {
  awk -v marker="$1" '$0 == marker { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```/ { exit }
    found == 2 { print }' "$source/README.md"
}
shown=$(block "<!-- example: examples/hello/hello.cpp -->")
[[ -n "$shown" ]] || fail "the README shows no example (marker <!-- example: examples/hello/hello.cpp -->)"
[[ "$shown" == "$(cat "$source/examples/hello/hello.cpp")" ]] ||
  fail $'the README\'s example is not examples/hello/hello.cpp:\n'"$(diff <(echo "$shown") "$source/examples/hello/hello.cpp")"
quietly cmake -S "$source/examples/hello" -B "$scratch/hello" "${generator[@]}" \
  -DCMAKE_PREFIX_PATH="$prefix" || fail "the README's example does not configure"
quietly cmake --build "$scratch/hello" || fail "the README's example does not build"
printed=$(cd "$scratch" && "$scratch/hello/hello")  # it keeps ledger.brl where it runs
[[ "$printed" == "$(block "<!-- output: examples/hello -->")" ]] ||
  fail $'the README shows another output than examples/hello prints:\n'"$(diff <(block "<!-- output: examples/hello -->") <(echo "$printed"))"


# 6. A shared library of the consumer's own, with the static ledger inside it; the version header
# against the version pkg-config gave above and the CMake package's.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# sharedlib PREFIX NAME: builds tests/sharedlib against PREFIX and checks what it prints.
sharedlib() {
  quietly cmake -S "$source/tests/sharedlib" -B "$scratch/sharedlib-$2" "${generator[@]}" \
    -DCMAKE_PREFIX_PATH="$1" || fail "tests/sharedlib does not configure against the $2 ledger"
  quietly cmake --build "$scratch/sharedlib-$2" ||
    fail "a shared library of a consumer's own cannot link the $2 ledger"
  [[ $(cat "$scratch/sharedlib-$2/package-version.txt") == "$version" ]] ||
    fail "find_package(brenlow) reports $(cat "$scratch/sharedlib-$2/package-version.txt"), not $version"
  # The header's major.minor.patch, then its string, then a query through the library.
  "$scratch/sharedlib-$2/app" | cmp - <(printf '%s\n' "$version $version" "guest:alice in room 3") ||
    fail "tests/sharedlib against the $2 ledger prints something else: $("$scratch/sharedlib-$2/app")"
}
sharedlib "$prefix" static

# 7. The ledger alone as a shared library, installed as the component "dev".
shared=$scratch/shared-prefix
quietly cmake -S "$source" -B "$scratch/shared" "${generator[@]}" -DBUILD_SHARED_LIBS=ON \
  -DBRENLOW_SKARDE_BUILD_PROGRAMS=OFF -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON || fail "the shared ledger does not configure"
quietly cmake --build "$scratch/shared" || fail "the shared ledger does not build"
quietly cmake --install "$scratch/shared" --prefix "$shared" --component dev ||
  fail "the component dev does not install"
[[ -z $(cd "$shared" && find . -path ./bin -prune -o -name '*.1.gz' -print -o -name brenlow -type f -print) ]] ||
  fail "the component dev installs more than the ledger"
so=$shared/$libdir/libbrenlow.so
[[ -L $so && -f $so.$version ]] || fail "no libbrenlow.so -> libbrenlow.so.$version"
soname=$(readelf -d "$so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == "libbrenlow.so.${version%.*}" ]] || fail "soname $soname, not libbrenlow.so.${version%.*}"
[[ -L $shared/$libdir/$soname ]] || fail "no $soname link installed"
# Every symbol the library defines for others is the ledger's own, or a template instance the
# ledger's own types take part in; nothing from its sources' private helpers. (Unique objects,
# nm's "u", are the static locals of the standard library's inline functions, which the dynamic
# linker must see to keep one copy per process.)
exported=$(nm -D --defined-only -C "$so" | awk '$2 != "u" { $1 = ""; $2 = ""; print substr($0, 3) }')
grep -q '^brenlow::Hotel::AddGuest(' <<<"$exported" || fail "the shared ledger exports no Hotel::AddGuest"
private=$(grep -vE 'brenlow::|^_init$|^_fini$' <<<"$exported" || true)
[[ -z $private ]] || fail $'the shared ledger exports what is not its API:\n'"$private"
! grep -q 'anonymous namespace' <<<"$exported" || fail "the shared ledger exports private helpers"
quietly cmake -S "$source/examples/hello" -B "$scratch/hello-shared" "${generator[@]}" \
  -DCMAKE_PREFIX_PATH="$shared" || fail "the README's example does not configure against the shared ledger"
quietly cmake --build "$scratch/hello-shared" || fail "the README's example does not build against the shared ledger"
readelf -d "$scratch/hello-shared/hello" | grep -qF "[$soname]" ||
  fail "the README's example does not link libbrenlow.so"
[[ "$("$scratch/hello-shared/hello")" == "$printed" ]] ||
  fail "the README's example prints something else against the shared ledger"
# shellcheck disable=SC2046 # the flags are meant to split
quietly g++ -std=c++20 "$source/examples/rooms/rooms.cpp" \
  $(PKG_CONFIG_PATH="$shared/$libdir/pkgconfig" pkg-config --cflags --libs brenlow) \
  -o "$scratch/rooms-shared" || fail "the rooms example does not build with pkg-config against the shared ledger"
LD_LIBRARY_PATH="$shared/$libdir" "$scratch/rooms-shared" | cmp - "$scratch/rooms.txt" ||
  fail "the rooms example prints another table against the shared ledger"
sharedlib "$shared" shared

echo "consumers ok: $(wc -l <<<"$installed") files installed; find_package, pkg-config, add_subdirectory and FetchContent all work; the README's example prints what it shows; a consumer's shared library links the static ledger; the shared ledger ($soname) works the same"
