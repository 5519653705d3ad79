# Sourced by the project's scripts: installs the Debian packages that the
# build, the tests and the demo need, when they are missing.

# Build: compilers (g++, and clang++ with its sanitizer and libFuzzer runtimes
# for the second build), CMake, the font that is compiled in, and python3 with
# the packages whose files the glyph name, encoding, metric and decomposition
# tables are generated from (aglfn, fonts-urw-base35, texlive-base for the TeX
# glyph names and dvips' expert encoding, python3-fonttools for the CFF
# strings and charsets, the TrueType 'post' names and StandardEncoding,
# unicode-data, fontconfig-config for the generic family of common font
# families). Tests: GoogleTest, zlib (the reference for the library's own
# codec), python3 (JSON and cross-reference checks), python3-fonttools (the
# reference reading of font programs and subsets).
# Integration: qpdf, poppler-utils, PDFBox Preflight on a Java runtime; groff,
# librsvg2-bin and LibreOffice (Writer and Impress, with the DejaVu and
# WenQuanYi Micro Hei fonts for the scripts its documents use) to make inputs;
# python3-pikepdf, python3-fonttools and python3-lxml for the PDF/A-2b checker;
# binutils for the export check; liblcms2-utils (transicc) to read the CMYK
# profile. Python package: Debian's python3 with pytest and Dask
# (python3-distributed), venv, pip, setuptools and wheel to install it as a
# user would. Installation: pkg-config for the consumer program, dpkg-dev
# (dpkg-shlibdeps, dpkg-buildflags) for the Debian packages, man-db to read
# the man page, lintian and file to check the packages.
# libxml2-utils: xmllint checks the XMP packets. llvm: llvm-symbolizer, so
# that sanitizer and fuzzer reports name functions and lines.
PDFA_BUILD_PACKAGES=(cmake g++ clang libclang-rt-dev make fonts-liberation python3 aglfn
  fonts-urw-base35 texlive-base python3-fonttools unicode-data fontconfig-config)
PDFA_TEST_PACKAGES=(libgtest-dev libgmock-dev zlib1g-dev python3 binutils qpdf poppler-utils
  default-jre-headless libpdfbox2-java libactivation-java libjaxb-api-java groff
  librsvg2-bin liblcms2-utils libreoffice-writer-nogui libreoffice-impress-nogui fonts-dejavu-core
  fonts-wqy-microhei python3-pikepdf python3-fonttools python3-lxml python3-pytest
  python3-distributed python3-venv python3-pip python3-setuptools python3-wheel pkgconf dpkg-dev
  man-db file lintian libxml2-utils llvm)

# Benchmarks (bench/run.sh): mupdf-tools (mutool clean, a peer of the
# comparisons) and GNU time (peak RSS).
PDFA_BENCH_PACKAGES=(mupdf-tools time)

pdfa_missing_packages() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$p")
  done
  echo "${missing[@]}"
}

# Installs what is missing (as root), or says what to install (otherwise).
pdfa_ensure_packages() {
  local missing
  missing=$(pdfa_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages: $missing" >&2
    echo "run this script as root (sudo) to install them, or: apt-get install $missing" >&2
    return 1
  fi
  echo "installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  # Another apt-get or dpkg may hold the lock for a while (an unattended
  # upgrade on a fresh machine): wait for it rather than fail.
  apt-get -o DPkg::Lock::Timeout=600 update -qq </dev/null
  # No recommended packages: groff would recommend a PostScript interpreter.
  # shellcheck disable=SC2086
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing </dev/null
}
