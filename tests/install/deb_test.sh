#!/usr/bin/env bash
# Builds the three Debian packages with scripts/deb.sh, checks what each
# holds and lintian's verdict (no error, no warning), and installs and
# removes them with dpkg in a scratch root (its own dpkg database), so that
# the machine's /usr is never touched: the files land where they should,
# pdfa and a C program built with pkg-config work from there, and removing
# leaves nothing.
#   deb_test.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd) work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
fail() {
  echo "deb test: $*" >&2
  exit 1
}

echo "== scripts/deb.sh (Release build in $work/build)"
PDFA_DEB_JOBS=${PDFA_DEB_JOBS:-4} bash "$src/scripts/deb.sh" "$work/pkg" "$work/build" \
  >"$work/deb.log" 2>&1 || {
  cat "$work/deb.log"
  fail "scripts/deb.sh failed"
}
lib_deb=$(ls "$work"/pkg/libquorvine-pdfa1_*.deb)
dev_deb=$(ls "$work"/pkg/libquorvine-pdfa-dev_*.deb)
bin_deb=$(ls "$work"/pkg/quorvine-pdfa_*.deb)
info() { dpkg-deb -f "$1" "$2"; }
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's,^\.,,'; }
grep -q 'libc6' <<<"$(info "$lib_deb" Depends)" || fail "the library does not depend on libc6"
[ "$(info "$dev_deb" Depends)" = "libquorvine-pdfa1 (= $(info "$lib_deb" Version))" ] ||
  fail "the development package does not depend on this very library"
grep -q 'libstdc++6' <<<"$(info "$bin_deb" Depends)" || fail "pdfa does not depend on libstdc++6"
# The library package holds the library and its soname link, no more.
[ "$(contents "$lib_deb" | grep -v '/$' | grep -v '^/usr/share/doc/' | sed 's,.*/,,' | sort | tr '\n' ' ')" = \
  "libquorvine-pdfa.so.1 libquorvine-pdfa.so.1.0.0 " ] || fail "the library package holds other files"
dpkg-deb -I "$lib_deb" shlibs | grep -qx 'libquorvine-pdfa 1 libquorvine-pdfa1 (>= 1.0.0)' ||
  fail "shlibs"
dpkg-deb -I "$lib_deb" symbols | grep -q '^ pdfa_convert_2b@Base ' || fail "symbols"
dpkg-deb -I "$lib_deb" triggers | grep -qx 'activate-noawait ldconfig' || fail "ldconfig trigger"
for d in "$lib_deb" "$dev_deb" "$bin_deb"; do
  pkg=$(info "$d" Package)
  for f in copyright changelog.gz; do
    contents "$d" | grep -qx "/usr/share/doc/$pkg/$f" || fail "$pkg lacks /usr/share/doc/$pkg/$f"
  done
  dpkg-deb -I "$d" postinst >/dev/null 2>&1 && fail "$pkg has a postinst"
done
# The compiled-in font's licence is in the library's copyright file.
# (Read whole first: grep -q stops reading at its match, which would end tar
# by SIGPIPE on a long file.)
copyright=$(dpkg-deb --fsys-tarfile "$lib_deb" | tar -xO ./usr/share/doc/libquorvine-pdfa1/copyright)
grep -q 'GNU General Public License v.2 with the exceptions' <<<"$copyright" ||
  fail "copyright lacks the font's licence"
# Built with the hardening flags: bound now, read-only relocations, and
# fortified calls.
extract=$work/extract
for d in "$lib_deb" "$bin_deb"; do dpkg-deb -x "$d" "$extract"; done
for f in "$extract"/usr/lib/*/libquorvine-pdfa.so.1.0.0 "$extract/usr/bin/pdfa"; do
  grep -q 'FLAGS.*BIND_NOW' <<<"$(readelf -d "$f")" || fail "$f is not linked with -z now"
  grep -q 'GNU_RELRO' <<<"$(readelf -l "$f")" || fail "$f is not linked with -z relro"
  grep -q '_chk@' <<<"$(nm -D "$f")" || fail "$f calls no fortified function"
done

echo "== lintian"
# No error and no warning; lintian warns of being run as root, which is no tag.
lintian --fail-on error,warning "$lib_deb" "$dev_deb" "$bin_deb" >"$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log"
  fail "lintian"
}
if grep -E '^[EW]: ' "$work/lintian.log"; then fail "lintian reported the tags above"; fi

echo "== dpkg -i into a scratch root"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The scratch root has no C library package: dependencies are not checked.
dpkgr() { dpkg --root="$root" --log=/dev/null --force-depends "$@"; }
dpkgr -i "$lib_deb" "$dev_deb" "$bin_deb" >"$work/dpkg-i.log" 2>&1 || {
  cat "$work/dpkg-i.log"
  fail "dpkg -i failed"
}
for pkg in libquorvine-pdfa1 libquorvine-pdfa-dev quorvine-pdfa; do
  dpkg --root="$root" -s $pkg | grep -q '^Status: install ok installed$' || fail "$pkg not installed"
done
files=$(dpkg --root="$root" -L libquorvine-pdfa1 libquorvine-pdfa-dev quorvine-pdfa)
for f in /usr/bin/pdfa /usr/include/pdfa.h /usr/share/man/man1/pdfa.1.gz; do
  grep -qx "$f" <<<"$files" || fail "the package lacks $f"
done
lib=$(grep '/libquorvine-pdfa.so.1$' <<<"$files") || fail "the package lacks the soname link"
libdir=${lib%/*}
for f in "$libdir/libquorvine-pdfa.so.1.0.0" "$libdir/libquorvine-pdfa.so" \
  "$libdir/pkgconfig/quorvine-pdfa.pc" "$libdir/cmake/quorvine-pdfa/quorvine-pdfa-config.cmake"; do
  grep -qx "$f" <<<"$files" || fail "the package lacks $f"
done
grep -qx 'prefix=/usr' "$root$libdir/pkgconfig/quorvine-pdfa.pc" || fail "the .pc names another prefix"

echo "== the installed files work"
sample=$src/samples/sample.pdf
LD_LIBRARY_PATH=$root$libdir "$root/usr/bin/pdfa" convert "$sample" "$work/out.pdf"
[ "$(LD_LIBRARY_PATH=$root$libdir "$root/usr/bin/pdfa" check "$work/out.pdf")" = 2 ] || fail "pdfa check"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror \
  $(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$root$libdir/pkgconfig pkg-config --cflags quorvine-pdfa) \
  "$src/tests/install/consumer/consumer.c" -o "$work/consumer" \
  $(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$root$libdir/pkgconfig pkg-config --libs quorvine-pdfa)
[ "$(LD_LIBRARY_PATH=$root$libdir "$work/consumer" "$sample" "$work/c.pdf")" = "part 2" ] ||
  fail "consumer"

echo "== dpkg --purge"
dpkgr --purge quorvine-pdfa libquorvine-pdfa-dev libquorvine-pdfa1 >"$work/dpkg-r.log" 2>&1 || {
  cat "$work/dpkg-r.log"
  fail "dpkg --purge failed"
}
for pkg in libquorvine-pdfa1 libquorvine-pdfa-dev quorvine-pdfa; do
  dpkg --root="$root" -s $pkg >/dev/null 2>&1 && fail "$pkg still known to dpkg after the purge"
done
left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print)
[ -z "$left" ] || fail "left after removal: $left"
left=$(cd "$root" && find . -path ./var -prune -o -type d ! -name . -print)
[ -z "$left" ] || fail "directories left after removal: $left"
echo "deb test: the three packages are lintian-clean and install and remove cleanly"
