#!/usr/bin/env bash
# Builds the three Debian packages from a Release build with Debian's
# hardening flags:
#   libquorvine-pdfa1      the shared library (shlibs, symbols, ldconfig trigger)
#   libquorvine-pdfa-dev   header, development link, pkg-config and CMake files
#   quorvine-pdfa          the program pdfa and its man page
# Each carries a copyright file (the project's, then that of every font the
# library compiles in, from the font's own Debian package) and the changelog.
#   deb.sh OUT_DIR [BUILD_DIR]     (BUILD_DIR default: build-deb)
# Prints the paths of the three .deb files.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: deb.sh OUT_DIR [BUILD_DIR]}
build=${2:-$src/build-deb}
jobs=${PDFA_DEB_JOBS:-$(nproc)}
deb_dir=$src/packaging/debian
umask 022
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Debian's flags with every hardening feature: -D_FORTIFY_SOURCE=2,
# -fstack-protector-strong, -Wl,-z,relro and -Wl,-z,now. The Release
# build's -O3 -DNDEBUG come after them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPDFA_TESTS=OFF -DPDFA_SANITIZE=OFF -DPDFA_FUZZ=OFF -DPDFA_STATIC_RUNTIME=OFF -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >"$build.configure.log" 2>&1 || {
  cat "$build.configure.log" >&2
  exit 1
}
cmake --build "$build" -j"$jobs" >/dev/null

version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$deb_dir/changelog")
arch=$(dpkg --print-architecture)
maintainer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$deb_dir/changelog" | head -1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# dpkg-shlibdeps works in a source tree: debian/control, and each package
# staged in debian/PACKAGE.
mkdir -p "$work/debian"
printf 'Source: quorvine-pdfa\n\nPackage: quorvine-pdfa\nArchitecture: any\n' >"$work/debian/control"

lib=libquorvine-pdfa1 dev=libquorvine-pdfa-dev bin=quorvine-pdfa
declare -A component=([$lib]=lib [$dev]=dev [$bin]=bin)
for pkg in $lib $dev $bin; do
  root=$work/debian/$pkg
  DESTDIR=$root cmake --install "$build" --component "${component[$pkg]}" >/dev/null
  doc=$root/usr/share/doc/$pkg
  mkdir -p "$doc"
  {
    cat "$deb_dir/copyright"
    grep -v '^#' "$deb_dir/fonts" | while read -r font; do
      [ -n "$font" ] || continue
      printf '\n%s (from the Debian package %s)\n' "$font" "$font"
      printf '%.0s-' $(seq $((${#font} + 28))) && echo
      cat "/usr/share/doc/$font/copyright"
    done
  } >"$doc/copyright"
  # A native package: the Debian changelog is changelog.gz.
  gzip -9nc "$deb_dir/changelog" >"$doc/changelog.gz"
  mkdir -p "$root/DEBIAN"
done
libdir=$(cd "$work/debian/$lib" && dirname "$(find . -name 'libquorvine-pdfa.so.1' | head -1)")
libdir=${libdir#.}
multiarch=${libdir#/usr/lib/}

# Stripped as dh_strip does; the library keeps its dynamic symbols.
strip --remove-section=.comment --remove-section=.note --strip-unneeded \
  "$work/debian/$lib$libdir/libquorvine-pdfa.so.1.0.0"
strip --remove-section=.comment --remove-section=.note "$work/debian/$bin/usr/bin/pdfa"
# Shared objects are not executable in Debian packages.
chmod 0644 "$work/debian/$lib$libdir/libquorvine-pdfa.so.1.0.0"

# The library's shlibs and symbols files, and the ldconfig trigger in place
# of maintainer scripts.
upstream=${version%%-*}
echo "libquorvine-pdfa 1 $lib (>= $upstream)" >"$work/debian/$lib/DEBIAN/shlibs"
cp "$deb_dir/symbols" "$work/debian/$lib/DEBIAN/symbols"
echo "activate-noawait ldconfig" >"$work/debian/$lib/DEBIAN/triggers"
# Every exported symbol is in the symbols file, and no other.
diff <(sed -n 's/^ \([a-z0-9_]*\)@Base .*/\1/p' "$deb_dir/symbols" | sort) \
  <(nm -D --defined-only "$work/debian/$lib$libdir/libquorvine-pdfa.so.1.0.0" | awk '{print $3}' | sort) || {
  echo "deb.sh: the library's exports differ from $deb_dir/symbols" >&2
  exit 1
}

(cd "$work" && dpkg-shlibdeps -O -e"debian/$lib$libdir/libquorvine-pdfa.so.1.0.0") \
  >"$work/lib.substvars"
(cd "$work" && dpkg-shlibdeps -O -l"debian/$lib$libdir" -e"debian/$bin/usr/bin/pdfa") \
  >"$work/bin.substvars"
depends() { sed -n 's/^shlibs:Depends=//p' "$1"; }

description() {
  case $1 in
    $lib) cat <<'TXT'
Description: library that converts PDF files into PDF/A-1b or PDF/A-2b
 quorvine-pdfa is a small library, called through seven C functions, that
 turns ordinary PDF files into PDF/A-1b or PDF/A-2b files for archiving,
 tells which PDF/A part a file claims and describes a file in a short JSON
 report. It needs nothing but the C and C++ runtime: fonts and ICC profiles
 are compiled in.
 .
 This package contains the shared library.
TXT
      ;;
    $dev) cat <<'TXT'
Description: library that converts PDF files into PDF/A - development files
 quorvine-pdfa is a small library, called through seven C functions, that
 turns ordinary PDF files into PDF/A-1b or PDF/A-2b files for archiving,
 tells which PDF/A part a file claims and describes a file in a short JSON
 report.
 .
 This package contains the header, the development link, a pkg-config file
 and a CMake package (find_package(quorvine-pdfa)).
TXT
      ;;
    $bin) cat <<'TXT'
Description: convert PDF files into PDF/A-1b or PDF/A-2b files
 pdfa converts PDF files into PDF/A-1b or PDF/A-2b files for archiving,
 single files or whole directory trees on worker processes, tells which
 PDF/A part a file claims and describes a file in a short JSON report.
TXT
      ;;
  esac
}

for pkg in $lib $dev $bin; do
  root=$work/debian/$pkg
  case $pkg in
    $lib) deps=$(depends "$work/lib.substvars") section=libs multi="Multi-Arch: same" ;;
    $dev) deps="$lib (= $version)" section=libdevel multi="Multi-Arch: same" ;;
    $bin) deps=$(depends "$work/bin.substvars") section=text multi="" ;;
  esac
  find "$root" -type d -exec chmod 0755 {} +
  (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
  {
    echo "Package: $pkg"
    echo "Source: quorvine-pdfa"
    echo "Version: $version"
    echo "Architecture: $arch"
    [ -n "$multi" ] && echo "$multi"
    echo "Maintainer: $maintainer"
    echo "Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)"
    echo "Depends: $deps"
    echo "Section: $section"
    echo "Priority: optional"
    description "$pkg"
  } >"$root/DEBIAN/control"
  chmod 0644 "$root"/DEBIAN/*
  deb=$out/${pkg}_${version}_$arch.deb
  # Sources dated by the changelog, so that the packages do not depend on
  # when they were built.
  SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p' "$deb_dir/changelog" | head -1)" +%s) \
    dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
  echo "$deb"
done
