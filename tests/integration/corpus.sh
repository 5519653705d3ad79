#!/usr/bin/env bash
# Gathers the integration inputs into DIR:
#  - real PDFs from a few Debian documentation packages, fetched with
#    apt-get download and unpacked into a cache outside the repository;
#  - PDFs made now by groff (gropdf) and by cairo (rsvg-convert);
#  - qpdf transforms: object streams, linearized, an incremental update;
#  - the fixture builder's inputs;
#  - damaged copies of some of them.
# Writes DIR/list.txt: "NAME KIND" per line (KIND real, fixture or damaged).
set -euo pipefail
dir=$1
fixtures_bin=$2
here=$(cd "$(dirname "$0")" && pwd)
tool="python3 $here/pdftool.py"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quorvine-pdfa/corpus
mkdir -p "$dir" "$cache"
: >"$dir/list.txt"

add() { echo "$1 $2" >>"$dir/list.txt"; }

# package | path inside the package | name | producer
packages=(
  "camlidl-doc|usr/share/doc/camlidl/camlidl-1.04.doc.pdf|camlidl|pdfTeX-0.13d, PDF 1.2"
  "freefem-doc|usr/share/doc/freefem-doc/freefem.pdf|freefem|pdfTeX-1.40.19, object streams"
  "docbook-xsl-doc-pdf|usr/share/doc/docbook-xsl-doc-pdf/doc/reference.pdf.gz|docbook-ref|dblatex + pdfTeX-1.40.10"
  "python-reportlab-doc|usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf|reportlab-guide|ReportLab, TrueType and standard fonts"
  "why3-doc-pdf|usr/share/doc/why3-doc-pdf/manual.pdf|why3-manual|Sphinx + pdfTeX-1.40.24"
  "gri-pdf-doc|usr/share/doc/gri/gri.pdf.gz|gri-manual|pdfTeX-1.40.24, Type 1C fonts"
  "texlive-metapost-doc|usr/share/doc/texlive-doc/metapost/fiziko/fiziko.pdf|fiziko|LuaTeX-1.13.2, 19 MB of content: large drawings"
)

fetch() {
  local pkg=$1 inner=$2 dest=$cache/$1
  [ -e "$dest/$inner" ] && return 0
  local tmp
  tmp=$(mktemp -d)
  if ! (cd "$tmp" && apt-get download "$pkg" >/dev/null 2>&1); then
    # The package lists may be missing on a fresh machine.
    if [ "$(id -u)" -eq 0 ]; then
      apt-get update -qq </dev/null >/dev/null 2>&1 || true
      (cd "$tmp" && apt-get download "$pkg" >/dev/null 2>&1) || { rm -rf "$tmp"; return 1; }
    else
      rm -rf "$tmp"
      return 1
    fi
  fi
  rm -rf "$dest"
  mkdir -p "$dest"
  dpkg -x "$tmp"/*.deb "$dest"
  rm -rf "$tmp"
  [ -e "$dest/$inner" ]
}

fetch_failed=0
for entry in "${packages[@]}"; do
  IFS='|' read -r pkg inner name producer <<<"$entry"
  if ! fetch "$pkg" "$inner"; then
    echo "corpus: cannot fetch $pkg" >&2
    fetch_failed=1
    continue
  fi
  case $inner in
    *.gz) gzip -dc "$cache/$pkg/$inner" >"$dir/$name.pdf" ;;
    *) cp "$cache/$pkg/$inner" "$dir/$name.pdf" ;;
  esac
  add "$name" real
done

# groff: a few pages of running text with headings, a table of sizes and
# special characters.
{
  echo ".TL"
  echo "A groff document"
  echo ".AU"
  echo "Integration run"
  for s in 1 2 3 4 5 6; do
    echo ".NH"
    echo "Section $s"
    for p in 1 2 3 4 5; do
      echo ".PP"
      echo "Paragraph $p of section $s: the quick brown fox jumps over the lazy dog."
      echo "Text in \\fBbold\\fP, \\fIitalic\\fP and \\f(CWcode\\fP, with \\(em dashes,"
      echo "\\(lqquotes\\(rq, 50\\(de and \\(co symbols, fractions like \\(12 and accents: caf\\['e]."
    done
  done
} >"$dir/groff.ms"
if groff -ms -Tpdf "$dir/groff.ms" >"$dir/groff-ms.pdf" 2>"$dir/groff.err"; then
  add groff-ms real
else
  echo "corpus: groff -Tpdf failed: $(head -3 "$dir/groff.err")" >&2
  fetch_failed=1
fi

# cairo (through librsvg): two pages of shapes and text.
for page in 1 2; do
  cat >"$dir/cairo-$page.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="595" height="842" viewBox="0 0 595 842">
  <rect x="40" y="40" width="515" height="120" fill="#3366cc" stroke="#000" stroke-width="3"/>
  <circle cx="300" cy="400" r="120" fill="#cc3333"/>
  <path d="M 60 700 C 200 600 400 800 540 700" stroke="#228822" stroke-width="6" fill="none"/>
  <text x="60" y="110" font-family="Liberation Sans" font-size="36" fill="#ffffff">Cairo page $page</text>
  <text x="60" y="600" font-family="Liberation Serif" font-size="20">Drawn by librsvg through cairo, with text.</text>
  <text x="60" y="640" font-family="Liberation Mono" font-size="16">Monospaced line: 0123456789</text>
</svg>
SVG
done
if rsvg-convert -f pdf -o "$dir/cairo.pdf" "$dir/cairo-1.svg" "$dir/cairo-2.svg" 2>"$dir/cairo.err"; then
  add cairo real
else
  echo "corpus: rsvg-convert failed: $(head -3 "$dir/cairo.err")" >&2
  fetch_failed=1
fi

# qpdf transforms of files that have their own structure.
transform() {
  local name=$1 base=$2
  shift 2
  [ -e "$dir/$base.pdf" ] || return 0
  local rc=0
  qpdf "$@" "$dir/$base.pdf" "$dir/$name.pdf" 2>"$dir/$name.err" || rc=$?
  # Exit status 3 means warnings: the file was still written.
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 3 ]; then add "$name" real; else
    echo "corpus: qpdf $* $base failed" >&2
    fetch_failed=1
  fi
}
transform reportlab-objstm reportlab-guide --object-streams=generate
transform camlidl-linearized camlidl --linearize
transform freefem-classic freefem --object-streams=disable
if [ -e "$dir/freefem-classic.pdf" ]; then
  $tool incremental "$dir/freefem-classic.pdf" "$dir/freefem-incremental.pdf" && add freefem-incremental real
fi

"$fixtures_bin" "$dir"
for f in fixture-text fixture-pages fixture-simple; do add "$f" fixture; done

# Damaged copies: the loader must load them or fail with one of its
# messages, never crash.
for base in camlidl freefem reportlab-objstm fixture-pages; do
  [ -e "$dir/$base.pdf" ] || continue
  for kind in zeroed-xref truncated startxref-past-end; do
    $tool damage "$kind" "$dir/$base.pdf" "$dir/$base--$kind.pdf"
    add "$base--$kind" damaged
  done
done

exit $fetch_failed
